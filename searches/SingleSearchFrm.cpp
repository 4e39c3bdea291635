/*
 * Base window for the one-grid searches: a date range with Browse, Find, Export and Print, and
 * optionally Delete and a grouping choice. Every read goes through the statement the subclass
 * builds from a condition. A subclass constructor calls FormCreate, which builds the toolbar and
 * grid, then runs Opening to read the rights, set both dates to today and make a first empty read
 * that yields captions and columns. Browse and Find redo that set-up if it failed, then list rows.
 * Delete runs the kind's procedure and rereads the list, refocusing the same key if it is still
 * there, else the first row.
 */
#include "searches/SingleSearchFrm.h"

#include "frame/CommonDm.h"
#include "frame/Dialogs.h"
#include "frame/MainFrm.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "frame/QueryFrm.h"
#include "frame/StoreProcedures.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"
#include "platform/WindowAction.h"
#include "searches/DocumentSearchFrm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include <tuple>

namespace {

const QString ConnectionFailed = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");

} // namespace

// Both queries use the shared connection. Nothing is built until the subclass calls FormCreate.
TSingleSearchFrm::TSingleSearchFrm(const SearchKind &kind, QWidget *parent)
    : TMdiChildFrm(parent), qrySingle(&CommonDm->ADOCnt), qryTranslate(&CommonDm->ADOCnt), m_kind(kind)
{
    setWindowTitle(kind.caption);
}

// ---------------------------------------------------------------- Opening

void TSingleSearchFrm::FormCreate()
{
    buildWindow();
    // buildWindow comes first because Opening fills the date editors and the grid it makes.
    runGuarded([this] { Opening(); });
}

void TSingleSearchFrm::buildWindow()
{
    atBrowse = MakeWindowAction(this, QStringLiteral("浏览(B)"), QStringLiteral("Ctrl+B"), &TSingleSearchFrm::Browse);
    atFind = MakeWindowAction(this, QStringLiteral("查询(F)"), QStringLiteral("Ctrl+F"), &TSingleSearchFrm::Find);
    // The export caption and shortcut use the kind's key. For example, key E gives 导出(E) and
    // Ctrl+E.
    atExport = MakeWindowAction(this, QStringLiteral("导出(%1)").arg(m_kind.exportKey),
                                QStringLiteral("Ctrl+") + m_kind.exportKey, &TSingleSearchFrm::Export);
    atPrint = MakeWindowAction(this, QStringLiteral("打印(P)"), QStringLiteral("Ctrl+P"), &TSingleSearchFrm::Print);
    // Goes through DeleteRow, which does nothing without a delete procedure, so the shortcut does
    // nothing when the button is absent.
    atDelete = MakeWindowAction(this, QStringLiteral("删除(D)"), QStringLiteral("Ctrl+D"), [this] { DeleteRow(); });

    auto *layout = new QVBoxLayout(this);
    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The date editors come from the document search helper, so both kinds of search share one
    // date range form.
    std::tie(deFromDate, deToDate) = TDocumentSearchFrm::MakeDateRange(toolBar);
    toolBar->addWidget(new QLabel(QStringLiteral("从"), toolBar));
    toolBar->addWidget(deFromDate);
    toolBar->addWidget(new QLabel(QStringLiteral("到"), toolBar));
    toolBar->addWidget(deToDate);
    for (QAction *action : ToolbarActions())
        toolBar->addAction(action);
    // cmbGroup stays null without grouping, and later code checks it before use.
    if (m_kind.grouping) {
        cmbGroup = new QComboBox(toolBar);
        toolBar->addSeparator();
        toolBar->addWidget(new QLabel(QStringLiteral("分组"), toolBar));
        toolBar->addWidget(cmbGroup);
    }
    layout->addWidget(toolBar);

    cgdSingle = new GridView(this);
    cgdSingle->setReadOnly(true);
    for (const Column &column : m_kind.columns)
        cgdSingle->addColumn(column.field, column.caption);
    // Summaries listed in footer are added at build time. The footerSums and groupSums names are
    // added in BuildColumns, and only when the columns come from the data.
    for (const GridView::Summary &summary : m_kind.footer)
        cgdSingle->addFooterSummary(summary);
    layout->addWidget(cgdSingle, 1);
    if (cmbGroup) {
        // Choosing an item groups the grid by its field. The first item, (不分组), carries an empty
        // field.
        connect(cmbGroup, &QComboBox::currentIndexChanged, this, [this] {
            cgdSingle->setGroupField(cmbGroup->currentData().toString());
            cgdSingle->expandGroups();
        });
    }
}

