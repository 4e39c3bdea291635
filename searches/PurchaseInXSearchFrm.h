#pragma once

#include "searches/DocumentSearchFrm.h"

// "采购收货挂单查询": the hung purchase receipts of the login warehouse, reopened for editing in
// the purchase receipt window or deleted.
class TPurchaseInXSearchFrm : public TDocumentSearchFrm
{
    Q_OBJECT
public:
    explicit TPurchaseInXSearchFrm(QWidget *parent = nullptr);

protected:
    TDocumentFrm *ShowDocumentWindow() override;
};

extern TPurchaseInXSearchFrm *PurchaseInXSearchFrm;
