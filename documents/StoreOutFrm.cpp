/*
 * Stock-out window: direction -1, number series CK, bill style ckd, labels starting with the
 * stock-out word.
 */
#include "documents/StoreOutFrm.h"

TStoreOutFrm *StoreOutFrm = nullptr;

TStoreOutFrm::TStoreOutFrm(QWidget *parent)
    : TStoreDocumentFrm({QStringLiteral("商品出库"), QStringLiteral("出库"), -1, QStringLiteral("CK"), QStringLiteral("ckd")},
                        parent)
{
}
