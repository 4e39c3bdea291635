#pragma once

#include "searches/StatisticsFrm.h"

// "采购供应商统计": purchases from each provider over the period with its balances.
class TPurchaseProviderTotalFrm : public TStatisticsFrm
{
    Q_OBJECT
public:
    explicit TPurchaseProviderTotalFrm(QWidget *parent = nullptr);
};

extern TPurchaseProviderTotalFrm *PurchaseProviderTotalFrm;
