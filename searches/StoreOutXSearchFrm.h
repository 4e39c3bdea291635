#pragma once

#include "searches/StoreDocumentSearchFrm.h"

// "商品出库挂单查询": the hung stock-out documents of the login warehouse, reopened in the stock-out window or deleted.
class TStoreOutXSearchFrm : public TStoreDocumentSearchFrm
{
    Q_OBJECT
public:
    explicit TStoreOutXSearchFrm(QWidget *parent = nullptr);

protected:
    TDocumentFrm *ShowDocumentWindow() override;
};

extern TStoreOutXSearchFrm *StoreOutXSearchFrm;
