/*
 * A combo box lists codes with a second column of names, over a two-column item model whose code
 * item also carries the row's key and name in its data. setRows fills the model from a recordset.
 * showKey selects the row holding a key, and the activated signal shows the chosen name, so the
 * name box follows both the program and the user. showPopup widens the table list to its columns
 * before it opens. The name box is created on the combo's parent, not inside the combo, so the
 * window lays it out beside it.
 */
#include "platform/LookupCombo.h"

#include "platform/NameBox.h"
#include "platform/Recordset.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

namespace {

// Kept apart from Qt::UserRole, which holds the key that findData searches.
constexpr int NameRole = Qt::UserRole + 1;

} // namespace

LookupCombo::LookupCombo(const QString &keyField, const QString &codeField, const QString &nameField,
                         const QStringList &captions, QWidget *parent)
    : QComboBox(parent), m_keyField(keyField), m_codeField(codeField), m_nameField(nameField)
{
    auto *rows = new QStandardItemModel(0, 2, this);
    rows->setHorizontalHeaderLabels(captions);
    setModel(rows);
    auto *list = new QTableView(this);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    setView(list);
    m_nameBox = new QLineEdit(parent);
    m_nameBox->setEnabled(false);
    ShowFromStart(m_nameBox);
    connect(this, &QComboBox::activated, this, &LookupCombo::showName);
}

void LookupCombo::setRows(const Recordset *rows)
{
    // The model set in the constructor; emptying it first means a null recordset leaves an empty
    // list.
    auto *items = static_cast<QStandardItemModel *>(model());
    items->setRowCount(0);
    if (!rows)
        return;
    const int key = rows->fieldIndex(m_keyField);
    const int code = rows->fieldIndex(m_codeField);
    const int name = rows->fieldIndex(m_nameField);
    for (int r = 0; r < rows->recordCount(); ++r) {
        auto *codeItem = new QStandardItem(rows->valueAt(r, code).toString());
        codeItem->setData(rows->valueAt(r, key), Qt::UserRole);
        // Both the key and the name ride on the code item, so showKey and showName need only one
        // item per row.
        codeItem->setData(rows->valueAt(r, name), NameRole);
        items->appendRow({codeItem, new QStandardItem(rows->valueAt(r, name).toString())});
    }
}

void LookupCombo::showKey(const QVariant &key)
{
    // A null key selects nothing without a search; findData compares the Qt::UserRole data of the
    // code column.
    const int index = key.isNull() ? -1 : findData(key);
    setCurrentIndex(index);
    // setCurrentIndex does not emit activated, so the name is set here.
    showName(index);
}

void LookupCombo::showName(int index)
{
    m_nameBox->setText(index >= 0 ? itemData(index, NameRole).toString() : QString());
}

void LookupCombo::showPopup()
{
    fitListToRows();
    QComboBox::showPopup();
}

// The list takes the width its columns need; the popup grows to the list's minimum width.
void LookupCombo::fitListToRows()
{
    QAbstractItemView *rows = view();
    auto *list = static_cast<QTableView *>(rows);
    const QHeaderView *header = list->horizontalHeader();
    // Both sides of the frame are counted: columns needing 80 and 240 inside a 1-pixel frame give
    // 2 + 80 + 240 = 322.
    int width = 2 * list->frameWidth();
    for (int column = 0; column < header->count(); ++column) {
        const int needed = std::max(rows->sizeHintForColumn(column), header->sectionSizeHint(column));
        list->setColumnWidth(column, needed);
        width += needed;
    }
    // A scroll bar appears only when there are more rows than the popup shows at once.
    if (count() > maxVisibleItems())
        width += list->verticalScrollBar()->sizeHint().width();
    list->setMinimumWidth(width);
}
