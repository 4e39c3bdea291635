/*
 * Hung stock-out search; ShowDocumentWindow reopens its documents in the stock-out window.
 */
#include "searches/StoreOutXSearchFrm.h"

#include "documents/StoreOutFrm.h"

TStoreOutXSearchFrm *StoreOutXSearchFrm = nullptr;

TStoreOutXSearchFrm::TStoreOutXSearchFrm(QWidget *parent) : TStoreDocumentSearchFrm(QStringLiteral("商品出库挂单查询"), false, true, parent)
{
}

TDocumentFrm *TStoreOutXSearchFrm::ShowDocumentWindow()
{
    return ShowMdiChild(StoreOutFrm);
}
