/*
 * Implements the shared document-search window. A toolbar holds a date range and the actions, and
 * two tabs sit below it: a master grid over a detail grid, and a flat single grid, each fed by its
 * own query restricted to the login department. Each derived constructor must call FormCreate.
 * FormCreate builds the widgets, copies the rights, reads the caption translations and opens both
 * pages empty so the grids can build their columns. Browse and Find turn a date range or a dialog
 * condition into a page statement and reopen the query of the tab in front. On the layered tab,
 * each move in the master recordset reloads the detail query for the focused document.
 */
#include "searches/DocumentSearchFrm.h"

#include "documents/DocumentFrm.h"
#include "frame/CommonDm.h"
#include "frame/Dialogs.h"
#include "frame/MainFrm.h"
#include "frame/PendingStock.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "frame/QueryFrm.h"
#include "frame/Report.h"
#include "frame/StoreProcedures.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

namespace {

const QString ConnectionFailed = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");
const QString DeleteQuestion = QStringLiteral("真的要删除此单据吗？");
const QString ConfirmCaption = QStringLiteral("确认");

} // namespace

// All four queries share the common connection. m_kind is a const copy fixed for the window's
// life, and no widget exists until FormCreate runs.
TDocumentSearchFrm::TDocumentSearchFrm(const SearchKind &kind, QWidget *parent)
    : TMdiChildFrm(parent), qryMaster(&CommonDm->ADOCnt), qryDetail(&CommonDm->ADOCnt),
      qrySingle(&CommonDm->ADOCnt), qryTranslate(&CommonDm->ADOCnt), m_kind(kind)
{
    setWindowTitle(kind.caption);
}

std::pair<DateBox *, DateBox *> TDocumentSearchFrm::MakeDateRange(QWidget *parent)
{
    auto *from = new DateBox(QStringLiteral("起始日期"), parent);
    from->setRefusal(QStringLiteral("起始日期不允许为空!"));
    auto *to = new DateBox(QStringLiteral("结束日期"), parent);
    to->setRefusal(QStringLiteral("结束日期不允许为空!"));
    return {from, to};
}

std::pair<QDate, QDate> TDocumentSearchFrm::CheckedDateRange(DateBox *fromBox, DateBox *toBox)
{
    const QDate from = fromBox->value();
    const QDate to = toBox->value();
    // Equal dates pass, so a single day can be listed; only a start after the end is refused.
    if (from > to)
        throw AppException(QStringLiteral("起始日期不能大于结束日期!"));
    return {from, to};
}

QString TDocumentSearchFrm::DateRangeCondition(const QString &field, DateBox *fromBox, DateBox *toBox)
{
    const auto [from, to] = CheckedDateRange(fromBox, toBox);
    // Both bounds are inclusive. Example: a one-day range d on Operate_Date gives Operate_Date>=
    // and Operate_Date<= around the same quoted Sql::dateText of d.
    return field + QStringLiteral(">=") + Sql::quoted(Sql::dateText(from)) + QStringLiteral(" and ") + field
        + QStringLiteral("<=") + Sql::quoted(Sql::dateText(to));
}

// ---------------------------------------------------------------- Window

void TDocumentSearchFrm::FormCreate()
{
    // Order matters: Rights needs the actions made by buildWindow, and InitForm needs the date
    // boxes and grids.
    buildWindow();
    Rights();
    runGuarded([this] { InitForm(); });
}

