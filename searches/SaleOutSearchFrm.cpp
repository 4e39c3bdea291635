/*
 * Posted sale delivery search: the shared delivery kind with hung false, built in the constructor,
 * plus the Ctrl+T grouped bill.
 */
#include "searches/SaleOutSearchFrm.h"

#include "searches/SaleOutSearchKind.h"

TSaleOutSearchFrm *SaleOutSearchFrm = nullptr;

TSaleOutSearchFrm::TSaleOutSearchFrm(QWidget *parent)
    : TDocumentSearchFrm(SaleOutSearchKind(QStringLiteral("销售发货单查询"), false), parent)
{
    FormCreate();
    atPrintGroup = AddSaleOutGroupPrint(this);
}
