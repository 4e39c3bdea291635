#pragma once

#include "searches/DocumentSearchFrm.h"

class TPendingStockLabel;

// "调拨入库查询": the transfers received by the login warehouse; read only. Its bills are those
// of the document focused on the layered page, whichever page is in front. A transfer-in's price
// and amount are its transfer-out's cost, which a take-back may still be booking again: the
// queue runs before every list, and the notice names what is still pending.
class TTransferInSearchFrm : public TDocumentSearchFrm
{
    Q_OBJECT
public:
    explicit TTransferInSearchFrm(QWidget *parent = nullptr);

    TPendingStockLabel *lblPending = nullptr;

protected:
    void BeforeQuery() override;
    void PrintBill(const QString &documentId, const QString &styleFile, bool output) override;
    QString PrintDocumentID() const override;
};

extern TTransferInSearchFrm *TransferInSearchFrm;
