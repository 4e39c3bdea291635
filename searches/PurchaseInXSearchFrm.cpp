/*
 * Hung purchase receipt search: the shared kind with hung true, built in the constructor. Its
 * documents reopen in the purchase receipt window through ShowDocumentWindow.
 */
#include "searches/PurchaseInXSearchFrm.h"

#include "documents/PurchaseInFrm.h"
#include "searches/PurchaseInSearchKind.h"

TPurchaseInXSearchFrm *PurchaseInXSearchFrm = nullptr;

TPurchaseInXSearchFrm::TPurchaseInXSearchFrm(QWidget *parent)
    : TDocumentSearchFrm(PurchaseInSearchKind(QStringLiteral("采购收货挂单查询"), true), parent)
{
    FormCreate();
}

TDocumentFrm *TPurchaseInXSearchFrm::ShowDocumentWindow()
{
    return ShowMdiChild(PurchaseInFrm);
}
