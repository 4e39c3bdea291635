#pragma once

#include "searches/DocumentSearchFrm.h"

// "调拨入库查询": the transfers received by the login warehouse; read only. Its bills are those
// of the document focused on the layered page, whichever page is in front.
class TTransferInSearchFrm : public TDocumentSearchFrm
{
    Q_OBJECT
public:
    explicit TTransferInSearchFrm(QWidget *parent = nullptr);

protected:
    void PrintBill(const QString &documentId, const QString &styleFile, bool output) override;
    QString PrintDocumentID() const override;
};

extern TTransferInSearchFrm *TransferInSearchFrm;
