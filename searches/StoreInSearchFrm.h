#pragma once

#include "searches/StoreDocumentSearchFrm.h"

// "商品入库单查询": the posted stock-in documents of the login warehouse, made hung again or deleted.
class TStoreInSearchFrm : public TStoreDocumentSearchFrm
{
    Q_OBJECT
public:
    explicit TStoreInSearchFrm(QWidget *parent = nullptr);
};

extern TStoreInSearchFrm *StoreInSearchFrm;
