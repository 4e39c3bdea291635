#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

// What the platform's widgets need from the application above them: its error box, its
// notices, its questions and its file dialogs. The frame hands these down when the application starts.
namespace UiHooks {

using ErrorReporter = std::function<void(const std::exception &)>;
using FileChooser = std::function<QString(const QString &caption, const QString &filter,
                                          const QString &directory, QWidget *owner)>;

using Notifier = std::function<void(const QString &text, QWidget *owner)>;
using Asker = std::function<bool(const QString &text, const QString &caption, QWidget *owner)>;

void setErrorReporter(ErrorReporter reporter);
void setNotifier(Notifier notifier);
void setAsker(Asker asker);
void setFileChoosers(FileChooser open, FileChooser save);

// Shows an error in the application's error box (stderr before the application has set one).
void reportError(const std::exception &error);
// Runs `step`; an error it raises is shown and false returned. For handlers that Qt calls from
// inside its own work (a view storing a cell, a view's signals), which an exception must never
// unwind through.
bool guarded(const std::function<void()> &step);

// Tells whether an error was shown since it was made: a step that stored a value through Qt
// (which swallows the outcome) learns that storing failed.
class ErrorWatch
{
public:
    ErrorWatch();
    bool errorShown() const;

private:
    unsigned m_shownBefore;
};
// Shows a notice titled "提示" with the information icon (stdout before one is set).
void notify(const QString &text, QWidget *owner);
// A Yes/No question; true for Yes (No when the application has set no asker).
bool ask(const QString &text, const QString &caption, QWidget *owner);
QString openFileName(const QString &caption, const QString &filter, const QString &directory, QWidget *owner);
QString saveFileName(const QString &caption, const QString &filter, const QString &directory, QWidget *owner);

} // namespace UiHooks
