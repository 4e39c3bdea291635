/*
 * Wires UiHooks to the Dialogs boxes when the application is constructed, so code that reports,
 * notifies, asks or picks files through UiHooks gets the program's own dialogs. The program title
 * is kept in a function-local static and serves as the error box caption.
 */
#include "frame/PosApplication.h"

#include "frame/Dialogs.h"
#include "platform/AppException.h"
#include "platform/QtTranslations.h"
#include "platform/UiHooks.h"

namespace {

QString &programTitleText()
{
    // Made on first use and empty until setProgramTitle is called.
    static QString title;
    return title;
}

} // namespace

PosApplication::PosApplication(int &argc, char **argv) : GuardedApplication(argc, argv)
{
    loadQtTranslations();
    UiHooks::setErrorReporter(&PosApplication::showError);
    UiHooks::setNotifier([](const QString &text, QWidget *owner) { Dialogs::info(text, owner); });
    UiHooks::setAsker([](const QString &text, const QString &caption, QWidget *owner) {
        return Dialogs::ask(text, caption, owner);
    });
    UiHooks::setFileChoosers(
        [](const QString &caption, const QString &filter, const QString &directory, QWidget *owner) {
            return Dialogs::openFileName(caption, filter, directory, owner);
        },
        [](const QString &caption, const QString &filter, const QString &directory, QWidget *owner) {
            return Dialogs::saveFileName(caption, filter, directory, owner);
        });
}

void PosApplication::showError(const std::exception &error)
{
    // A StepStopped ends the action silently, with no box.
    if (dynamic_cast<const StepStopped *>(&error))
        return;
    const auto *appError = dynamic_cast<const AppException *>(&error);
    // An AppException shows its own message. Any other exception shows its what() text, read in
    // the local 8-bit encoding.
    const QString text = appError ? appError->message() : QString::fromLocal8Bit(error.what());
    // With no title set, the caption falls back to a fixed word for error.
    const QString caption = programTitle().isEmpty() ? QStringLiteral("错误") : programTitle();
    Dialogs::error(text, nullptr, caption);
}

void PosApplication::setProgramTitle(const QString &title)
{
    programTitleText() = title;
}

QString PosApplication::programTitle()
{
    return programTitleText();
}

bool runGuarded(const std::function<void()> &step)
{
    return UiHooks::guarded(step);
}

void runAfterFailure(const std::function<void()> &step)
{
    try {
        // Only std::exception is swallowed, so any other thrown type still leaves the caller.
        step();
    } catch (const std::exception &) {
        // The caller's own failure is reported instead.
    }
}
