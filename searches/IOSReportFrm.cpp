/*
 * Defines the stock in, out and balance statistics window as a statistics form whose rows come
 * from the usp_IOSReport procedure for the current warehouse. The kind gives twelve column
 * captions: item code, name, colour and spec, then opening balance, period receipts, period issues
 * and closing balance. It sums the eight quantity and amount columns in the footer, prints
 * landscape shrunk to page width, and sets maximized to false.
 */
#include "searches/IOSReportFrm.h"

TIOSReportFrm *IOSReportFrm = nullptr;

namespace {

StatisticsKind iosReportKind()
{
    StatisticsKind kind;
    kind.caption = QStringLiteral("进销存统计");
    kind.procedure = QStringLiteral("usp_IOSReport");
    kind.warehouse = StatisticsKind::Warehouse::Current;
    kind.columns = {
        {QStringLiteral("Material_No"), QStringLiteral("商品编码")},
        {QStringLiteral("Material_Name"), QStringLiteral("商品名称")},
        {QStringLiteral("Color"), QStringLiteral("颜色")},
        {QStringLiteral("Spec"), QStringLiteral("规格")},
        {QStringLiteral("Init_Qty"), QStringLiteral("期初结存数量")},
        {QStringLiteral("Init_Amount"), QStringLiteral("期初结存金额")},
        {QStringLiteral("In_Qty"), QStringLiteral("本期收入数量")},
        {QStringLiteral("In_Amount"), QStringLiteral("本期收入金额")},
        {QStringLiteral("Out_Qty"), QStringLiteral("本期付出数量")},
        {QStringLiteral("Out_Amount"), QStringLiteral("本期付出金额")},
        {QStringLiteral("Final_Qty"), QStringLiteral("期末结存数量")},
        {QStringLiteral("Final_Amount"), QStringLiteral("期末结存金额")}
    };
    kind.footerSums = {QStringLiteral("Init_Qty"), QStringLiteral("Init_Amount"), QStringLiteral("In_Qty"),
                       QStringLiteral("In_Amount"), QStringLiteral("Out_Qty"), QStringLiteral("Out_Amount"),
                       QStringLiteral("Final_Qty"), QStringLiteral("Final_Amount")};
    kind.printTitle = QStringLiteral("进销存统计");
    kind.shrinkToPageWidth = true;
    kind.landscape = true;
    kind.maximized = false;
    return kind;
}

} // namespace

// The constructor adds nothing of its own; all the window's behaviour comes from the kind passed
// to TStatisticsFrm.
TIOSReportFrm::TIOSReportFrm(QWidget *parent) : TStatisticsFrm(iosReportKind(), parent)
{
}
