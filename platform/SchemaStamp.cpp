/*
 * Gives the stamp built in from VELMAR_DB_STAMP and checks a database against it. The connection
 * overload first asks the server whether table schemastamp exists, then reads every Stamp row and
 * passes them to the list overload. Only exactly one row equal to the current stamp is accepted.
 * The two text functions build the message shown when a database is refused.
 */
#include "platform/SchemaStamp.h"

#include "SchemaStampValue.h"

namespace SchemaStamp {

QString current()
{
    return QStringLiteral(VELMAR_DB_STAMP);
}

bool isCurrent(const QStringList &stamps)
{
    // Two rows, even two current ones, count as another version, and so does an empty table.
    return stamps == QStringList{current()};
}

bool isCurrent(Connection &connection)
{
    // A database older than the stamp has no table to read it from.
    if (connection.query(QStringLiteral("select (to_regclass('public.schemastamp') is null)::int"))->value(0).toInt() == 1)
        return false;
    const RecordsetPtr rows = connection.query(QStringLiteral("select Stamp from SchemaStamp"));
    QStringList stamps;
    for (int row = 0; row < rows->recordCount(); ++row)
        stamps << rows->valueAt(row, 0).toString();
    return isCurrent(stamps);
}

QString otherVersion(const QString &subject)
{
    return subject + QStringLiteral("是由另一版本的程序建立的，本版本的程序不使用它，也不会升级它。");
}

QString refusal(const QString &subject)
{
    return otherVersion(subject)
        + QStringLiteral("请继续使用建立它的那一版程序；或者先备份店里的数据，"
                         "再用“./velmar.sh resetdb”建立新的数据库（这将删除数据库中的数据）。");
}

} // namespace SchemaStamp
