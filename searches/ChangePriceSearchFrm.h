#pragma once

#include "searches/SingleSearchFrm.h"

class TPendingStockLabel;

// "存货调价查询": the re-pricing records of the login warehouse. A record's quantity and amounts
// follow from the events before it, which a take-back may still be booking again: the queue runs
// before every list, and the notice names what is still pending.
class TChangePriceSearchFrm : public TSingleSearchFrm
{
    Q_OBJECT
public:
    explicit TChangePriceSearchFrm(QWidget *parent = nullptr);

    TPendingStockLabel *lblPending = nullptr;

protected:
    void BeforeQuery() override;
    QString StatementText(const QString &condition) const override;
};

extern TChangePriceSearchFrm *ChangePriceSearchFrm;
