/*
 * Implements the record-grid window that member and provider windows configure through Traits.
 * FormCreate reads the column captions, then opens an empty list. Each later list, whether from
 * 全部, the voided view or the query dialog, passes through setList, which reattaches the new-row
 * hook, captions, grid and columns. Save posts, checks the required fields row by row, then writes
 * all rows and runs the uniqueness checks in one transaction, restoring the cursor whatever
 * happens.
 */
#include "masterdata/RecordGridFrm.h"

#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "frame/QueryFrm.h"
#include "masterdata/InitAmountFrm.h"
#include "platform/AppException.h"
#include "platform/ChoiceDelegate.h"
#include "platform/GridView.h"
#include "platform/KeyPreview.h"
#include "platform/SqlLiteral.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Any std::exception from opening a list or the captions is replaced by this message.
const QString ConnectFailed = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");

// The opening balance is shown read-only; its button asks for the value.
class EllipsisDelegate : public QStyledItemDelegate
{
public:
    EllipsisDelegate(std::function<void()> click, QObject *parent)
        : QStyledItemDelegate(parent), m_click(std::move(click)) {}

    // The editor is a read-only text with a button. setModelData does nothing, so typing never
    // changes the value; only the button path through InitAmountButtonClick does.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QWidget(parent);
        auto *layout = new QHBoxLayout(editor);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto *text = new QLineEdit(editor);
        text->setReadOnly(true);
        text->setFrame(false);
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *button = new QToolButton(editor);
        button->setText(QStringLiteral("…"));
        layout->addWidget(text, 1);
        layout->addWidget(button);
        // The function is copied so the connection keeps its own copy rather than pointing into
        // the delegate.
        const std::function<void()> click = m_click;
        // Queued: the dialog runs after the grid has closed this editor.
        QObject::connect(button, &QToolButton::clicked, parent, [parent, click] {
            QMetaObject::invokeMethod(parent, click, Qt::QueuedConnection);
        });
        return editor;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        editor->findChild<QLineEdit *>()->setText(index.data().toString());
    }
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}

private:
    std::function<void()> m_click;
};

} // namespace

// Each action is wired to a member handler. atUnvalid stays null when no unvalid caption is given,
// and the toolbar loop skips null actions.
TRecordGridFrm::TRecordGridFrm(Traits traits, QWidget *parent) : TMdiChildFrm(parent), m_traits(std::move(traits))
{
    setWindowTitle(m_traits.caption);

    atValid = MakeWindowAction(this, m_traits.validCaption, m_traits.validShortcut, &TRecordGridFrm::atValidExecute);
    if (!m_traits.unvalidCaption.isEmpty())
        atUnvalid = MakeWindowAction(this, m_traits.unvalidCaption, QStringLiteral("Ctrl+U"), &TRecordGridFrm::atUnvalidExecute);
    atFind = MakeWindowAction(this, QStringLiteral("查询(F)"), QStringLiteral("Ctrl+F"), &TRecordGridFrm::atFindExecute);
    atNew = MakeWindowAction(this, QStringLiteral("新增(N)"), QStringLiteral("Ctrl+N"), &TRecordGridFrm::atNewExecute);
    atDelete = MakeWindowAction(this, QStringLiteral("删除(D)"), QStringLiteral("Ctrl+D"), &TRecordGridFrm::atDeleteExecute);
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), &TRecordGridFrm::atSaveExecute);
    atExport = MakeWindowAction(this, QStringLiteral("导出(E)"), QStringLiteral("Ctrl+E"), &TRecordGridFrm::atExportExecute);
    atPrint = MakeWindowAction(this, QStringLiteral("打印(P)"), QStringLiteral("Ctrl+P"), &TRecordGridFrm::atPrintExecute);

    auto *tools = new QHBoxLayout;
    for (QAction *action : {atValid, atUnvalid, atFind, atNew, atDelete, atSave, atExport, atPrint})
        if (action)
            tools->addWidget(ActionButton(action));
    tools->addStretch();

    // The grid must exist before setupDelegates, which installs the delegates on its table view.
    cgdSingle = new GridView;
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(cgdSingle, 1);
    setupDelegates();
}

void TRecordGridFrm::FormCreate()
{
    runGuarded([this] {
        try {
            // The captions are read first because setList applies them to every list it installs.
            qryTranslate = DataManage->OpenQuery(QStringLiteral("select * from ColumnTranslate Where Object_Name='")
                                                 + m_traits.translateObject + QStringLiteral("' "));
        } catch (const std::exception &) {
            throw AppException(ConnectFailed);
        }
        // "1>1" matches no row, so the grid starts with its columns and an empty list.
        OpenQuery(QStringLiteral("1>1"));
    });
    InstallKeyPreview(this, this);
}

