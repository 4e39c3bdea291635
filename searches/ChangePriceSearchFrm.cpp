/*
 * Lists the re-pricing records of the login department through the single-grid search base. The
 * constructor sets the view's date column, six footer sums and a landscape print shrunk to page
 * width. It then adds a pending-stock label below what FormCreate builds. Before each listing, the
 * label runs its queue, so the values read reflect events that are still waiting to be booked.
 */
#include "searches/ChangePriceSearchFrm.h"

#include "frame/PendingStock.h"
#include "frame/Public.h"
#include "platform/SqlLiteral.h"

#include <QLayout>

TChangePriceSearchFrm *ChangePriceSearchFrm = nullptr;

TChangePriceSearchFrm::TChangePriceSearchFrm(QWidget *parent)
    : TSingleSearchFrm({.caption = QStringLiteral("存货调价查询"),
                        .translateObject = QStringLiteral("ChangePrice"),
                        .dateFieldName = QStringLiteral("Operate_Date"),
                        .footerSums = {QStringLiteral("Qty"), QStringLiteral("From_Price"), QStringLiteral("From_Amount"),
                                       QStringLiteral("To_Price"), QStringLiteral("To_Amount"), QStringLiteral("Dif_Amount")},
                        .groupSums = {},
                        .deleteProcedure = {},
                        .rightsAction = {},
                        .keyFieldName = {},
                        .printTitle = QStringLiteral("存货调价"),
                        .shrinkToPageWidth = true,
                        .landscape = true},
                       parent)
{
    // The label is made before FormCreate but added to layout() only after it, so it follows
    // whatever FormCreate put in that layout.
    lblPending = new TPendingStockLabel(this);
    FormCreate();
    layout()->addWidget(lblPending);
}

void TChangePriceSearchFrm::BeforeQuery()
{
    // Runs the label's queue once before every listing; nothing here catches a failure of
    // RunQueue.
    lblPending->RunQueue();
}

// The condition stands in parentheses, so it cannot reach past the warehouse term.
QString TChangePriceSearchFrm::StatementText(const QString &condition) const
{
    // Example: with condition "a=1 or b=2" this gives select * from uv_ChangePrice Where
    // Department_ID= followed by the quoted department id, then " and (a=1 or b=2) order by
    // Operate_No desc", so the highest operation number comes first.
    return QStringLiteral("select * from uv_ChangePrice Where Department_ID=") + Sql::quoted(PublicObj->DepartmentID)
        + QStringLiteral(" and (") + condition + QStringLiteral(")") + QStringLiteral(" order by Operate_No desc");
}
