/*
 * Posted purchase receipt search: the shared purchase receipt kind with hung false, built by
 * FormCreate in the constructor.
 */
#include "searches/PurchaseInSearchFrm.h"

#include "searches/PurchaseInSearchKind.h"

TPurchaseInSearchFrm *PurchaseInSearchFrm = nullptr;

TPurchaseInSearchFrm::TPurchaseInSearchFrm(QWidget *parent)
    : TDocumentSearchFrm(PurchaseInSearchKind(QStringLiteral("采购收货单查询"), false), parent)
{
    FormCreate();
}