void TDocumentSearchFrm::buildWindow()
{
    atBrowse = MakeWindowAction(this, QStringLiteral("浏览(B)"), QStringLiteral("Ctrl+B"), &TDocumentSearchFrm::Browse);
    atFind = MakeWindowAction(this, QStringLiteral("查询(F)"), QStringLiteral("Ctrl+F"), &TDocumentSearchFrm::Find);
    // A read-only kind gets neither Modify, Hang again nor Delete, so those pointers stay null;
    // every later use checks for null. A hung kind gets Modify and a posted kind gets Hang again,
    // never both.
    if (m_kind.writes) {
        if (m_kind.hung)
            atModify = MakeWindowAction(this, QStringLiteral("修改(M)"), QStringLiteral("Ctrl+M"), &TDocumentSearchFrm::Modify);
        else
            atHang = MakeWindowAction(this, QStringLiteral("挂单(H)"), QStringLiteral("Ctrl+H"), &TDocumentSearchFrm::HangAgain);
        atDelete = MakeWindowAction(this, QStringLiteral("删除(D)"), QStringLiteral("Ctrl+D"), &TDocumentSearchFrm::atDeleteExecute);
    }
    atExport = MakeWindowAction(this, QStringLiteral("导出(E)"), QStringLiteral("Ctrl+E"), &TDocumentSearchFrm::Export);
    atPrint = MakeWindowAction(this, QStringLiteral("打印(P)"), QStringLiteral("Ctrl+P"), &TDocumentSearchFrm::Print);
    // The text here is only an object name. The two handlers read the style file from each
    // action's data when a style item fires.
    atPrintReport = MakeWindowAction(this, QStringLiteral("atPrintReport"), {}, &TDocumentSearchFrm::atPrintReportExecute);
    atDesignReport = MakeWindowAction(this, QStringLiteral("atDesignReport"), {}, &TDocumentSearchFrm::atDesignReportExecute);
    pmPrint = new QMenu(this);
    // The style menu is rebuilt every time it is about to show, so it lists the style files as
    // they are at that moment.
    connect(pmPrint, &QMenu::aboutToShow, this, &TDocumentSearchFrm::StyleMenu);

    auto *layout = new QVBoxLayout(this);
    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    std::tie(deFromDate, deToDate) = MakeDateRange(toolBar);
    toolBar->addWidget(new QLabel(QStringLiteral("从"), toolBar));
    toolBar->addWidget(deFromDate);
    toolBar->addWidget(new QLabel(QStringLiteral("到"), toolBar));
    toolBar->addWidget(deToDate);
    // The third slot picks Modify or Hang again by kind. Null entries are skipped, so a read-only
    // search shows only Browse, Find, Export and Print.
    for (QAction *action : {atBrowse, atFind, m_kind.hung ? atModify : atHang, atDelete, atExport, atPrint})
        if (action)
            toolBar->addAction(action);
    // A click on the print button prints with the default style; its arrow opens the style menu.
    if (auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(atPrint))) {
        button->setMenu(pmPrint);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    layout->addWidget(toolBar);

    pcView = new QTabWidget(this);
    pcView->setDocumentMode(true);
    cgdMaster = new GridView(this);
    cgdDetail = new GridView(this);
    cgdSingle = new GridView(this);
    for (GridView *grid : {cgdMaster, cgdDetail, cgdSingle})
        grid->setReadOnly(true);
    // Detail rows keep the Record_Number order of their statement, since the user cannot re-sort
    // them.
    cgdDetail->tableView()->setSortingEnabled(false);

    tsMasterDtl = new QWidget(pcView);
    auto *masterLayout = new QVBoxLayout(tsMasterDtl);
    auto *splitter = new QSplitter(Qt::Vertical, tsMasterDtl);
    splitter->addWidget(cgdMaster);
    splitter->addWidget(cgdDetail);
    masterLayout->addWidget(splitter);
    pcView->addTab(tsMasterDtl, QStringLiteral("分层显示"));

    tsSingle = new QWidget(pcView);
    auto *singleLayout = new QVBoxLayout(tsSingle);
    auto *groupRow = new QHBoxLayout;
    cmbSingleGroup = new QComboBox(tsSingle);
    groupRow->addWidget(new QLabel(QStringLiteral("分组"), tsSingle));
    groupRow->addWidget(cmbSingleGroup);
    groupRow->addStretch();
    singleLayout->addLayout(groupRow);
    singleLayout->addWidget(cgdSingle, 1);
    // Choosing an entry groups the detailed grid by that entry's field name; the first entry
    // carries an empty name.
    connect(cmbSingleGroup, &QComboBox::currentIndexChanged, this,
            [this] { cgdSingle->setGroupField(cmbSingleGroup->currentData().toString()); });
    pcView->addTab(tsSingle, QStringLiteral("详细显示"));
    layout->addWidget(pcView, 1);
}

// ---------------------------------------------------------------- Rights

// The write actions follow the user's right to the document window, read once.
void TDocumentSearchFrm::Rights()
{
    // Without a main window or the named action, the write actions keep their default enabled
    // state.
    const QAction *source = MainFrm ? MainFrm->action(m_kind.rightsAction) : nullptr;
    if (!source)
        return;
    for (QAction *action : {atModify, atHang, atDelete})
        if (action)
            action->setEnabled(source->isEnabled());
}

// ---------------------------------------------------------------- Init

