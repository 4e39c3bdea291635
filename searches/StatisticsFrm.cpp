/*
 * Shows the result of one statistics procedure in a read-only grid whose fixed columns, sums,
 * warehouse choice and print settings all come from a StatisticsKind. The constructor builds the
 * window, then the columns, then the grouping. Browse checks the date range, empties the grid,
 * runs the pending-stock queue and shows the rows the procedure returns. Export and print hand the
 * grid to PublicObj. adospSingle holds the last result, or null, while the grid always has a row
 * set to show.
 */
#include "searches/StatisticsFrm.h"

#include "frame/CommonDm.h"
#include "frame/PendingStock.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"
#include "platform/WindowAction.h"
#include "searches/DocumentSearchFrm.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>
#include <tuple>
#include <utility>

namespace {

// Message shown in place of any std::exception raised while Browse runs.
const QString ConnectionFailed = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");

// Adds an action whose shortcut works while focus is in this window or its children, but which has
// no slot connected, so Ctrl+F and Ctrl+D trigger nothing in a statistics window.
QAction *actionWithoutHandler(QWidget *window, const QString &caption, const QString &shortcut)
{
    auto *action = new QAction(caption, window);
    action->setShortcut(QKeySequence(shortcut));
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window->addAction(action);
    return action;
}

} // namespace

TStatisticsFrm::TStatisticsFrm(StatisticsKind kind, QWidget *parent) : TMdiChildFrm(parent), m_kind(std::move(kind))
{
    setWindowTitle(m_kind.caption);
    FormCreate();
}

// The order matters: buildColumns needs cgdSingle, and buildGrouping reads cmbGroup, which
// buildWindow creates only when the kind has group sums.
void TStatisticsFrm::FormCreate()
{
    buildWindow();
    buildColumns();
    buildGrouping();
}

void TStatisticsFrm::buildWindow()
{
    atBrowse = MakeWindowAction(this, QStringLiteral("浏览(B)"), QStringLiteral("Ctrl+B"),
                                &TStatisticsFrm::atBrowseExecute);
    atExport = MakeWindowAction(this, QStringLiteral("导出(T)"), QStringLiteral("Ctrl+T"),
                                &TStatisticsFrm::atExportExecute);
    atPrint = MakeWindowAction(this, QStringLiteral("打印(P)"), QStringLiteral("Ctrl+P"),
                               &TStatisticsFrm::atPrintExecute);
    atFind = actionWithoutHandler(this, QStringLiteral("查询(F)"), QStringLiteral("Ctrl+F"));
    atDelete = actionWithoutHandler(this, QStringLiteral("删除(D)"), QStringLiteral("Ctrl+D"));

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    std::tie(deFromDate, deToDate) = TDocumentSearchFrm::MakeDateRange(this);
    // Both editors start at today, so a first Browse covers one day.
    deFromDate->setDate(QDate::currentDate());
    deToDate->setDate(QDate::currentDate());
    top->addWidget(new QLabel(QStringLiteral("从"), this));
    top->addWidget(deFromDate);
    top->addWidget(new QLabel(QStringLiteral("到"), this));
    top->addWidget(deToDate);
    // The radio buttons exist only for Choice, and warehouseArgument reads rbCurrent only in that
    // case.
    if (m_kind.warehouse == StatisticsKind::Warehouse::Choice) {
        rbCurrent = new QRadioButton(QStringLiteral("当前仓库"), this);
        rbAll = new QRadioButton(QStringLiteral("所有仓库"), this);
        rbCurrent->setChecked(true);
        top->addWidget(rbCurrent);
        top->addWidget(rbAll);
    }
    for (QAction *action : {atBrowse, atExport, atPrint})
        top->addWidget(ActionButton(action));
    top->addStretch();
    layout->addLayout(top);
    lblPending = new TPendingStockLabel(this);
    layout->addWidget(lblPending);

    // With no group sums cmbGroup stays null, and buildGrouping returns at once.
    if (!m_kind.groupSums.isEmpty()) {
        auto *groupRow = new QHBoxLayout;
        cmbGroup = new QComboBox(this);
        groupRow->addWidget(new QLabel(QStringLiteral("分组"), this));
        groupRow->addWidget(cmbGroup);
        groupRow->addStretch();
        layout->addLayout(groupRow);
    }

    cgdSingle = new GridView(this);
    cgdSingle->setReadOnly(true);
    layout->addWidget(cgdSingle, 1);
}

