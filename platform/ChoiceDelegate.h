#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// A grid cell editor that offers a fixed list and accepts nothing else; a choice is stored as
// soon as it is picked.
class ChoiceDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ChoiceDelegate(QStringList choices, QObject *parent, int visibleItems = 10);

    void setChoices(const QStringList &choices) { m_choices = choices; }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QStringList m_choices;
    int m_visibleItems;
};
