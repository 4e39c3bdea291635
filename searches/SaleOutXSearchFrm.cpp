/*
 * Hung sale delivery search: the shared delivery kind with hung true, built in the constructor,
 * plus the Ctrl+T grouped bill. Deliveries reopen in the sale delivery window, except that
 * ModifyRefused blocks reopening of the checkout's retail sales.
 */
#include "searches/SaleOutXSearchFrm.h"

#include "documents/SaleOutFrm.h"
#include "frame/Public.h"
#include "searches/SaleOutSearchKind.h"

#include <QTabWidget>

TSaleOutXSearchFrm *SaleOutXSearchFrm = nullptr;

TSaleOutXSearchFrm::TSaleOutXSearchFrm(QWidget *parent)
    : TDocumentSearchFrm(SaleOutSearchKind(QStringLiteral("销售发货挂单查询"), true), parent)
{
    FormCreate();
    atPrintGroup = AddSaleOutGroupPrint(this);
}

// A sale hung at the checkout is taken up again through the checkout's hung-sale list.
bool TSaleOutXSearchFrm::ModifyRefused() const
{
    // Modifying is refused only when the focused page's current row belongs to the retail
    // customer. Without an open query or a current row it is not refused here.
    const Query &focused = pcView->currentIndex() == SinglePage ? qrySingle : qryMaster;
    return focused.active() && focused.rs().recNo() >= 0
           && focused.rs().text(QStringLiteral("Customer_ID")) == PublicObj->RetailCustomerID;
}

TDocumentFrm *TSaleOutXSearchFrm::ShowDocumentWindow()
{
    return ShowMdiChild(SaleOutFrm);
}
