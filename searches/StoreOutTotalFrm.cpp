/*
 * Opens the stock-out statistics window. It calls usp_StoreOutTotal over the date range, always
 * for the login warehouse, shows nine fixed columns, and sums the quantity and both costs in the
 * footer and per group.
 */
#include "searches/StoreOutTotalFrm.h"

TStoreOutTotalFrm *StoreOutTotalFrm = nullptr;

namespace {

StatisticsKind storeOutTotalFrmKind()
{
    StatisticsKind kind;
    kind.caption = QStringLiteral("商品出库统计");
    kind.procedure = QStringLiteral("usp_StoreOutTotal");
    kind.warehouse = StatisticsKind::Warehouse::Current;
    kind.columns = {
        {QStringLiteral("Operate_Type"), QStringLiteral("出库类别")},
        {QStringLiteral("Material_No"), QStringLiteral("商品编码")},
        {QStringLiteral("Material_Name"), QStringLiteral("商品名称")},
        {QStringLiteral("Color"), QStringLiteral("颜色")},
        {QStringLiteral("Spec"), QStringLiteral("规格")},
        {QStringLiteral("Unit_Name"), QStringLiteral("单位")},
        {QStringLiteral("Qty"), QStringLiteral("出库数量")},
        {QStringLiteral("Real_Cost"), QStringLiteral("实际成本")},
        {QStringLiteral("Std_Cost"), QStringLiteral("标准成本")}
    };
    // Footer sums also set the field types of the empty grid, so these three fields are Double
    // there. A non-empty groupSums makes the window show its group-by box.
    kind.footerSums = {QStringLiteral("Qty"), QStringLiteral("Real_Cost"), QStringLiteral("Std_Cost")};
    kind.groupSums = {QStringLiteral("Qty"), QStringLiteral("Real_Cost"), QStringLiteral("Std_Cost")};
    kind.printTitle = QStringLiteral("出库统计");
    return kind;
}

} // namespace

TStoreOutTotalFrm::TStoreOutTotalFrm(QWidget *parent) : TStatisticsFrm(storeOutTotalFrmKind(), parent)
{
}
