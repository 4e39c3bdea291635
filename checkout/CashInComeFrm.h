#pragma once

#include "checkout/CashFrm.h"

// "现金收入": one income entry at a time; the amount is typed positive.
class TCashInComeFrm : public TCashFrm
{
    Q_OBJECT
public:
    explicit TCashInComeFrm(QWidget *owner = nullptr);
};
