/*
 * Lists the stock rows of the login warehouse from uv_Store in a grid that can be grouped. The
 * minimum and maximum stock levels can be edited and saved, one row can be re-priced, and the list
 * can be exported or printed through a report layout. InitForm builds the grid once from an empty
 * listing. listRows keeps its statement in FLastSql, and showListing is the only place that
 * replaces qrySingle, applies captions and keeps the level columns shown or hidden. The alarm
 * action switches between showing the level columns and saving them.
 */
#include "searches/StoreSearchFrm.h"

#include "documents/ChangePriceFrm.h"
#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/MainFrm.h"
#include "frame/PendingStock.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "frame/QueryFrm.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/ProgramDir.h"
#include "platform/SqlLiteral.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

TStoreSearchFrm *StoreSearchFrm = nullptr;

namespace {

const QString ConnectionFailed = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");
// Names of the two level fields, matched case-insensitively when columns are made editable.
const QString LeastQty = QStringLiteral("Least_Qty");
const QString MostQty = QStringLiteral("Most_Qty");
// Both captions use the M of Ctrl+M. setLevelColumnsVisible switches the one action between them.
const QString AlarmCaption = QStringLiteral("报警(M)");
const QString SaveCaption = QStringLiteral("保存(M)");

// Builds one assignment of an update. An invalid or null value gives prefix + field + "=Null ".
// Any other value gives its number through Sql::number. With prefix ", ", field Most_Qty and value
// 5, the result is ", Most_Qty=" followed by Sql::number(5.0).
QString levelTerm(const QString &prefix, const QString &field, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return prefix + field + QStringLiteral("=Null ");
    return prefix + field + QLatin1Char('=') + Sql::number(value.toDouble());
}

} // namespace

// qryTranslate runs on the shared ADOCnt connection, so CommonDm must exist before this window is
// made.
TStoreSearchFrm::TStoreSearchFrm(QWidget *parent) : TMdiChildFrm(parent), qryTranslate(&CommonDm->ADOCnt)
{
    setWindowTitle(QStringLiteral("库存查询"));
    FormCreate();
}

QString TStoreSearchFrm::LayoutFileName()
{
    return QDir(programDir()).filePath(QStringLiteral("产品库存清单.fr3"));
}

void TStoreSearchFrm::FormCreate()
{
    buildWindow();
    // Change price copies the enabled state of the main window's atChangePrice. Without a main
    // window or that action, it stays as it was made.
    const QAction *right = MainFrm ? MainFrm->action(QStringLiteral("atChangePrice")) : nullptr;
    if (right)
        atChangePrice->setEnabled(right->isEnabled());
    runGuarded([this] { InitForm(); });
}

void TStoreSearchFrm::buildWindow()
{
    atAll = MakeWindowAction(this, QStringLiteral("全部(A)"), QStringLiteral("Ctrl+A"), &TStoreSearchFrm::atAllExecute);
    atFind = MakeWindowAction(this, QStringLiteral("查询(F)"), QStringLiteral("Ctrl+F"), &TStoreSearchFrm::atFindExecute);
    atChangePrice = MakeWindowAction(this, QStringLiteral("调价(T)"), QStringLiteral("Ctrl+T"),
                                     &TStoreSearchFrm::atChangePriceExecute);
    atAlarm = MakeWindowAction(this, AlarmCaption, QStringLiteral("Ctrl+M"), &TStoreSearchFrm::atAlarmExecute);
    atExport = MakeWindowAction(this, QStringLiteral("导出(E)"), QStringLiteral("Ctrl+E"), &TStoreSearchFrm::atExportExecute);
    atPrint = MakeWindowAction(this, QStringLiteral("打印(P)"), QStringLiteral("Ctrl+P"), &TStoreSearchFrm::atPrintExecute);
    atDesign = MakeWindowAction(this, QStringLiteral("设计打印格式"), {}, &TStoreSearchFrm::atDesignExecute);
    atExpand = MakeWindowAction(this, QStringLiteral("展开(+)"), QStringLiteral("Ctrl+="), &TStoreSearchFrm::atExpandExecute);
    // Expand and collapse each answer to two key sequences.
    atExpand->setShortcuts({QKeySequence(QStringLiteral("Ctrl+=")), QKeySequence(QStringLiteral("Ctrl++"))});
    atCollapse = MakeWindowAction(this, QStringLiteral("收缩(-)"), QStringLiteral("Ctrl+-"),
                                  &TStoreSearchFrm::atCollapseExecute);
    atCollapse->setShortcuts({QKeySequence(QStringLiteral("Ctrl+-")), QKeySequence(QStringLiteral("Ctrl+_"))});
    pmPrint = new QMenu(this);
    pmPrint->addAction(atDesign);

    auto *layout = new QVBoxLayout(this);
    auto *toolBar = new QToolBar(this);
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction *action : {atAll, atFind, atChangePrice, atAlarm, atExport, atPrint, atExpand, atCollapse})
        toolBar->addAction(action);
    // A click on the print button prints, and its arrow opens the menu with the design entry.
    if (auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(atPrint))) {
        button->setMenu(pmPrint);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    layout->addWidget(toolBar);

    auto *groupRow = new QHBoxLayout;
    cmbGroup = new QComboBox(this);
    groupRow->addWidget(new QLabel(QStringLiteral("分组"), this));
    groupRow->addWidget(cmbGroup);
    groupRow->addStretch();
    layout->addLayout(groupRow);
    lblPending = new TPendingStockLabel(this);
    layout->addWidget(lblPending);
    // An entry whose data is empty removes the grouping.
    connect(cmbGroup, &QComboBox::currentIndexChanged, this,
            [this] { cgdSingle->setGroupField(cmbGroup->currentData().toString()); });

    cgdSingle = new GridView(this);
    layout->addWidget(cgdSingle, 1);
}

