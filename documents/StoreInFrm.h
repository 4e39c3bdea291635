#pragma once

#include "documents/StoreDocumentFrm.h"

// "商品入库": goods booked into the login warehouse under a stock-in type.
class TStoreInFrm : public TStoreDocumentFrm
{
    Q_OBJECT
public:
    explicit TStoreInFrm(QWidget *parent = nullptr);
};

extern TStoreInFrm *StoreInFrm;
