/*
 * GridView shows a RecordsetModel in a table or, once a group field is set, in a read-only tree of
 * groups rebuilt from that model, with a footer bar of summaries stacked below. The view's current
 * row and the recordset's current record follow each other. onViewRowChanged moves the recordset
 * when a row is picked in either view, and the recordset's currentChanged brings the table back
 * through followRecordset, with m_syncing keeping that move from being sent back. NumberDelegate
 * parses numeric edits and refuses bad or out-of-range numbers by throwing, and GridTable keeps a
 * refused editor open on its cell. Columns widen to fit their cells and footer texts unless the
 * user has sized them, which noteResize records by field name while m_fitting marks the grid's own
 * resizes.
 */
#include "platform/GridView.h"

#include "platform/UiHooks.h"
#include "platform/AppException.h"
#include "platform/RoundTo.h"
#include "platform/TypedInput.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Footer text is inset by this on both sides, so footerShownText allows 2× of it. footerWidth asks
// for 4×, which leaves a fitted column some slack beyond the text.
constexpr int FooterPadding = 3;        // pixels each side of a footer text

// These three types get the right-aligned line editor, number formatting in cellText and right
// alignment in group rows.
bool isNumeric(FieldType type)
{
    return type == FieldType::Double || type == FieldType::Integer || type == FieldType::BigInt;
}

// Editors of numeric columns take numbers only (C locale); an empty text stores null.
class NumberDelegate : public QStyledItemDelegate
{
public:
    // The model is kept to look up each column's type, caption and field whenever an editor opens
    // or stores.
    NumberDelegate(RecordsetModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // Non-numeric columns keep the default editor. Numeric ones get a frameless, right-aligned
        // line edit whose text store parses with the C locale.
        if (!isNumeric(m_model->columnType(index.column())))
            return QStyledItemDelegate::createEditor(parent, option, index);
        auto *editor = new QLineEdit(parent);
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        editor->setFrame(false);
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line || !isNumeric(m_model->columnType(index.column())))
            return QStyledItemDelegate::setEditorData(editor, index);
        const QVariant value = index.data(Qt::EditRole);
        // Up to 15 significant digits in the C locale: 1234.5 shows "1234.5" and 0.1 shows "0.1".
        // A null value shows an empty field.
        line->setText(value.isValid() ? QLocale::c().toString(value.toDouble(), 'g', 15) : QString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // store reports a bad number by throwing and runs under UiHooks::guarded.
        // GridTable::commitData watches with UiHooks::ErrorWatch for an error shown during this
        // call and then keeps the editor on its cell.
        UiHooks::guarded([&] { store(editor, model, index); });
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // handled starts true, so an event whose base handling throws inside guarded counts as
        // handled and goes no further.
        bool handled = true;
        UiHooks::guarded([&] { handled = QStyledItemDelegate::editorEvent(event, model, option, index); });
        return handled;
    }

private:
    void store(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
    {
        auto *line = qobject_cast<QLineEdit *>(editor);
        // The editor can be a default one for a non-numeric column; such a column falls back to
        // the base store.
        const FieldType type = m_model->columnType(index.column());
        if (!line || !isNumeric(type))
            return QStyledItemDelegate::setModelData(editor, model, index);
        const QString text = line->text().trimmed();
        // Text that is empty after trimming stores a null, so clearing "12" leaves the field null
        // rather than zero.
        if (text.isEmpty()) {
            model->setData(index, QVariant(), Qt::EditRole);
            return;
        }
        bool ok = false;
        const QLocale c = QLocale::c();
        // Double columns parse as double, while Integer and BigInt parse as 64-bit integers. "1.5"
        // typed into an Integer column fails toLongLong and is refused.
        const QVariant value = type == FieldType::Double ? QVariant(c.toDouble(text, &ok))
                                                         : QVariant(c.toLongLong(text, &ok));
        // The message is filled with the typed text, the kind of number expected and the column's
        // caption.
        if (!ok) {
            const QString kind = type == FieldType::Double ? QStringLiteral("数字") : QStringLiteral("整数");
            throw AppException(QStringLiteral("“%1”不是有效的%2，“%3”只能输入%2！")
                                   .arg(text, kind, m_model->caption(index.column())));
        }
        // A number that parsed is still checked against the database field's definition before the
        // model gets it.
        checkRange(text, value, index.column());
        model->setData(index, value, Qt::EditRole);
    }

    // A number the database column cannot hold is refused here, naming the column and its limits,
    // rather than failing the save later.
    void checkRange(const QString &text, const QVariant &value, int column) const
    {
        // fieldOf is negative for a column not bound to a field, and then no limit is checked.
        const int fieldIndex = m_model->fieldOf(column);
        if (fieldIndex < 0 || !m_model->recordset())
            return;
        const FieldDef &field = m_model->recordset()->field(fieldIndex);
        QString low, high;
        // The integer part may have precision - scale digits. For precision 5, scale 2 the limit
        // is 10^3 = 1000: 999.99 passes, and 1000 is refused with the range -999.99 to 999.99.
        if (field.type == FieldType::Double && field.precision > field.scale) {
            const double limit = std::pow(10.0, field.precision - field.scale);
            if (std::abs(value.toDouble()) < limit)
                return;
            high = QString(field.precision - field.scale, u'9');
            if (field.scale > 0)
                high += u'.' + QString(field.scale, u'9');
            low = u'-' + high;
        } else if (field.type == FieldType::Double) {
            if (std::isfinite(value.toDouble()))
                return;
            low = QStringLiteral("-1.7e308");
            high = QStringLiteral("1.7e308");
        } else if (field.type == FieldType::Integer) {
            // A smallint field is limited to -32768..32767 and any other Integer field to the
            // 32-bit range. BigInt fields reach the last branch and are not checked here.
            const bool small = field.dbType == QLatin1String("smallint");
            const qint64 min = small ? std::numeric_limits<qint16>::min() : std::numeric_limits<qint32>::min();
            const qint64 max = small ? std::numeric_limits<qint16>::max() : std::numeric_limits<qint32>::max();
            if (value.toLongLong() >= min && value.toLongLong() <= max)
                return;
            low = QString::number(min);
            high = QString::number(max);
        } else {
            return;
        }
        // The message is filled with the typed text, the column caption and the low and high
        // limits.
        throw AppException(QStringLiteral("“%1”超出了“%2”的范围，只能输入%3到%4之间的数！")
                               .arg(text, m_model->caption(column), low, high));
    }

    // The grid's model, not owned by the delegate.
    RecordsetModel *m_model;
};

} // namespace

