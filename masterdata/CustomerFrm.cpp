/*
 * The customer window is built entirely on TRecordGridFrm through a Traits description: table,
 * key, captions, grid columns, required fields with their messages, code and name uniqueness
 * checked against uv_CustomerCp, and voided rows listed from uv_CustomerX. The class itself
 * supplies only the list query and the defaults of a new row.
 */
#include "masterdata/CustomerFrm.h"

#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/SqlLiteral.h"

TCustomerFrm *CustomerFrm = nullptr;

namespace {

TRecordGridFrm::Traits customerTraits()
{
    TRecordGridFrm::Traits t;
    t.caption = QStringLiteral("客户资料");
    t.table = QStringLiteral("Customer");
    t.keyField = QStringLiteral("Customer_ID");
    t.translateObject = QStringLiteral("Customer");
    t.validCaption = QStringLiteral("有效客户(T)");
    t.validShortcut = QStringLiteral("Ctrl+T");
    t.unvalidCaption = QStringLiteral("无效客户(U)");
    t.voidedSql = QStringLiteral("select * from uv_CustomerX order by Customer_No");
    t.columns = {QStringLiteral("Customer_No"), QStringLiteral("Customer_Name"), QStringLiteral("Init_Amount"),
                 QStringLiteral("Final_Amount"), QStringLiteral("Credit_Amount"), QStringLiteral("Linker"),
                 QStringLiteral("Phone"), QStringLiteral("Fax"), QStringLiteral("Address"),
                 QStringLiteral("Post_Code"), QStringLiteral("Remark"), QStringLiteral("Is_Deleted")};
    t.firstField = QStringLiteral("Customer_No");
    t.required = {{QStringLiteral("Customer_No"), QStringLiteral("客户编码不允许为空！")},
                  {QStringLiteral("Customer_Name"), QStringLiteral("客户名称不允许为空！")},
                  {QStringLiteral("Init_Amount"), QStringLiteral("未设定初始结欠金额！")}};
    // Both checks read uv_CustomerCp: one compares Customer_No under the code caption, the other
    // compares Customer_Name under the name caption.
    t.unique = {{QStringLiteral("uv_CustomerCp"), QStringLiteral("客户编码"), QStringLiteral("Customer_No")},
                {QStringLiteral("uv_CustomerCp"), QStringLiteral("客户名称"), QStringLiteral("Customer_Name")}};
    t.storedInitAmountMessage = QStringLiteral("此客户已保存，不允许更改初始结欠金额！");
    return t;
}

} // namespace

TCustomerFrm::TCustomerFrm(QWidget *parent) : TRecordGridFrm(customerTraits(), parent)
{
    cgdSingle->setObjectName(QStringLiteral("cgdCustomer"));
    FormCreate();
}

QString TCustomerFrm::listSql(const QString &condition) const
{
    // The caller's condition is wrapped in parentheses so that an "or" inside it cannot escape the
    // retail-customer exclusion. Example: "a=1 or b=2" becomes "Customer_ID<>'<id>' and (a=1 or
    // b=2)".
    return QStringLiteral(" select * from uv_Customer  Where Customer_ID<>") + Sql::quoted(PublicObj->RetailCustomerID)
        + QStringLiteral(" and (") + condition + QStringLiteral(") order by Customer_No");
}

void TCustomerFrm::qrySingleAfterInsert(Recordset &rs)
{
    // A new row gets a fresh GUID key, the customer type, zero credit and the not-deleted flag.
    // Init_Amount is left unset, so the required check reports its own message until the user
    // fills it in.
    rs.setValue(QStringLiteral("Customer_ID"), NewGuidText());
    rs.setValue(QStringLiteral("Customer_Type"), QStringLiteral("客户"));
    rs.setValue(QStringLiteral("Credit_Amount"), 0);
    rs.setValue(QStringLiteral("Is_Deleted"), false);
}
