/*
 * Edits a grid cell with a combo box that holds a fixed list and writes the picked text to the
 * model.
 */
#include "platform/ChoiceDelegate.h"

#include <QComboBox>

ChoiceDelegate::ChoiceDelegate(QStringList choices, QObject *parent, int visibleItems)
    : QStyledItemDelegate(parent), m_choices(std::move(choices)), m_visibleItems(visibleItems)
{
}

QWidget *ChoiceDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->addItems(m_choices);
    box->setMaxVisibleItems(m_visibleItems);
    // Each pick emits commitData, so the value is written without leaving the cell. The const_cast
    // is needed because createEditor is const.
    connect(box, &QComboBox::activated, this, [this, box] {
        emit const_cast<ChoiceDelegate *>(this)->commitData(box);
    });
    return box;
}

void ChoiceDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = static_cast<QComboBox *>(editor);
    // A cell value that is not in the list gives index -1 and no selection, and setModelData then
    // writes nothing.
    box->setCurrentIndex(box->findText(index.data(Qt::EditRole).toString()));
}

void ChoiceDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const auto *box = static_cast<QComboBox *>(editor);
    if (box->currentIndex() >= 0)
        model->setData(index, box->currentText(), Qt::EditRole);
}
