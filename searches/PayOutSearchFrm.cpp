/*
 * Lists the provider payments of a date range from uv_PayOut, with Qty and Amount summed in the
 * footer and per group, and a grouping choice on the toolbar. A payment is deleted through
 * usp_DeletePay by its Pay_ID, and deleting follows the atPayOut right.
 */
#include "searches/PayOutSearchFrm.h"

TPayOutSearchFrm *PayOutSearchFrm = nullptr;

TPayOutSearchFrm::TPayOutSearchFrm(QWidget *parent)
    : TSingleSearchFrm({.caption = QStringLiteral("采购付款查询"),
                        .translateObject = QStringLiteral("PayOut"),
                        .dateFieldName = QStringLiteral("Pay_Date"),
                        .footerSums = {QStringLiteral("Qty"), QStringLiteral("Amount")},
                        .groupSums = {QStringLiteral("Qty"), QStringLiteral("Amount")},
                        .grouping = true,
                        .deleteProcedure = QStringLiteral("usp_DeletePay"),
                        .rightsAction = QStringLiteral("atPayOut"),
                        .keyFieldName = QStringLiteral("Pay_ID"),
                        .printTitle = QStringLiteral("采购付款单")},
                       parent)
{
    // Called here, once the object is complete, so the virtual StatementText used by the first
    // read resolves to this class.
    FormCreate();
}

// Rows are ordered by customer, with the highest payment number first within each customer.
QString TPayOutSearchFrm::StatementText(const QString &condition) const
{
    return QStringLiteral("select * from uv_PayOut Where ") + condition + QStringLiteral(" order by Customer_No, Pay_No desc");
}
