/*
 * Keeps the callbacks the application installs in one function-local static Hooks and routes each
 * call through them. When none is set, each call falls back to stdout, stderr, No or an empty file
 * name. reportError also counts every error shown, whatever the reporter, and ErrorWatch compares
 * that count with the one taken when it was made.
 */
#include "platform/UiHooks.h"

#include <cstdio>

namespace {

struct Hooks
{
    UiHooks::ErrorReporter reportError;
    UiHooks::Notifier notify;
    UiHooks::Asker ask;
    UiHooks::FileChooser openFileName;
    UiHooks::FileChooser saveFileName;
    // Counts calls to reportError, including those that only print to stderr; it is never reset.
    unsigned errorsShown = 0;
};

Hooks &hooks()
{
    static Hooks installed;
    return installed;
}

} // namespace

namespace UiHooks {

void setErrorReporter(ErrorReporter reporter) { hooks().reportError = std::move(reporter); }

void setNotifier(Notifier notifier) { hooks().notify = std::move(notifier); }

void setAsker(Asker asker) { hooks().ask = std::move(asker); }

void setFileChoosers(FileChooser open, FileChooser save)
{
    hooks().openFileName = std::move(open);
    hooks().saveFileName = std::move(save);
}

void reportError(const std::exception &error)
{
    // Counted before reporting, so a watch sees the error even without a reporter or when the
    // reporter itself throws.
    ++hooks().errorsShown;
    if (hooks().reportError)
        hooks().reportError(error);
    else
        std::fprintf(stderr, "%s\n", error.what());
}

bool guarded(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &error) {
        reportError(error);
    }
    return false;
}

ErrorWatch::ErrorWatch() : m_shownBefore(hooks().errorsShown) {}

bool ErrorWatch::errorShown() const
{
    return hooks().errorsShown != m_shownBefore;
}

void notify(const QString &text, QWidget *owner)
{
    if (hooks().notify)
        hooks().notify(text, owner);
    else
        std::printf("%s\n", text.toLocal8Bit().constData());
}

bool ask(const QString &text, const QString &caption, QWidget *owner)
{
    return hooks().ask && hooks().ask(text, caption, owner);
}

QString openFileName(const QString &caption, const QString &filter, const QString &directory, QWidget *owner)
{
    return hooks().openFileName ? hooks().openFileName(caption, filter, directory, owner) : QString();
}

QString saveFileName(const QString &caption, const QString &filter, const QString &directory, QWidget *owner)
{
    return hooks().saveFileName ? hooks().saveFileName(caption, filter, directory, owner) : QString();
}

} // namespace UiHooks
