#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

// Field types of a recordset; decimals are read as double.
enum class FieldType { String, Integer, BigInt, Double, Boolean, DateTime, Date, Bytes };

struct FieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;       // characters of a text column, 0 when unlimited or not text
    QString dbType;     // the server's type name, empty for client-made columns
    QString label;      // caption shown for the field; empty = its name
    int precision = 0;  // digits of a numeric(precision, scale) column; 0 when unlimited
    int scale = 0;
};

enum class UpdateStatus { Unchanged, Modified, Inserted, Deleted };

// A disconnected client-side recordset: every row fetched, each with its update status and its
// old (as read) and current values. Edits stay pending until acceptChanges(); nothing here talks
// to the database. A null value is an invalid QVariant.
//
// Editing works as in a dataset: setValue() on a browsed row starts an edit, append() starts an
// insert with a new row at the end, post() stores the row (moving to another row posts too) and
// cancel() drops the edit or the unposted new row.
class Recordset : public QObject
{
    Q_OBJECT
public:
    enum class State { Browse, Edit, Insert };
    using Bookmark = quint64;
    using Hook = std::function<void(Recordset &)>;

    explicit Recordset(QObject *parent = nullptr);

    // Structure
    void addField(const QString &name, FieldType type, int size = 0, const QString &dbType = {});
    void setDigits(int field, int precision, int scale);
    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef &field(int index) const { return m_fields.at(index); }
    const QVector<FieldDef> &fields() const { return m_fields; }
    int fieldIndex(const QString &name) const;          // ignores case; -1 when missing
    bool hasField(const QString &name) const { return fieldIndex(name) >= 0; }
    int requireField(const QString &name) const;         // throws when missing
    void setDisplayLabel(const QString &name, const QString &label);   // ignored when missing
    QString displayLabel(int index) const;               // the label, or the name without one

    // Rows as read from the server; status Unchanged. Used by the data layer.
    void loadRow(QVector<QVariant> values);

    // Navigation over the visible rows (deleted rows are hidden)
    int recordCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.empty(); }
    int recNo() const { return m_current; }             // -1 when there is no row
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void first();
    void last();
    void next();
    void prior();
    void moveTo(int visibleRow);

    // Values of the current row
    QVariant value(const QString &name) const;
    QVariant value(int column) const;
    QVariant oldValue(const QString &name) const;
    QString text(const QString &name) const { return value(name).toString(); }
    double number(const QString &name) const { return value(name).toDouble(); }
    bool flag(const QString &name) const { return value(name).toBool(); }
    bool isNull(const QString &name) const { return !value(name).isValid(); }
    void setValue(const QString &name, const QVariant &value);
    void setValue(int column, const QVariant &value);
    UpdateStatus status() const;

    // Values of any visible row
    QVariant valueAt(int visibleRow, int column) const;
    QVariant oldValueAt(int visibleRow, int column) const;
    UpdateStatus statusAt(int visibleRow) const;

    // Editing
    State state() const { return m_state; }
    void edit();
    void append();
    void post();
    void cancel();
    void deleteRow();                                    // deletes the current row

    // Hooks run on editing; they may throw to refuse.
    void setOnNewRecord(Hook hook) { m_onNewRecord = std::move(hook); }
    void setBeforePost(Hook hook) { m_beforePost = std::move(hook); }
    void setAfterPost(Hook hook) { m_afterPost = std::move(hook); }

    // A filter on the client: a row condition.
    using RowFilter = std::function<bool(const Recordset &, int rowIndex)>;
    void setRowFilter(RowFilter filter);
    QVariant rawValue(int rowIndex, int column) const;   // for row filters: index into all rows

    // Bookmarks stay valid while the row exists.
    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark mark);

    // Pending changes
    // A pending row as a change set carries it: its current values, or those as read for a
    // deleted row.
    struct PendingRow
    {
        UpdateStatus status;
        QVector<QVariant> values;
    };
    // Every pending row in order, whatever the filter shows; reading them moves nothing and
    // tells the views nothing.
    std::vector<PendingRow> pendingRows() const;
    bool hasPendingChanges() const;
    void acceptChanges();   // every pending change becomes the stored state
    void cancelChanges();   // every pending change is undone

    void clear();           // no fields, no rows
    std::shared_ptr<Recordset> emptyCopy() const;   // the same fields, no rows, no hooks

signals:
    void reset();                       // rows or filter changed wholesale
    void rowAboutToBeAppended(int visibleRow);   // append(): a new row is about to be shown there
    void rowAppended(int visibleRow);
    void rowChanged(int visibleRow);
    void currentChanged(int visibleRow);

private:
    struct Row
    {
        Bookmark id = 0;
        UpdateStatus status = UpdateStatus::Unchanged;
        QVector<QVariant> current;
        QVector<QVariant> old;
    };

    int rowIndex() const;               // index into m_rows of the current row, -1 when none
    Row &currentRow();
    const Row &currentRow() const;
    bool visible(const Row &row, int index) const;
    void rebuildVisible(Bookmark keep);
    void placeCurrent(int visibleRow);  // without telling anyone
    void setCurrent(int visibleRow);
    void checkHasRow() const;
    QVariant coerce(const FieldDef &field, const QVariant &value) const;

    QVector<FieldDef> m_fields;
    QHash<QString, int> m_fieldIndex;   // case-folded name -> field; names are looked up on every access
    std::vector<Row> m_rows;
    std::vector<int> m_visible;         // indexes into m_rows
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Browse;
    QVector<QVariant> m_editBackup;
    Bookmark m_nextId = 1;
    RowFilter m_rowFilter;
    Hook m_onNewRecord;
    Hook m_beforePost;
    Hook m_afterPost;
};

using RecordsetPtr = std::shared_ptr<Recordset>;