void TStoreSearchFrm::InitForm()
{
    // Any failure while reading the caption translations becomes the connection-failed message.
    try {
        qryTranslate.close();
        qryTranslate.setSql(QStringLiteral("select * from ColumnTranslate Where Object_Name='Store' "));
        qryTranslate.open();
    } catch (const std::exception &) {
        throw AppException(ConnectionFailed);
    }
    // The condition 1>1 lists no rows but gives the grid the fields of uv_Store to build its
    // columns from.
    listRows(QStringLiteral("1>1"));
    PublicObj->BuildGridColumns(cgdSingle);
    const QStringList sums{QStringLiteral("Qty"), QStringLiteral("Amount"), QStringLiteral("Sale_Amount"),
                           QStringLiteral("Profit")};
    for (const QString &field : sums)
        PublicObj->AddFooterSum(cgdSingle, field);
    for (const QString &field : sums)
        PublicObj->AddGroupSum(cgdSingle, field);
    // Only Least_Qty and Most_Qty are editable; every other column is read-only.
    for (int column = 0; column < cgdSingle->columnCount(); ++column) {
        const QString field = cgdSingle->columnField(column);
        const bool level = field.compare(LeastQty, Qt::CaseInsensitive) == 0
            || field.compare(MostQty, Qt::CaseInsensitive) == 0;
        cgdSingle->setReadOnly(field, !level);
    }
    // The level columns start hidden, and the action shows the alarm caption.
    setLevelColumnsVisible(false);
    cmbGroup->addItem(QStringLiteral("(不分组)"), QString());
    // The group entries use the grid's captions, which exist only after BuildGridColumns.
    for (int column = 0; column < cgdSingle->columnCount(); ++column)
        cmbGroup->addItem(cgdSingle->caption(column), cgdSingle->columnField(column));
    // The flag is set only here at the end, so if InitForm stops early, the first All or Find
    // builds the grid again through ensureGridBuilt.
    m_gridBuilt = true;
}

void TStoreSearchFrm::ensureGridBuilt()
{
    if (!m_gridBuilt)
        InitForm();
}

void TStoreSearchFrm::showListing(RecordsetPtr rows)
{
    // Whether the level columns show is read before the new rows reach the grid and applied again
    // afterwards, so a reread while editing levels keeps them shown.
    const bool editing = EditingLevels();
    qrySingle = std::move(rows);
    // Captions come from the translation rows only while that query is open; otherwise null is
    // passed.
    PublicObj->ApplyColumnCaptions(qryTranslate.active() ? &qryTranslate.rs() : nullptr, qrySingle.get());
    cgdSingle->setRecordset(qrySingle);
    // A grid with no columns has no level columns to show or hide.
    if (cgdSingle->columnCount() > 0)
        setLevelColumnsVisible(editing);
}

