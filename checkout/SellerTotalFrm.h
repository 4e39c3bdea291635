#pragma once

#include "searches/SingleSearchFrm.h"

// "收银员业绩查询": per cashier and day, the checkout sales, the cash entered and taken out and
// what the cashier hands over, as the database sums them.
class TSellerTotalFrm : public TSingleSearchFrm
{
    Q_OBJECT
public:
    explicit TSellerTotalFrm(QWidget *parent = nullptr);

protected:
    QString StatementText(const QString &condition) const override;
};

extern TSellerTotalFrm *SellerTotalFrm;