void TDocumentSearchFrm::InitForm()
{
    deFromDate->setDate(QDate::currentDate());
    deToDate->setDate(QDate::currentDate());
    SetUpGrids();
}

// Every read comes before the first column is built, so a read that fails (server down) leaves
// the grids unbuilt and the next Browse or Find builds them whole.
void TDocumentSearchFrm::SetUpGrids()
{
    // Any failure of the translation read becomes the connection message; failures of the two
    // empty opens below pass out as they are.
    try {
        qryTranslate.close();
        qryTranslate.setSql(QStringLiteral("select * from ColumnTranslate where object_name=")
                            + Sql::quoted(m_kind.translateObject));
        qryTranslate.open();
    } catch (const std::exception &) {
        throw AppException(ConnectionFailed);
    }

    // 1>1 is always false, so each query yields its columns and no rows. The detailed page opens
    // first and the layered one last, which leaves the layered tab in front. Opening the layered
    // page also runs an empty detail read.
    setCurrentPage(SinglePage);
    OpenQuery(QStringLiteral("1>1"));
    setCurrentPage(MasterDetailPage);
    OpenQuery(QStringLiteral("1>1"));

    // Columns come from the open, empty recordsets. The grouping box is filled only after the
    // single grid has its columns: one entry per column after the no-grouping entry.
    PublicObj->BuildGridColumns(cgdSingle);
    PublicObj->AddFooterSum(cgdSingle, QStringLiteral("Qty"));
    PublicObj->AddFooterSum(cgdSingle, QStringLiteral("Amount"));
    PublicObj->AddGroupSum(cgdSingle, QStringLiteral("Qty"));
    PublicObj->AddGroupSum(cgdSingle, QStringLiteral("Amount"));
    cmbSingleGroup->addItem(QStringLiteral("(不分组)"), QString());
    for (int column = 0; column < cgdSingle->columnCount(); ++column)
        cmbSingleGroup->addItem(cgdSingle->caption(column), cgdSingle->columnField(column));
    PublicObj->BuildGridColumns(cgdMaster);
    PublicObj->BuildGridColumns(cgdDetail);
    PublicObj->AddFooterSum(cgdDetail, QStringLiteral("Qty"));
    PublicObj->AddFooterSum(cgdDetail, QStringLiteral("Amount"));
    // This flag is reached only when every step above has succeeded; any throw leaves it false for
    // ensureGridsBuilt to see.
    m_gridsBuilt = true;
}

// A window whose Init could not read builds its grids before it lists anything, on the page
// the user is on.
void TDocumentSearchFrm::ensureGridsBuilt()
{
    if (m_gridsBuilt)
        return;
    // SetUpGrids switches tabs; the guard restores the tab that was in front, also when SetUpGrids
    // throws.
    const auto back = qScopeGuard([this, page = currentPage()] { setCurrentPage(page); });
    SetUpGrids();
}

// ---------------------------------------------------------------- pages

TDocumentSearchFrm::Page TDocumentSearchFrm::currentPage() const
{
    // Any tab index other than the detailed page counts as the layered page.
    return pcView->currentIndex() == SinglePage ? SinglePage : MasterDetailPage;
}

void TDocumentSearchFrm::setCurrentPage(Page page)
{
    pcView->setCurrentIndex(page);
}

Query &TDocumentSearchFrm::pageQuery(Page page)
{
    return page == SinglePage ? qrySingle : qryMaster;
}

GridView *TDocumentSearchFrm::pageGrid(Page page) const
{
    return page == SinglePage ? cgdSingle : cgdMaster;
}

// The condition stands in parentheses, so an or-relation in it cannot reach past the
// warehouse and hung terms.
QString TDocumentSearchFrm::PageText(Page page, const QString &condition) const
{
    // Example: a posted kind on the layered page with condition Flow_No='5' gives selectHead, the
    // master view, " where Department_ID=" with the quoted id, then " and Is_Hung=false and
    // (Flow_No='5')" and masterOrder.
    const QString hungTerm = m_kind.everyState ? QStringLiteral(" and (")
        : m_kind.hung                         ? QStringLiteral(" and Is_Hung=true and (")
                                              : QStringLiteral(" and Is_Hung=false and (");
    const QString order = page == SinglePage ? m_kind.singleOrder : m_kind.masterOrder;
    return m_kind.selectHead + (page == SinglePage ? m_kind.singleViewName : m_kind.masterViewName)
        + QStringLiteral(" where Department_ID=") + Sql::quoted(PublicObj->DepartmentID) + hungTerm + condition
        + QStringLiteral(")") + order;
}

