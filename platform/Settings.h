#pragma once

#include <QString>
#include <QVariant>

// Stand-in for the registry values of the programs: INI files, keys such as "POS/ServerName".
// A value is read from the user's file (under XDG_CONFIG_HOME) first and from the computer's
// (/etc/xdg/VelmarPOS/POS.ini, or under POS_SYSTEM_CONFIG_DIR when set) after it.
namespace Settings {

QString fileName();            // the user's file
QString systemFileName();      // the computer's file
bool contains(const QString &key);
QVariant value(const QString &key, const QVariant &defaultValue = {});
// Both raise AppException naming the file and why, when the value could not be stored.
// The user's file is kept readable by its owner only: it may hold the password.
void setValue(const QString &key, const QVariant &value);
// A value of the computer (the server name): written to the computer's file when this user may,
// and then taken out of the user's own file, which would hide it; else to the user's file.
void setMachineValue(const QString &key, const QVariant &value);

// This computer's name (at most 255 characters); its own name reaches its database server.
QString localComputerName();
// The database server's name; on a computer without one, its own name is recorded first
// (a failure to record it is not reported: the name is used all the same).
QString readServerName();

// Keys of the values the programs read and write.
inline const QString ServerNameKey = QStringLiteral("POS/ServerName");
inline const QString DbUserKey = QStringLiteral("POS/UserName");
inline const QString DbPasswordKey = QStringLiteral("POS/Password");
inline const QString DatabaseKey = QStringLiteral("POS/Database");
inline const QString PgBinDirKey = QStringLiteral("Tools/PgBinDir");
inline const QString BackGroundKey = QStringLiteral("velmarERP/BackGround");
inline const QString CashBoxDeviceKey = QStringLiteral("Devices/CashBox");

// Connection settings; their defaults are those of the shop's installation.
QString dbUserName();
QString dbPassword();
QString databaseName();

// Device of serial port number `port` (1-based), default /dev/ttyS<port-1>.
QString serialPortDevice(int port);

} // namespace Settings
