/*
 * Wholesale delivery window built on TDocumentFrm. It lays out its own header, loads its customer
 * list, and checks the header with DocumentChecks. It prices lines by the wholesale level through
 * WholesaleLevel, in the same way as the sale order window. In the grid, the Material_Name column
 * is painted by a LookupColumn delegate. For each row, the delegate asks materialName for the name
 * found in the material list by the line's Material_ID.
 */
#include "documents/SaleOutFrm.h"

#include "documents/WholesaleLevel.h"
#include "frame/DocumentChecks.h"
#include "frame/CommonDm.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

TSaleOutFrm *SaleOutFrm = nullptr;

namespace {

// Fixed description handed to TDocumentFrm: stock direction -1, the XF number series, the xsf bill
// style and the sale-delivery operation type.
TDocumentFrm::DocumentKind saleOut()
{
    TDocumentFrm::DocumentKind kind;
    kind.caption = QStringLiteral("批发出货");
    kind.operateType = QStringLiteral("销售发货");
    kind.storeDir = -1;
    kind.codeType = QStringLiteral("XF");
    kind.discount = 100;
    kind.reportKind = QStringLiteral("xsf");
    return kind;
}

// A read-only column that shows a text looked up for its row instead of the cell's own value.
class LookupColumn : public QStyledItemDelegate
{
public:
    LookupColumn(std::function<QString(int)> text, QObject *parent)
        : QStyledItemDelegate(parent), m_text(std::move(text)) {}

protected:
    // The base fills font, colours and the model's own text first; only the painted text is then
    // replaced, and the model's value is left as it is.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = m_text(index.row());
    }

private:
    std::function<QString(int)> m_text;
};

} // namespace

TSaleOutFrm::TSaleOutFrm(QWidget *parent) : TDocumentFrm(saleOut(), parent)
{
    // Called from this constructor so that the virtual buildHeader, setupGrid and LoadLookups of
    // this class are the ones run.
    FormCreate();
}

TSaleOutFrm::~TSaleOutFrm()
{
    if (SaleOutFrm == this)
        SaleOutFrm = nullptr;
}

void TSaleOutFrm::buildHeader(QGridLayout *header)
{
    dedtOrderNo = addTextEditor(header, 0, 0, QStringLiteral("销售单号："), QStringLiteral("Operate_No"));
    ddeOrderDate = addDateEditor(header, 0, 2, QStringLiteral("发货日期："), QStringLiteral("Operate_Date"));
    addPartnerEditor(header, 0, 4, QStringLiteral("客户："));
    dceDiscount = addNumberEditor(header, 1, 0, QStringLiteral("整单折扣："), QStringLiteral("Discount"), 3,
                                  QStringLiteral("%"));
    cmbOperator = addOperatorEditor(header, 1, 2, QStringLiteral("业务员："));
    dcmbWholesale_Type = addListEditor(header, 1, 4, QStringLiteral("批发类别："), QStringLiteral("Wholesale_Type"));
    WholesaleLevel::SetUpBox(this, header, dcmbWholesale_Type, [this] { dcmbWholesale_TypePropertiesEditValueChanged(); });
    ddeRemark = addTextEditor(header, 2, 0, QStringLiteral("备注："), QStringLiteral("Remark"));
    dcbCash = addCheckEditor(header, 2, 2, QStringLiteral("现金支付"), QStringLiteral("Is_Cash"));
    // The sixth grid column takes all spare width, so columns 0 to 4 keep their natural size.
    header->setColumnStretch(5, 1);
}

// The name column shows the material list's name of the line's material.
void TSaleOutFrm::setupGrid()
{
    TDocumentFrm::setupGrid();
    // The delegate is made once and reused if setupGrid runs again. It is parented to the window,
    // so it is freed along with it.
    if (!m_nameColumn)
        m_nameColumn = new LookupColumn([this](int line) { return materialName(line); }, this);
    // The column index is looked up by field name on every setup, so it follows the grid's current
    // column order.
    cgdSingle->tableView()->setItemDelegateForColumn(cgdSingle->columnOf(QStringLiteral("Material_Name")), m_nameColumn);
}

QString TSaleOutFrm::materialName(int line) const
{
    // A missing list or a row outside the detail set gives an empty text, so painting never reads
    // past the recordset.
    if (!qryDetail || !qryMaterial || line < 0 || line >= qryDetail->recordCount())
        return {};
    const QString id = qryDetail->valueAt(line, qryDetail->fieldIndex(QStringLiteral("Material_ID"))).toString();
    if (id.isEmpty())
        return {};
    // A negative row means the line's material is not in the loaded material list; the name is
    // then left blank.
    const int row = materialRowOfId(id);
    return row < 0 ? QString() : qryMaterial->valueAt(row, qryMaterial->fieldIndex(QStringLiteral("Material_Name"))).toString();
}

void TSaleOutFrm::LoadLookups()
{
    try {
        // Same list as the sale order's partners: every customer but the retail one, sorted by
        // number.
        qryCustomer = CommonDm->ADOCnt.query(QStringLiteral(" select * from uv_Customer  where Customer_ID<>")
                                             + Sql::quoted(PublicObj->RetailCustomerID)
                                             + QStringLiteral(" order by Customer_No"));
    } catch (const std::exception &) {
        // Any failure of the query is reported as the server being unreachable.
        throw AppException(QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    }
    // The customer box is refreshed with the new recordset before the base loads its own look-ups.
    refreshLookup(lcbCustomerNo);
    TDocumentFrm::LoadLookups();
}

void TSaleOutFrm::HeaderDefaults(Recordset &master)
{
    TDocumentFrm::HeaderDefaults(master);
    // New deliveries start at the first level, position 0.
    master.setValue(QStringLiteral("Wholesale_Type"), WholesaleLevel::Names().first());
}

void TSaleOutFrm::CheckHeader(Recordset &master)
{
    // Only the delivery date and the customer are checked here, each with its own message.
    DocumentChecks::Header(master, QStringLiteral("Operate_Date"), QStringLiteral("发货日期不允许为空！"),
                           QStringLiteral("客户不允许为空！"));
}

int TSaleOutFrm::levelPosition() const
{
    return WholesaleLevel::Position(headerValue(QStringLiteral("Wholesale_Type")).toString());
}

// A found material is priced by the header's level; an unknown code clears the price.
void TSaleOutFrm::MaterialLookUpValue(Recordset &detail, int materialRow)
{
    // A negative row is left to the base class. A found material takes the price column of the
    // header's level.
    if (materialRow < 0)
        TDocumentFrm::MaterialLookUpValue(detail, materialRow);
    else
        WholesaleLevel::LookUpPrice(detail, *qryMaterial, materialRow, levelPosition());
}

// Level re-pricing of every line.
void TSaleOutFrm::dcmbWholesale_TypePropertiesEditValueChanged()
{
    // With no lines there is nothing to re-price.
    if (!qryDetail || qryDetail->isEmpty())
        return;
    WholesaleLevel::RepriceLines(*qryDetail, cgdSingle, levelPosition());
}
