/*
 * Finds the program folder from POS_PROGRAM_DIR or the executable's folder.
 */
#include "platform/ProgramDir.h"

#include <QCoreApplication>
#include <QDir>

QString programDir()
{
    QString dir = qEnvironmentVariable("POS_PROGRAM_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    dir = QDir::cleanPath(dir);
    // cleanPath leaves the root as "/", so the root gets no second slash.
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}