void TRecordGridFrm::OpenQuery(const QString &condition)
{
    // An empty condition keeps the current list; this covers a query dialog that returns no text.
    if (condition.isEmpty())
        return;
    setList(DataManage->OpenQuery(listSql(condition)));
}

void TRecordGridFrm::setList(RecordsetPtr list)
{
    // Repainting stays off while the list is swapped, and the scope guard turns it back on even if
    // a later step throws.
    cgdSingle->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { cgdSingle->setUpdatesEnabled(true); });
    qrySingle = std::move(list);
    // Every opened list is a new recordset, so the new-row hook must be attached to each one.
    qrySingle->setOnNewRecord([this](Recordset &rs) { qrySingleAfterInsert(rs); });
    PublicObj->ApplyColumnCaptions(qryTranslate.get(), qrySingle.get());
    cgdSingle->setRecordset(qrySingle);
    setupColumns();
}

void TRecordGridFrm::setupColumns()
{
    cgdSingle->setColumns(m_traits.columns);
    cgdSingle->setReadOnly(QStringLiteral("Final_Amount"));
    cgdSingle->clearFooterSummaries();
    // The footer counts rows by the first field.
    cgdSingle->addFooterSummary(m_traits.firstField, GridView::SummaryKind::Count);
    cgdSingle->bestFit();
}

void TRecordGridFrm::setupDelegates()
{
    QTableView *table = cgdSingle->tableView();
    // With sorting off, view rows stay in recordset order, which atNewExecute relies on when it
    // uses recNo as the row.
    table->setSortingEnabled(false);
    // The index comes from the traits' column list and is -1 when the column is absent. Providers
    // get the balance button on column 2 and no Sex choice; members get the reverse.
    const int initAmount = int(m_traits.columns.indexOf(QStringLiteral("Init_Amount")));
    if (initAmount >= 0)
        table->setItemDelegateForColumn(initAmount, new EllipsisDelegate([this] {
            runGuarded([this] { InitAmountButtonClick(); });
        }, table));
    const int sex = int(m_traits.columns.indexOf(QStringLiteral("Sex")));
    if (sex >= 0)
        table->setItemDelegateForColumn(sex, new ChoiceDelegate({QStringLiteral("男"), QStringLiteral("女")}, table));
}

void TRecordGridFrm::atValidExecute()
{
    // "1=1" lists every row of the listing statement.
    OpenQuery(QStringLiteral("1=1"));
}

void TRecordGridFrm::atUnvalidExecute()
{
    // Windows without a voided statement, such as members, do nothing here.
    if (m_traits.voidedSql.isEmpty())
        return;
    RecordsetPtr list;
    try {
        list = DataManage->OpenQuery(m_traits.voidedSql);
    } catch (const std::exception &) {
        throw AppException(ConnectFailed);
    }
    setList(std::move(list));
}

void TRecordGridFrm::atFindExecute()
{
    // When no list is open yet, an empty one is opened first so the query dialog has the fields to
    // build from.
    if (!listOpen()) {
        try {
            OpenQuery(QStringLiteral("1>1"));
        } catch (const std::exception &) {
            throw AppException(ConnectFailed);
        }
    }
    QString condition;
    QueryFrm->BuildCondition(qrySingle.get(), condition);
    OpenQuery(condition);
}

void TRecordGridFrm::atNewExecute()
{
    if (!listOpen())
        return;
    // Posting right away stores the row, with its defaults from the hook, before focus moves to
    // its first field.
    qrySingle->append();
    qrySingle->post();
    QTableView *table = cgdSingle->tableView();
    table->setFocus();
    table->setCurrentIndex(table->model()->index(qrySingle->recNo(), cgdSingle->columnOf(m_traits.firstField)));
}

bool TRecordGridFrm::stored(const QString &key) const
{
    // The shared query is closed and reused, so whatever it held before is dropped. A key counts
    // as stored when the table already has a row with it.
    Query &query = CommonDm->qryPublic;
    query.close();
    query.setSql(QStringLiteral(" select * from ") + m_traits.table + QStringLiteral(" where ") + m_traits.keyField
                 + QLatin1Char('=') + Sql::quoted(key));
    query.open();
    return !query.rs().isEmpty();
}

void TRecordGridFrm::atDeleteExecute()
{
    if (!listOpen() || qrySingle->isEmpty()
        || !Dialogs::ask(QStringLiteral("真的要删除此记录吗？"), QStringLiteral("确认"), this))
        return;
    // The stored-row check runs before deleteRow, so if it throws, the row stays in the list.
    if (m_traits.voidStoredRows)
        PublicObj->CheckNotStored(m_traits.table, m_traits.keyField, qrySingle->text(m_traits.keyField));
    qrySingle->deleteRow();
}

