#include "frame/UniqueIndexes.h"

#include "platform/Recordset.h"

namespace UniqueIndexes {

namespace {

struct UniqueIndex
{
    const char *name;       // as the database reports it (lower case)
    const char *column;
    const char *caption;
};

// db/050_integrity.sql
const UniqueIndex Indexes[] = {
    {"ux_material_no", "Material_No", "商品编码"},
    {"ux_material_name", "Material_Name", "商品名称"},
    {"ux_customer_no", "Customer_No", "客户编码"},
    {"ux_customer_name", "Customer_Name", "客户名称"},
    {"ux_provider_no", "Customer_No", "供应商编码"},
    {"ux_provider_name", "Customer_Name", "供应商名称"},
    {"ux_member_card", "Card_No", "会员卡号"},
    {"ux_department_no", "Department_No", "仓库代码"},
    {"ux_department_name", "Department_Name", "仓库名称"},
    {"ux_userlist_name", "User_Name", "用户编号"},
    {"ux_operator_name", "Operator_Name", "营业员姓名"},
    {"ux_operatetype_name", "Operate_Type", "类别名称"},
    {"ux_unittype_name", "UnitType_Name", "单位类别"},
    // Numbers of documents, orders and payments: the save keeps them unique, but another
    // workstation may store the same one between that check and the insert.
    {"ux_operatemst_no", "Operate_No", "单号"},
    {"ux_ordermst_no", "Order_No", "单号"},
    {"ux_pay_no", "Pay_No", "单号"},
};

} // namespace

QString DuplicateMessage(const QString &caption, const QString &value)
{
    return caption + u'"' + value + u'"' + QStringLiteral("不允许重复！");
}

QString MessageFor(const QString &indexName, const Recordset &row)
{
    for (const UniqueIndex &index : Indexes) {
        if (indexName.compare(QLatin1String(index.name), Qt::CaseInsensitive) == 0) {
            const QString column = QString::fromLatin1(index.column);
            return DuplicateMessage(QString::fromUtf8(index.caption), row.hasField(column) ? row.text(column) : QString());
        }
    }
    return {};
}

} // namespace UniqueIndexes
