#pragma once

#include "searches/StatisticsFrm.h"

// "销售产品统计": sales of each material over the period, with cost and profit.
class TSaleProductTotalFrm : public TStatisticsFrm
{
    Q_OBJECT
public:
    explicit TSaleProductTotalFrm(QWidget *parent = nullptr);
};

extern TSaleProductTotalFrm *SaleProductTotalFrm;
