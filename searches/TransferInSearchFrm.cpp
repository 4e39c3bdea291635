/*
 * Builds the transfer-in search from the shared transfer kind over the uv_TransferIn views. It
 * adds the pending-stock notice to the form's layout, runs the notice's queue before each query,
 * and prints the bill of the current master row.
 */
#include "searches/TransferInSearchFrm.h"

#include "frame/PendingStock.h"
#include "frame/Report.h"
#include "searches/TransferSearchKind.h"

#include <QLayout>

TTransferInSearchFrm *TransferInSearchFrm = nullptr;

TTransferInSearchFrm::TTransferInSearchFrm(QWidget *parent)
    : TDocumentSearchFrm(TransferSearchKind(QStringLiteral("调拨入库查询"), QStringLiteral("uv_TransferIn"),
                                            QStringLiteral("dbr")),
                         parent)
{
    lblPending = new TPendingStockLabel(this);
    FormCreate();
    layout()->addWidget(lblPending);
}

void TTransferInSearchFrm::BeforeQuery()
{
    lblPending->RunQueue();
}

void TTransferInSearchFrm::PrintBill(const QString &documentId, const QString &styleFile, bool output)
{
    ReportObj->PrintTransferIn(documentId, styleFile, output);
}

QString TTransferInSearchFrm::PrintDocumentID() const
{
    // An inactive master, an empty one or one with no current row gives an empty id.
    if (!qryMaster.active() || qryMaster.rs().isEmpty() || qryMaster.rs().recNo() < 0)
        return {};
    return qryMaster.rs().text(m_kind.keyFieldName);
}
