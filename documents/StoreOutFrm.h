#pragma once

#include "documents/StoreDocumentFrm.h"

// "商品出库": goods booked out of the login warehouse under a stock-out type.
class TStoreOutFrm : public TStoreDocumentFrm
{
    Q_OBJECT
public:
    explicit TStoreOutFrm(QWidget *parent = nullptr);
};

extern TStoreOutFrm *StoreOutFrm;