// Delete follows the user's right to the payment window, read once.
void TSingleSearchFrm::Rights()
{
    // With no rights action, atDelete keeps the state MakeWindowAction gave it.
    if (m_kind.rightsAction.isEmpty())
        return;
    if (const QAction *source = MainFrm ? MainFrm->action(m_kind.rightsAction) : nullptr)
        atDelete->setEnabled(source->isEnabled());
}

void TSingleSearchFrm::Opening()
{
    Rights();
    deFromDate->setDate(QDate::currentDate());
    deToDate->setDate(QDate::currentDate());
    SetUpGrid();
}

// Every read comes before the first column is built, so a read that fails (server down) leaves
// the grid unbuilt and the next Browse or Find builds it whole.
void TSingleSearchFrm::SetUpGrid()
{
    // The translations are read first. The 1>1 read then returns no rows but gives the recordset's
    // fields for the captions and columns.
    qryTranslate.close();
    qryTranslate.setSql(QStringLiteral("select * from ColumnTranslate where object_name=")
                        + Sql::quoted(m_kind.translateObject));
    qryTranslate.open();
    OpenQuery(QStringLiteral("1>1"));
    // Columns come from the data only when the kind lists none; listed columns were already added
    // in buildWindow.
    if (m_kind.columns.isEmpty())
        BuildColumns();
    // Set only after every read has succeeded. A throw above leaves it false, so ensureGridBuilt
    // tries again.
    m_gridBuilt = true;
}

void TSingleSearchFrm::ensureGridBuilt()
{
    if (!m_gridBuilt)
        SetUpGrid();
}

QList<QAction *> TSingleSearchFrm::ToolbarActions() const
{
    // Delete joins the toolbar only when the kind names a delete procedure.
    QList<QAction *> actions{atBrowse, atFind, atExport, atPrint};
    if (!m_kind.deleteProcedure.isEmpty())
        actions << atDelete;
    return actions;
}

void TSingleSearchFrm::BuildColumns()
{
    PublicObj->BuildGridColumns(cgdSingle);
    for (const QString &field : m_kind.footerSums)
        PublicObj->AddFooterSum(cgdSingle, field);
    for (const QString &field : m_kind.groupSums)
        PublicObj->AddGroupSum(cgdSingle, field);
    if (cmbGroup) {
        // The first item clears grouping. Each grid column follows, shown by caption with its
        // field as the item data.
        cmbGroup->addItem(QStringLiteral("(不分组)"), QString());
        for (int column = 0; column < cgdSingle->columnCount(); ++column)
            cmbGroup->addItem(cgdSingle->caption(column), cgdSingle->columnField(column));
    }
}

// ---------------------------------------------------------------- Query and Reopen

void TSingleSearchFrm::OpenQuery(const QString &condition)
{
    // An empty condition reads nothing and leaves the grid and query as they are.
    if (condition.isEmpty())
        return;
    qrySingle.close();
    // The grid is detached while the statement changes and reattached only after the captions are
    // applied.
    cgdSingle->setRecordset(nullptr);
    qrySingle.setSql(StatementText(condition));
    qrySingle.open();
    // Captions are applied even when the translations query did not open, in which case null is
    // passed.
    PublicObj->ApplyColumnCaptions(qryTranslate.active() ? &qryTranslate.rs() : nullptr, &qrySingle.rs());
    cgdSingle->setRecordset(qrySingle.recordset());
    cgdSingle->bestFit();
}

