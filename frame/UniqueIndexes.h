#pragma once

#include <QString>

class Recordset;

// The database's unique indexes on codes, names and numbers and the duplicate message of the
// window that checks each of them, so that a code saved meanwhile on another workstation is
// told as the window's own duplicate check tells it.
namespace UniqueIndexes {

// caption + "\"" + value + "\"" + "不允许重复！"
QString DuplicateMessage(const QString &caption, const QString &value);

// The duplicate message for the row `row` (of a change set) that broke the index `indexName`;
// empty for an index that is not one of them.
QString MessageFor(const QString &indexName, const Recordset &row);

} // namespace UniqueIndexes
