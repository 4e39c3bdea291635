/*
 * Posted stock-in search: the stock-in names, not hung.
 */
#include "searches/StoreInSearchFrm.h"

TStoreInSearchFrm *StoreInSearchFrm = nullptr;

TStoreInSearchFrm::TStoreInSearchFrm(QWidget *parent) : TStoreDocumentSearchFrm(QStringLiteral("商品入库单查询"), true, false, parent)
{
}
