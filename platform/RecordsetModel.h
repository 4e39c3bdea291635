#pragma once

#include "platform/Recordset.h"

#include <QAbstractTableModel>
#include <QSet>

// A table model over the visible rows of a recordset, for the grids. Columns are the
// recordset's fields, or a chosen list of them; edits go through the recordset and are
// posted at once, so its hooks run as in a dataset.
class RecordsetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit RecordsetModel(QObject *parent = nullptr);

    void setRecordset(RecordsetPtr recordset);
    RecordsetPtr recordset() const { return m_recordset; }

    // Field names shown as columns, in order; empty = every field.
    void setColumns(const QStringList &fieldNames);
    void clearColumns();                                 // no columns until some are added
    void addColumn(const QString &fieldName);
    FieldType columnType(int column) const;             // String when the column has no field
    QString columnField(int column) const;
    int columnOf(const QString &fieldName) const;       // -1 when not shown
    void setCaption(const QString &fieldName, const QString &caption);
    void setReadOnly(const QString &fieldName, bool readOnly);
    void setReadOnly(bool readOnly) { m_allReadOnly = readOnly; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // The caption of a column: the one set here, else the field's display label.
    QString caption(int column) const;

    int fieldOf(int column) const;              // index of the column's field, -1 when none

private:
    void connectRecordset();
    bool holds(int row, int field, const QVariant &value) const;

    RecordsetPtr m_recordset;
    QStringList m_columns;
    bool m_explicitColumns = false;              // true: m_columns even when empty
    QHash<QString, QString> m_captions;          // lower-case field name -> caption
    QSet<QString> m_readOnly;                    // lower-case field names
    bool m_allReadOnly = false;
    QList<QMetaObject::Connection> m_connections;
};