// The table of the grid; it tells whether a cell editor is open. A cell is left only once what
// its editor holds is stored: a value the row refuses keeps the editor open on its cell with the
// typed text, whichever way the cell is left (a key, a click, Tab, Enter, a move the window
// makes). Esc drops it.
class GridTable : public QTableView
{
public:
    // The grid is kept so its doubleClicked signal can be emitted from here.
    explicit GridTable(GridView *grid) : QTableView(grid), m_grid(grid) {}

    // EditingState holds while an editor is open on a cell.
    bool editing() const { return state() == EditingState; }

protected:
    // The table takes the double click first: it drops the edit that the first click of a
    // double click on the current cell has scheduled, so no editor opens behind whatever the
    // grid's double click opens.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // The base handling runs before the grid's signal is emitted.
        QTableView::mouseDoubleClickEvent(event);
        emit m_grid->doubleClicked();
    }

    // A refusal is noted with the editor, so that the close that follows leaves it open.
    void commitData(QWidget *editor) override
    {
        // The refusal's message takes the focus from the editor, which would store the same
        // value again.
        if (m_committing)
            return;
        // While set, a closeEditor or a second commitData raised from inside the base commit (for
        // example by the focus leaving for the message) is ignored.
        const QScopedValueRollback<bool> committing(m_committing, true);
        // The editor's typed text is captured before the commit. It is kept as m_refused only when
        // an error was shown during the commit; otherwise m_refused is emptied so the editor may
        // close.
        const TypedInput::Typed typed(editor);
        const UiHooks::ErrorWatch watch;
        QTableView::commitData(editor);
        m_refused = watch.errorShown() ? typed : TypedInput::Typed();
        m_refused.giveBack();
    }

    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // RevertModelCache is the hint a delegate sends for Esc, so Esc still closes an editor
        // whose value was refused. Any other close of that editor is skipped.
        if (m_committing || (hint != QAbstractItemDelegate::RevertModelCache && holdsRefused(editor)))
            return;
        QTableView::closeEditor(editor, hint);
    }

    // A move away from an edited cell (a key, a header, the window's own step) goes back when
    // the cell's value is refused.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        // The widget on the previous cell is its open editor, if there is one.
        QWidget *editor = indexWidget(previous);
        if (editor && !leave(editor)) {
            // Going back to the previous cell with the view's usual selection command; the base
            // handling is skipped so the editor stays open.
            selectionModel()->setCurrentIndex(previous, selectionCommand(previous));
            return;
        }
        QTableView::currentChanged(current, previous);
    }

    // A click beside an open editor leaves it. While its value is refused, the click (with the
    // drag and release that follow) only gives the editor its focus back.
    bool viewportEvent(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // An open editor sits on the current index.
            QWidget *editor = indexWidget(currentIndex());
            // The flag is true when the editor could not be left; the press is then swallowed.
            m_clickRefused = editor && !leave(editor);
            break;
        }
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            break;
        default:
            return QTableView::viewportEvent(event);
        }
        // A press that left cleanly, and moves or releases outside a refused click, reach the
        // table as usual.
        if (!m_clickRefused)
            return QTableView::viewportEvent(event);
        // The flag stays set through the moves until the release. The release is swallowed too and
        // ends the refused click.
        m_clickRefused = event->type() != QEvent::MouseButtonRelease;
        event->accept();
        return true;
    }

