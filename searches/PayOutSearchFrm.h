#pragma once

#include "searches/SingleSearchFrm.h"

// "采购付款查询": the provider payments, listed and deleted.
class TPayOutSearchFrm : public TSingleSearchFrm
{
    Q_OBJECT
public:
    explicit TPayOutSearchFrm(QWidget *parent = nullptr);

protected:
    QString StatementText(const QString &condition) const override;
};

extern TPayOutSearchFrm *PayOutSearchFrm;
