/*
 * Opens the stock-in statistics window. It calls usp_StoreInTotal over the date range, always for
 * the login warehouse, shows nine fixed columns, and sums the quantity and both costs in the
 * footer and per group.
 */
#include "searches/StoreInTotalFrm.h"

TStoreInTotalFrm *StoreInTotalFrm = nullptr;

namespace {

StatisticsKind storeInTotalFrmKind()
{
    StatisticsKind kind;
    kind.caption = QStringLiteral("商品入库统计");
    kind.procedure = QStringLiteral("usp_StoreInTotal");
    kind.warehouse = StatisticsKind::Warehouse::Current;
    kind.columns = {
        {QStringLiteral("Operate_Type"), QStringLiteral("入库类别")},
        {QStringLiteral("Material_No"), QStringLiteral("商品编码")},
        {QStringLiteral("Material_Name"), QStringLiteral("商品名称")},
        {QStringLiteral("Color"), QStringLiteral("颜色")},
        {QStringLiteral("Spec"), QStringLiteral("规格")},
        {QStringLiteral("Unit_Name"), QStringLiteral("单位")},
        {QStringLiteral("Qty"), QStringLiteral("入库数量")},
        {QStringLiteral("Real_Cost"), QStringLiteral("实际成本")},
        {QStringLiteral("Std_Cost"), QStringLiteral("标准成本")}
    };
    // Footer sums also set the field types of the empty grid, so these three fields are Double
    // there. A non-empty groupSums makes the window show its group-by box.
    kind.footerSums = {QStringLiteral("Qty"), QStringLiteral("Real_Cost"), QStringLiteral("Std_Cost")};
    kind.groupSums = {QStringLiteral("Qty"), QStringLiteral("Real_Cost"), QStringLiteral("Std_Cost")};
    kind.printTitle = QStringLiteral("入库统计");
    return kind;
}

} // namespace

TStoreInTotalFrm::TStoreInTotalFrm(QWidget *parent) : TStatisticsFrm(storeInTotalFrmKind(), parent)
{
}
