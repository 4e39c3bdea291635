#pragma once

#include "documents/CheckDocumentFrm.h"

// "商品盘点": a new sheet starts with one blank line; only the counted materials are listed.
class TStoreCheckExFrm : public TCheckDocumentFrm
{
    Q_OBJECT
public:
    explicit TStoreCheckExFrm(QWidget *parent = nullptr);
    ~TStoreCheckExFrm() override;
};

extern TStoreCheckExFrm *StoreCheckExFrm;
