/*
 * Keeps every fetched row in memory with its old values, its current values and a status, and
 * shows a filtered list of them through m_visible, which holds indexes into m_rows. Navigation,
 * values and editing address rows by their position in m_visible, while bookmarks are row ids that
 * survive filtering and erasure. Moving to another row posts an open edit first. Each change is
 * announced through the reset, append, row and current signals so views can follow.
 */
#include "platform/Recordset.h"

#include "platform/AppException.h"

#include <algorithm>

Recordset::Recordset(QObject *parent) : QObject(parent) {}

void Recordset::addField(const QString &name, FieldType type, int size, const QString &dbType)
{
    const QString key = name.toCaseFolded();
    if (!m_fieldIndex.contains(key))        // a repeated name finds the first field of it
        m_fieldIndex.insert(key, int(m_fields.size()));
    m_fields.push_back({name, type, size, dbType, {}});
    // Rows already loaded get a null in both copies, so every row keeps one value per field and
    // stays Unchanged.
    for (Row &row : m_rows) {
        row.current.push_back({});
        row.old.push_back({});
    }
}

void Recordset::setDigits(int field, int precision, int scale)
{
    m_fields[field].precision = precision;
    m_fields[field].scale = scale;
}

int Recordset::fieldIndex(const QString &name) const
{
    return m_fieldIndex.value(name.toCaseFolded(), -1);
}

int Recordset::requireField(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw AppException(QStringLiteral("字段%1不存在！").arg(name));
    return index;
}

void Recordset::loadRow(QVector<QVariant> values)
{
    // Extra values are dropped and missing ones become nulls: three values on five fields get two
    // nulls at the end.
    values.resize(m_fields.size());
    Row row;
    row.id = m_nextId++;
    row.old = values;
    row.current = std::move(values);
    m_rows.push_back(std::move(row));
    const int index = int(m_rows.size()) - 1;
    // The filter decides at once whether the row is shown; a hidden row still lives in m_rows.
    if (visible(m_rows.back(), index))
        m_visible.push_back(index);
    // The first shown row becomes current; while every loaded row is filtered out, m_current stays
    // -1 and each later load tries again.
    if (m_current < 0)
        setCurrent(0);
}

// ---- navigation ----

void Recordset::placeCurrent(int visibleRow)
{
    if (m_visible.empty()) {
        m_current = -1;
        m_eof = m_bof = true;
    } else {
        // Out-of-range positions are clamped: with three shown rows, 5 becomes 2 and -1 becomes 0.
        m_current = std::clamp(visibleRow, 0, int(m_visible.size()) - 1);
        m_eof = m_bof = false;
    }
}

void Recordset::setCurrent(int visibleRow)
{
    placeCurrent(visibleRow);
    emit currentChanged(m_current);
}

void Recordset::first()
{
    // Each move posts first, so an open edit is stored and its hooks run before the row changes; a
    // hook that throws stops the move.
    post();
    setCurrent(0);
}

void Recordset::last()
{
    post();
    setCurrent(int(m_visible.size()) - 1);
}

void Recordset::next()
{
    post();
    // On the last row, or with no row, only eof is set: nothing moves and no signal goes out.
    if (m_current < 0 || m_current + 1 >= int(m_visible.size())) {
        m_eof = true;
        return;
    }
    setCurrent(m_current + 1);
}

void Recordset::prior()
{
    post();
    // Likewise, on the first row only bof is set.
    if (m_current <= 0) {
        m_bof = true;
        return;
    }
    setCurrent(m_current - 1);
}

void Recordset::moveTo(int visibleRow)
{
    // Staying on the same row neither posts nor signals, so an open edit stays open.
    if (visibleRow == m_current)
        return;
    post();
    setCurrent(visibleRow);
}

int Recordset::rowIndex() const
{
    return m_current < 0 ? -1 : m_visible[m_current];
}

void Recordset::checkHasRow() const
{
    if (m_current < 0)
        throw AppException(QStringLiteral("数据集中没有记录！"));
}

Recordset::Row &Recordset::currentRow()
{
    checkHasRow();
    return m_rows[rowIndex()];
}

const Recordset::Row &Recordset::currentRow() const
{
    checkHasRow();
    return m_rows[rowIndex()];
}

// ---- values ----

QVariant Recordset::value(const QString &name) const
{
    return value(requireField(name));
}

QVariant Recordset::value(int column) const
{
    return currentRow().current.at(column);
}

QVariant Recordset::oldValue(const QString &name) const
{
    // The value as read or as last accepted; edits leave it alone until acceptChanges().
    return currentRow().old.at(requireField(name));
}

void Recordset::setValue(const QString &name, const QVariant &value)
{
    setValue(requireField(name), value);
}

void Recordset::setValue(int column, const QVariant &value)
{
    // The first change to a browsed row opens an edit and saves the row for cancel(); a row being
    // inserted is already in Insert state.
    if (m_state == State::Browse)
        edit();
    // Coercion runs after the edit is opened: a refused value throws with the row unchanged but
    // the state still Edit.
    currentRow().current[column] = coerce(m_fields.at(column), value);
    emit rowChanged(m_current);
}

