#include "platform/Settings.h"

#include <QSettings>
#include <memory>

namespace {

// Made afresh on each use so that a changed configuration folder (tests) takes effect.
std::unique_ptr<QSettings> store()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("VelmarPOS"), QStringLiteral("POS"));
}

} // namespace

namespace Settings {

QString fileName() { return store()->fileName(); }

bool contains(const QString &key)
{
    return store()->contains(key);
}

QVariant value(const QString &key, const QVariant &defaultValue)
{
    return store()->value(key, defaultValue);
}

void setValue(const QString &key, const QVariant &value)
{
    auto settings = store();
    settings->setValue(key, value);
    settings->sync();
}

QString serialPortDevice(int port)
{
    return value(QStringLiteral("Devices/SerialPort%1").arg(port),
                 QStringLiteral("/dev/ttyS%1").arg(port - 1)).toString();
}

} // namespace Settings
