/*
 * Builds a tree widget from a recordset, one item per visible row, kept in m_items at the row's
 * index so a row number finds its item directly. Each item is hung under the item whose key
 * matches its parent field, compared case-insensitively. Recordset signals either rebuild the
 * whole tree or retitle one item. m_syncing marks changes the code makes to the tree itself, so
 * they are not echoed back as moves or edits of the recordset. m_suspended counts nested
 * beginUpdate calls. notifyIfMoved compares bookmarks so currentRowChanged fires once per real
 * move.
 */
#include "platform/DbTreeList.h"

#include "platform/UiHooks.h"

#include <QHash>
#include <QKeyEvent>
#include <QSet>

namespace {
// Each item carries its row index, its key text and its parent key text, read back by these roles.
constexpr int RowRole = Qt::UserRole;
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int ParentRole = Qt::UserRole + 2;
}

DbTreeList::DbTreeList(QWidget *parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { itemCurrentChanged(current); });
    connect(this, &QTreeWidget::itemChanged, this, &DbTreeList::itemEdited);
}

void DbTreeList::setFields(const QString &keyField, const QString &parentField, const QString &displayField)
{
    m_keyField = keyField;
    m_parentField = parentField;
    m_displayField = displayField;
}

// Old connections are dropped first so a previous recordset no longer drives this tree; the
// bookmark restarts at 0, so a new recordset whose current bookmark is nonzero emits
// currentRowChanged on the first rebuild.
void DbTreeList::setRecordset(RecordsetPtr recordset)
{
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_recordset = std::move(recordset);
    m_lastBookmark = 0;
    if (m_recordset) {
        Recordset *rs = m_recordset.get();
        const auto rebuildUnlessSuspended = [this] {
            if (!m_suspended)
                rebuild();
        };
        m_connections << connect(rs, &Recordset::reset, this, rebuildUnlessSuspended);
        m_connections << connect(rs, &Recordset::rowAppended, this, rebuildUnlessSuspended);
        m_connections << connect(rs, &Recordset::rowChanged, this, &DbTreeList::rowChanged);
        m_connections << connect(rs, &Recordset::currentChanged, this, &DbTreeList::recordsetCurrentChanged);
    }
    if (!m_suspended)
        rebuild();
}

void DbTreeList::endUpdate()
{
    // Only the outermost endUpdate rebuilds, e.g. begin, begin, end leaves 1 and the next end
    // reaches 0 and rebuilds; the positive check keeps an extra endUpdate from taking the count
    // below zero.
    if (m_suspended > 0 && --m_suspended == 0)
        rebuild();
}

QString DbTreeList::textAt(int visibleRow, const QString &field) const
{
    // An unknown field reads as empty text, so with no parent field set every node stands at the
    // top level.
    const int column = m_recordset->fieldIndex(field);
    return column < 0 ? QString() : m_recordset->valueAt(visibleRow, column).toString();
}

void DbTreeList::rebuild()
{
    // Expansion is remembered by key text, not by item, because every item is recreated below.
    QSet<QString> expanded;
    for (QTreeWidgetItem *item : m_items)
        if (item->isExpanded())
            expanded.insert(item->data(0, KeyRole).toString());

    // Clearing and refilling changes the current item, which must not move the recordset.
    m_syncing = true;
    clear();
    m_items.clear();
    const int rows = m_recordset ? m_recordset->recordCount() : 0;
    QHash<QString, QTreeWidgetItem *> byKey;
    for (int row = 0; row < rows; ++row) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, textAt(row, m_displayField));
        item->setData(0, RowRole, row);
        item->setData(0, KeyRole, textAt(row, m_keyField));
        item->setData(0, ParentRole, textAt(row, m_parentField));
        if (m_editable)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_items.push_back(item);
        // With duplicate keys the later row replaces the earlier one here, so children hang under
        // the last row holding that key.
        byKey.insert(textAt(row, m_keyField).toUpper(), item);
    }
    for (QTreeWidgetItem *item : m_items) {
        const QString parentKey = item->data(0, ParentRole).toString().toUpper();
        QTreeWidgetItem *parentItem = parentKey.isEmpty() ? nullptr : byKey.value(parentKey);
        // A row naming its own key as parent stays at the top level.
        if (parentItem && parentItem != item)
            parentItem->addChild(item);
        else
            addTopLevelItem(item);
    }
    for (QTreeWidgetItem *item : m_items)
        if (expanded.contains(item->data(0, KeyRole).toString()))
            item->setExpanded(true);
    m_syncing = false;
    syncCurrentItem();
    notifyIfMoved();
}

void DbTreeList::syncCurrentItem()
{
    if (!m_recordset)
        return;
    const int row = m_recordset->recNo();
    // A current row outside the item list leaves the tree with no current item.
    QTreeWidgetItem *item = row >= 0 && row < int(m_items.size()) ? m_items[row] : nullptr;
    if (item == currentItem())
        return;
    m_syncing = true;
    // Ancestors are expanded so the new current node is visible.
    for (QTreeWidgetItem *up = item ? item->parent() : nullptr; up; up = up->parent())
        up->setExpanded(true);
    setCurrentItem(item);
    m_syncing = false;
}

void DbTreeList::notifyIfMoved()
{
    const Recordset::Bookmark mark = m_recordset ? m_recordset->bookmark() : 0;
    if (mark == m_lastBookmark)
        return;
    m_lastBookmark = mark;
    emit currentRowChanged();
}

void DbTreeList::rowChanged(int visibleRow)
{
    if (m_suspended || visibleRow < 0 || visibleRow >= int(m_items.size()))
        return;
    QTreeWidgetItem *item = m_items[visibleRow];
    // A changed parent means the node must move, which only a rebuild does; otherwise just the
    // text is refreshed.
    if (item->data(0, ParentRole).toString() != textAt(visibleRow, m_parentField)) {
        rebuild();
        return;
    }
    m_syncing = true;
    item->setText(0, textAt(visibleRow, m_displayField));
    m_syncing = false;
}

void DbTreeList::recordsetCurrentChanged()
{
    if (m_suspended)
        return;
    syncCurrentItem();
    notifyIfMoved();
}

void DbTreeList::itemCurrentChanged(QTreeWidgetItem *item)
{
    if (m_syncing || !item || !m_recordset)
        return;
    // A row whose post is refused cannot be left: the tree goes back to it.
    if (!UiHooks::guarded([&] { m_recordset->moveTo(item->data(0, RowRole).toInt()); }))
        QMetaObject::invokeMethod(this, &DbTreeList::syncCurrentItem, Qt::QueuedConnection);
}

void DbTreeList::itemEdited(QTreeWidgetItem *item, int column)
{
    // m_syncing filters out the itemChanged signals raised by setText in rebuild and rowChanged.
    if (m_syncing || column != 0 || !m_recordset)
        return;
    // Called from inside the tree's commit, where no exception may pass.
    UiHooks::guarded([&] {
        m_recordset->moveTo(item->data(0, RowRole).toInt());
        m_recordset->setValue(m_displayField, item->text(0));
        m_recordset->post();
    });
}

void DbTreeList::editCurrent()
{
    setFocus();
    if (QTreeWidgetItem *item = currentItem())
        editItem(item, 0);
}

void DbTreeList::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Enter opens the editor only when editing is allowed and none is open; otherwise the tree
    // handles the key.
    if (enter && m_editable && currentItem() && state() != QAbstractItemView::EditingState) {
        editItem(currentItem(), 0);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}
