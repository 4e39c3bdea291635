/*
 * Common base of the order windows. orderKind points master and detail at OrderMst/OrderDtl with a
 * whole-order discount of 100 and posted set to false; the subclass supplies caption, number
 * series, order type, report kind and partner refusal. buildOrderHeader and setupGrid lay out the
 * header editors and the line columns. LoadLookups fetches the partner list from the subclass's
 * partnerSql before the base look-ups run. HeaderDefaults fills a new header, CheckHeader and
 * CheckLine refuse bad input before a save, and PrintBill prints by header id.
 */
#include "documents/OrderFrm.h"

#include "frame/DocumentChecks.h"
#include "frame/StoreProcedures.h"
#include "frame/CommonDm.h"
#include "frame/Public.h"
#include "frame/Report.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

namespace {

TDocumentFrm::DocumentKind orderKind(const QString &caption, const QString &codeType, const QString &reportKind)
{
    TDocumentFrm::DocumentKind kind;
    kind.caption = caption;
    kind.codeType = codeType;
    // The discount is in percent, as the header editor shows it with a % suffix; 100 is the
    // starting value of a new header.
    kind.discount = 100;
    kind.reportKind = reportKind;
    kind.masterTable = QStringLiteral("OrderMst");
    kind.masterKey = QStringLiteral("OrderMst_ID");
    kind.detailTable = QStringLiteral("OrderDtl");
    kind.detailView = QStringLiteral("uv_OrderDtl");
    kind.detailKey = QStringLiteral("OrderDtl_ID");
    // With posted false, an order has no settled state to check.
    kind.posted = false;
    kind.numbering = DocumentVersion::Numbering::Cust;
    return kind;
}

} // namespace

TOrderFrm::TOrderFrm(const QString &caption, const QString &codeType, const QString &orderType,
                     const QString &reportKind, const QString &partnerMessage, QWidget *parent)
    : TDocumentFrm(orderKind(caption, codeType, reportKind), parent), m_orderType(orderType),
      m_partnerMessage(partnerMessage)
{
}

void TOrderFrm::buildOrderHeader(QGridLayout *header, const QString &partnerLabel, int remarkRow)
{
    dedtOrderNo = addTextEditor(header, 0, 0, QStringLiteral("订单号："), QStringLiteral("Order_No"));
    ddeOrderDate = addDateEditor(header, 0, 2, QStringLiteral("订购日期："), QStringLiteral("Order_Date"));
    addPartnerEditor(header, 0, 4, partnerLabel);
    dceDiscount = addNumberEditor(header, 1, 0, QStringLiteral("整单折扣："), QStringLiteral("Discount"), 3,
                                  QStringLiteral("%"));
    // The remark row comes from the subclass, so each order window chooses how many header rows
    // sit above it.
    ddeRemark = addTextEditor(header, remarkRow, 0, QStringLiteral("备注："), QStringLiteral("Remark"));
    // Column 5 takes the spare width, so the editors in columns 0 to 4 keep their size.
    header->setColumnStretch(5, 1);
}

void TOrderFrm::setupGrid()
{
    const QStringList fields{QStringLiteral("Material_No"), QStringLiteral("Material_Name"), QStringLiteral("Unit_Name"),
                             QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Amount"),
                             QStringLiteral("Remark")};
    const QStringList captions{QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("单位"),
                               QStringLiteral("数量"), QStringLiteral("价格"), QStringLiteral("金额"),
                               QStringLiteral("备注")};
    // Captions are paired with fields by index, so both lists must keep the same length and order.
    cgdSingle->setColumns(fields);
    for (int c = 0; c < captions.size(); ++c)
        cgdSingle->setCaption(fields.at(c), captions.at(c));
    // These three columns cannot be typed into; only material, quantity, price and remark are
    // edited by hand.
    for (const char *field : {"Material_Name", "Unit_Name", "Amount"})
        cgdSingle->setReadOnly(QLatin1String(field));
    // Summaries are cleared first, so the footer holds only the two added here.
    cgdSingle->clearFooterSummaries();
    cgdSingle->addFooterSummary(QStringLiteral("Qty"));
    // Qty gets the default summary, while Amount gets an explicit sum.
    cgdSingle->addFooterSummary({QStringLiteral("Amount"), GridView::SummaryKind::Sum, 2});
    cgdSingle->bestFit();
}

void TOrderFrm::LoadLookups()
{
    try {
        // Any std::exception from the partner query becomes a single server-connection message,
        // and its own text is lost.
        qryCustomer = CommonDm->ADOCnt.query(partnerSql());
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    }
    // The partner combo is refreshed from the new list before the base look-ups load.
    refreshLookup(lcbCustomerNo);
    TDocumentFrm::LoadLookups();
}

// A header whose number cannot be drawn is dropped, so no order without number is saved.
void TOrderFrm::HeaderDefaults(Recordset &master)
{
    // The id is set before the number is drawn, so the row has a key even while the stored
    // procedure runs.
    master.setValue(QStringLiteral("OrderMst_ID"), NewGuidText());
    try {
        master.setValue(QStringLiteral("Order_No"), StoreProcedures::CreateCustCode(m_kind.codeType));
    } catch (...) {
        master.cancel();
        throw;
    }
    // The order type stored on the header comes from the subclass, so purchase and other orders
    // share OrderMst.
    master.setValue(QStringLiteral("Order_Type"), m_orderType);
    master.setValue(QStringLiteral("Order_Date"), QDate::currentDate());
    master.setValue(QStringLiteral("Discount"), m_kind.discount);
    master.setValue(QStringLiteral("Creator"), PublicObj->UserName);
    master.setValue(QStringLiteral("Create_Time"), QDateTime::currentDateTime());
}

void TOrderFrm::CheckHeader(Recordset &master)
{
    // The date refusal is fixed here; the missing-partner refusal is the one the subclass passed
    // in.
    DocumentChecks::Header(master, QStringLiteral("Order_Date"), QStringLiteral("订购日期不允许为空！"), m_partnerMessage);
}

void TOrderFrm::CheckLine(Recordset &detail)
{
    // Checks run in order and only the first failure is reported. Example: Qty 0 refuses with the
    // quantity message, while a Price of 0 passes because only a negative price refuses.
    if (detail.text(QStringLiteral("Material_ID")).isEmpty())
        throw AppException(QStringLiteral("商品名称不允许为空！"));
    if (detail.text(QStringLiteral("Unit_ID")).isEmpty())
        throw AppException(QStringLiteral("单位不允许为空！"));
    if (detail.number(QStringLiteral("Qty")) <= 0)
        throw AppException(QStringLiteral("数量必须大于零！"));
    if (detail.number(QStringLiteral("Price")) < 0)
        throw AppException(QStringLiteral("价格不能小于零！"));
}

// The bill is read from the database by id, so it shows the order as last saved.
void TOrderFrm::PrintBill(const QString &styleFile, bool output)
{
    const QVariant id = headerValue(QStringLiteral("OrderMst_ID"));
    // Without a loaded header the id is null and nothing is printed.
    if (!id.isNull())
        ReportObj->PrintOrder(id.toString(), styleFile, output);
}