private:
    // Stores the editor before its cell is left. False when its value is refused: the editor
    // keeps its cell and gets the focus back. The refusal is shown once for each try: a value
    // refused as the editor lost the focus to the table, on the way out, is not tried again.
    bool leave(QWidget *editor)
    {
        // The editor is stored unless the table itself has the focus while this editor holds the
        // refused value. That means the value was refused as the focus left for the table, so it
        // is not tried (and reported) again; the editor only gets the focus back.
        if (!hasFocus() || !holdsRefused(editor))
            return TypedInput::StoreEditor(this, editor);
        editor->setFocus();
        return false;
    }

    // Only the editor the refusal was noted with counts, and only while its value is still held.
    bool holdsRefused(const QWidget *editor) const { return m_refused.editor() == editor && m_refused.isHeld(); }

    GridView *m_grid;
    TypedInput::Typed m_refused;        // the value last refused, with its editor
    bool m_committing = false;
    bool m_clickRefused = false;
};

// The footer row: one cell under each column, aligned with the header of the shown view.
class GridFooter : public QWidget
{
public:
    explicit GridFooter(GridView *grid) : QWidget(grid), m_grid(grid)
    {
        // The bar is one text line plus 8 pixels high, the same as the table's rows.
        setFixedHeight(fontMetrics().height() + 8);
    }

    void setHeader(QHeaderView *header) { m_header = header; update(); }
    QHeaderView *header() const { return m_header; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The background is filled even with no header, so the bar never shows stale pixels.
        painter.fillRect(rect(), palette().window());
        if (!m_header)
            return;
        // offset converts the header's viewport positions into this bar's coordinates: the
        // header's x in the grid minus the bar's x.
        const int offset = this->offset();
        painter.setPen(palette().mid().color());
        painter.drawLine(rect().topLeft(), rect().topRight());
        for (int column = 0; column < m_header->count(); ++column) {
            if (m_header->isSectionHidden(column))
                continue;
            // sectionViewportPosition already includes scrolling, so the cells follow horizontal
            // scrolls, which call refreshFooter.
            const QRect cell(offset + m_header->sectionViewportPosition(column), 0,
                             m_header->sectionSize(column), height());
            // The shown text is "…" when the full text does not fit the section.
            const QString text = m_grid->footerShownText(column);
            if (text.isEmpty())
                continue;
            // The text is drawn in the window text colour and the cell frame in the mid colour.
            painter.setPen(palette().windowText().color());
            painter.drawText(cell.adjusted(FooterPadding, 0, -FooterPadding, 0), Qt::AlignRight | Qt::AlignVCenter, text);
            painter.setPen(palette().mid().color());
            painter.drawRect(cell.adjusted(0, 1, -1, -1));
        }
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto *help = static_cast<QHelpEvent *>(event);
            // The tooltip gives the full footer text, so a column showing "…" can still be read by
            // hovering over it.
            const int column = columnAt(help->pos().x());
            const QString text = column < 0 ? QString() : m_grid->footerText(column);
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), text, this);
            // Every tooltip event is taken here; a column without text hides any tooltip showing.
            return true;
        }
        return QWidget::event(event);
    }

