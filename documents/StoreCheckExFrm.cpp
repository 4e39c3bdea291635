/*
 * Partial stock-count window: passes its caption and false to TCheckDocumentFrm, which sets it
 * apart from the full count.
 */
#include "documents/StoreCheckExFrm.h"

TStoreCheckExFrm *StoreCheckExFrm = nullptr;

TStoreCheckExFrm::TStoreCheckExFrm(QWidget *parent) : TCheckDocumentFrm(QStringLiteral("商品盘点"), false, parent)
{
}

TStoreCheckExFrm::~TStoreCheckExFrm()
{
    // Cleared only while the global still refers to this window.
    if (StoreCheckExFrm == this)
        StoreCheckExFrm = nullptr;
}
