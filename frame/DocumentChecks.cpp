/*
 * Save-time checks shared by the document windows: header fields, a callback run over every line,
 * and a database lookup that refuses a posted document. Each failure is thrown as an AppException
 * carrying the caller's message or a fixed one.
 */
#include "frame/DocumentChecks.h"

#include "frame/CommonDm.h"
#include "platform/AppException.h"
#include "platform/SqlLiteral.h"
#include "platform/Recordset.h"

namespace DocumentChecks {

bool IsPercent(double value)
{
    // Both bounds are inclusive: 0 and 100 pass, while -0.1 and 100.5 fail.
    return value >= 0 && value <= 100;
}

void Header(const Recordset &master, const QString &dateField, const QString &dateMissing,
            const QString &partnerMissing, const QString &discountOutOfRange)
{
    if (master.isNull(dateField))
        throw AppException(dateMissing);
    if (master.text(QStringLiteral("Customer_ID")).isEmpty())
        throw AppException(partnerMissing);
    if (!IsPercent(master.number(QStringLiteral("Discount"))))
        throw AppException(discountOutOfRange);
}

void EachLine(Recordset &lines, const std::function<void(Recordset &)> &check)
{
    const Recordset::Bookmark kept = lines.bookmark();
    for (lines.first(); !lines.eof(); lines.next())
        check(lines);
    // Reached only when every check returns; a throwing check skips this, which leaves the refused
    // line current.
    lines.gotoBookmark(kept);
}

void NotPosted(const QString &operateMstId)
{
    Query &query = CommonDm->qryPublic;
    // The query object is shared, so it is closed and given new SQL before it is opened.
    query.close();
    query.setSql(QStringLiteral(" select * from OperateMst  where OperateMst_ID=") + Sql::quoted(operateMstId)
                 + QStringLiteral(" and Is_Hung=false"));
    query.open();
    // A row with this id whose Is_Hung is false means the document is posted.
    if (!query.rs().isEmpty())
        throw AppException(QStringLiteral("操作失败，此单据已结算！"));
}

} // namespace DocumentChecks
