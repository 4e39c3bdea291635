#pragma once

#include "searches/OrderSearchFrm.h"

// "采购订单查询": purchase orders, reopened in the purchase order window and received through
// a new purchase receipt of what is still open.
class TPurOrderSearchFrm : public TOrderSearchFrm
{
    Q_OBJECT
public:
    explicit TPurOrderSearchFrm(QWidget *parent = nullptr);
    ~TPurOrderSearchFrm() override;

    QAction *atPurchaseIn = nullptr;

protected:
    TDocumentFrm *ShowDocumentWindow() override;
    TDocumentFrm *ShowTargetWindow() override;
};

extern TPurOrderSearchFrm *PurOrderSearchFrm;
