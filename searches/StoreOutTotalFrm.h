#pragma once

#include "searches/StatisticsFrm.h"

// "商品出库统计": stock-outs of the login warehouse by type and material.
class TStoreOutTotalFrm : public TStatisticsFrm
{
    Q_OBJECT
public:
    explicit TStoreOutTotalFrm(QWidget *parent = nullptr);
};

extern TStoreOutTotalFrm *StoreOutTotalFrm;
