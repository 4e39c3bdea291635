#pragma once

#include "documents/OrderFrm.h"

// "采购订单": what is to be bought from a provider.
class TPurchaseOrderFrm : public TOrderFrm
{
    Q_OBJECT
public:
    explicit TPurchaseOrderFrm(QWidget *parent = nullptr);
    ~TPurchaseOrderFrm() override;

protected:
    void buildHeader(QGridLayout *header) override;
    QString partnerSql() const override;
    QString materialFilter() const override;
};

extern TPurchaseOrderFrm *PurchaseOrderFrm;
