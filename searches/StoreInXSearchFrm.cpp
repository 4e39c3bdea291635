/*
 * Hung stock-in search; ShowDocumentWindow reopens its documents in the stock-in window.
 */
#include "searches/StoreInXSearchFrm.h"

#include "documents/StoreInFrm.h"

TStoreInXSearchFrm *StoreInXSearchFrm = nullptr;

TStoreInXSearchFrm::TStoreInXSearchFrm(QWidget *parent) : TStoreDocumentSearchFrm(QStringLiteral("商品入库挂单查询"), true, true, parent)
{
}

TDocumentFrm *TStoreInXSearchFrm::ShowDocumentWindow()
{
    return ShowMdiChild(StoreInFrm);
}
