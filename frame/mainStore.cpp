/*
 * Starts the application, sets its display name, creates the global objects and then the common
 * data module, prints the company name and exits with 0.
 */
#include "frame/CommonDm.h"
#include "frame/GlobalObjects.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"

#include <QTextStream>

int main(int argc, char **argv)
{
    PosApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("VelmarPOS后台管理"));
    GlobalObjects globals;
    TCommonDm commonDm;
    QTextStream(stdout) << PublicObj->CompanyName << Qt::endl;
    return 0;
}
