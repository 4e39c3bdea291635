/*
 * The purchase-order window: an order with series GD, report kind cgd, the uv_Provider list under
 * a provider label and the remark on header row 2. Its material filter matches the purchase
 * receipt's, limiting materials to raw materials when IsFilterMaterial is on.
 */
#include "documents/PurchaseOrderFrm.h"

#include "frame/Public.h"

TPurchaseOrderFrm *PurchaseOrderFrm = nullptr;

TPurchaseOrderFrm::TPurchaseOrderFrm(QWidget *parent)
    : TOrderFrm(QStringLiteral("采购订单"), QStringLiteral("GD"), QStringLiteral("采购订单"), QStringLiteral("cgd"),
                QStringLiteral("供应商不允许为空！"), parent)
{
    FormCreate();
}

TPurchaseOrderFrm::~TPurchaseOrderFrm()
{
    // Only a self-reference is cleared, so a newer window stored in the pointer stays.
    if (PurchaseOrderFrm == this)
        PurchaseOrderFrm = nullptr;
}

void TPurchaseOrderFrm::buildHeader(QGridLayout *header)
{
    buildOrderHeader(header, QStringLiteral("供应商："), 2);
}

QString TPurchaseOrderFrm::partnerSql() const
{
    return QStringLiteral("select * from uv_Provider order by Customer_No");
}

QString TPurchaseOrderFrm::materialFilter() const
{
    return PublicObj->IsFilterMaterial ? QStringLiteral("Material_Type='原材料'") : QString();
}
