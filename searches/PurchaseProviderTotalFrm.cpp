/*
 * Describes the purchase-by-provider statistics for TStatisticsFrm. The kind names
 * usp_PurchaseProviderTotal with no warehouse, and columns for the opening balance, purchases,
 * payments and closing balance.
 */
#include "searches/PurchaseProviderTotalFrm.h"

TPurchaseProviderTotalFrm *PurchaseProviderTotalFrm = nullptr;

namespace {

StatisticsKind purchaseProviderTotalFrmKind()
{
    StatisticsKind kind;
    kind.caption = QStringLiteral("采购供应商统计");
    kind.procedure = QStringLiteral("usp_PurchaseProviderTotal");
    kind.warehouse = StatisticsKind::Warehouse::None;
    kind.columns = {
        {QStringLiteral("Customer_No"), QStringLiteral("供应商编号")},
        {QStringLiteral("Customer_Name"), QStringLiteral("供应商名称")},
        {QStringLiteral("begin_Amount"), QStringLiteral("期初余额")},
        {QStringLiteral("Purchase_In"), QStringLiteral("采购金额")},
        {QStringLiteral("Pay_Out"), QStringLiteral("付款金额")},
        {QStringLiteral("final_Amount"), QStringLiteral("期末余额")}
    };
    // All four amount columns are footer sums. No groupSums are set, unlike the material and
    // product totals.
    kind.footerSums = {QStringLiteral("begin_Amount"), QStringLiteral("Purchase_In"), QStringLiteral("Pay_Out"),
                       QStringLiteral("final_Amount")};
    kind.printTitle = QStringLiteral("采购供应商统计");
    return kind;
}

} // namespace

TPurchaseProviderTotalFrm::TPurchaseProviderTotalFrm(QWidget *parent)
    : TStatisticsFrm(purchaseProviderTotalFrmKind(), parent)
{
}