UpdateStatus Recordset::status() const
{
    return currentRow().status;
}

QVariant Recordset::valueAt(int visibleRow, int column) const
{
    return m_rows.at(m_visible.at(visibleRow)).current.at(column);
}

QVariant Recordset::oldValueAt(int visibleRow, int column) const
{
    return m_rows.at(m_visible.at(visibleRow)).old.at(column);
}

UpdateStatus Recordset::statusAt(int visibleRow) const
{
    return m_rows.at(m_visible.at(visibleRow)).status;
}

QVariant Recordset::rawValue(int rowIndex, int column) const
{
    // rowIndex here counts all rows, hidden and deleted ones too, as a row filter receives them.
    return m_rows.at(rowIndex).current.at(column);
}

QVariant Recordset::coerce(const FieldDef &field, const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    // Blank text stands for null in the number and date types; a String field keeps it as text.
    const bool emptyText = value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
    bool ok = true;
    switch (field.type) {
    case FieldType::String:
        return value.toString();
    case FieldType::Integer:
    case FieldType::BigInt: {
        if (emptyText)
            return {};
        // Integer fields get int and BigInt fields qlonglong; text such as "1.5" or "abc" leaves
        // ok false and ends at the throw below.
        const qlonglong number = value.toLongLong(&ok);
        if (ok)
            return field.type == FieldType::Integer ? QVariant(int(number)) : QVariant(number);
        break;
    }
    case FieldType::Double: {
        if (emptyText)
            return {};
        const double number = value.toDouble(&ok);
        if (ok)
            return number;
        break;
    }
    case FieldType::Boolean:
        if (value.typeId() == QMetaType::QString) {
            // Text is read without case: "TRUE" and " 1 " give true, and other non-blank text such
            // as "yes" gives false rather than an error.
            const QString text = value.toString().trimmed().toLower();
            if (text.isEmpty())
                return {};
            return text == QLatin1String("true") || text == QLatin1String("1");
        }
        return value.toBool();
    case FieldType::DateTime: {
        if (emptyText)
            return {};
        // A bare date becomes the start of that day; any other value whose date-time conversion is
        // invalid throws.
        const QDateTime stamp = value.typeId() == QMetaType::QDate
            ? value.toDate().startOfDay() : value.toDateTime();
        if (stamp.isValid())
            return stamp;
        ok = false;
        break;
    }
    case FieldType::Date: {
        if (emptyText)
            return {};
        const QDate date = value.toDate();
        if (date.isValid())
            return date;
        ok = false;
        break;
    }
    case FieldType::Bytes:
        return value.toByteArray();
    }
    // Reached only through a break, when no number, date or date-time could be made from the
    // value.
    throw AppException(QStringLiteral("“%1”不是字段%2的有效值！").arg(value.toString(), field.name));
}

// ---- editing ----

void Recordset::edit()
{
    if (m_state != State::Browse)
        return;
    m_editBackup = currentRow().current;
    m_state = State::Edit;
}

void Recordset::append()
{
    post();
    Row row;
    row.id = m_nextId++;
    row.status = UpdateStatus::Inserted;
    row.current.resize(m_fields.size());
    row.old.resize(m_fields.size());
    m_rows.push_back(std::move(row));
    const int position = int(m_visible.size());
    // The signals before and after the row enters m_visible let a model bracket the insertion; the
    // new row is shown at the end whatever the filter says.
    emit rowAboutToBeAppended(position);
    m_visible.push_back(int(m_rows.size()) - 1);
    m_state = State::Insert;
    emit rowAppended(position);
    setCurrent(int(m_visible.size()) - 1);
    // The hook runs with the new row current and the state Insert, so its setValue calls fill the
    // row without opening an edit.
    if (m_onNewRecord)
        m_onNewRecord(*this);
}

void Recordset::post()
{
    if (m_state == State::Browse)
        return;
    // The hook runs first: if it throws, the state and status stay as they were and the row
    // remains open.
    if (m_beforePost)
        m_beforePost(*this);
    Row &row = currentRow();
    // Only an Unchanged row becomes Modified; an Inserted row stays Inserted however often it is
    // edited.
    if (m_state == State::Edit && row.status == UpdateStatus::Unchanged)
        row.status = UpdateStatus::Modified;
    m_state = State::Browse;
    m_editBackup.clear();
    emit rowChanged(m_current);
    if (m_afterPost)
        m_afterPost(*this);
}

void Recordset::cancel()
{
    if (m_state == State::Edit) {
        currentRow().current = m_editBackup;
        m_state = State::Browse;
        m_editBackup.clear();
        emit rowChanged(m_current);
    } else if (m_state == State::Insert) {
        const int position = m_current;
        m_rows.erase(m_rows.begin() + rowIndex());
        m_state = State::Browse;
        // Bookmark 0 is never a row id, because ids start at 1, so the cursor goes back to the
        // erased row's place, clamped to the last row.
        rebuildVisible(0);
        setCurrent(position);
    }
}

