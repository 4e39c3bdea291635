#include "checkout/CustomerDisplay.h"
#include "frame/CommonDm.h"
#include "frame/FlashFrm.h"
#include "frame/GlobalObjects.h"
#include "frame/LoginFrm.h"
#include "frame/MainFrm.h"
#include "frame/PosApplication.h"
#include "programs/ActionRegistry.h"

#include <memory>

namespace {

constexpr int SplashMilliseconds = 1500;

void showSplash()
{
    TFlashFrm splash;
    splash.showSplash(SplashMilliseconds);
}

// The main window after a successful login; none when the login was left.
std::unique_ptr<TMainFrm> login()
{
    TLoginFrm loginFrm;
    if (loginFrm.exec() != QDialog::Accepted)
        return nullptr;
    std::unique_ptr<TMainFrm> mainFrm;
    runGuarded([&mainFrm] { mainFrm = std::make_unique<TMainFrm>(); });
    return mainFrm;
}

} // namespace

int main(int argc, char **argv)
{
    PosApplication app(argc, argv);
    PosApplication::setProgramTitle(QStringLiteral("VelmarPOS后台管理"));
    // The windows of the start sequence close before the main window exists.
    QApplication::setQuitOnLastWindowClosed(false);

    registerActionOpeners();
    auto globals = std::make_unique<GlobalObjects>();
    auto display = std::make_unique<CustomerDisplayScope>();
    showSplash();
    auto commonDm = std::make_unique<TCommonDm>();
    std::unique_ptr<TMainFrm> mainFrm = login();

    int exitCode = 0;
    if (mainFrm && !mainFrm->terminated()) {
        QApplication::setQuitOnLastWindowClosed(true);
        mainFrm->show();
        exitCode = QApplication::exec();
    }
    if (mainFrm && mainFrm->terminated())
        exitCode = 1;

    // Shut-down: the global objects first, in the reverse order of their making; then the
    // main window with its children and the data module.
    display.reset();
    globals.reset();
    mainFrm.reset();
    commonDm.reset();
    return exitCode;
}
