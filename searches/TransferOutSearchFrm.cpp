/*
 * Builds the transfer-out search from the shared transfer kind over the uv_TransferOut views with
 * report kind dbc. Its bills go to the report object's transfer-out printing.
 */
#include "searches/TransferOutSearchFrm.h"

#include "frame/Report.h"
#include "searches/TransferSearchKind.h"

TTransferOutSearchFrm *TransferOutSearchFrm = nullptr;

TTransferOutSearchFrm::TTransferOutSearchFrm(QWidget *parent)
    : TDocumentSearchFrm(TransferSearchKind(QStringLiteral("调拨出库查询"), QStringLiteral("uv_TransferOut"),
                                            QStringLiteral("dbc")),
                         parent)
{
    FormCreate();
}

void TTransferOutSearchFrm::PrintBill(const QString &documentId, const QString &styleFile, bool output)
{
    ReportObj->PrintTransferOut(documentId, styleFile, output);
}
