/*
 * Sets up the purchase order search. Orders come from the uv_PurchaseOrder views and reopen in the
 * purchase order window. They are converted into a new purchase receipt of their open quantities,
 * with the conversion gated by the atPurchaseIn right.
 */
#include "searches/PurOrderSearchFrm.h"

#include "documents/PurchaseInFrm.h"
#include "documents/PurchaseOrderFrm.h"

TPurOrderSearchFrm *PurOrderSearchFrm = nullptr;

namespace {

// false marks a non-sale, so the discount is copied as a number and UnitType_ID is not copied.
TOrderSearchFrm::OrderKind purchaseOrders()
{
    return {OrderSearchKind(QStringLiteral("采购订单查询"), QStringLiteral("uv_PurchaseOrder"),
                            QStringLiteral("PurchaseOrder"), QStringLiteral("atPurchaseOrder"), QStringLiteral("cgd")),
            QStringLiteral("采购收货(未收数量)"), QStringLiteral("采购收货(未收数量)"), QStringLiteral("atPurchaseIn"),
            false};
}

} // namespace

TPurOrderSearchFrm::TPurOrderSearchFrm(QWidget *parent) : TOrderSearchFrm(purchaseOrders(), parent)
{
    FormCreate();
    // The conversion action exists only after FormCreate, so it is published afterwards.
    atPurchaseIn = m_convertAction;
}

TPurOrderSearchFrm::~TPurOrderSearchFrm()
{
    // Clears the global only while it still points at this window.
    if (PurOrderSearchFrm == this)
        PurOrderSearchFrm = nullptr;
}

TDocumentFrm *TPurOrderSearchFrm::ShowDocumentWindow()
{
    return ShowMdiChild(PurchaseOrderFrm);
}

TDocumentFrm *TPurOrderSearchFrm::ShowTargetWindow()
{
    return ShowMdiChild(PurchaseInFrm);
}
