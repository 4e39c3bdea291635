#pragma once

#include "searches/StatisticsFrm.h"

// "商品入库统计": stock-ins of the login warehouse by type and material.
class TStoreInTotalFrm : public TStatisticsFrm
{
    Q_OBJECT
public:
    explicit TStoreInTotalFrm(QWidget *parent = nullptr);
};

extern TStoreInTotalFrm *StoreInTotalFrm;
