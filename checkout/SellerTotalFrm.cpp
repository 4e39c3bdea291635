/*
 * Sets up the cashier performance search. A search kind names the uv_SellerTotal view, its date
 * column, the grid columns with captions and the footer totals, and is handed to the single-search
 * window. StatementText then wraps the condition it is given into the query.
 */
#include "checkout/SellerTotalFrm.h"

TSellerTotalFrm *SellerTotalFrm = nullptr;

namespace {

using Summary = GridView::Summary;
using Kind = GridView::SummaryKind;

TSingleSearchFrm::SearchKind sellerTotalKind()
{
    TSingleSearchFrm::SearchKind kind;
    kind.caption = QStringLiteral("收银员业绩查询");
    kind.translateObject = QStringLiteral("uv_SellerTotal");
    kind.dateFieldName = QStringLiteral("Operate_Date");
    kind.printTitle = QStringLiteral("收银员业绩查询");
    kind.exportKey = QStringLiteral("E");
    kind.columns = {{QStringLiteral("Creator"), QStringLiteral("收银员")},
                    {QStringLiteral("Operate_Date"), QStringLiteral("日期")},
                    {QStringLiteral("Begin_Time"), QStringLiteral("开始时间")},
                    {QStringLiteral("End_Time"), QStringLiteral("结束时间")},
                    {QStringLiteral("Sum_Qty"), QStringLiteral("销售数量")},
                    {QStringLiteral("Sum_Amount"), QStringLiteral("销售金额")},
                    {QStringLiteral("InCome"), QStringLiteral("收入")},
                    {QStringLiteral("OutGo"), QStringLiteral("支出")},
                    {QStringLiteral("Final_Amount"), QStringLiteral("小计")}};
    // The footer counts rows under the cashier column and sums the quantity, sales, income, outgo
    // and subtotal columns.
    kind.footer = {Summary{QStringLiteral("Creator"), Kind::Count, 0, {}},
                   Summary{QStringLiteral("Sum_Qty"), Kind::Sum, 0, {}},
                   Summary{QStringLiteral("Sum_Amount"), Kind::Sum, 2, {}},
                   Summary{QStringLiteral("InCome"), Kind::Sum, 2, {}},
                   Summary{QStringLiteral("OutGo"), Kind::Sum, 2, {}},
                   Summary{QStringLiteral("Final_Amount"), Kind::Sum, 2, {}}};
    return kind;
}

} // namespace

// The kind is built before the base class is constructed, and FormCreate runs only after that.
TSellerTotalFrm::TSellerTotalFrm(QWidget *parent) : TSingleSearchFrm(sellerTotalKind(), parent)
{
    FormCreate();
}

QString TSellerTotalFrm::StatementText(const QString &condition) const
{
    // The condition goes straight after Where, so it must be a complete boolean expression. Rows
    // are sorted by start time, not by cashier.
    return QStringLiteral("select * from uv_SellerTotal Where ") + condition + QStringLiteral(" order by Begin_Time");
}