void TDocumentSearchFrm::detachDetail()
{
    // Disconnecting a default or already broken connection does nothing, so this may run more than
    // once.
    disconnect(m_detailConnection);
}

void TDocumentSearchFrm::attachDetail()
{
    // Detaching first keeps at most one link, so each master move reloads the detail only once.
    detachDetail();
    // reopenPage reattaches after every open, so the link follows whatever recordset the master
    // query then holds.
    if (qryMaster.active())
        m_detailConnection = connect(qryMaster.recordset().get(), &Recordset::currentChanged, this,
                                     [this] { dsMasterDataChange(); });
}

// The grid shows the page's query; a closed query leaves the grid empty.
void TDocumentSearchFrm::showPage(Page page)
{
    Query &query = pageQuery(page);
    if (query.active())
        PublicObj->ApplyColumnCaptions(qryTranslate.active() ? &qryTranslate.rs() : nullptr, &query.rs());
    pageGrid(page)->setRecordset(query.recordset());
}

// Opens the page's query with its current text; on page 0 the lines follow once at the end.
void TDocumentSearchFrm::reopenPage(Page page, const QString &documentId, bool bestFit)
{
    Query &query = pageQuery(page);
    // Unlinking before the close keeps cursor moves during the reopen and search from reloading
    // the detail each time.
    if (page == MasterDetailPage)
        detachDetail();
    try {
        query.close();
        // The grid lets go of the recordset before the query closes and reopens it.
        pageGrid(page)->setRecordset(nullptr);
        query.open();
        Recordset &rows = query.rs();
        if (!documentId.isEmpty() && !rows.isEmpty()) {
            // This is a linear scan by key. Example: rows keyed A, B, C with id B stop on B; id X
            // runs to eof and goes back to A. An empty id leaves the cursor where open put it.
            for (rows.first(); !rows.eof() && rows.text(m_kind.keyFieldName) != documentId; rows.next()) {}
            if (rows.eof())
                rows.first();
        }
        showPage(page);
        if (bestFit)
            pageGrid(page)->bestFit();
    } catch (...) {
        // On failure, the link and the detail are restored before rethrowing, so the detail grid
        // still follows the master.
        if (page == MasterDetailPage) {
            attachDetail();
            dsMasterDataChange();
        }
        throw;
    }
    // The detail loads once, here, after the cursor has settled.
    if (page == MasterDetailPage) {
        attachDetail();
        dsMasterDataChange();
    }
}

void TDocumentSearchFrm::OpenQuery(const QString &condition)
{
    if (condition.isEmpty())
        return;
    const Page page = currentPage();
    pageQuery(page).setSql(PageText(page, condition));
    // A new listing fits column widths; RefreshQuery reopens the same page without fitting,
    // keeping the user's widths.
    reopenPage(page, {}, true);
}

void TDocumentSearchFrm::dsMasterDataChange()
{
    QString sql = QStringLiteral("select * from ") + m_kind.detailViewName;
    // With no open master, no rows or no current record, the detail opens with 1>1: columns but no
    // lines.
    if (!qryMaster.active() || qryMaster.rs().isEmpty() || qryMaster.rs().recNo() < 0)
        sql += QStringLiteral(" where 1>1");
    else
        sql += QStringLiteral(" Where ") + m_kind.keyFieldName + QLatin1Char('=')
            + Sql::quoted(qryMaster.rs().text(m_kind.keyFieldName)) + QStringLiteral(" order by Record_Number");
    // The grid lets go of the old recordset before the query closes, and it is attached again only
    // after the captions are set.
    qryDetail.close();
    cgdDetail->setRecordset(nullptr);
    qryDetail.setSql(sql);
    qryDetail.open();
    PublicObj->ApplyColumnCaptions(qryTranslate.active() ? &qryTranslate.rs() : nullptr, &qryDetail.rs());
    cgdDetail->setRecordset(qryDetail.recordset());
    // Widths are fitted only when lines exist, so an empty detail keeps its current widths.
    if (!qryDetail.rs().isEmpty())
        cgdDetail->bestFit();
}

void TDocumentSearchFrm::RefreshQuery(const QString &documentId)
{
    // Reruns the statement already set on the page's query; no new SQL is built here.
    reopenPage(currentPage(), documentId, false);
}

