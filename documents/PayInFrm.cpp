/*
 * The sales-receipt payment window. Its kind draws numbers from series SS and lists customers from
 * uv_CustomerCp, leaving out the retail customer; the constructor builds the window through
 * FormCreate.
 */
#include "documents/PayInFrm.h"

#include "frame/Public.h"
#include "platform/SqlLiteral.h"

TPayInFrm *PayInFrm = nullptr;

TPayInFrm::TPayInFrm(QWidget *parent)
    : TPayFrm({QStringLiteral("销售收款"), QStringLiteral("SS"), QStringLiteral("客户："),
               QStringLiteral(" select * from uv_CustomerCp  where Customer_ID<>") + Sql::quoted(PublicObj->RetailCustomerID)
                   + QStringLiteral(" order by Customer_No"),
               QStringLiteral("客户不允许为空！"), QStringLiteral("收款日期")},
              parent)
{
    FormCreate();
}
