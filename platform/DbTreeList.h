#pragma once

#include "platform/Recordset.h"

#include <QTreeWidget>

#include <vector>

// A tree over the visible rows of a recordset: each row is a node keyed by one field, hung
// under the row whose key its parent field holds (a node whose parent is not shown stands at
// the top level). One column shows and, when editable, edits a text field in place. The
// tree's current node and the recordset's current row follow each other.
class DbTreeList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit DbTreeList(QWidget *parent = nullptr);

    void setFields(const QString &keyField, const QString &parentField, const QString &displayField);
    void setRecordset(RecordsetPtr recordset);
    RecordsetPtr recordset() const { return m_recordset; }
    void setEditable(bool editable) { m_editable = editable; }

    // While updates are suspended the tree ignores the recordset; resuming rebuilds it.
    void beginUpdate() { ++m_suspended; }
    void endUpdate();

    // Focuses the current node and opens its text for editing.
    void editCurrent();

signals:
    // The recordset's current row became another row.
    void currentRowChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    void syncCurrentItem();
    void rowChanged(int visibleRow);
    void recordsetCurrentChanged();
    void itemCurrentChanged(QTreeWidgetItem *item);
    void itemEdited(QTreeWidgetItem *item, int column);
    QString textAt(int visibleRow, const QString &field) const;
    void notifyIfMoved();

    RecordsetPtr m_recordset;
    QString m_keyField;
    QString m_parentField;
    QString m_displayField;
    bool m_editable = false;
    int m_suspended = 0;
    bool m_syncing = false;
    std::vector<QTreeWidgetItem *> m_items;      // per visible row
    Recordset::Bookmark m_lastBookmark = 0;
    QList<QMetaObject::Connection> m_connections;
};
