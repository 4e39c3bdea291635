#include "programs/ProgramBlocks.h"

#include "frame/Dialogs.h"
#include "frame/MainFrm.h"
#include "frame/PosApplication.h"
#include "programs/ProgramStart.h"

#include <QAction>

namespace {

const QString CashierTitle = QStringLiteral("VelmarPOS收银系统");

// The checkout right after login, when the user holds the right to it; the program ends
// when it closes. The main window is made but never shown.
void runCheckout(TMainFrm &mainFrm)
{
    QAction *salePos = mainFrm.action(QStringLiteral("atSalePos"));
    if (!salePos || !salePos->isEnabled()) {
        Dialogs::service().message(nullptr, QStringLiteral("对不起，您没有使用权限！"), CashierTitle,
                                   DialogService::Icon::None, DialogService::Buttons::Ok);
        return;
    }
    runGuarded([&mainFrm] { mainFrm.ExecuteAction(QStringLiteral("atSalePos")); });
}

} // namespace

int runStore()
{
    ProgramStart start(QStringLiteral("VelmarPOS后台管理"));
    int exitCode = 0;
    if (TMainFrm *mainFrm = start.loggedIn()) {
        QApplication::setQuitOnLastWindowClosed(true);
        mainFrm->show();
        exitCode = QApplication::exec();
    }
    return start.exitCode(exitCode);
}

int runStoreCashier()
{
    ProgramStart start(CashierTitle);
    if (TMainFrm *mainFrm = start.loggedIn())
        runCheckout(*mainFrm);
    return start.exitCode(0);
}
