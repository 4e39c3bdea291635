#pragma once

#include <QString>
#include <QVariant>

// Stand-in for the registry values of the programs: an INI file under the user's
// configuration folder (XDG_CONFIG_HOME), keys such as "POS/ServerName".
namespace Settings {

QString fileName();
bool contains(const QString &key);
QVariant value(const QString &key, const QVariant &defaultValue = {});
void setValue(const QString &key, const QVariant &value);

// Keys of the values the programs read and write.
inline const QString ServerNameKey = QStringLiteral("POS/ServerName");
inline const QString DbUserKey = QStringLiteral("POS/UserName");
inline const QString DbPasswordKey = QStringLiteral("POS/Password");
inline const QString BackGroundKey = QStringLiteral("velmarERP/BackGround");
inline const QString CashBoxDeviceKey = QStringLiteral("Devices/CashBox");

// Device of serial port number `port` (1-based), default /dev/ttyS<port-1>.
QString serialPortDevice(int port);

} // namespace Settings
