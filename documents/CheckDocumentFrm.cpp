/*
 * A check sheet built on TDocumentFrm: a DocumentKind naming the PD code and the CheckDtl tables,
 * a header of number, date, operator and remark, and a grid of book quantity, counted quantity and
 * difference. Each line gets its difference from AmountRecalculation whenever it is posted. A full
 * check fills a new sheet with every listed material and the warehouse's stock of it. Posting runs
 * inside the save's transaction in a fixed order: duplicates, then drift against current stock,
 * then usp_BaseOperate, then reading the book quantities back.
 */
#include "documents/CheckDocumentFrm.h"

#include "frame/StoreProcedures.h"
#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/Public.h"
#include "frame/Report.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QGridLayout>
#include <QHash>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>

#include <cfenv>
#include <cmath>

namespace {

// storeDir 1 and discount 0 reach every new header through HeaderDefaults; fields not set here,
// such as posted, masterTable and masterKey, keep DocumentKind's own initial values.
TDocumentFrm::DocumentKind checkKind(const QString &caption)
{
    TDocumentFrm::DocumentKind kind;
    kind.caption = caption;
    kind.operateType = QStringLiteral("盘点");
    kind.storeDir = 1;
    kind.codeType = QStringLiteral("PD");
    kind.discount = 0;
    kind.reportKind = QStringLiteral("pdd");
    kind.detailTable = QStringLiteral("CheckDtl");
    kind.detailView = QStringLiteral("uv_CheckDtl");
    kind.detailKey = QStringLiteral("CheckDtl_ID");
    return kind;
}

// These are the three quantity columns. setupGrid gives each the 5-decimal delegate and a footer
// summary, and LineDefaults resets each to 0.
const char *const QuantityFields[] = {"Store_Qty", "Check_Qty", "Qty"};

// A quantity column shown to 5 decimals; the grid's own delegate does the editing and handles
// the editor's keys (Enter, Tab), so the column edits as the others.
class QuantityColumn : public QStyledItemDelegate
{
public:
    // m_inner is the table's delegate at the time setupGrid first runs; this class does not delete
    // it.
    QuantityColumn(QAbstractItemDelegate *inner, QObject *parent) : QStyledItemDelegate(parent), m_inner(inner) {}

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        // A null or non-numeric value keeps the default text, so an empty cell stays empty.
        if (value.isNull() || !value.canConvert<double>())
            return QStyledItemDelegate::displayText(value, locale);
        // Example: 1.5 gives "1.50000", loses its trailing zeros and becomes "1.5"; 2.0 becomes
        // "2"; -0.000001 gives "-0.00000", then "-0", which is shown as "0".
        QString text = QString::number(value.toDouble(), 'f', 5);
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
        return text == QLatin1String("-0") ? QStringLiteral("0") : text;
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_inner->createEditor(parent, option, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override { m_inner->setEditorData(editor, index); }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        m_inner->setModelData(editor, model, index);
    }

protected:
    bool eventFilter(QObject *editor, QEvent *event) override
    {
        // The cast goes through QObject's public eventFilter, so virtual dispatch reaches the
        // inner delegate's protected override.
        return static_cast<QObject *>(m_inner)->eventFilter(editor, event);
    }

private:
    QAbstractItemDelegate *m_inner;
};

} // namespace

TCheckDocumentFrm::TCheckDocumentFrm(const QString &caption, bool fullCheck, QWidget *parent)
    : TDocumentFrm(checkKind(caption), parent), m_fullCheck(fullCheck)
{
    // FormCreate runs here rather than in TDocumentFrm's constructor, so its virtual calls, such
    // as buildHeader, reach this class's overrides.
    FormCreate();
    // This must come after FormCreate, which sets the hang action's visibility from the kind's
    // posted flag.
    atHang->setVisible(false);
}

void TCheckDocumentFrm::buildHeader(QGridLayout *header)
{
    dedtOrderNo = addTextEditor(header, 0, 0, QStringLiteral("盘点单号："), QStringLiteral("Operate_No"));
    ddeOrderDate = addDateEditor(header, 0, 2, QStringLiteral("盘点日期："), QStringLiteral("Operate_Date"));
    cmbOperator = addOperatorEditor(header, 1, 0, QStringLiteral("盘点人："));
    ddeRemark = addTextEditor(header, 1, 2, QStringLiteral("备注："), QStringLiteral("Remark"));
    // Column 3 holds the date and remark editors and takes the spare width.
    header->setColumnStretch(3, 1);
}

