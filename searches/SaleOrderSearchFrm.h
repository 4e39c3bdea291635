#pragma once

#include "searches/OrderSearchFrm.h"

// "销售订单查询": sale orders, reopened in the sale order window and delivered through a new
// sale delivery of what is still open.
class TSaleOrderSearchFrm : public TOrderSearchFrm
{
    Q_OBJECT
public:
    explicit TSaleOrderSearchFrm(QWidget *parent = nullptr);
    ~TSaleOrderSearchFrm() override;

    QAction *atSaleOut = nullptr;

protected:
    TDocumentFrm *ShowDocumentWindow() override;
    TDocumentFrm *ShowTargetWindow() override;
};

extern TSaleOrderSearchFrm *SaleOrderSearchFrm;
