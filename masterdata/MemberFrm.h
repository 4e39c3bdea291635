/*
 * Declares the member window: the record grid with Member's listing statement and the key filled
 * into each appended row.
 */
#pragma once

#include "masterdata/RecordGridFrm.h"

// "会员资料": the members of table Member.
class TMemberFrm : public TRecordGridFrm
{
    Q_OBJECT
public:
    explicit TMemberFrm(QWidget *parent = nullptr);

protected:
    QString listSql(const QString &condition) const override;
    void qrySingleAfterInsert(Recordset &rs) override;
};

extern TMemberFrm *MemberFrm;