void TCheckDocumentFrm::setupGrid()
{
    const QStringList fields{QStringLiteral("Material_No"), QStringLiteral("Material_Name"), QStringLiteral("Unit_Name"),
                             QStringLiteral("Store_Qty"),   QStringLiteral("Check_Qty"),     QStringLiteral("Qty"),
                             QStringLiteral("Remark")};
    const QStringList captions{QStringLiteral("商品编码"), QStringLiteral("商品名称"), QStringLiteral("单位"),
                               QStringLiteral("库存数量"), QStringLiteral("实盘数量"), QStringLiteral("盈亏数量"),
                               QStringLiteral("备注")};
    cgdSingle->setColumns(fields);
    for (int c = 0; c < fields.size(); ++c)
        cgdSingle->setCaption(fields.at(c), captions.at(c));
    // The name and unit come from the look-up, the book quantity from stock and the difference
    // from AmountRecalculation, so none of them is typed.
    for (const char *field : {"Material_Name", "Unit_Name", "Store_Qty", "Qty"})
        cgdSingle->setReadOnly(QLatin1String(field));
    QTableView *table = cgdSingle->tableView();
    // The delegate is created only once, because setupGrid runs again on every attach and after
    // every line deletion.
    if (!m_quantityColumn)
        m_quantityColumn = new QuantityColumn(table->itemDelegate(), table);
    // Summaries are cleared first, because setupGrid repeats and would otherwise add them twice.
    cgdSingle->clearFooterSummaries();
    for (const char *field : QuantityFields) {
        table->setItemDelegateForColumn(cgdSingle->columnOf(QLatin1String(field)), m_quantityColumn);
        cgdSingle->addFooterSummary(QLatin1String(field));
    }
    cgdSingle->bestFit();
}

void TCheckDocumentFrm::FillNewDocument()
{
    // A full check starts from every material; otherwise the sheet starts with one empty line, as
    // other documents do.
    if (m_fullCheck)
        FullCheckFill();
    else
        AddLine();
}

// The stock rows are read once and looked up in memory; of two rows of one material the first
// the server returned counts.
void TCheckDocumentFrm::FullCheckFill()
{
    // Without a material list no lines are added.
    if (!qryMaterial || qryMaterial->isEmpty())
        return;
    qryStore = DataManage->OpenQuery(QStringLiteral(" select Material_ID, Qty from Store where Department_ID=")
                                     + Sql::quoted(PublicObj->DepartmentID));
    QHash<QString, double> stock;
    for (qryStore->first(); !qryStore->eof(); qryStore->next()) {
        const QString id = qryStore->text(QStringLiteral("Material_ID"));
        if (!stock.contains(id))
            stock.insert(id, qryStore->number(QStringLiteral("Qty")));
    }
    // Repaints are off during the bulk append and come back on even when an append throws.
    cgdSingle->setUpdatesEnabled(false);
    try {
        for (int r = 0; r < qryMaterial->recordCount(); ++r) {
            auto from = [&](const char *field) { return qryMaterial->valueAt(r, qryMaterial->fieldIndex(QLatin1String(field))); };
            qryDetail->append();
            for (const char *field : {"Material_ID", "Material_No", "Material_Name", "Unit_ID", "Unit_Name"})
                qryDetail->setValue(QLatin1String(field), from(field));
            // A material with no stock row gets book quantity 0. The post then runs
            // AmountRecalculation: a count of 0 against a book quantity of 12 gives a difference
            // of -12.
            qryDetail->setValue(QStringLiteral("Store_Qty"), stock.value(from("Material_ID").toString(), 0.0));
            qryDetail->setValue(QStringLiteral("Check_Qty"), 0.0);
            qryDetail->post();
        }
    } catch (...) {
        cgdSingle->setUpdatesEnabled(true);
        throw;
    }
    cgdSingle->setUpdatesEnabled(true);
    // The fill ends on the sheet's first line.
    qryDetail->first();
}

void TCheckDocumentFrm::LineDefaults(Recordset &detail)
{
    TDocumentFrm::LineDefaults(detail);
    // Beyond the base defaults, the three quantities start at 0, so the first post can compute a
    // difference.
    for (const char *field : QuantityFields)
        detail.setValue(QLatin1String(field), 0.0);
}