QString TDocumentSearchFrm::FocusedDocumentID() const
{
    const Query &query = currentPage() == SinglePage ? qrySingle : qryMaster;
    // Reads the page in front, so on the layered tab the key comes from the master row, never from
    // a line.
    if (!query.active() || query.rs().isEmpty() || query.rs().recNo() < 0)
        return {};
    return query.rs().text(m_kind.keyFieldName);
}

// ---------------------------------------------------------------- Browse and Find

void TDocumentSearchFrm::Browse()
{
    // The range is checked before the grids are built, so a reversed range fails without any
    // server read.
    const QString condition = DateRangeCondition(m_kind.dateFieldName, deFromDate, deToDate);
    ensureGridsBuilt();
    listDocuments(condition);
}

void TDocumentSearchFrm::Find()
{
    Query &query = pageQuery(currentPage());
    // A closed query first gets an empty opening, so the dialog has the columns to build a
    // condition on.
    if (!query.active()) {
        try {
            ensureGridsBuilt();
            OpenQuery(QStringLiteral("1>1"));
        } catch (const std::exception &) {
            throw AppException(ConnectionFailed);
        }
    }
    QString condition;
    // The dialog receives the open recordset, or null when the query is still closed.
    QueryFrm->BuildCondition(query.active() ? &query.rs() : nullptr, condition);
    listDocuments(condition);
}

// The user's listings; the empty reads of the set-up list nothing and need no BeforeQuery.
void TDocumentSearchFrm::listDocuments(const QString &condition)
{
    if (condition.isEmpty())
        return;
    // BeforeQuery runs only when a listing follows; if it throws, nothing is listed.
    BeforeQuery();
    OpenQuery(condition);
}

// ---------------------------------------------------------------- Existence check and Modify

void TDocumentSearchFrm::CheckDocumentExists(const QString &documentId)
{
    Query &query = CommonDm->qryPublic;
    // This uses the shared public query, so whatever statement and rows it held are discarded.
    try {
        query.close();
        query.setSql(ExistenceText(documentId));
        query.open();
    } catch (const std::exception &) {
        throw AppException(ConnectionFailed);
    }
    // An empty result first refreshes the list, so the vanished document drops out before the
    // message shows.
    if (query.rs().isEmpty()) {
        RefreshQuery({});
        throw AppException(QStringLiteral("单据已不存在！"));
    }
}

// A document posted since the list was read counts as gone.
QString TDocumentSearchFrm::ExistenceText(const QString &documentId) const
{
    // Example: a hung kind and id 7 gives select * from the master view Where Is_Hung= followed by
    // Sql::boolean(true), " and OperateMst_ID=" and the quoted 7. There is no department term
    // here.
    return QStringLiteral("select * from ") + m_kind.masterViewName + QStringLiteral(" Where Is_Hung=")
        + Sql::boolean(m_kind.hung) + QStringLiteral(" and ") + m_kind.keyFieldName + QLatin1Char('=')
        + Sql::quoted(documentId);
}

TDocumentFrm *TDocumentSearchFrm::ShowDocumentWindow()
{
    // The base returns null, so Modify stops after the existence check unless a search overrides
    // this.
    return nullptr;
}

void TDocumentSearchFrm::Modify()
{
    const QString documentId = FocusedDocumentID();
    // An empty list or a refusal stops silently, before any server read.
    if (documentId.isEmpty() || ModifyRefused())
        return;
    CheckDocumentExists(documentId);
    TDocumentFrm *window = ShowDocumentWindow();
    if (!window)
        return;
    // Asks only when the document window already holds unsaved changes in its header or lines;
    // answering no keeps them and opens nothing.
    if (window->qryMaster && window->qryDetail
        && (PublicObj->HasPendingChanges(window->qryMaster.get()) || PublicObj->HasPendingChanges(window->qryDetail.get()))
        && !Dialogs::ask(QStringLiteral("已有的数据未保存，是否放弃已有数据的更改？"), windowTitle(), this))
        return;
    window->OpenDocument(documentId);
}

// ---------------------------------------------------------------- deletes and hang again

void TDocumentSearchFrm::atDeleteExecute()
{
    // Hung documents are removed by SQL statements; posted ones go through the delete procedure.
    if (m_kind.hung)
        SqlDelete();
    else
        ProcedureDelete();
}

