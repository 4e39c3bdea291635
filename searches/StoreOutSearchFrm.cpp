/*
 * Posted stock-out search: the stock-out names, not hung.
 */
#include "searches/StoreOutSearchFrm.h"

TStoreOutSearchFrm *StoreOutSearchFrm = nullptr;

TStoreOutSearchFrm::TStoreOutSearchFrm(QWidget *parent) : TStoreDocumentSearchFrm(QStringLiteral("商品出库单查询"), false, false, parent)
{
}
