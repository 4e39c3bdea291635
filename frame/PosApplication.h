#pragma once

#include "platform/GuardedApplication.h"

#include <exception>
#include <functional>

// The application object of the programs: an error raised by a handler is shown in the error
// box and the action ends (GuardedApplication). Qt's own dialog texts and formats are Chinese
// from the start (loadQtTranslations).
class PosApplication : public GuardedApplication
{
    Q_OBJECT
public:
    PosApplication(int &argc, char **argv);

    // The program's name, shown by the splash and as the error box's caption. It is not Qt's
    // application display name, which the window system would append to every window title.
    static void setProgramTitle(const QString &title);
    static QString programTitle();

    // Shows the message of an error in the application's error box.
    static void showError(const std::exception &error);
};

// Runs a step whose errors are shown and do not stop the caller (creation handlers).
// Returns false when the step raised an error.
bool runGuarded(const std::function<void()> &step);

// Runs a clean-up step (a refresh) after a failure the caller raises next: that failure is the
// one the user must read, so an error of the clean-up itself is dropped.
void runAfterFailure(const std::function<void()> &step);
