/*
 * Reads and writes settings in two INI stores, both opened anew on every call: the user's file,
 * looked at first, and the computer's file. Each write first passes mayWrite, which makes the
 * folder of a new file, and then writeTo, which syncs and checks the status. A failure becomes an
 * AppException whose reason comes from whyNotWritten. The named getters supply defaults when
 * neither file has the key, and readServerName records this computer's name the first time it is
 * asked for.
 */
#include "platform/Settings.h"

#include "platform/AppException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>
#include <memory>

namespace {

// Made afresh on each use so that a changed configuration folder (tests) takes effect.
std::unique_ptr<QSettings> userStore()
{
    // Fallbacks are off so that this store sees only the user's own file; the computer's file is
    // consulted only through systemStore.
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                QStringLiteral("VelmarPOS"), QStringLiteral("POS"));
    settings->setFallbacksEnabled(false);
    return settings;
}

std::unique_ptr<QSettings> systemStore()
{
    return std::make_unique<QSettings>(Settings::systemFileName(), QSettings::IniFormat);
}

bool writeTo(QSettings &settings, const QString &key, const QVariant &value)
{
    settings.setValue(key, value);
    // sync writes at once, so status reports on this very write; any status but NoError counts as
    // a failure.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString whyNotWritten(const QSettings &settings)
{
    const QFileInfo file(settings.fileName());
    // Checked in order: a bad format, then a folder in the file's place, then a missing folder;
    // anything else is taken as missing permission.
    if (settings.status() == QSettings::FormatError)
        return QStringLiteral("文件格式不正确");
    if (file.isDir())
        return QStringLiteral("该位置已有同名的文件夹");
    if (!QFileInfo(file.absolutePath()).isDir())
        return QStringLiteral("文件夹%1不存在且无法创建").arg(QDir::toNativeSeparators(file.absolutePath()));
    return QStringLiteral("没有写入权限");
}

// QSettings reports no error when the folder of a new file cannot be made, so look first.
bool mayWrite(const QString &fileName)
{
    const QFileInfo file(fileName);
    // An existing file decides by its own write permission; a new one needs its folder, made here
    // when missing, to be writable.
    if (file.exists())
        return file.isWritable();
    return QDir().mkpath(file.absolutePath()) && QFileInfo(file.absolutePath()).isWritable();
}

} // namespace

namespace Settings {

QString fileName() { return userStore()->fileName(); }

QString systemFileName()
{
    QString dir = qEnvironmentVariable("POS_SYSTEM_CONFIG_DIR");
    if (dir.isEmpty())
        dir = QStringLiteral("/etc/xdg");
    return QDir(dir).filePath(QStringLiteral("VelmarPOS/POS.ini"));
}

bool contains(const QString &key)
{
    return userStore()->contains(key) || systemStore()->contains(key);
}

QVariant value(const QString &key, const QVariant &defaultValue)
{
    auto user = userStore();
    // The user's value wins even when the computer's file also holds the key, so the default is
    // returned only when neither has it.
    if (user->contains(key))
        return user->value(key);
    return systemStore()->value(key, defaultValue);
}

void setValue(const QString &key, const QVariant &value)
{
    auto user = userStore();
    if (!mayWrite(user->fileName()) || !writeTo(*user, key, value))
        throw AppException(QStringLiteral("保存设置失败：不能写入文件%1（%2）！")
                               .arg(QDir::toNativeSeparators(user->fileName()), whyNotWritten(*user)));
    // Narrowed only after a successful write, to owner read and write.
    QFile::setPermissions(user->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void setMachineValue(const QString &key, const QVariant &value)
{
    if (mayWrite(systemFileName()) && writeTo(*systemStore(), key, value)) {
        auto user = userStore();
        // Removed because value would otherwise keep returning the user's copy over the
        // computer's; a failure to remove it is not checked.
        user->remove(key);
        user->sync();
        return;
    }
    // When the computer's file cannot be written the user's file takes the value, and a failure
    // there throws.
    setValue(key, value);
}

QString localComputerName()
{
    return QSysInfo::machineHostName().left(255);
}

QString readServerName()
{
    // Only a key absent from both files triggers this; an existing empty value is kept.
    if (!contains(ServerNameKey)) {
        try {
            setMachineValue(ServerNameKey, localComputerName());
        } catch (const AppException &) {
            // The name is returned unstored, so the next call tries to record it again.
            return localComputerName();
        }
    }
    return value(ServerNameKey).toString();
}

QString dbUserName()
{
    return value(DbUserKey, QStringLiteral("sa")).toString();
}

QString dbPassword()
{
    return value(DbPasswordKey, QStringLiteral("ZX731804265")).toString();
}

QString databaseName()
{
    return value(DatabaseKey, QStringLiteral("POS")).toString();
}

QString serialPortDevice(int port)
{
    // Example: port 1 falls back to /dev/ttyS0, port 3 to /dev/ttyS2.
    return value(QStringLiteral("Devices/SerialPort%1").arg(port),
                 QStringLiteral("/dev/ttyS%1").arg(port - 1)).toString();
}

} // namespace Settings
