#pragma once

#include "searches/StatisticsFrm.h"

// "销售客户统计": sales of each customer over the period with its balances.
class TSaleCustomerTotalFrm : public TStatisticsFrm
{
    Q_OBJECT
public:
    explicit TSaleCustomerTotalFrm(QWidget *parent = nullptr);
};

extern TSaleCustomerTotalFrm *SaleCustomerTotalFrm;
