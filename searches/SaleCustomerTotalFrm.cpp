/*
 * Describes the sale-by-customer statistics for TStatisticsFrm. The kind names
 * usp_SaleCustomerTotal with no warehouse, and columns running from the opening balance through
 * sales, real and standard cost and profit, and receipts to the closing balance.
 */
#include "searches/SaleCustomerTotalFrm.h"

TSaleCustomerTotalFrm *SaleCustomerTotalFrm = nullptr;

namespace {

StatisticsKind saleCustomerTotalFrmKind()
{
    StatisticsKind kind;
    kind.caption = QStringLiteral("销售客户统计");
    kind.procedure = QStringLiteral("usp_SaleCustomerTotal");
    kind.warehouse = StatisticsKind::Warehouse::None;
    kind.columns = {
        {QStringLiteral("Customer_No"), QStringLiteral("客户编号")},
        {QStringLiteral("Customer_Name"), QStringLiteral("客户名称")},
        {QStringLiteral("begin_Amount"), QStringLiteral("期初余额")},
        {QStringLiteral("Sale_Out"), QStringLiteral("销售金额")},
        {QStringLiteral("Real_Cost"), QStringLiteral("实际成本")},
        {QStringLiteral("Real_Profit"), QStringLiteral("实际利润")},
        {QStringLiteral("Std_Cost"), QStringLiteral("标准成本")},
        {QStringLiteral("Std_Profit"), QStringLiteral("标准利润")},
        {QStringLiteral("Pay_In"), QStringLiteral("收款金额")},
        {QStringLiteral("final_Amount"), QStringLiteral("期末余额")}
    };
    // Every column except the customer number and name is a footer sum, eight in all. No groupSums
    // are set.
    kind.footerSums = {QStringLiteral("begin_Amount"), QStringLiteral("Sale_Out"), QStringLiteral("Real_Cost"),
                       QStringLiteral("Real_Profit"), QStringLiteral("Std_Cost"), QStringLiteral("Std_Profit"),
                       QStringLiteral("Pay_In"), QStringLiteral("final_Amount")};
    kind.printTitle = QStringLiteral("销售客户统计");
    return kind;
}

} // namespace

TSaleCustomerTotalFrm::TSaleCustomerTotalFrm(QWidget *parent) : TStatisticsFrm(saleCustomerTotalFrmKind(), parent)
{
}
