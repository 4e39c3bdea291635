/*
 * Starts the database set-up tool. It installs message boxes as the error, notice and question
 * hooks, then shows the configuration window centred on its screen until the event loop ends.
 */
#include "platform/AppException.h"
#include "platform/GuardedApplication.h"
#include "platform/MessageBox.h"
#include "platform/ProgramIcon.h"
#include "platform/QtTranslations.h"
#include "platform/UiHooks.h"
#include "setup/WageConfigFrm.h"

#include <QScreen>

namespace {

void showError(const std::exception &error)
{
    // An AppException shows its own message; any other exception shows what() read in the local
    // 8-bit encoding.
    const auto *appError = dynamic_cast<const AppException *>(&error);
    showMessageBox(QApplication::activeWindow(), QMessageBox::Critical, QApplication::applicationDisplayName(),
                   appError ? appError->message() : QString::fromLocal8Bit(error.what()), QMessageBox::Ok);
}

void showNotice(const QString &text, QWidget *owner)
{
    showMessageBox(owner, QMessageBox::Information, QStringLiteral("提示"), text, QMessageBox::Ok);
}

bool ask(const QString &text, const QString &caption, QWidget *owner)
{
    // No is the default button, so pressing Enter declines.
    return showMessageBox(owner, QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::No) == QMessageBox::Yes;
}

} // namespace

// The set-up tool: an error raised by a handler is shown in a box, the window stays for
// another try.
int main(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("配置数据库"));
    setProgramIcon();
    loadQtTranslations();
    // The hooks are set before the window is made, so its first reports already go through them.
    UiHooks::setErrorReporter(&showError);
    UiHooks::setNotifier(&showNotice);
    UiHooks::setAsker(&ask);

    TWageConfigFrm window;
    // Centring needs the window's screen; without one the window keeps its default place.
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return QApplication::exec();
}
