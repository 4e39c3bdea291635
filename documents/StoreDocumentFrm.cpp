/*
 * Shared base of the stock-in and stock-out windows. A Direction value sets the caption, stock
 * direction, number series, bill style and the word that starts the labels and messages. The
 * header offers the operation types whose Store_Dir equals the direction. Header checks and
 * printing use the same word, and a bill goes through the report object's store-bill printing.
 */
#include "documents/StoreDocumentFrm.h"

#include "frame/CommonDm.h"
#include "frame/Report.h"
#include "platform/AppException.h"
#include "platform/GridView.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>

namespace {

TDocumentFrm::DocumentKind documentKind(const TStoreDocumentFrm::Direction &direction)
{
    TDocumentFrm::DocumentKind kind;
    kind.caption = direction.caption;
    kind.storeDir = direction.storeDir;
    kind.codeType = direction.codeType;
    // Discount is 0, and no operation type is set in the kind: each document takes its type from
    // cmbOperateType.
    kind.discount = 0;
    kind.reportKind = direction.reportKind;
    return kind;
}

} // namespace

TStoreDocumentFrm::TStoreDocumentFrm(const Direction &direction, QWidget *parent)
    : TDocumentFrm(documentKind(direction), parent), m_word(direction.word)
{
    FormCreate();
}

void TStoreDocumentFrm::buildHeader(QGridLayout *header)
{
    dedtOrderNo = addTextEditor(header, 0, 0, m_word + QStringLiteral("单号："), QStringLiteral("Operate_No"));
    ddeOrderDate = addDateEditor(header, 0, 2, m_word + QStringLiteral("日期："), QStringLiteral("Operate_Date"));
    cmbOperateType = addListEditor(header, 0, 4, m_word + QStringLiteral("类别："), QStringLiteral("Operate_Type"));
    cmbOperator = addOperatorEditor(header, 1, 0, QStringLiteral("业务员："));
    ddeRemark = addTextEditor(header, 1, 2, QStringLiteral("备注："), QStringLiteral("Remark"));
    header->setColumnStretch(5, 1);
}

// Price, amount and order number are kept with the lines but not shown.
void TStoreDocumentFrm::setupGrid()
{
    TDocumentFrm::setupGrid();
    // The columns stay in the detail set, so they are still loaded and saved; only the grid hides
    // them.
    for (const char *field : {"Price", "Amount", "Order_No"})
        cgdSingle->setColumnVisible(QLatin1String(field), false);
}

// The types are read once: types added later are offered when the window is opened anew.
void TStoreDocumentFrm::LoadLookups()
{
    try {
        // Any failure while reading the types is reported as the server being unreachable.
        loadOperateTypes();
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    }
    TDocumentFrm::LoadLookups();
}

void TStoreDocumentFrm::loadOperateTypes()
{
    Query &query = CommonDm->qryPublic;
    // qryPublic is the shared scratch query, so it is closed first to drop whatever statement it
    // held.
    query.close();
    // storeDir is 1 for stock-in and -1 for stock-out, so each window lists only its own
    // direction's types, in Record_Number order.
    query.setSql(QStringLiteral("select * from OperateType where Store_Dir=%1 order by Record_Number")
                     .arg(m_kind.storeDir));
    query.open();
    Recordset &rows = query.rs();
    for (rows.first(); !rows.eof(); rows.next()) {
        // Rows with a blank type name are skipped, so the box never offers an empty choice.
        if (!rows.text(QStringLiteral("Operate_Type")).isEmpty())
            cmbOperateType->addItem(rows.text(QStringLiteral("Operate_Type")));
    }
}

void TStoreDocumentFrm::CheckHeader(Recordset &master)
{
    if (master.isNull(QStringLiteral("Operate_Date")))
        throw AppException(m_word + QStringLiteral("日期不允许为空！"));
    if (master.text(QStringLiteral("Operate_Type")).isEmpty())
        throw AppException(m_word + (isHanging() ? QStringLiteral("类型不允许为空！") : QStringLiteral("类别不允许为空！")));
}

void TStoreDocumentFrm::PrintBill(const QString &styleFile, bool output)
{
    const QVariant id = headerValue(QStringLiteral("OperateMst_ID"));
    // A document not yet saved has no master id, so nothing is printed.
    if (!id.isNull())
        ReportObj->PrintStoreBill(id.toString(), styleFile, output);
}