private:
    int offset() const
    {
        // The horizontal distance from the bar's left edge to the header's left edge, both mapped
        // into the grid.
        return m_header->mapTo(m_grid, QPoint(0, 0)).x() - mapTo(m_grid, QPoint(0, 0)).x();
    }

    int columnAt(int x) const
    {
        // logicalIndexAt takes header coordinates and gives -1 past the last section; with no
        // header the result is -1 as well.
        return m_header ? m_header->logicalIndexAt(x - offset()) : -1;
    }

    GridView *m_grid;
    QHeaderView *m_header = nullptr;
};

// The model, both views, the group model and the footer bar are all children of the grid.
GridView::GridView(QWidget *parent)
    : QWidget(parent),
      m_model(new RecordsetModel(this)),
      m_stack(new QStackedWidget(this)),
      m_table(new GridTable(this)),
      m_tree(new QTreeView(this)),
      m_groupModel(new QStandardItemModel(this)),
      m_footerBar(new GridFooter(this))
{
    m_table->setModel(m_model);
    // The table is the delegate's parent.
    m_table->setItemDelegate(new NumberDelegate(m_model, m_table));
    // Rows are one text line plus 8 pixels high, matching the footer bar.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    // Editing starts on a double click, on the platform edit key, or on any typed key, which goes
    // into the new editor.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    m_tree->setModel(m_groupModel);
    // The tree holds copies of cell texts that rebuildGroups remakes, so it cannot be edited.
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setUniformRowHeights(true);
    m_stack->addWidget(m_table);
    m_stack->addWidget(m_tree);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack);
    layout->addWidget(m_footerBar);
    m_footerBar->setHeader(m_table->horizontalHeader());
    // The bar stays hidden until a footer summary is added.
    m_footerBar->hide();
    // Focus given to the grid goes to the cells, where the next keystroke belongs.
    setFocusProxy(m_table);

    // Either header can be the footer's after setGroupField, so size, order and geometry changes
    // on both repaint the footer.
    for (QHeaderView *header : {m_table->horizontalHeader(), m_tree->header()}) {
        connect(header, &QHeaderView::sectionResized, this, &GridView::refreshFooter);
        connect(header, &QHeaderView::sectionMoved, this, &GridView::refreshFooter);
        connect(header, &QHeaderView::geometriesChanged, this, &GridView::refreshFooter);
    }
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, this, &GridView::refreshFooter);
    connect(m_tree->horizontalScrollBar(), &QScrollBar::valueChanged, this, &GridView::refreshFooter);
    // Only the table's header is watched for sizes the user sets.
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, &GridView::noteResize);
    // Any data change rebuilds the group tree and widens columns for the changed rows.
    connect(m_model, &QAbstractItemModel::dataChanged, this, &GridView::rebuildGroups);
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { fitRows(from.row(), to.row()); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        rebuildGroups();
        fitRows(first, last);
    });
    // After a reset the groups are rebuilt and the table is put on the recordset's current row
    // again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        rebuildGroups();
        followRecordset();
    });
    connect(m_model, &QAbstractItemModel::columnsInserted, this, &GridView::rebuildGroups);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { onViewRowChanged(current.row()); });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Rows made from records carry their recordset row in UserRole on the first cell.
                // Group and group-footer rows carry none, so picking them moves nothing.
                const QVariant row = current.siblingAtColumn(0).data(Qt::UserRole);
                if (row.isValid())
                    onViewRowChanged(row.toInt());
            });
}

// The children live on until the base class has gone: none of their signals may reach this
// part of the object any more.
GridView::~GridView()
{
    // The recordset connections target this object, so they are dropped here along with the
    // children's.
    for (const auto &connection : m_recordsetConnections)
        disconnect(connection);
    for (QObject *child : findChildren<QObject *>())
        disconnect(child, nullptr, this, nullptr);
}

void GridView::setRecordset(RecordsetPtr recordset)
{
    // The previous recordset's connections are dropped first, so only the new recordset drives the
    // grid.
    for (const auto &connection : m_recordsetConnections)
        disconnect(connection);
    m_recordsetConnections.clear();
    // Connected before the model's own: a cell editor still open is stored into its row while
    // that row is current, before any new row takes its place.
    if (recordset)
        m_recordsetConnections << connect(recordset.get(), &Recordset::rowAboutToBeAppended, this, &GridView::commitEditor);
    // The model is set before currentChanged is connected, so followRecordset finds rows for the
    // new recordset. bestFit then sizes the columns for its data.
    m_model->setRecordset(std::move(recordset));
    connectRecordset();
    bestFit();
}

