/*
 * Fits the shared record-grid window to providers, which are stored in the Customer table. Rows
 * are listed through uv_Provider, and the voided list is read from uv_ProviderX. An opening
 * balance is set through the Init_Amount button until the row is stored. New rows are marked as
 * providers and as not deleted.
 */
#include "masterdata/ProviderFrm.h"

#include "platform/GridView.h"
#include "platform/GuidText.h"

TProviderFrm *ProviderFrm = nullptr;

namespace {

TRecordGridFrm::Traits providerTraits()
{
    TRecordGridFrm::Traits t;
    t.caption = QStringLiteral("供应商资料");
    t.table = QStringLiteral("Customer");
    t.keyField = QStringLiteral("Customer_ID");
    t.translateObject = QStringLiteral("Provider");
    t.validCaption = QStringLiteral("有效供商(T)");
    t.validShortcut = QStringLiteral("Ctrl+T");
    t.unvalidCaption = QStringLiteral("无效供商(U)");
    // The voided list ignores any filter and always reads the whole view.
    t.voidedSql = QStringLiteral("select * from uv_ProviderX order by Customer_No");
    t.columns = {QStringLiteral("Customer_No"), QStringLiteral("Customer_Name"), QStringLiteral("Init_Amount"),
                 QStringLiteral("Final_Amount"), QStringLiteral("Linker"), QStringLiteral("Phone"),
                 QStringLiteral("Fax"), QStringLiteral("Address"), QStringLiteral("Post_Code"),
                 QStringLiteral("Remark"), QStringLiteral("Is_Deleted")};
    t.firstField = QStringLiteral("Customer_No");
    // New rows get no Init_Amount, and its cell never writes typed text, so a row cannot be saved
    // until the balance dialog has set a value.
    t.required = {{QStringLiteral("Customer_No"), QStringLiteral("供应商编码不允许为空！")},
                  {QStringLiteral("Customer_Name"), QStringLiteral("供应商名称不允许为空！")},
                  {QStringLiteral("Init_Amount"), QStringLiteral("未设定初始结欠金额！")}};
    // Both the code and the name must be unique within uv_ProviderCp.
    t.unique = {{QStringLiteral("uv_ProviderCp"), QStringLiteral("供应商编码"), QStringLiteral("Customer_No")},
                {QStringLiteral("uv_ProviderCp"), QStringLiteral("供应商名称"), QStringLiteral("Customer_Name")}};
    // A non-empty message enables the opening-balance button; the message is raised once the row
    // exists in Customer.
    t.storedInitAmountMessage = QStringLiteral("此供应商已保存，不允许更改初始结欠金额！");
    return t;
}

} // namespace

TProviderFrm::TProviderFrm(QWidget *parent) : TRecordGridFrm(providerTraits(), parent)
{
    cgdSingle->setObjectName(QStringLiteral("cgdCustomer"));
    FormCreate();
}

QString TProviderFrm::listSql(const QString &condition) const
{
    // The list is read from a view, while saves write to the Customer table named in the traits.
    return QStringLiteral("select * from uv_Provider Where ") + condition + QStringLiteral(" order by Customer_No");
}

void TProviderFrm::qrySingleAfterInsert(Recordset &rs)
{
    rs.setValue(QStringLiteral("Customer_ID"), NewGuidText());
    // Customer_Type marks the row as a provider within the shared Customer table.
    rs.setValue(QStringLiteral("Customer_Type"), QStringLiteral("供应商"));
    rs.setValue(QStringLiteral("Is_Deleted"), false);
}
