/*
 * Builds select statements over server functions, with arguments passed through Sql::quoted, and
 * reads the first row of each answer. The number series go through firstValue, which turns any
 * failure into one connection message. The status procedures and the stock replay let server
 * errors through unchanged.
 */
#include "frame/StoreProcedures.h"

#include "frame/CommonDm.h"
#include "platform/AppException.h"
#include "platform/SqlLiteral.h"

namespace {

QVariant firstValue(const QString &sql)
{
    try {
        const RecordsetPtr rows = CommonDm->ADOCnt.query(sql);
        // An empty answer or a null first column counts as a failure just like a server error.
        if (rows->isEmpty() || rows->isNull(rows->field(0).name))
            throw AppException(QStringLiteral("no number"));
        return rows->value(0);
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    }
}

} // namespace

namespace StoreProcedures {

QString CreateStoreCode(const QString &departmentId, const QString &codeType)
{
    return firstValue(QStringLiteral("select StoreCode from usp_CreateStoreCode(%1,%2)")
                          .arg(Sql::quoted(departmentId), Sql::quoted(codeType))).toString();
}

QString CreateCustCode(const QString &codeType)
{
    return firstValue(QStringLiteral("select CustCode from usp_CreateCustCode(%1)")
                          .arg(Sql::quoted(codeType))).toString();
}

int CreateFlowCode()
{
    return firstValue(QStringLiteral("select FlowCode from usp_CreateFlowCode()")).toInt();
}

QString CreateMaterialNo()
{
    return firstValue(QStringLiteral("select MaterialNo from usp_CreateMaterialNo()")).toString();
}

void RunWithStatus(const QString &procedure, const QString &id)
{
    RunWithStatus(CommonDm->ADOCnt, procedure, id);
}

void RunWithStatus(Connection &connection, const QString &procedure, const QString &id)
{
    const RecordsetPtr rows = connection.query(
        QStringLiteral("select * from %1(%2)").arg(procedure, Sql::quoted(id)));
    // Returning no row at all counts as success, the same as an empty Status.
    const QString status = rows->isEmpty() ? QString() : rows->text(QStringLiteral("Status"));
    if (!status.isEmpty())
        throw AppException(status);
}

int RunStockReplay(Connection &connection)
{
    // Each pass runs one replay step. Queued 0 means nothing is pending, so it returns 0. Held
    // above 0 stops the loop and counts what is still pending in uv_StockPending. Example: Queued
    // 5, Held 0 runs another step; Queued 3, Held 3 stops.
    for (;;) {
        const RecordsetPtr step = connection.query(QStringLiteral("select Queued, Held from usp_RunStockReplay()"));
        if (step->value(0).toInt() == 0)
            return 0;
        if (step->value(1).toInt() > 0)
            return connection.query(QStringLiteral("select count(*) from uv_StockPending"))->value(0).toInt();
    }
}

} // namespace StoreProcedures