void GridView::connectRecordset()
{
    const RecordsetPtr rs = recordset();
    if (!rs)
        return;
    // followRecordset is also called now, so the table shows the recordset's current row at once.
    m_recordsetConnections << connect(rs.get(), &Recordset::currentChanged, this, &GridView::followRecordset);
    followRecordset();
}

void GridView::onViewRowChanged(int row)
{
    const RecordsetPtr rs = recordset();
    // m_syncing is set while followRecordset moves the table itself, so that move is not sent
    // back. When moveTo fails inside guarded, followRecordset is queued to run after the current
    // selection change has finished, which puts the table back on the record that stayed current.
    if (m_syncing || !rs || row < 0 || row == rs->recNo())
        return;
    // A row whose post is refused cannot be left: the grid goes back to it.
    if (!UiHooks::guarded([&] { rs->moveTo(row); }))
        QMetaObject::invokeMethod(this, &GridView::followRecordset, Qt::QueuedConnection);
}

void GridView::followRecordset()
{
    const RecordsetPtr rs = recordset();
    const int row = rs ? rs->recNo() : -1;
    m_syncing = true;
    // With no recordset, no current record, or a record the model does not hold yet, the table has
    // no current cell.
    if (row < 0 || row >= m_model->rowCount()) {
        m_table->selectionModel()->clearCurrentIndex();
    } else if (m_table->currentIndex().row() != row) {
        // The column is kept when the row changes; with no current cell (column -1) the first
        // column is used.
        const int column = std::max(m_table->currentIndex().column(), 0);
        m_table->selectionModel()->setCurrentIndex(m_model->index(row, column),
                                                   QItemSelectionModel::ClearAndSelect);
    }
    m_syncing = false;
    // Emitted on every call, even when the row has not changed.
    emit currentRowChanged(row);
}

void GridView::setColumns(const QStringList &fieldNames)
{
    // A new column set forgets which columns the user sized.
    m_userSized.clear();
    m_model->setColumns(fieldNames);
}

void GridView::clearColumns()
{
    m_userSized.clear();
    m_model->clearColumns();
}

void GridView::addColumn(const QString &fieldName, const QString &caption)
{
    m_model->addColumn(fieldName);
    // An empty caption leaves the model's own caption.
    if (!caption.isEmpty())
        m_model->setCaption(fieldName, caption);
}

int GridView::columnCount() const
{
    return m_model->columnCount();
}

QString GridView::columnField(int column) const
{
    return m_model->columnField(column);
}

int GridView::columnOf(const QString &fieldName) const
{
    return m_model->columnOf(fieldName);
}

void GridView::setCaption(const QString &fieldName, const QString &caption)
{
    m_model->setCaption(fieldName, caption);
    // Group headers show captions, so the tree is rebuilt.
    rebuildGroups();
}

QString GridView::caption(int column) const
{
    return m_model->caption(column);
}

void GridView::setReadOnly(const QString &fieldName, bool readOnly)
{
    m_model->setReadOnly(fieldName, readOnly);
}

void GridView::setReadOnly(bool readOnly)
{
    m_model->setReadOnly(readOnly);
}

void GridView::setColumnVisible(const QString &fieldName, bool visible)
{
    const int column = columnOf(fieldName);
    if (column < 0)
        return;
    // Hiding or showing resizes the section; m_fitting keeps noteResize from taking that as the
    // user sizing the column.
    const QScopedValueRollback<bool> fitting(m_fitting, true);
    m_table->setColumnHidden(column, !visible);
    m_tree->setColumnHidden(column, !visible);
    refreshFooter();
}

QList<int> GridView::visibleColumns() const
{
    QList<int> result;
    const QHeaderView *header = m_table->horizontalHeader();
    // Walks the visual order, so the result lists logical columns as displayed, skipping hidden
    // ones and sections past the model's columns.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column < columnCount() && !header->isSectionHidden(column))
            result << column;
    }
    return result;
}

void GridView::bestFit()
{
    // A column the user has not sized fits its cells, then widens for its footer text. The tree
    // copies each table width, including the widths the user set.
    const QScopedValueRollback<bool> fitting(m_fitting, true);
    for (int column = 0; column < columnCount(); ++column) {
        if (!isUserSized(column))
            m_table->resizeColumnToContents(column);
        widenFor(column, footerWidth(column));
        m_tree->setColumnWidth(column, m_table->columnWidth(column));
    }
    if (!m_groupField.isEmpty())
        m_tree->resizeColumnToContents(0);
    refreshFooter();
}

