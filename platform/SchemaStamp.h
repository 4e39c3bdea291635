#pragma once

#include "platform/Connection.h"

#include <QString>
#include <QStringList>

// Every database made from db/ carries the stamp of those files (table SchemaStamp); the programs
// use only one that carries their own. One of another version (an older install, an old backup or
// detached pair) is named as such and refused, never used until its saves fail. There is no
// upgrade: the shop keeps the programs that made it, or starts a new database.
namespace SchemaStamp {

// The stamp of the db/ these programs were built with.
QString current();

// Whether the rows of a table SchemaStamp make a database of this version: exactly one, the current stamp.
bool isCurrent(const QStringList &stamps);

// Whether the database `connection` reaches carries the current stamp; raises DbException when it
// cannot be read.
bool isCurrent(Connection &connection);

// That `subject` (e.g. "数据库POS") is of another version, which these programs neither use nor upgrade.
QString otherVersion(const QString &subject);

// Why `subject` is not used, and what the shop can do.
QString refusal(const QString &subject);

} // namespace SchemaStamp
