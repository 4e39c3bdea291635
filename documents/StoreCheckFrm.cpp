/*
 * Full stock-count window: passes its caption and true to TCheckDocumentFrm, its only difference
 * from the partial one.
 */
#include "documents/StoreCheckFrm.h"

TStoreCheckFrm *StoreCheckFrm = nullptr;

TStoreCheckFrm::TStoreCheckFrm(QWidget *parent) : TCheckDocumentFrm(QStringLiteral("商品全面盘点"), true, parent)
{
}

TStoreCheckFrm::~TStoreCheckFrm()
{
    // Cleared only while the global still refers to this window.
    if (StoreCheckFrm == this)
        StoreCheckFrm = nullptr;
}