// The book quantity is the stock of the material without colour and spec.
void TCheckDocumentFrm::MaterialLookUpValue(Recordset &detail, int materialRow)
{
    // The row number is only tested for being found; an unknown code gets book quantity 0.
    const double book = materialRow >= 0
        ? PublicObj->GetStockQty(detail.text(QStringLiteral("Material_ID")), QString(), QString())
        : 0.0;
    detail.setValue(QStringLiteral("Store_Qty"), book);
}

double TCheckDocumentFrm::Difference(double checkQty, double storeQty, double previous)
{
    // Example: a count of 10.123456 against a book quantity of 10 gives 0.123456 × 100000 =
    // 12345.6, which rounds to 12346 and yields 0.12346.
    const long double scaled = (static_cast<long double>(checkQty) - static_cast<long double>(storeQty)) * 100000.0L;
    // When the scaled value is not finite or lies beyond this bound, the line keeps its previous
    // difference.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.2e18L)
        return previous;
    // The rounding mode is forced to nearest for nearbyintl and then set back, so the caller's
    // mode is left as it was.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double whole = std::nearbyintl(scaled);
    std::fesetround(mode);
    return static_cast<double>(whole / 100000.0L);
}

// Difference recalculation, every time a line is stored.
void TCheckDocumentFrm::AmountRecalculation(Recordset &detail)
{
    // An empty count is stored as 0 before the difference is taken.
    if (detail.isNull(QStringLiteral("Check_Qty")))
        detail.setValue(QStringLiteral("Check_Qty"), 0.0);
    // The line's current Qty is passed as the fallback Difference returns when it cannot compute
    // one.
    detail.setValue(QStringLiteral("Qty"), Difference(detail.number(QStringLiteral("Check_Qty")),
                                                      detail.number(QStringLiteral("Store_Qty")),
                                                      detail.number(QStringLiteral("Qty"))));
}

// Queued after the count's edit; it runs no other queued work itself, so nothing re-enters.
void TCheckDocumentFrm::WMRecalcCheck()
{
    // A line in Browse state holds nothing unposted and is skipped. Posting an edited line runs
    // AmountRecalculation through the before-post hook.
    if (qryDetail && qryDetail->state() != Recordset::State::Browse)
        qryDetail->post();
}

void TCheckDocumentFrm::SendMessage(int message)
{
    // Only this message is handled here; every other message goes to the base handler.
    if (message == WM_RECALCCHECK)
        WMRecalcCheck();
    else
        TDocumentFrm::SendMessage(message);
}

void TCheckDocumentFrm::CheckHeader(Recordset &master)
{
    if (master.isNull(QStringLiteral("Operate_Date")))
        throw AppException(QStringLiteral("盘点日期不允许为空！"));
}

// A count equal to its book quantity is a line like any other; a count below zero is no count.
void TCheckDocumentFrm::CheckLine(Recordset &detail)
{
    if (detail.text(QStringLiteral("Material_ID")).isEmpty())
        throw AppException(QStringLiteral("商品名称不允许为空！"));
    if (detail.number(QStringLiteral("Check_Qty")) < 0)
        throw AppException(QStringLiteral("实盘数量不能小于零！"));
}

// Inside the save's transaction, after header and lines are written.
void TCheckDocumentFrm::PostDocument(const QString &operateMstId)
{
    // Duplicates and drift are tested before usp_BaseOperate, so either one throws before stock is
    // booked. TakeBookQuantities runs last so it sees what the posting wrote.
    CheckDuplicates(operateMstId);
    CheckDrift(operateMstId);
    StoreProcedures::RunWithStatus(QStringLiteral("usp_BaseOperate"), operateMstId);
    TakeBookQuantities(operateMstId);
}

// The posting builds the sheet's stock lines once, taking the book quantities under the stock
// rows' locks; stock that moved after the drift test shows in the sheet as it was posted.
void TCheckDocumentFrm::TakeBookQuantities(const QString &operateMstId)
{
    // Reads each line's Store_Qty as stored after the posting, keyed by line id.
    const RecordsetPtr booked = CommonDm->ADOCnt.query(
        QStringLiteral("select CheckDtl_ID, Store_Qty from CheckDtl where OperateMst_ID=") + Sql::quoted(operateMstId));
    QHash<QString, double> book;
    for (booked->first(); !booked->eof(); booked->next())
        book.insert(booked->text(QStringLiteral("CheckDtl_ID")), booked->number(QStringLiteral("Store_Qty")));
    for (qryDetail->first(); !qryDetail->eof(); qryDetail->next()) {
        // A line missing from that read keeps its own value as the default, so only a line whose
        // stored book quantity differs is edited.
        const double stored = book.value(qryDetail->text(QStringLiteral("CheckDtl_ID")), qryDetail->number(QStringLiteral("Store_Qty")));
        if (stored != qryDetail->number(QStringLiteral("Store_Qty"))) {
            qryDetail->edit();
            // Posting the edit also recomputes Qty against the posted book quantity.
            qryDetail->setValue(QStringLiteral("Store_Qty"), stored);
            qryDetail->post();
        }
    }
}

