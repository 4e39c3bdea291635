#pragma once

#include "searches/SingleSearchFrm.h"

// "销售收款查询": the customer payments, listed and deleted.
class TPayInSearchFrm : public TSingleSearchFrm
{
    Q_OBJECT
public:
    explicit TPayInSearchFrm(QWidget *parent = nullptr);

protected:
    QString StatementText(const QString &condition) const override;
};

extern TPayInSearchFrm *PayInSearchFrm;
