#include "frame/MainFrm.h"
#include "frame/PosApplication.h"
#include "programs/ProgramStart.h"

int main(int argc, char **argv)
{
    PosApplication app(argc, argv);
    ProgramStart start(QStringLiteral("VelmarPOS后台管理"));
    int exitCode = 0;
    if (TMainFrm *mainFrm = start.loggedIn()) {
        QApplication::setQuitOnLastWindowClosed(true);
        mainFrm->show();
        exitCode = QApplication::exec();
    }
    return start.exitCode(exitCode);
}
