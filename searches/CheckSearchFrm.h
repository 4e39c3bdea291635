#pragma once

#include "searches/DocumentSearchFrm.h"

// "盘点查询": the check sheets of the login warehouse, newest number first; a sheet can be
// deleted, which takes its differences back out of stock.
class TCheckSearchFrm : public TDocumentSearchFrm
{
    Q_OBJECT
public:
    explicit TCheckSearchFrm(QWidget *parent = nullptr);
    ~TCheckSearchFrm() override;

protected:
    void PrintBill(const QString &documentId, const QString &styleFile, bool output) override;
};

extern TCheckSearchFrm *CheckSearchFrm;