void TRecordGridFrm::InitAmountButtonClick()
{
    // The balance can be set only for windows that define a stored-row message, and only on an
    // existing current row.
    if (!listOpen() || qrySingle->isEmpty() || m_traits.storedInitAmountMessage.isEmpty())
        return;
    if (stored(qrySingle->text(m_traits.keyField)))
        throw AppException(m_traits.storedInitAmountMessage);
    TInitAmountFrm dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    qrySingle->setValue(QStringLiteral("Init_Amount"), dialog.ceInitAmount->value());
    qrySingle->post();
}

void TRecordGridFrm::atSaveExecute()
{
    if (!listOpen())
        return;
    // The pending edit is posted first, so the checks see it.
    qrySingle->post();
    checkRows();

    // The scope guard returns to the row that was current even when writeRows throws; the success
    // message appears only after the write has succeeded.
    const int current = qrySingle->recNo();
    cgdSingle->setUpdatesEnabled(false);
    const auto restore = qScopeGuard([this, current] {
        if (current >= 0 && current < qrySingle->recordCount())
            qrySingle->moveTo(current);
        cgdSingle->setUpdatesEnabled(true);
    });
    writeRows();
    Dialogs::info(QStringLiteral("数据保存成功！"), this);
}

// Every row from the first; the first failing row stays current.
void TRecordGridFrm::checkRows()
{
    // A throw leaves the cursor on the failing row, because the move back at the end is skipped.
    const int current = qrySingle->recNo();
    cgdSingle->setUpdatesEnabled(false);
    const auto resume = qScopeGuard([this] { cgdSingle->setUpdatesEnabled(true); });
    for (qrySingle->first(); !qrySingle->eof(); qrySingle->next()) {
        for (const auto &[field, message] : m_traits.required) {
            const QVariant value = qrySingle->value(field);
            // Only null or empty text fails; a balance of 0 reads as "0" and passes.
            if (value.isNull() || value.toString().isEmpty())
                throw AppException(message);
        }
    }
    if (current >= 0 && current < qrySingle->recordCount())
        qrySingle->moveTo(current);
}

// The rows stay pending until the commit has succeeded.
void TRecordGridFrm::writeRows()
{
    // The uniqueness checks run after SaveDataSet inside the same transaction, so they see the
    // rows just written, across the whole view.
    CommonDm->ADOCnt.runInTransaction([this] {
        DataManage->SaveDataSet(m_traits.table, *qrySingle);
        for (const Unique &unique : m_traits.unique)
            PublicObj->CheckDuplicate(unique.view, unique.caption, unique.field, QStringLiteral("1=1"));
    });
}

void TRecordGridFrm::atExportExecute()
{
    PublicObj->ExportGridToExcel(cgdSingle);
}

void TRecordGridFrm::atPrintExecute()
{
    PublicObj->PrintGrid(cgdSingle, m_traits.caption, true, true, false);
}

bool TRecordGridFrm::CanClose()
{
    // Members turn the prompt off; other windows ask through ConfirmClose with the current list.
    if (!m_traits.askOnClose)
        return true;
    return PublicObj->ConfirmClose(this, windowTitle(), qrySingle.get());
}

void TRecordGridFrm::moveToNextCell()
{
    QTableView *table = cgdSingle->tableView();
    const QModelIndex cell = table->currentIndex();
    if (!cell.isValid())
        return;
    const int columns = table->model()->columnCount();
    // For example, with 10 columns, Enter in column 9 of row 3 moves to column 0 of row 4. On the
    // last row, Enter in the last column moves nowhere.
    const bool wrap = cell.column() + 1 >= columns;
    const int row = wrap ? cell.row() + 1 : cell.row();
    if (row >= table->model()->rowCount())
        return;
    table->setCurrentIndex(table->model()->index(row, wrap ? 0 : cell.column() + 1));
}

// Enter on the last cell of the last row adds a row; elsewhere in the grid it moves on a cell.
bool TRecordGridFrm::eventFilter(QObject *watched, QEvent *event)
{
    QTableView *table = cgdSingle->tableView();
    // Keys are taken only while no cell is being edited, so an open editor handles its own Enter.
    if (IsEnterKey(event) && (watched == table || watched == table->viewport()) && !cgdSingle->isEditing()) {
        // On the last row, in the traits' last column, Enter adds a row through atNew; the key is
        // consumed either way.
        if (cgdSingle->isAtLastRowOf(m_traits.columns.last()))
            atNew->trigger();
        else
            moveToNextCell();
        return true;
    }
    return TMdiChildFrm::eventFilter(watched, event);
}
