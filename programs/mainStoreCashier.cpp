/*
 * Entry point of the cashier program, running its start sequence inline: window openers, global
 * objects, customer display, splash, data module and login, then the checkout alone. The main
 * window is made for its actions but never shown.
 */
#include "checkout/CustomerDisplay.h"
#include "frame/CommonDm.h"
#include "frame/Dialogs.h"
#include "frame/FlashFrm.h"
#include "frame/GlobalObjects.h"
#include "frame/LoginFrm.h"
#include "frame/MainFrm.h"
#include "frame/PosApplication.h"
#include "programs/ActionRegistry.h"

#include <QAction>

#include <memory>

namespace {

constexpr int SplashMilliseconds = 1500;
const QString Title = QStringLiteral("VelmarPOS收银系统");

void showSplash()
{
    TFlashFrm splash;
    splash.showSplash(SplashMilliseconds);
}

// The main window after a successful login, made but never shown; none when the login was left.
std::unique_ptr<TMainFrm> login()
{
    TLoginFrm loginFrm;
    if (loginFrm.exec() != QDialog::Accepted)
        return nullptr;
    std::unique_ptr<TMainFrm> mainFrm;
    runGuarded([&mainFrm] { mainFrm = std::make_unique<TMainFrm>(); });
    return mainFrm;
}

// The checkout right after login, when the user holds the right to it; the program ends
// when it closes.
void runCheckout(TMainFrm &mainFrm)
{
    QAction *salePos = mainFrm.action(QStringLiteral("atSalePos"));
    if (!salePos || !salePos->isEnabled()) {
        Dialogs::service().message(nullptr, QStringLiteral("对不起，您没有使用权限！"), Title,
                                   DialogService::Icon::None, DialogService::Buttons::Ok);
        return;
    }
    runGuarded([&mainFrm] { mainFrm.ExecuteAction(QStringLiteral("atSalePos")); });
}

} // namespace

int main(int argc, char **argv)
{
    PosApplication app(argc, argv);
    PosApplication::setProgramTitle(Title);
    // The splash and login windows close before any main window exists; without this the
    // application would quit when they close.
    QApplication::setQuitOnLastWindowClosed(false);

    registerActionOpeners();
    auto globals = std::make_unique<GlobalObjects>();
    auto display = std::make_unique<CustomerDisplayScope>();
    showSplash();
    auto commonDm = std::make_unique<TCommonDm>();
    std::unique_ptr<TMainFrm> mainFrm = login();

    int exitCode = 0;
    // The checkout runs only when login gave a main window that was not terminated during its
    // making.
    if (mainFrm && !mainFrm->terminated())
        runCheckout(*mainFrm);
    // The exit code is 1 when the main window was terminated, and 0 when login was left or the
    // checkout ended.
    if (mainFrm && mainFrm->terminated())
        exitCode = 1;

    // The display and global objects are freed first, in the reverse order of their making, then
    // the main window and the data module.
    display.reset();
    globals.reset();
    mainFrm.reset();
    commonDm.reset();
    return exitCode;
}