void TStoreSearchFrm::OpenQuery(const QString &condition)
{
    // An empty condition keeps the current listing and queries nothing.
    if (condition.isEmpty())
        return;
    lblPending->RunQueue();
    listRows(condition);
}

// The listing without the queue: the set-up's empty listing shows no stock value.
void TStoreSearchFrm::listRows(const QString &condition)
{
    // Without a login warehouse nothing is listed, and FLastSql and the grid stay as they were.
    if (PublicObj->DepartmentID.isEmpty())
        return;
    // The guard fits the columns on every exit from here on, including a failing query.
    const auto fit = qScopeGuard([this] { cgdSingle->bestFit(); });
    // The condition stands in parentheses, so an or-relation in it cannot reach past the warehouse.
    FLastSql = QStringLiteral(" select * from uv_Store  Where Department_ID=") + Sql::quoted(PublicObj->DepartmentID)
        + QStringLiteral(" and (") + condition + QStringLiteral(")") + QStringLiteral(" order by Material_No, Color, Spec");
    // Only listRows sets FLastSql, and it does so before any listing exists, so rereadAt has a
    // statement whenever qrySingle is set.
    showListing(DataManage->OpenQuery(FLastSql));
}

void TStoreSearchFrm::atAllExecute()
{
    ensureGridBuilt();
    // The condition 1=1 lists every stock row of the login warehouse.
    OpenQuery(QStringLiteral("1=1"));
}

void TStoreSearchFrm::atFindExecute()
{
    // The condition dialog needs the listing's fields, so without a listing the grid is built and
    // an empty listing made first. A failure here becomes the connection message.
    if (!qrySingle) {
        try {
            ensureGridBuilt();
            listRows(QStringLiteral("1>1"));
        } catch (const std::exception &) {
            throw AppException(ConnectionFailed);
        }
    }
    QString condition;
    // BuildCondition fills condition from the listing's fields. If it stays empty, OpenQuery does
    // nothing.
    QueryFrm->BuildCondition(qrySingle.get(), condition);
    OpenQuery(condition);
}

// Re-prices one stock row in the modal dialog; the caller reads its list again afterwards.
void TStoreSearchFrm::ShowChangePrice(const QString &storeId)
{
    TChangePriceFrm dialog(this);
    dialog.LoadStore(storeId);
    dialog.exec();
}

void TStoreSearchFrm::atChangePriceExecute()
{
    // A listing with a current row is needed; otherwise nothing happens.
    if (!qrySingle || qrySingle->isEmpty() || qrySingle->recNo() < 0)
        return;
    // The key is read before the dialog, because rereadAt replaces the listing.
    const QString storeId = qrySingle->text(QStringLiteral("Store_ID"));
    try {
        ShowChangePrice(storeId);
    } catch (...) {
        rereadAt(storeId);
        throw;
    }
    rereadAt(storeId);
}

// The last stock query again, on the same stock row when it is still listed.
void TStoreSearchFrm::rereadAt(const QString &storeId)
{
    lblPending->RunQueue();
    showListing(DataManage->OpenQuery(FLastSql));
    PublicObj->LocateText(*qrySingle, QStringLiteral("Store_ID"), storeId);
    // If the cursor ends at eof, the last row becomes current, so the grid still has a current
    // row.
    if (qrySingle->eof())
        qrySingle->last();
}

bool TStoreSearchFrm::EditingLevels() const
{
    // Levels count as being edited when Least_Qty exists and is among the visible columns.
    // Most_Qty always changes together with it in setLevelColumnsVisible.
    const int column = cgdSingle->columnOf(LeastQty);
    return column >= 0 && cgdSingle->visibleColumns().contains(column);
}

void TStoreSearchFrm::setLevelColumnsVisible(bool visible)
{
    cgdSingle->setColumnVisible(LeastQty, visible);
    cgdSingle->setColumnVisible(MostQty, visible);
    if (visible)
        cgdSingle->bestFit();
    // The caption tells what the next press does: save while the levels show, alarm otherwise.
    atAlarm->setText(visible ? SaveCaption : AlarmCaption);
}

void TStoreSearchFrm::atAlarmExecute()
{
    // The first press shows the levels, and the next one saves and hides them. If saveLevels
    // throws, the columns stay visible and the edits remain.
    if (!EditingLevels()) {
        setLevelColumnsVisible(true);
        return;
    }
    saveLevels();
    setLevelColumnsVisible(false);
}

