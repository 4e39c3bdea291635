/*
 * Loads the icon from Qt resources and sets it for the whole application.
 */
#include "platform/ProgramIcon.h"

#include <QApplication>

QIcon programIcon()
{
    return QIcon(QStringLiteral(":/icons/velmar.png"));
}

void setProgramIcon()
{
    QApplication::setWindowIcon(programIcon());
}
