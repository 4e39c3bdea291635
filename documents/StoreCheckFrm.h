#pragma once

#include "documents/CheckDocumentFrm.h"

// "商品全面盘点": a new sheet lists every material with its book quantity.
class TStoreCheckFrm : public TCheckDocumentFrm
{
    Q_OBJECT
public:
    explicit TStoreCheckFrm(QWidget *parent = nullptr);
    ~TStoreCheckFrm() override;
};

extern TStoreCheckFrm *StoreCheckFrm;