// Both levels of every changed row are written in one command; the rows count as stored only
// once the transaction has committed, so a failed commit leaves the edits to save again.
void TStoreSearchFrm::saveLevels()
{
    if (!qrySingle)
        return;
    Recordset &rows = *qrySingle;
    // Posting first puts an edit still in progress among the pending rows.
    rows.post();
    // Read beside the listing: it keeps its rows and its current row.
    const std::vector<Recordset::PendingRow> changed = rows.pendingRows();
    // With no changed rows there is no command and no message.
    if (changed.empty())
        return;
    // requireField looks up by name the three fields the statements need.
    const int least = rows.requireField(LeastQty);
    const int most = rows.requireField(MostQty);
    const int key = rows.requireField(QStringLiteral("Store_ID"));
    QStringList statements;
    // Each row gives " Update Store Set  Least_Qty=…,  Most_Qty=… Where Store_ID=" followed by the
    // quoted id. A row whose Least_Qty was cleared gets Least_Qty=Null.
    for (const Recordset::PendingRow &row : changed)
        statements << QStringLiteral(" Update Store Set ") + levelTerm(QStringLiteral(" "), LeastQty, row.values.at(least))
                + levelTerm(QStringLiteral(", "), MostQty, row.values.at(most)) + QStringLiteral(" Where Store_ID=")
                + Sql::quoted(row.values.at(key).toString());
    Connection &connection = CommonDm->ADOCnt;
    connection.runInTransaction([&] {
        Query &query = CommonDm->qryPublic;
        query.close();
        // All the updates go as one command, separated by a semicolon and a newline.
        query.setSql(statements.join(QStringLiteral(";\n")));
        query.execSql();
        // The callback holds its own pointer to the listing, so it can still accept the changes
        // after qrySingle has been replaced.
        const RecordsetPtr listing = qrySingle;
        connection.whenCommitted([listing] { listing->acceptChanges(); });
    });
    Dialogs::info(QStringLiteral("报警设置已保存！"), this, QStringLiteral("提示"));
}

void TStoreSearchFrm::atExportExecute()
{
    PublicObj->ExportGridToExcel(cgdSingle);
}

void TStoreSearchFrm::prepareReport(bool design)
{
    // Printing needs a listing with rows; otherwise the user gets this message.
    if (!qrySingle || qrySingle->isEmpty())
        throw AppException(QStringLiteral("未选择需要打印条码的产品！"));
    Recordset &rows = *qrySingle;
    const Recordset::Bookmark mark = rows.bookmark();
    // The guard returns to the bookmarked row on every exit, including a throw, whatever preparing
    // the report did to the cursor.
    const auto back = qScopeGuard([&rows, mark] { rows.gotoBookmark(mark); });
    // Clearing first drops the previous dataset and layout before the listing is registered as
    // fdsMaterial.
    frPrint.clear();
    frPrint.registerDataset(QStringLiteral("fdsMaterial"), qrySingle);
    const QString path = LayoutFileName();
    // The layout .fr3 file in the program directory is loaded, and its path is also set as the
    // report's file name.
    frPrint.loadFromFile(path);
    frPrint.setFileName(path);
    frPrint.printOptions().showDialog = true;
    frPrint.prepare();
    // Design opens the designer on the prepared report. Otherwise a preview opens with the print
    // dialog enabled.
    if (design)
        frPrint.design(DesignerSettings{}, this);
    else
        frPrint.showPreview(this);
}

void TStoreSearchFrm::atPrintExecute()
{
    prepareReport(false);
}

void TStoreSearchFrm::atDesignExecute()
{
    prepareReport(true);
}

// The grouped display shows its groups in a tree.
void TStoreSearchFrm::atExpandExecute()
{
    // Without a listing there are no groups to expand.
    if (!qrySingle)
        return;
    cgdSingle->expandGroups();
}

void TStoreSearchFrm::atCollapseExecute()
{
    // Without a listing there are no groups to collapse.
    if (!qrySingle)
        return;
    cgdSingle->collapseGroups();
}

bool TStoreSearchFrm::CanClose()
{
    // Closing is decided by PublicObj->ConfirmClose with the title and the listing, which is null
    // when no listing was made.
    return PublicObj->ConfirmClose(this, windowTitle(), qrySingle.get());
}
