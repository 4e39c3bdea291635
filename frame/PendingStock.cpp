/*
 * Runs the stock-replay queue under a busy cursor and turns its count of still-pending stock rows
 * into a notice. The notice is either raised as an error for one document or shown in a label that
 * hides itself at zero.
 */
#include "frame/PendingStock.h"

#include "frame/CommonDm.h"
#include "frame/StoreProcedures.h"
#include "platform/AppException.h"
#include "platform/SqlLiteral.h"

#include <QGuiApplication>
#include <QScopeGuard>

namespace PendingStock {

int RunQueue()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every exit, including when RunStockReplay throws, so the
    // busy cursor never outlives the call.
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    return StoreProcedures::RunStockReplay(CommonDm->ADOCnt);
}

void RunQueueForDocument(const QString &documentId)
{
    const int pending = RunQueue();
    // With nothing pending, the per-document query is skipped altogether.
    if (pending == 0)
        return;
    const RecordsetPtr row = CommonDm->ADOCnt.query(
        QStringLiteral("select udf_DocumentPending(%1) as Pending").arg(Sql::quoted(documentId)));
    // Only a document with pending lines fails. For example, 3 pending rows belonging to other
    // documents return quietly here.
    if (row->value(0).toBool())
        throw AppException(Notice(pending));
}

QString Notice(int pending)
{
    return QStringLiteral("尚有%1个库存的成本在重算中，成本与金额稍后才准确。").arg(pending);
}

} // namespace PendingStock

TPendingStockLabel::TPendingStockLabel(QWidget *parent) : QLabel(parent)
{
    hide();
}

int TPendingStockLabel::RunQueue()
{
    const int pending = PendingStock::RunQueue();
    ShowPending(pending);
    return pending;
}

void TPendingStockLabel::ShowPending(int pending)
{
    setText(PendingStock::Notice(pending));
    setVisible(pending > 0);
}
