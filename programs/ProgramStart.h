#pragma once

#include <QString>

#include <memory>

class CustomerDisplayScope;
class GlobalObjects;
class TCommonDm;
class TMainFrm;

// The start and end that both programs share. Made after the application object: the
// window openers, the global objects with the customer display, the splash, the data module
// and the login. Freed in the order of the shut-down: the global objects first, in the reverse
// order of their making; then the main window with its children and the data module.
class ProgramStart
{
public:
    explicit ProgramStart(const QString &title);
    ~ProgramStart();

    // The main window after a successful login; none when the login was left or the program
    // was ended during its start.
    TMainFrm *loggedIn() const;
    // What the program returns: 1 when it was ended by an error of its start.
    int exitCode(int loopCode) const;

private:
    std::unique_ptr<GlobalObjects> m_globals;
    std::unique_ptr<CustomerDisplayScope> m_display;
    std::unique_ptr<TCommonDm> m_commonDm;
    std::unique_ptr<TMainFrm> m_mainFrm;
};
