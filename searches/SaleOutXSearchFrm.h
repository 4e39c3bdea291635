#pragma once

#include "searches/DocumentSearchFrm.h"

// "销售发货挂单查询": the hung sale deliveries of the login warehouse, checkout sales among
// them. Deliveries reopen in the sale delivery window; a sale hung at the checkout belongs to
// the checkout's hung-sale list and is not reopened here, though it can be deleted.
class TSaleOutXSearchFrm : public TDocumentSearchFrm
{
    Q_OBJECT
public:
    explicit TSaleOutXSearchFrm(QWidget *parent = nullptr);

    QAction *atPrintGroup = nullptr;

protected:
    bool ModifyRefused() const override;
    TDocumentFrm *ShowDocumentWindow() override;
};

extern TSaleOutXSearchFrm *SaleOutXSearchFrm;
