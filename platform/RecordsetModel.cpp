/*
 * Shows a Recordset's visible rows as a flat table and maps each column to a field, either by
 * position or through a list of chosen names. The recordset's signals are passed on as model
 * resets, row insertions and row changes, so views follow edits made in code. Edits from views go
 * through setData, which moves the recordset to the row, sets the value and posts it, and undoes
 * the edit when the recordset refuses it.
 */
#include "platform/RecordsetModel.h"

#include "platform/UiHooks.h"
#include "platform/ValueChange.h"

RecordsetModel::RecordsetModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecordsetModel::setRecordset(RecordsetPtr recordset)
{
    // The old connections are cut inside the reset, so no signal from the old recordset reaches
    // views that already know the new one.
    beginResetModel();
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_recordset = std::move(recordset);
    if (m_recordset)
        connectRecordset();
    endResetModel();
}

// A new or changed row is told to the views as such: a whole reset would cost them their
// current row, selection and layout on every added line.
void RecordsetModel::connectRecordset()
{
    Recordset *rs = m_recordset.get();
    m_connections << connect(rs, &Recordset::reset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // The recordset's two append signals bracket the insertion, so views see exactly one new row
    // at its position.
    m_connections << connect(rs, &Recordset::rowAboutToBeAppended, this,
                             [this](int row) { beginInsertRows({}, row, row); });
    m_connections << connect(rs, &Recordset::rowAppended, this, [this] { endInsertRows(); });
    m_connections << connect(rs, &Recordset::rowChanged, this, [this](int row) {
        // -1 means no current row and is ignored; otherwise every column of the row is refreshed.
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

void RecordsetModel::setColumns(const QStringList &fieldNames)
{
    beginResetModel();
    m_columns = fieldNames;
    // An empty list returns to showing every field, unlike clearColumns().
    m_explicitColumns = !fieldNames.isEmpty();
    endResetModel();
}

void RecordsetModel::clearColumns()
{
    beginResetModel();
    m_columns.clear();
    m_explicitColumns = true;
    endResetModel();
}

void RecordsetModel::addColumn(const QString &fieldName)
{
    // Leaving every-field mode, or having no recordset, changes the columns wholesale, so a reset
    // is used; in the first case the added name becomes the only column.
    if (!m_explicitColumns || !m_recordset) {
        beginResetModel();
        if (!m_explicitColumns)
            m_columns.clear();
        m_columns.append(fieldName);
        m_explicitColumns = true;
        endResetModel();
        return;
    }
    // Otherwise the column is appended as a true insertion, which keeps the views' state.
    const int column = int(m_columns.size());
    beginInsertColumns({}, column, column);
    m_columns.append(fieldName);
    m_explicitColumns = true;
    endInsertColumns();
}

FieldType RecordsetModel::columnType(int column) const
{
    const int field = fieldOf(column);
    return field < 0 ? FieldType::String : m_recordset->field(field).type;
}

QString RecordsetModel::columnField(int column) const
{
    const int field = fieldOf(column);
    return field < 0 ? QString() : m_recordset->field(field).name;
}

int RecordsetModel::columnOf(const QString &fieldName) const
{
    // Names compare without case; a column whose field is missing has an empty name.
    for (int c = 0; c < columnCount(); ++c)
        if (columnField(c).compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void RecordsetModel::setCaption(const QString &fieldName, const QString &caption)
{
    m_captions.insert(fieldName.toLower(), caption);
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void RecordsetModel::setReadOnly(const QString &fieldName, bool readOnly)
{
    // No signal is sent: the new flags apply when the views next ask.
    if (readOnly)
        m_readOnly.insert(fieldName.toLower());
    else
        m_readOnly.remove(fieldName.toLower());
}

int RecordsetModel::fieldOf(int column) const
{
    if (!m_recordset || column < 0)
        return -1;
    if (!m_explicitColumns)
        return column < m_recordset->fieldCount() ? column : -1;
    // A listed name that is not a field gives -1, so the column has a header but no data and
    // cannot be edited.
    return column < m_columns.size() ? m_recordset->fieldIndex(m_columns.at(column)) : -1;
}

int RecordsetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_recordset ? 0 : m_recordset->recordCount();
}

int RecordsetModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_recordset)
        return 0;
    return m_explicitColumns ? int(m_columns.size()) : m_recordset->fieldCount();
}

QVariant RecordsetModel::data(const QModelIndex &index, int role) const
{
    const int field = fieldOf(index.column());
    if (field < 0 || index.row() >= rowCount())
        return {};
    const QVariant value = m_recordset->valueAt(index.row(), field);
    const FieldType type = m_recordset->field(field).type;
    // A boolean shows only as a checkbox, never as text.
    if (type == FieldType::Boolean) {
        if (role == Qt::CheckStateRole)
            return value.toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole) {
        if (type == FieldType::DateTime && value.isValid()) {
            const QDateTime stamp = value.toDateTime();
            // A date-time at midnight shows as the date alone, any other one with its time.
            return stamp.time() == QTime(0, 0) ? stamp.toString(QStringLiteral("yyyy-M-d"))
                                               : stamp.toString(QStringLiteral("yyyy-M-d h:mm:ss"));
        }
        if (type == FieldType::Date && value.isValid())
            return value.toDate().toString(QStringLiteral("yyyy-M-d"));
        return value;
    }
    if (role == Qt::EditRole)
        return value;
    if (role == Qt::TextAlignmentRole && (type == FieldType::Double || type == FieldType::Integer
                                          || type == FieldType::BigInt))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool RecordsetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int field = fieldOf(index.column());
    if (field < 0 || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    QVariant stored = value;
    // A checkbox answers with a check state, turned here into the boolean the field stores; any
    // role other than EditRole is refused.
    if (role == Qt::CheckStateRole)
        stored = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    // An unchanged value returns at once, so no edit is opened and the row does not become
    // Modified.
    if (holds(index.row(), field, stored))
        return true;
    // Called by the views from inside their commit, where no exception may pass: a refused value
    // is shown and the row stays as it was.
    return UiHooks::guarded([&] {
        // moveTo posts any edit that is open on another row before this one changes.
        m_recordset->moveTo(index.row());
        try {
            m_recordset->setValue(field, stored);
            m_recordset->post();
        } catch (...) {
            // A refused value or a throwing hook leaves a half-made edit; cancel drops it before
            // the exception goes on.
            m_recordset->cancel();
            throw;
        }
    });
}

// An editor left as it was opened stores what the cell holds: no change, the row stays as it is.
bool RecordsetModel::holds(int row, int field, const QVariant &value) const
{
    return !IsChange(m_recordset->valueAt(row, field), value);
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex &index) const
{
    const int field = fieldOf(index.column());
    if (field < 0)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const bool readOnly = m_allReadOnly || m_readOnly.contains(m_recordset->field(field).name.toLower());
    if (!readOnly) {
        // Booleans are edited through their checkbox, every other type through an editor.
        result |= m_recordset->field(field).type == FieldType::Boolean ? Qt::ItemIsUserCheckable
                                                                       : Qt::ItemIsEditable;
    }
    return result;
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return caption(section);
}

QString RecordsetModel::caption(int column) const
{
    const int field = fieldOf(column);
    // A column without a field is captioned by its listed name.
    if (field < 0)
        return column < m_columns.size() ? m_columns.at(column) : QString();
    const QString name = m_recordset->field(field).name;
    // A caption set here wins over the field's display label.
    return m_captions.value(name.toLower(), m_recordset->displayLabel(field));
}