void TCheckDocumentFrm::CheckDuplicates(const QString &operateMstId)
{
    // qryPublic is shared, so it is closed before its SQL is replaced.
    Query &query = CommonDm->qryPublic;
    query.close();
    // Lines are grouped by material, colour and spec; any group with more than one line is a
    // duplicate, and only the first such group is reported.
    query.setSql(QStringLiteral(" Select Material_ID, Material_Name, Color, Spec, Count(*) as Rec_Count From uv_CheckDtl Where OperateMst_ID=")
                 + Sql::quoted(operateMstId) + QStringLiteral(" Group by Material_ID, Material_Name, Color, Spec")
                 + QStringLiteral(" Having Count(*)>1"));
    query.open();
    Recordset &rows = query.rs();
    if (rows.isEmpty())
        return;
    rows.first();
    throw AppException(QStringLiteral("商品 \"") + rows.text(QStringLiteral("Material_Name")) + QStringLiteral("  ")
                       + rows.text(QStringLiteral("Color")) + QStringLiteral("  ") + rows.text(QStringLiteral("Spec"))
                       + QStringLiteral("\" 不允许重复出现！"));
}

// Stock that moved while the goods were counted: the first such line gets the current stock as
// its book quantity and becomes current; the user checks its count and saves again.
void TCheckDocumentFrm::CheckDrift(const QString &operateMstId)
{
    Query &query = CommonDm->qryPublic;
    query.close();
    // The query joins the sheet's lines to the warehouse stock of the same material, colour and
    // spec and keeps those whose book quantity differs. A line with no stock row drops out of the
    // inner join and never counts as drift. Ordering by Record_Number reports the earliest
    // differing line.
    query.setSql(QStringLiteral(" Select b.Material_ID, b.Color, b.Spec, c.Qty From (Select * from OperateMst where OperateMst_ID=")
                 + Sql::quoted(operateMstId) + QStringLiteral(") a")
                 + QStringLiteral(" inner join CheckDtl b on a.OperateMst_ID=b.OperateMst_ID")
                 + QStringLiteral(" inner join Store c on a.Department_ID=c.Department_ID and b.Material_ID=c.Material_ID and b.Color=c.Color and b.Spec=c.Spec")
                 + QStringLiteral(" Where b.Store_Qty<>c.Qty") + QStringLiteral(" Order by b.Record_Number"));
    query.open();
    Recordset &rows = query.rs();
    if (rows.isEmpty())
        return;
    rows.first();
    const QString material = rows.text(QStringLiteral("Material_ID"));
    const QString color = rows.text(QStringLiteral("Color"));
    const QString spec = rows.text(QStringLiteral("Spec"));
    const double current = rows.number(QStringLiteral("Qty"));
    // The loop finds the first grid line with the same material, colour and spec; posting it
    // recomputes its difference against the current stock.
    for (qryDetail->first(); !qryDetail->eof(); qryDetail->next()) {
        if (qryDetail->text(QStringLiteral("Material_ID")) == material && qryDetail->text(QStringLiteral("Color")) == color
            && qryDetail->text(QStringLiteral("Spec")) == spec) {
            qryDetail->edit();
            qryDetail->setValue(QStringLiteral("Store_Qty"), current);
            qryDetail->post();
            keepLine(qryDetail->bookmark());
            break;
        }
    }
    // This throws whether or not a grid line matched, so the save stops either way.
    throw AppException(QStringLiteral("当前记录的库存数量已发生变化，请重新核对实盘数量！"));
}

void TCheckDocumentFrm::PrintBill(const QString &styleFile, bool output)
{
    // Printing needs a header id, and it uses the check bill instead of the base class's trade
    // bill.
    const QVariant id = headerValue(QStringLiteral("OperateMst_ID"));
    if (!id.isNull())
        ReportObj->PrintCheckBill(id.toString(), styleFile, output);
}
