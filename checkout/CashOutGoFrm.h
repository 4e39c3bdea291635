#pragma once

#include "checkout/CashFrm.h"

// "现金支出": one outgo entry at a time; the amount is typed positive.
class TCashOutGoFrm : public TCashFrm
{
    Q_OBJECT
public:
    explicit TCashOutGoFrm(QWidget *owner = nullptr);
};
