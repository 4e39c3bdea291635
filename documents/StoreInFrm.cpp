/*
 * Stock-in window: direction 1, number series RK, bill style rkd, labels starting with the
 * stock-in word.
 */
#include "documents/StoreInFrm.h"

TStoreInFrm *StoreInFrm = nullptr;

TStoreInFrm::TStoreInFrm(QWidget *parent)
    : TStoreDocumentFrm({QStringLiteral("商品入库"), QStringLiteral("入库"), 1, QStringLiteral("RK"), QStringLiteral("rkd")},
                        parent)
{
}
