/*
 * The provider-payment window. Its kind uses series GF and the uv_ProviderCp provider list, and
 * the constructor builds the window through FormCreate.
 */
#include "documents/PayOutFrm.h"

TPayOutFrm *PayOutFrm = nullptr;

TPayOutFrm::TPayOutFrm(QWidget *parent)
    : TPayFrm({QStringLiteral("采购付款"), QStringLiteral("GF"), QStringLiteral("供应商："),
               QStringLiteral("select * from uv_ProviderCp order by Customer_No"),
               QStringLiteral("供应商不允许为空！"), QStringLiteral("付款日期")},
              parent)
{
    FormCreate();
}
