/*
 * Declares the provider window: the record grid with the uv_Provider listing statement and the
 * defaults of a new row.
 */
#pragma once

#include "masterdata/RecordGridFrm.h"

// "供应商资料": the providers of table Customer.
class TProviderFrm : public TRecordGridFrm
{
    Q_OBJECT
public:
    explicit TProviderFrm(QWidget *parent = nullptr);

protected:
    QString listSql(const QString &condition) const override;
    void qrySingleAfterInsert(Recordset &rs) override;
};

extern TProviderFrm *ProviderFrm;