// Header and lines go together or not at all; a document posted meanwhile is refused by the
// database, so nothing is deleted then.
void TDocumentSearchFrm::SqlDelete()
{
    const QString documentId = FocusedDocumentID();
    if (documentId.isEmpty() || !Dialogs::ask(DeleteQuestion, ConfirmCaption, this))
        return;
    CheckDocumentExists(documentId);
    Query &query = CommonDm->qryPublic;
    const QString where = QStringLiteral(" Where ") + m_kind.keyFieldName + QLatin1Char('=') + Sql::quoted(documentId);
    try {
        // Tables are deleted in deleteTables order, header first by default. A failure in any
        // statement becomes the one failure message.
        CommonDm->ADOCnt.runInTransaction([&] {
            for (const QString &table : m_kind.deleteTables) {
                query.close();
                query.setSql(QStringLiteral("Delete from ") + table + where);
                query.execSql();
            }
        });
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("单据删除失败，请尝试重新操作！"));
    }
    // The list is refreshed only after a successful delete.
    Dialogs::info(QStringLiteral("单据删除成功！"), this);
    RefreshQuery({});
}

void TDocumentSearchFrm::HangAgain()
{
    runDocumentProcedure(QStringLiteral("真的要挂起此单据吗？"), QStringLiteral("usp_HangOperate"),
                         QStringLiteral("单据已挂起"));
}

void TDocumentSearchFrm::ProcedureDelete()
{
    runDocumentProcedure(DeleteQuestion, QStringLiteral("usp_DeleteOperate"), QStringLiteral("单据已删除"));
}

// What the document may undergo and what that changes is the procedure's business; its
// refusal comes back in Status. The list is rerun whatever the outcome.
void TDocumentSearchFrm::runDocumentProcedure(const QString &question, const QString &procedure, const QString &notice)
{
    const QString documentId = FocusedDocumentID();
    if (documentId.isEmpty() || !Dialogs::ask(question, ConfirmCaption, this))
        return;
    try {
        // On any failure, the list is refreshed through runAfterFailure and the original exception
        // is rethrown, so no notice shows and no queue runs.
        StoreProcedures::RunWithStatus(procedure, documentId);
    } catch (...) {
        runAfterFailure([&] { RefreshQuery(documentId); });
        throw;
    }
    // Only after success: later events are booked again, then the notice shows, then the list
    // reruns and returns to the same document.
    bookLaterEventsAgain();
    Dialogs::info(notice, this);
    RefreshQuery(documentId);
}

// The take-back is committed and its later events are queued. Should booking them now fail,
// they stay queued for the next window that reads stock values or the next login; those
// windows say so meanwhile.
void TDocumentSearchFrm::bookLaterEventsAgain()
{
    try {
        // Only failures derived from std::exception are swallowed here; any other exception still
        // passes out.
        PendingStock::RunQueue();
    } catch (const std::exception &) {
    }
}

// ---------------------------------------------------------------- Print, Style menu, Export

void TDocumentSearchFrm::PrintBill(const QString &documentId, const QString &styleFile, bool output)
{
    ReportObj->PrintTradeBill(documentId, styleFile, output, true);
}

void TDocumentSearchFrm::Print()
{
    const QString documentId = PrintDocumentID();
    if (!documentId.isEmpty())
        PrintBill(documentId, QStringLiteral("default.") + m_kind.reportKind, true);
}

void TDocumentSearchFrm::StyleMenu()
{
    // Cleared first, because the menu is rebuilt each time it opens.
    pmPrint->clear();
    ReportObj->BuildStyleMenu(m_kind.reportKind, pmPrint, atDesignReport, atPrintReport);
}

void TDocumentSearchFrm::atPrintReportExecute()
{
    const QString documentId = PrintDocumentID();
    if (!documentId.isEmpty())
        PrintBill(documentId, atPrintReport->data().toString(), true);
}

void TDocumentSearchFrm::atDesignReportExecute()
{
    const QString documentId = PrintDocumentID();
    if (!documentId.isEmpty())
        PrintBill(documentId, atDesignReport->data().toString(), false);
}

void TDocumentSearchFrm::Export()
{
    // The layered page exports master and detail together; the detailed page exports its single
    // grid.
    if (currentPage() == SinglePage)
        PublicObj->ExportGridToExcel(cgdSingle);
    else
        PublicObj->ExportMasterDetailToExcel(cgdMaster, cgdDetail);
}