void TStatisticsFrm::buildColumns()
{
    for (const StatisticsKind::Column &column : m_kind.columns)
        cgdSingle->addColumn(column.field, column.caption);
    for (const QString &field : m_kind.footerSums)
        cgdSingle->addFooterSummary(field);
    for (const QString &field : m_kind.groupSums)
        cgdSingle->addGroupSummary(field);
    // Showing no rows still puts the fixed columns and sums on screen before the first Browse.
    showRows(nullptr);
}

// Builds a set with no rows and one field per fixed column. A field named in footerSums gets
// Double and every other field gets String. For the stock-in totals, Qty, Real_Cost and Std_Cost
// are Double and the other six are String.
RecordsetPtr TStatisticsFrm::emptyRows() const
{
    auto rows = std::make_shared<Recordset>();
    for (const StatisticsKind::Column &column : m_kind.columns) {
        const bool figure = m_kind.footerSums.contains(column.field);
        rows->addField(column.field, figure ? FieldType::Double : FieldType::String);
    }
    return rows;
}

// Without rows the grid still shows its columns; hidden columns are set again for every result.
void TStatisticsFrm::showRows(RecordsetPtr rows)
{
    // adospSingle keeps the real result or null, but the grid is never given null: emptyRows() is
    // passed instead.
    adospSingle = rows;
    cgdSingle->setRecordset(rows ? rows : emptyRows());
    cgdSingle->setColumnVisible(QStringLiteral("Color"), PublicObj->ShowColor);
    cgdSingle->setColumnVisible(QStringLiteral("Spec"), PublicObj->ShowSpec);
    cgdSingle->bestFit();
}

void TStatisticsFrm::buildGrouping()
{
    if (!cmbGroup)
        return;
    // The first entry carries an empty field, which the handler passes to setGroupField to remove
    // grouping. Every other entry carries its column's field.
    cmbGroup->addItem(QStringLiteral("(不分组)"), QString());
    for (const StatisticsKind::Column &column : m_kind.columns)
        cmbGroup->addItem(column.caption, column.field);
    connect(cmbGroup, &QComboBox::currentIndexChanged, this,
            [this] { cgdSingle->setGroupField(cmbGroup->currentData().toString()); });
}

QString TStatisticsFrm::warehouseArgument() const
{
    // Current always sends the login warehouse, and Choice sends it only while rbCurrent is
    // checked. Any other case sends SQL null. The short-circuit means rbCurrent, which is null
    // outside Choice, is never read then.
    const bool current = m_kind.warehouse == StatisticsKind::Warehouse::Current
        || (m_kind.warehouse == StatisticsKind::Warehouse::Choice && rbCurrent->isChecked());
    return current ? Sql::quoted(PublicObj->DepartmentID) : QStringLiteral("null");
}

QString TStatisticsFrm::BrowseSql(const QDate &from, const QDate &to) const
{
    // The two quoted dates come first, and a warehouse argument follows unless the kind is None.
    // For usp_StoreInTotal, whose kind is Current, this gives select * from
    // usp_StoreInTotal(from,to,department), each argument quoted by Sql.
    QString arguments = Sql::quoted(Sql::dateText(from)) + QLatin1Char(',') + Sql::quoted(Sql::dateText(to));
    if (m_kind.warehouse != StatisticsKind::Warehouse::None)
        arguments += QLatin1Char(',') + warehouseArgument();
    return QStringLiteral("select * from %1(%2)").arg(m_kind.procedure, arguments);
}

void TStatisticsFrm::atBrowseExecute()
{
    // The date check runs outside the try, so its error reaches the user as it is and does not
    // become the connection message.
    const auto [from, to] = TDocumentSearchFrm::CheckedDateRange(deFromDate, deToDate);
    try {
        // Clearing the grid first means a failing queue or query leaves no old rows on screen.
        showRows(nullptr);
        // The pending-stock queue runs before the procedure is called.
        lblPending->RunQueue();
        showRows(CommonDm->ADOCnt.query(BrowseSql(from, to)));
    } catch (const std::exception &) {
        showRows(nullptr);
        throw AppException(ConnectionFailed);
    }
}

void TStatisticsFrm::atExportExecute()
{
    PublicObj->ExportGridToExcel(cgdSingle);
}

void TStatisticsFrm::atPrintExecute()
{
    // The title, shrink and orientation come from the kind.
    PublicObj->PrintGrid(cgdSingle, m_kind.printTitle, m_kind.shrinkToPageWidth, m_kind.landscape, false);
}
