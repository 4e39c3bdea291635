#pragma once

#include "masterdata/RecordGridFrm.h"

// "客户资料": the customers of table Customer, the built-in retail customer left out.
class TCustomerFrm : public TRecordGridFrm
{
    Q_OBJECT
public:
    explicit TCustomerFrm(QWidget *parent = nullptr);

protected:
    QString listSql(const QString &condition) const override;
    void qrySingleAfterInsert(Recordset &rs) override;
};

extern TCustomerFrm *CustomerFrm;
