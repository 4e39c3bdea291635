/*
 * Guards a document header against lost updates. Claim locks the stored header row with select ...
 * for update and refuses if the row is gone. It also refuses when a posted header has Is_Hung
 * explicitly false, or when Row_Version differs from the version the master was loaded with;
 * otherwise it raises Row_Version by one. Stored reads the current version without a lock. Both
 * methods match the row by the header's key field against a quoted id.
 */
#include "documents/DocumentVersion.h"

#include "platform/AppException.h"
#include "platform/Connection.h"
#include "platform/SqlLiteral.h"

namespace DocumentVersion {

namespace {

const QString VersionField = QStringLiteral("Row_Version");

QString whereKey(const Header &header, const QString &id)
{
    return QStringLiteral(" where %1=%2").arg(header.keyField, Sql::quoted(id));
}

} // namespace

void Claim(Connection &connection, const Header &header, const Recordset &master)
{
    // A freshly inserted master has no stored row yet, so there is nothing to compare or lock.
    if (master.status() == UpdateStatus::Inserted)
        return;
    const QString where = whereKey(header, master.text(header.keyField));
    const RecordsetPtr stored = connection.query(
        QStringLiteral("select %1%2 from %3").arg(VersionField, header.posted ? QStringLiteral(", Is_Hung") : QString(),
                                                  header.table)
        + where + QStringLiteral(" for update"));
    if (stored->isEmpty())
        throw AppException(QStringLiteral("操作失败，此单据已被其他用户删除！"));
    // A null Is_Hung is not taken as settled; only an explicit false refuses.
    if (header.posted && !stored->isNull(QStringLiteral("Is_Hung")) && !stored->flag(QStringLiteral("Is_Hung")))
        throw AppException(QStringLiteral("操作失败，此单据已结算！"));
    // Example: loaded at version 4, another user saved and left 5, so 5 != 4 refuses.
    if (stored->value(VersionField).toLongLong() != master.oldValue(VersionField).toLongLong())
        throw AppException(QStringLiteral("操作失败，此单据已被其他用户修改，请重新打开后再保存！"));
    // Raising the version makes every other copy still holding the old value fail the comparison
    // above.
    connection.execute(QStringLiteral("update %1 set %2=%2+1").arg(header.table, VersionField) + where);
}

QVariant Stored(Connection &connection, const Header &header, const QString &id)
{
    const RecordsetPtr stored = connection.query(QStringLiteral("select %1 from %2").arg(VersionField, header.table)
                                                 + whereKey(header, id));
    // An empty QVariant means no row has that id.
    return stored->isEmpty() ? QVariant() : stored->value(VersionField);
}

} // namespace DocumentVersion
