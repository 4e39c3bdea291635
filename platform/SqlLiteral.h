#pragma once

#include <QDateTime>
#include <QString>

// The one place where values become SQL literal text. Numbers and dates are written in the
// C locale; texts between single quotes with inner quotes doubled (the server runs with
// standard_conforming_strings on, so backslashes are plain characters).
namespace Sql {

QString quoted(const QString &text);
QString number(double value);                 // up to 15 significant digits, '.' as separator
QString dateTimeText(const QDateTime &value); // y-m-d h:m:s without leading zeros or milliseconds
QString dateText(const QDate &value);         // y-m-d without leading zeros
QString boolean(bool value);                  // true / false
QString likePattern(const QString &text);     // text matched literally inside a like pattern
QString identifier(const QString &name);      // a name between double quotes, inner ones doubled

} // namespace Sql
