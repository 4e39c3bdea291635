/*
 * Describes the purchase-by-material statistics for TStatisticsFrm. The kind names the procedure
 * usp_PurchaseMaterialTotal, a warehouse of the user's choice, captions for the seven result
 * columns, and Qty and Amount summed in the footer and per group.
 */
#include "searches/PurchaseMaterialTotalFrm.h"

TPurchaseMaterialTotalFrm *PurchaseMaterialTotalFrm = nullptr;

namespace {

StatisticsKind purchaseMaterialTotalFrmKind()
{
    StatisticsKind kind;
    kind.caption = QStringLiteral("采购原料统计");
    kind.procedure = QStringLiteral("usp_PurchaseMaterialTotal");
    // Choice here, where the provider and customer totals use None.
    kind.warehouse = StatisticsKind::Warehouse::Choice;
    kind.columns = {
        {QStringLiteral("Material_No"), QStringLiteral("商品编码")},
        {QStringLiteral("Material_Name"), QStringLiteral("商品名称")},
        {QStringLiteral("Color"), QStringLiteral("颜色")},
        {QStringLiteral("Spec"), QStringLiteral("规格")},
        {QStringLiteral("Unit_Name"), QStringLiteral("单位")},
        {QStringLiteral("Qty"), QStringLiteral("采购数量")},
        {QStringLiteral("Amount"), QStringLiteral("采购金额")}
    };
    kind.footerSums = {QStringLiteral("Qty"), QStringLiteral("Amount")};
    kind.groupSums = {QStringLiteral("Qty"), QStringLiteral("Amount")};
    kind.printTitle = QStringLiteral("采购原料统计");
    return kind;
}

} // namespace

TPurchaseMaterialTotalFrm::TPurchaseMaterialTotalFrm(QWidget *parent)
    : TStatisticsFrm(purchaseMaterialTotalFrmKind(), parent)
{
}
