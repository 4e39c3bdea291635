/*
 * Describes the sale-by-material statistics for TStatisticsFrm. The kind names
 * usp_SaleProductTotal, a warehouse of the user's choice, and eleven columns of quantity, amount,
 * and real and standard cost and profit. All six numbers are summed both in the footer and per
 * group.
 */
#include "searches/SaleProductTotalFrm.h"

TSaleProductTotalFrm *SaleProductTotalFrm = nullptr;

namespace {

StatisticsKind saleProductTotalFrmKind()
{
    StatisticsKind kind;
    kind.caption = QStringLiteral("销售产品统计");
    kind.procedure = QStringLiteral("usp_SaleProductTotal");
    kind.warehouse = StatisticsKind::Warehouse::Choice;
    kind.columns = {
        {QStringLiteral("Material_No"), QStringLiteral("商品编码")},
        {QStringLiteral("Material_Name"), QStringLiteral("商品名称")},
        {QStringLiteral("Color"), QStringLiteral("颜色")},
        {QStringLiteral("Spec"), QStringLiteral("规格")},
        {QStringLiteral("Unit_Name"), QStringLiteral("单位")},
        {QStringLiteral("Qty"), QStringLiteral("销售数量")},
        {QStringLiteral("Amount"), QStringLiteral("销售金额")},
        {QStringLiteral("Real_Cost"), QStringLiteral("实际成本")},
        {QStringLiteral("Real_Profit"), QStringLiteral("实际利润")},
        {QStringLiteral("Std_Cost"), QStringLiteral("标准成本")},
        {QStringLiteral("Std_Profit"), QStringLiteral("标准利润")}
    };
    kind.footerSums = {QStringLiteral("Qty"), QStringLiteral("Amount"), QStringLiteral("Real_Cost"),
                       QStringLiteral("Real_Profit"), QStringLiteral("Std_Cost"), QStringLiteral("Std_Profit")};
    kind.groupSums = {QStringLiteral("Qty"), QStringLiteral("Amount"), QStringLiteral("Real_Cost"),
                      QStringLiteral("Real_Profit"), QStringLiteral("Std_Cost"), QStringLiteral("Std_Profit")};
    kind.printTitle = QStringLiteral("销售产品统计");
    // Set only in this statistics kind, the one with eleven columns; the other totals leave it as
    // the kind makes it.
    kind.shrinkToPageWidth = true;
    return kind;
}

} // namespace

TSaleProductTotalFrm::TSaleProductTotalFrm(QWidget *parent) : TStatisticsFrm(saleProductTotalFrmKind(), parent)
{
}
