#pragma once

#include "documents/PayFrm.h"

// "采购付款": money paid to a provider.
class TPayOutFrm : public TPayFrm
{
    Q_OBJECT
public:
    explicit TPayOutFrm(QWidget *parent = nullptr);
};

extern TPayOutFrm *PayOutFrm;
