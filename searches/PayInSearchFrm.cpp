/*
 * Lists the customer payments of a date range from uv_PayIn, with Qty and Amount summed in the
 * footer and per group, and a grouping choice on the toolbar. A payment is deleted through
 * usp_DeletePay by its Pay_ID, and deleting follows the atPayIn right.
 */
#include "searches/PayInSearchFrm.h"

TPayInSearchFrm *PayInSearchFrm = nullptr;

TPayInSearchFrm::TPayInSearchFrm(QWidget *parent)
    : TSingleSearchFrm({.caption = QStringLiteral("销售收款查询"),
                        .translateObject = QStringLiteral("PayIn"),
                        .dateFieldName = QStringLiteral("Pay_Date"),
                        .footerSums = {QStringLiteral("Qty"), QStringLiteral("Amount")},
                        .groupSums = {QStringLiteral("Qty"), QStringLiteral("Amount")},
                        .grouping = true,
                        .deleteProcedure = QStringLiteral("usp_DeletePay"),
                        .rightsAction = QStringLiteral("atPayIn"),
                        .keyFieldName = QStringLiteral("Pay_ID"),
                        .printTitle = QStringLiteral("销售收款单")},
                       parent)
{
    // Called here, once the object is complete, so the virtual StatementText used by the first
    // read resolves to this class.
    FormCreate();
}

// Rows are ordered by customer, with the highest payment number first within each customer.
QString TPayInSearchFrm::StatementText(const QString &condition) const
{
    return QStringLiteral("select * from uv_PayIn Where ") + condition + QStringLiteral(" order by Customer_No, Pay_No desc");
}
