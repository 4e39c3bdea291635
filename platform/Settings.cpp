#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <memory>

namespace {

// Made afresh on each use so that a changed configuration folder (tests) takes effect.
std::unique_ptr<QSettings> userStore()
{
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
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// QSettings reports no error when the folder of a new file cannot be made, so look first.
bool mayWriteSystemFile()
{
    const QFileInfo file(Settings::systemFileName());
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
    if (user->contains(key))
        return user->value(key);
    return systemStore()->value(key, defaultValue);
}

void setValue(const QString &key, const QVariant &value)
{
    writeTo(*userStore(), key, value);
}

void setMachineValue(const QString &key, const QVariant &value)
{
    if (mayWriteSystemFile() && writeTo(*systemStore(), key, value)) {
        auto user = userStore();
        user->remove(key);
        user->sync();
        return;
    }
    setValue(key, value);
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
    return value(QStringLiteral("Devices/SerialPort%1").arg(port),
                 QStringLiteral("/dev/ttyS%1").arg(port - 1)).toString();
}

} // namespace Settings
