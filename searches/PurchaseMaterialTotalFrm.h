#pragma once

#include "searches/StatisticsFrm.h"

// "采购原料统计": purchases of each material over the period.
class TPurchaseMaterialTotalFrm : public TStatisticsFrm
{
    Q_OBJECT
public:
    explicit TPurchaseMaterialTotalFrm(QWidget *parent = nullptr);
};

extern TPurchaseMaterialTotalFrm *PurchaseMaterialTotalFrm;
