#pragma once

#include "searches/StoreDocumentSearchFrm.h"

// "商品入库挂单查询": the hung stock-in documents of the login warehouse, reopened in the stock-in window or deleted.
class TStoreInXSearchFrm : public TStoreDocumentSearchFrm
{
    Q_OBJECT
public:
    explicit TStoreInXSearchFrm(QWidget *parent = nullptr);

protected:
    TDocumentFrm *ShowDocumentWindow() override;
};

extern TStoreInXSearchFrm *StoreInXSearchFrm;