int GridView::footerWidth(int column) const
{
    // For example, a 60-pixel text with a padding of 3 asks for 72 pixels. The result is 0 when
    // hasFooter gives false.
    return hasFooter() ? m_footerBar->fontMetrics().horizontalAdvance(footerText(column)) + 4 * FooterPadding : 0;
}

int GridView::maxFitWidth() const
{
    // Twenty text lines wide, for example 320 pixels at a 16-pixel line height.
    return m_table->fontMetrics().height() * 20;
}

bool GridView::isUserSized(int column) const
{
    // Keyed by lower-cased field name, so the mark follows the field whatever its column number or
    // letter case.
    return m_userSized.contains(columnField(column).toLower());
}

// Grows a column the user has not sized to `width`, within the fitting maximum; never shrinks it.
void GridView::widenFor(int column, int width)
{
    if (isUserSized(column) || m_table->isColumnHidden(column))
        return;
    // The width is capped at the larger of maxFitWidth and the current width. With a cap of 320:
    // at 100 wide, 500 is asked and 320 given; at 400 wide, 500 asks for no change.
    width = std::min(width, std::max(maxFitWidth(), m_table->columnWidth(column)));
    if (width <= m_table->columnWidth(column))
        return;
    const QScopedValueRollback<bool> fitting(m_fitting, true);
    m_table->setColumnWidth(column, width);
    m_tree->setColumnWidth(column, width);
}

// Rows typed or added after the list was fitted: their cells and the new sums show whole.
void GridView::fitRows(int first, int last)
{
    // Rows 0..199 (200 rows) are still fitted, while 0..200 is skipped, which keeps large loads
    // from measuring every cell.
    constexpr int MaxRowsFitted = 200;
    if (first < 0 || last - first >= MaxRowsFitted)
        return;
    for (int column = 0; column < columnCount(); ++column) {
        if (isUserSized(column) || m_table->isColumnHidden(column))
            continue;
        int width = footerWidth(column);
        for (int row = first; row <= last; ++row)
            width = std::max(width, m_table->sizeHintForIndex(m_model->index(row, column)).width() + 2);
        widenFor(column, width);
    }
}

void GridView::noteResize(int column, int, int newSize)
{
    // Only resizes the grid did not make itself, and not hides (new size 0), mark a column as
    // sized by the user.
    if (!m_fitting && newSize > 0 && column < columnCount())
        m_userSized.insert(columnField(column).toLower());
}

QTableView *GridView::tableView() const
{
    return m_table;
}

bool GridView::isEditing() const
{
    return m_table->editing();
}

bool GridView::commitEditor()
{
    // The table's open editor is stored into its row. The result comes from TypedInput::StoreView.
    return TypedInput::StoreView(m_table);
}

int GridView::currentRow() const
{
    const RecordsetPtr rs = recordset();
    return rs ? rs->recNo() : -1;
}

bool GridView::isAtLastRowOf(const QString &field) const
{
    const RecordsetPtr rs = recordset();
    const QModelIndex cell = tableView()->currentIndex();
    // True only when the current cell is in the given field's column (letter case ignored) and the
    // recordset sits on its last record.
    return rs && !rs->isEmpty() && cell.isValid()
        && columnField(cell.column()).compare(field, Qt::CaseInsensitive) == 0
        && rs->recNo() == rs->recordCount() - 1;
}

void GridView::setCurrentRow(int row)
{
    if (const RecordsetPtr rs = recordset())
        rs->moveTo(row);
}

QString GridView::cellText(int row, int column) const
{
    const QModelIndex index = m_model->index(row, column);
    // A checked boolean reads as a check mark and an unchecked one as empty text.
    if (m_model->columnType(column) == FieldType::Boolean)
        return index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStringLiteral("√") : QString();
    const QVariant value = index.data(Qt::DisplayRole);
    // Numbers go through numberText. A null gives an invalid value, whose toString is empty.
    if (isNumeric(m_model->columnType(column)) && value.isValid())
        return numberText(value.toDouble());
    return value.toString();
}

QVariant GridView::cellValue(int row, int column) const
{
    const int field = m_model->fieldOf(column);
    // A column not bound to a field has no value. A bound one is read straight from the recordset.
    return field < 0 ? QVariant() : recordset()->valueAt(row, field);
}

int GridView::columnWidth(int column) const
{
    return m_table->columnWidth(column);
}

