#pragma once

#include "searches/DocumentSearchFrm.h"

// "调拨出库查询": the transfers sent from the login warehouse; read only.
class TTransferOutSearchFrm : public TDocumentSearchFrm
{
    Q_OBJECT
public:
    explicit TTransferOutSearchFrm(QWidget *parent = nullptr);

protected:
    void PrintBill(const QString &documentId, const QString &styleFile, bool output) override;
};

extern TTransferOutSearchFrm *TransferOutSearchFrm;