void Recordset::deleteRow()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // Any other open edit is cancelled, not posted, before the delete; checkHasRow throws when no
    // row is shown.
    cancel();
    checkHasRow();
    const int position = m_current;
    Row &row = currentRow();
    // A posted new row never came from the server, so it goes at once; a read row is only marked
    // Deleted and keeps its old values for pendingRows().
    if (row.status == UpdateStatus::Inserted) {
        m_rows.erase(m_rows.begin() + rowIndex());
    } else {
        row.status = UpdateStatus::Deleted;
    }
    rebuildVisible(0);
    // The cursor keeps its place, or moves up when the last row went: deleting position 2 of three
    // rows leaves two and lands on 1.
    setCurrent(std::min(position, int(m_visible.size()) - 1));
}

// ---- filters ----

bool Recordset::visible(const Row &row, int index) const
{
    // Deleted rows are always hidden; the filter gets the index into m_rows, which rawValue()
    // reads.
    return row.status != UpdateStatus::Deleted && (!m_rowFilter || m_rowFilter(*this, index));
}

void Recordset::rebuildVisible(Bookmark keep)
{
    m_visible.clear();
    // Without the kept row, the cursor keeps its old position, clamped to the new count.
    int keepPosition = -1;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        if (!visible(m_rows[i], i))
            continue;
        if (m_rows[i].id == keep)
            keepPosition = int(m_visible.size());
        m_visible.push_back(i);
    }
    // Whoever hears of the new rows (a grid, a window reading the current row) finds the
    // current row among them.
    placeCurrent(keepPosition >= 0 ? keepPosition : std::max(m_current, 0));
    emit reset();
    emit currentChanged(m_current);
}

void Recordset::setRowFilter(RowFilter filter)
{
    post();
    m_rowFilter = std::move(filter);
    // The cursor then goes to the first shown row, so currentChanged is sent twice.
    rebuildVisible(0);
    setCurrent(0);
}

// ---- bookmarks ----

Recordset::Bookmark Recordset::bookmark() const
{
    // 0 means no row; ids only grow from 1 and are not reused, not even after clear().
    return m_current < 0 ? 0 : currentRow().id;
}

bool Recordset::gotoBookmark(Bookmark mark)
{
    // Only shown rows are searched: a filtered or deleted row gives false and the cursor stays.
    for (int i = 0; i < int(m_visible.size()); ++i) {
        if (m_rows[m_visible[i]].id == mark) {
            moveTo(i);
            return true;
        }
    }
    return false;
}

// ---- pending changes ----

std::vector<Recordset::PendingRow> Recordset::pendingRows() const
{
    std::vector<PendingRow> pending;
    for (const Row &row : m_rows) {
        // An unposted edit leaves an Unchanged row out, while a new row counts as Inserted from
        // append() on.
        if (row.status != UpdateStatus::Unchanged)
            pending.push_back({row.status, row.status == UpdateStatus::Deleted ? row.old : row.current});
    }
    return pending;
}

bool Recordset::hasPendingChanges() const
{
    if (m_state != State::Browse)
        return true;
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [](const Row &row) { return row.status != UpdateStatus::Unchanged; });
}

void Recordset::acceptChanges()
{
    post();
    const Bookmark keep = bookmark();
    // Deleted rows go for good; the ids of the other rows, and so the kept bookmark, are
    // untouched.
    std::erase_if(m_rows, [](const Row &row) { return row.status == UpdateStatus::Deleted; });
    for (Row &row : m_rows) {
        row.old = row.current;
        row.status = UpdateStatus::Unchanged;
    }
    rebuildVisible(keep);
}

void Recordset::cancelChanges()
{
    // An open edit is dropped, not posted, before the rest is undone.
    cancel();
    const Bookmark keep = bookmark();
    // If the current row was a new one it is gone, and rebuildVisible falls back to its position.
    std::erase_if(m_rows, [](const Row &row) { return row.status == UpdateStatus::Inserted; });
    for (Row &row : m_rows) {
        row.current = row.old;
        row.status = UpdateStatus::Unchanged;
    }
    rebuildVisible(keep);
}

void Recordset::setDisplayLabel(const QString &name, const QString &label)
{
    const int index = fieldIndex(name);
    if (index >= 0)
        m_fields[index].label = label;
}

QString Recordset::displayLabel(int index) const
{
    const FieldDef &def = m_fields.at(index);
    return def.label.isEmpty() ? def.name : def.label;
}

void Recordset::clear()
{
    m_state = State::Browse;
    m_editBackup.clear();
    // The next id, the filter and the hooks stay, so a bookmark taken before clear() never matches
    // a later row.
    m_fields.clear();
    m_fieldIndex.clear();
    m_rows.clear();
    m_visible.clear();
    m_current = -1;
    m_eof = m_bof = true;
    emit reset();
}

std::shared_ptr<Recordset> Recordset::emptyCopy() const
{
    // The copy gets no rows, filter or hooks, and its ids start again from 1.
    auto copy = std::make_shared<Recordset>();
    copy->m_fields = m_fields;
    copy->m_fieldIndex = m_fieldIndex;
    return copy;
}
