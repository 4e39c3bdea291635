#pragma once

#include "searches/StoreDocumentSearchFrm.h"

// "商品出库单查询": the posted stock-out documents of the login warehouse, made hung again or deleted.
class TStoreOutSearchFrm : public TStoreDocumentSearchFrm
{
    Q_OBJECT
public:
    explicit TStoreOutSearchFrm(QWidget *parent = nullptr);
};

extern TStoreOutSearchFrm *StoreOutSearchFrm;