// Reruns the current statement, then walks to the row whose key equals keyValue. After a delete
// that row is gone, so the first row becomes current: rows 15, 12, 10 with 12 deleted leave 15
// current.
void TSingleSearchFrm::Reopen(const QString &keyValue)
{
    qrySingle.close();
    cgdSingle->setRecordset(nullptr);
    qrySingle.open();
    PublicObj->ApplyColumnCaptions(qryTranslate.active() ? &qryTranslate.rs() : nullptr, &qrySingle.rs());
    Recordset &rows = qrySingle.rs();
    if (!rows.isEmpty()) {
        for (rows.first(); !rows.eof() && rows.text(m_kind.keyFieldName) != keyValue; rows.next()) {}
        if (rows.eof())
            rows.first();
    }
    cgdSingle->setRecordset(qrySingle.recordset());
}

// ---------------------------------------------------------------- Browse and Find

void TSingleSearchFrm::Browse()
{
    // The condition comes from the date editors before the grid set-up, so it never depends on the
    // database.
    const QString condition = TDocumentSearchFrm::DateRangeCondition(m_kind.dateFieldName, deFromDate, deToDate);
    ensureGridBuilt();
    listRows(condition);
}

void TSingleSearchFrm::Find()
{
    // Until a read has succeeded the query dialog has no fields, so an empty read comes first. A
    // standard exception there is reported as the server connection failure.
    if (!qrySingle.active()) {
        try {
            ensureGridBuilt();
            OpenQuery(QStringLiteral("1>1"));
        } catch (const std::exception &) {
            throw AppException(ConnectionFailed);
        }
    }
    QString condition;
    // The condition is built from the fields of qrySingle's recordset. An empty result lists
    // nothing.
    QueryFrm->BuildCondition(&qrySingle.rs(), condition);
    listRows(condition);
}

// The user's listings; the empty reads of the set-up list nothing and need no BeforeQuery.
void TSingleSearchFrm::listRows(const QString &condition)
{
    if (condition.isEmpty())
        return;
    BeforeQuery();
    OpenQuery(condition);
}

// ---------------------------------------------------------------- Export, Print, Delete

void TSingleSearchFrm::Export()
{
    PublicObj->ExportGridToExcel(cgdSingle);
}

void TSingleSearchFrm::Print()
{
    // Prints the grid as shown, with the kind's title, width shrinking, orientation and footer
    // flags.
    PublicObj->PrintGrid(cgdSingle, m_kind.printTitle, m_kind.shrinkToPageWidth, m_kind.landscape, m_kind.printFooters);
}

void TSingleSearchFrm::DeleteRow()
{
    if (!m_kind.deleteProcedure.isEmpty())
        Delete();
}

// What the procedure deletes and when it refuses is the database's business; its refusal
// comes back in Status. The list is reread whatever the outcome.
void TSingleSearchFrm::Delete()
{
    // Nothing is deleted without an open list, a current row and the user's yes.
    if (!qrySingle.active() || qrySingle.rs().isEmpty() || qrySingle.rs().recNo() < 0
        || !Dialogs::ask(QStringLiteral("真的要删除此单据吗？"), QStringLiteral("确认"), this))
        return;
    // The key is taken before the call, since Reopen needs it after the list changes.
    const QString keyValue = qrySingle.rs().text(m_kind.keyFieldName);
    try {
        StoreProcedures::RunWithStatus(m_kind.deleteProcedure, keyValue);
    } catch (...) {
        // On a throw the list is still reread through runAfterFailure before the exception is
        // passed on.
        runAfterFailure([&] { Reopen(keyValue); });
        throw;
    }
    Dialogs::info(QStringLiteral("单据已删除"), this);
    Reopen(keyValue);
}
