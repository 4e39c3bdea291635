/*
 * Sets up the sale order search. Orders come from the uv_SaleOrder views and reopen in the sale
 * order window. They are converted into a new sale delivery of their open quantities, with the
 * conversion gated by the atSaleOut right.
 */
#include "searches/SaleOrderSearchFrm.h"

#include "documents/SaleOrderFrm.h"
#include "documents/SaleOutFrm.h"

TSaleOrderSearchFrm *SaleOrderSearchFrm = nullptr;

namespace {

TOrderSearchFrm::OrderKind saleOrders()
{
    // true marks a sale, so the discount text and Wholesale_Type are copied, and UnitType_ID joins
    // the copied line fields.
    TOrderSearchFrm::OrderKind kind{
        OrderSearchKind(QStringLiteral("销售订单查询"), QStringLiteral("uv_SaleOrder"), QStringLiteral("SaleOrder"),
                        QStringLiteral("atSaleOrder"), QStringLiteral("xsd")),
        QStringLiteral("销售发货(未发数量)"), QStringLiteral("批发出货(未发数量)"), QStringLiteral("atSaleOut"), true};
    // Overrides the shared single-page order. It differs only by the missing space before
    // Record_Number, so rows sort the same way.
    kind.search.singleOrder = QStringLiteral(" order by Customer_No, Order_No desc,Record_Number");
    return kind;
}

} // namespace

TSaleOrderSearchFrm::TSaleOrderSearchFrm(QWidget *parent) : TOrderSearchFrm(saleOrders(), parent)
{
    FormCreate();
    // The conversion action exists only after FormCreate, so it is published afterwards.
    atSaleOut = m_convertAction;
}

TSaleOrderSearchFrm::~TSaleOrderSearchFrm()
{
    if (SaleOrderSearchFrm == this)
        SaleOrderSearchFrm = nullptr;
}

TDocumentFrm *TSaleOrderSearchFrm::ShowDocumentWindow()
{
    return ShowMdiChild(SaleOrderFrm);
}

TDocumentFrm *TSaleOrderSearchFrm::ShowTargetWindow()
{
    return ShowMdiChild(SaleOutFrm);
}