QString GridView::numberText(double value)
{
    // 2.5 gives "2.500000", then "2.5". 3 gives "3.000000", then "3.", then "3". 1.23456789 rounds
    // to "1.234568". -0.0000001 gives "-0.000000", then "-0", which is returned as "0".
    QString text = QLocale::c().toString(value, 'f', 6);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// ---------------------------------------------------------------- summaries

void GridView::addFooterSummary(const QString &fieldName, SummaryKind kind)
{
    addFooterSummary(Summary{fieldName, kind});
}

void GridView::addFooterSummary(const Summary &summary)
{
    // The bar is shown as soon as any summary is added.
    m_footer.append(summary);
    m_footerBar->show();
    refreshFooter();
}

void GridView::clearFooterSummaries()
{
    m_footer.clear();
    // Hiding the bar leaves the column widths it caused.
    m_footerBar->hide();
}

std::vector<int> GridView::allRows() const
{
    // Every model row, 0..rowCount-1, in order.
    std::vector<int> rows(size_t(m_model->rowCount()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = int(i);
    return rows;
}

QVariant GridView::summaryValue(const std::vector<int> &rows, const Summary &summary) const
{
    const RecordsetPtr rs = recordset();
    // The field is found by name in the recordset rather than by column, so a summary can read a
    // field that has no column.
    const int field = rs ? rs->fieldIndex(summary.field) : -1;
    if (field < 0)
        return {};
    double total = 0;
    int count = 0;
    double low = 0;
    double high = 0;
    for (int row : rows) {
        const QVariant value = rs->valueAt(row, field);
        // Nulls are skipped by every kind. For values 4, null, 10: Sum 14, Count 2, Min 4, Max 10,
        // Average 7.
        if (!value.isValid())
            continue;
        const double number = value.toDouble();
        low = count == 0 ? number : std::min(low, number);
        high = count == 0 ? number : std::max(high, number);
        total += number;
        ++count;
    }
    switch (summary.kind) {
    // Sum and Count of no values give 0. Min, Max and Average give null, which shows no text.
    case SummaryKind::Sum: return total;
    case SummaryKind::Count: return count;
    case SummaryKind::Min: return count ? QVariant(low) : QVariant();
    case SummaryKind::Max: return count ? QVariant(high) : QVariant();
    case SummaryKind::Average: return count ? QVariant(total / count) : QVariant();
    }
    return {};
}

QString GridView::summaryText(const QList<Summary> &summaries, const std::vector<int> &rows, int column) const
{
    const QString field = columnField(column);
    QStringList texts;
    for (const Summary &summary : summaries) {
        // A summary is shown under its own column when set, otherwise under its field's. Several
        // summaries under one column are joined by a space.
        const QString &shownUnder = summary.column.isEmpty() ? summary.field : summary.column;
        if (shownUnder.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        const QVariant value = summaryValue(rows, summary);
        if (!value.isValid())
            continue;
        const double number = value.toDouble();
        // A negative decimals value uses numberText's trimmed form; otherwise RoundedText gets
        // that many decimals.
        texts << (summary.decimals < 0 ? numberText(number) : RoundedText(number, summary.decimals));
    }
    return texts.join(QLatin1Char(' '));
}

QVariant GridView::footerValue(const QString &fieldName) const
{
    // The first footer summary on the field wins, computed over all rows.
    for (const Summary &summary : m_footer)
        if (summary.field.compare(fieldName, Qt::CaseInsensitive) == 0)
            return summaryValue(allRows(), summary);
    return {};
}

QString GridView::footerText(int column) const
{
    return summaryText(m_footer, allRows(), column);
}

QString GridView::footerShownText(int column) const
{
    const QString text = footerText(column);
    const QHeaderView *header = m_footerBar->header();
    if (text.isEmpty() || !header)
        return text;
    // For example, an 80-pixel section with a padding of 3 gives 74 pixels of room, so a 78-pixel
    // text shows as "…".
    const int room = header->sectionSize(column) - 2 * FooterPadding;
    return m_footerBar->fontMetrics().horizontalAdvance(text) <= room ? text : QStringLiteral("…");
}

void GridView::refreshFooter()
{
    m_footerBar->update();
}

// ---------------------------------------------------------------- grouping

void GridView::addGroupSummary(const QString &fieldName, SummaryKind kind)
{
    // The tree is rebuilt so each group's footer row shows the new summary.
    m_groupSummaries.append({fieldName, kind});
    rebuildGroups();
}

void GridView::expandGroups()
{
    m_tree->expandAll();
}

void GridView::collapseGroups()
{
    m_tree->collapseAll();
}

void GridView::setGroupField(const QString &fieldName)
{
    m_groupField = fieldName;
    const bool grouped = !fieldName.isEmpty();
    // The stack, the focus proxy and the footer's header are switched together, so keys and footer
    // alignment follow whichever view is shown.
    m_stack->setCurrentWidget(grouped ? static_cast<QWidget *>(m_tree) : m_table);
    setFocusProxy(grouped ? static_cast<QWidget *>(m_tree) : m_table);
    m_footerBar->setHeader(grouped ? m_tree->header() : m_table->horizontalHeader());
    rebuildGroups();
    // bestFit runs after the rebuild, so the tree gets the table's widths.
    bestFit();
}

std::vector<GridView::Group> GridView::groups() const
{
    std::vector<Group> result;
    const RecordsetPtr rs = recordset();
    // Without a group field, or with a name the recordset lacks, there are no groups.
    const int field = rs && !m_groupField.isEmpty() ? rs->fieldIndex(m_groupField) : -1;
    if (field < 0)
        return result;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QVariant key = rs->valueAt(row, field);
        // Groups come in order of first appearance. Keys match by null-ness and text, so 1 and "1"
        // share a group, while a null and an empty text do not. Each row searches the groups found
        // so far.
        auto it = std::find_if(result.begin(), result.end(), [&](const Group &group) {
            return group.key.isValid() == key.isValid() && group.key.toString() == key.toString();
        });
        if (it == result.end())
            it = result.insert(result.end(), Group{key, {}});
        it->rows.push_back(row);
    }
    return result;
}

QVariant GridView::groupValue(const Group &group, const QString &fieldName) const
{
    for (const Summary &summary : m_groupSummaries)
        if (summary.field.compare(fieldName, Qt::CaseInsensitive) == 0)
            return summaryValue(group.rows, summary);
    return {};
}

QString GridView::groupFooterText(const Group &group, int column) const
{
    return summaryText(m_groupSummaries, group.rows, column);
}

QString GridView::groupText(const Group &group) const
{
    // Headed by the group column's caption, or by the field name when the field has no column. The
    // value is formatted as in its first row's cell.
    const int column = columnOf(m_groupField);
    const QString caption = column >= 0 ? this->caption(column) : m_groupField;
    const QString value = group.rows.empty() || column < 0 ? group.key.toString()
                                                           : cellText(group.rows.front(), column);
    return caption + QStringLiteral(": ") + value;
}

void GridView::rebuildGroups()
{
    // Repainted on every rebuild, and rebuilds run on every data change.
    refreshFooter();
    if (m_groupField.isEmpty()) {
        // Clearing resets the hidden tree as well: only when it holds something.
        if (m_groupModel->rowCount() > 0 || m_groupModel->columnCount() > 0)
            m_groupModel->clear();
        return;
    }
    // The whole tree is rebuilt, so expansion state is lost; every group is expanded again at the
    // end.
    m_groupModel->clear();
    const int columns = columnCount();
    QStringList headers;
    for (int column = 0; column < columns; ++column)
        headers << caption(column);
    m_groupModel->setHorizontalHeaderLabels(headers);
    for (const Group &group : groups()) {
        // One item heads the group; its row spans all columns.
        QList<QStandardItem *> groupRow{new QStandardItem(groupText(group))};
        for (int row : group.rows) {
            QList<QStandardItem *> cells;
            for (int column = 0; column < columns; ++column) {
                auto *item = new QStandardItem(cellText(row, column));
                if (isNumeric(m_model->columnType(column)))
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                cells << item;
            }
            // The recordset row rides on the first cell for the tree's selection handler.
            if (!cells.isEmpty())
                cells.front()->setData(row, Qt::UserRole);
            groupRow.front()->appendRow(cells);
        }
        // With group summaries, each group ends in a bold footer row that carries no recordset
        // row.
        if (!m_groupSummaries.isEmpty()) {
            QList<QStandardItem *> footer;
            for (int column = 0; column < columns; ++column) {
                auto *item = new QStandardItem(groupFooterText(group, column));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                footer << item;
            }
            groupRow.front()->appendRow(footer);
        }
        m_groupModel->appendRow(groupRow);
        // The row just appended is made to span all columns.
        m_tree->setFirstColumnSpanned(m_groupModel->rowCount() - 1, {}, true);
    }
    m_tree->expandAll();
}
