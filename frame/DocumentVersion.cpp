/*
 * Checks document versions and guards document numbers, all inside the caller's open transaction
 * on a Connection. Claim locks the stored header with select ... for update. It refuses a header
 * that is gone, posted or changed, and otherwise bumps Row_Version. Stored reads that version back
 * after the writes, and KeepNumberUnique asks a database function for a free number for new rows.
 */
#include "frame/DocumentVersion.h"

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
    // A new row has no stored version to compare against.
    if (master.status() == UpdateStatus::Inserted)
        return;
    const QString where = whereKey(header, master.text(header.keyField));
    // For a posted OperateMst header this reads Row_Version and Is_Hung from OperateMst where
    // OperateMst_ID equals the quoted id, and locks that row.
    const RecordsetPtr stored = connection.query(
        QStringLiteral("select %1%2 from %3").arg(VersionField, header.posted ? QStringLiteral(", Is_Hung") : QString(),
                                                  header.table)
        + where + QStringLiteral(" for update"));
    if (stored->isEmpty())
        throw AppException(QStringLiteral("操作失败，此单据已被其他用户删除！"));
    // A null Is_Hung is not treated as posted.
    if (header.posted && !stored->isNull(QStringLiteral("Is_Hung")) && !stored->flag(QStringLiteral("Is_Hung")))
        throw AppException(QStringLiteral("操作失败，此单据已结算！"));
    // The comparison uses the value as loaded (oldValue) and not an edited one. Both sides go
    // through toLongLong, so a null reads as 0.
    if (stored->value(VersionField).toLongLong() != master.oldValue(VersionField).toLongLong())
        throw AppException(QStringLiteral("操作失败，此单据已被其他用户修改，请重新打开后再保存！"));
    // The bump makes the comparison fail for any other save that loaded the old version; the row
    // lock holds until the transaction ends.
    connection.execute(QStringLiteral("update %1 set %2=%2+1").arg(header.table, VersionField) + where);
}

QVariant Stored(Connection &connection, const Header &header, const QString &id)
{
    const RecordsetPtr stored = connection.query(QStringLiteral("select %1 from %2").arg(VersionField, header.table)
                                                 + whereKey(header, id));
    return stored->isEmpty() ? QVariant() : stored->value(VersionField);
}

QString NumberField(Numbering numbering)
{
    switch (numbering) {
    case Numbering::Store:
        return QStringLiteral("Operate_No");
    case Numbering::Cust:
        return QStringLiteral("Order_No");
    case Numbering::Pay:
        return QStringLiteral("Pay_No");
    }
    // Reached only for a value outside the enumerators; it yields an empty field name.
    return {};
}

// Orders and payments draw from the same procedure, which knows the table by the series.
QString KeepNumberUnique(Connection &connection, Numbering numbering, Recordset &row)
{
    const QString numberField = NumberField(numbering);
    const QString number = row.text(numberField);
    // Rows already stored keep their number untouched.
    if (row.status() != UpdateStatus::Inserted)
        return number;
    // Store numbers are unique per warehouse, so the department is passed as well. Cust and Pay
    // both call udf_FreeCustCode with the number alone.
    const QString sql = numbering == Numbering::Store
        ? QStringLiteral("select udf_FreeStoreCode(%1,%2) as No")
              .arg(Sql::quoted(row.text(QStringLiteral("Department_ID"))), Sql::quoted(number))
        : QStringLiteral("select udf_FreeCustCode(%1) as No").arg(Sql::quoted(number));
    const QString kept = connection.query(sql)->text(QStringLiteral("No"));
    // The row is changed and posted only when the database hands back a different number than the
    // one held.
    if (kept != number) {
        row.setValue(numberField, kept);
        row.post();
    }
    return kept;
}

} // namespace DocumentVersion
