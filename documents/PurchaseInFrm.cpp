/*
 * The purchase-receipt document window. purchaseIn sets the kind: caption and operate type, a
 * store direction of 1, the GS number series, report kind cgs and a whole-order discount of 100.
 * buildHeader adds the receipt's extra editors, namely the operator, the original number and the
 * cash flag. LoadLookups reads the provider list before the base look-ups. materialFilter limits
 * materials to raw materials when the global switch is on, and CheckLine adds a non-negative price
 * rule after the base line checks.
 */
#include "documents/PurchaseInFrm.h"

#include "frame/DocumentChecks.h"
#include "frame/CommonDm.h"
#include "frame/Public.h"
#include "platform/AppException.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

// Starts null and is cleared by the destructor only while it still points at that window.
TPurchaseInFrm *PurchaseInFrm = nullptr;

namespace {

TDocumentFrm::DocumentKind purchaseIn()
{
    TDocumentFrm::DocumentKind kind;
    kind.caption = QStringLiteral("采购收货");
    kind.operateType = QStringLiteral("采购收货");
    kind.storeDir = 1;
    kind.codeType = QStringLiteral("GS");
    kind.discount = 100;
    kind.reportKind = QStringLiteral("cgs");
    return kind;
}

} // namespace

TPurchaseInFrm::TPurchaseInFrm(QWidget *parent) : TDocumentFrm(purchaseIn(), parent)
{
    // The window is built only after the base has taken the kind, so the header and look-ups see
    // this kind.
    FormCreate();
}

TPurchaseInFrm::~TPurchaseInFrm()
{
    // Another window already stored in the pointer is left in place; only a self-reference is
    // cleared.
    if (PurchaseInFrm == this)
        PurchaseInFrm = nullptr;
}

void TPurchaseInFrm::buildHeader(QGridLayout *header)
{
    dedtOrderNo = addTextEditor(header, 0, 0, QStringLiteral("采购单号："), QStringLiteral("Operate_No"));
    ddeOrderDate = addDateEditor(header, 0, 2, QStringLiteral("收货日期："), QStringLiteral("Operate_Date"));
    addPartnerEditor(header, 0, 4, QStringLiteral("供应商："));
    dceDiscount = addNumberEditor(header, 1, 0, QStringLiteral("整单折扣："), QStringLiteral("Discount"), 3,
                                  QStringLiteral("%"));
    cmbOperator = addOperatorEditor(header, 1, 2, QStringLiteral("业务员："));
    ddeOriginal_No = addTextEditor(header, 1, 4, QStringLiteral("随货单号："), QStringLiteral("Original_No"), true);
    ddeRemark = addTextEditor(header, 2, 0, QStringLiteral("备注："), QStringLiteral("Remark"));
    dcbCash = addCheckEditor(header, 2, 2, QStringLiteral("现金支付"), QStringLiteral("Is_Cash"));
    // Column 5 takes the spare width, so the editors to its left keep their size.
    header->setColumnStretch(5, 1);
}

void TPurchaseInFrm::LoadLookups()
{
    try {
        // Any std::exception from the provider query becomes one server-connection message.
        qryCustomer = CommonDm->ADOCnt.query(QStringLiteral("select * from uv_Provider order by Customer_No"));
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    }
    // The provider combo is refreshed before the base look-ups load.
    refreshLookup(lcbCustomerNo);
    TDocumentFrm::LoadLookups();
}

QString TPurchaseInFrm::materialFilter() const
{
    // With IsFilterMaterial off the filter is an empty string.
    return PublicObj->IsFilterMaterial ? QStringLiteral("Material_Type='原材料'") : QString();
}

void TPurchaseInFrm::CheckHeader(Recordset &master)
{
    DocumentChecks::Header(master, QStringLiteral("Operate_Date"), QStringLiteral("收货日期不允许为空！"),
                           QStringLiteral("供应商不允许为空！"));
}

// A received line's price is the goods' cost: a negative one would make stock worth less than
// nothing.
void TPurchaseInFrm::CheckLine(Recordset &detail)
{
    // The base line checks run first, so their refusals come before the price rule.
    TDocumentFrm::CheckLine(detail);
    if (detail.number(QStringLiteral("Price")) < 0)
        throw AppException(QStringLiteral("价格不能小于零！"));
}
