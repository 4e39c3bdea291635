#pragma once

#include "documents/PayFrm.h"

// "销售收款": money received from a customer.
class TPayInFrm : public TPayFrm
{
    Q_OBJECT
public:
    explicit TPayInFrm(QWidget *parent = nullptr);
};

extern TPayInFrm *PayInFrm;
