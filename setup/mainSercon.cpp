#include "platform/AppException.h"
#include "platform/QtTranslations.h"
#include "platform/UiHooks.h"
#include "setup/WageConfigFrm.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

// The set-up tool's application: an error raised by a handler is shown in a box, the window
// stays for another try.
class SerconApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception &error) {
            UiHooks::reportError(error);
        }
        return false;
    }
};

void showError(const std::exception &error)
{
    const auto *appError = dynamic_cast<const AppException *>(&error);
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationDisplayName(),
                          appError ? appError->message() : QString::fromLocal8Bit(error.what()));
}

void showNotice(const QString &text, QWidget *owner)
{
    QMessageBox::information(owner, QStringLiteral("提示"), text);
}

} // namespace

int main(int argc, char **argv)
{
    SerconApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("配置数据库"));
    loadQtTranslations();
    UiHooks::setErrorReporter(&showError);
    UiHooks::setNotifier(&showNotice);

    TWageConfigFrm window;
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return QApplication::exec();
}
