/*
 * Fits the shared single-search window to cash entries. cashSearchKind() describes the caption,
 * key and date fields, the grid columns and the footer. The overrides supply the statement over
 * uv_Cash, the toolbar, and deletion. Deletion removes the current row's entry inside a
 * transaction on the shared connection. It then reruns the last statement, detaching the grid
 * first so it is not left pointing at the closed recordset.
 */
#include "checkout/CashSearchFrm.h"

#include "frame/CommonDm.h"
#include "frame/Dialogs.h"
#include "platform/AppException.h"
#include "platform/SqlLiteral.h"

TCashSearchFrm *CashSearchFrm = nullptr;

namespace {

using Summary = GridView::Summary;
using Kind = GridView::SummaryKind;

TSingleSearchFrm::SearchKind cashSearchKind()
{
    TSingleSearchFrm::SearchKind kind;
    kind.caption = QStringLiteral("收支查询");
    kind.translateObject = QStringLiteral("Cash");
    kind.dateFieldName = QStringLiteral("Operate_Date");
    kind.keyFieldName = QStringLiteral("Cash_ID");
    kind.printTitle = QStringLiteral("收支查询");
    kind.exportKey = QStringLiteral("E");
    // These are fields of uv_Cash, which StatementText reads. Income and OutGo come from that
    // view.
    kind.columns = {{QStringLiteral("Operate_Date"), QStringLiteral("日期")},
                    {QStringLiteral("Summary"), QStringLiteral("摘要")},
                    {QStringLiteral("Income"), QStringLiteral("收入")},
                    {QStringLiteral("OutGo"), QStringLiteral("支出")},
                    {QStringLiteral("Remark"), QStringLiteral("备注")},
                    {QStringLiteral("Creator"), QStringLiteral("制单人")},
                    {QStringLiteral("Create_Time"), QStringLiteral("制单时间")}};
    // The footer counts Operate_Type and sums Income and OutGo.
    kind.footer = {Summary{QStringLiteral("Operate_Type"), Kind::Count, 0, QStringLiteral("Summary")},
                   Summary{QStringLiteral("Income"), Kind::Sum, 2, {}},
                   Summary{QStringLiteral("OutGo"), Kind::Sum, 2, {}}};
    return kind;
}

} // namespace

TCashSearchFrm::TCashSearchFrm(QWidget *parent) : TSingleSearchFrm(cashSearchKind(), parent)
{
    FormCreate();
}

QString TCashSearchFrm::StatementText(const QString &condition) const
{
    // The condition goes into the where clause exactly as given. Rows come back in the order they
    // were created.
    return QStringLiteral("select * from uv_Cash Where ") + condition + QStringLiteral(" order by Create_Time");
}

QList<QAction *> TCashSearchFrm::ToolbarActions() const
{
    // Only these five actions appear on the toolbar.
    return {atBrowse, atFind, atDelete, atExport, atPrint};
}

// The entry leaves table Cash for good, whoever made it; the list is read again from its first row.
void TCashSearchFrm::DeleteRow()
{
    // Nothing happens when there is no open list, no rows, no current row, or the user declines
    // the question.
    if (!qrySingle.active() || qrySingle.rs().isEmpty() || qrySingle.rs().recNo() < 0
        || !Dialogs::ask(QStringLiteral("真的要删除此单据吗？"), QStringLiteral("确认"), this))
        return;
    // The id is read before the transaction, since qryPublic is a separate query that is closed
    // and reused inside it.
    const QString cashId = qrySingle.rs().text(QStringLiteral("Cash_ID"));
    try {
        CommonDm->ADOCnt.runInTransaction([&] {
            Query &query = CommonDm->qryPublic;
            query.close();
            // The id goes in as a quoted literal.
            query.setSql(QStringLiteral("Delete from Cash Where Cash_ID=") + Sql::quoted(cashId));
            query.execSql();
        });
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("单据删除失败，请尝试重新操作！"));
    }
    Dialogs::info(QStringLiteral("单据删除成功！"), this);
    reopenList();
}

// The last statement again, from the first row; the fields keep their plain names until the next
// search.
void TCashSearchFrm::reopenList()
{
    qrySingle.close();
    // The grid lets go of the recordset before it is reopened. It is attached again only after
    // moving to the first row.
    cgdSingle->setRecordset(nullptr);
    qrySingle.open();
    // first() is called only when there is a row to move to.
    if (!qrySingle.rs().isEmpty())
        qrySingle.rs().first();
    cgdSingle->setRecordset(qrySingle.recordset());
}
