#pragma once

#include "searches/StatisticsFrm.h"

// "进销存统计": opening stock, income, issue and closing stock of each goods of the login warehouse.
class TIOSReportFrm : public TStatisticsFrm
{
    Q_OBJECT
public:
    explicit TIOSReportFrm(QWidget *parent = nullptr);
};

extern TIOSReportFrm *IOSReportFrm;
