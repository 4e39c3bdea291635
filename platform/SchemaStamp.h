#pragma once

#include "platform/Connection.h"

#include <QString>

// Every database made from db/ carries the stamp of those files (table SchemaStamp); the programs
// use only one that carries their own. One of another version (an older install, an old backup or
// detached pair) is named as such and refused, never used until its saves fail. There is no
// upgrade: the shop keeps the programs that made it, or starts a new database.
namespace SchemaStamp {

// The stamp of the db/ these programs were built with.
QString current();

// Whether the database `connection` reaches carries the current stamp; raises DbException when it
// cannot be read.
bool isCurrent(Connection &connection);

// Why `subject` (e.g. "数据库POS") is not used, and what the shop can do.
QString refusal(const QString &subject);

} // namespace SchemaStamp
