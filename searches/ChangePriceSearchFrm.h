#pragma once

#include "searches/SingleSearchFrm.h"

// "存货调价查询": the re-pricing records of the login warehouse.
class TChangePriceSearchFrm : public TSingleSearchFrm
{
    Q_OBJECT
public:
    explicit TChangePriceSearchFrm(QWidget *parent = nullptr);

protected:
    QString StatementText(const QString &condition) const override;
};

extern TChangePriceSearchFrm *ChangePriceSearchFrm;
