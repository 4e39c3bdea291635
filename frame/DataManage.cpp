/*
 * Reads and writes tables for the windows through a single Connection. GetChanges copies a
 * recordset's pending rows into a change set with a RecordStatus column. ApplyChanges then turns
 * each row into an insert, update or delete, using column metadata from usp_GetTableInfo cached
 * per table in metadataOf. SaveDataSet joins the two steps and marks the rows saved only once the
 * caller's transaction commits. Failures are turned into AppException messages for the user.
 */
#include "frame/DataManage.h"

#include "frame/UniqueIndexes.h"
#include "platform/AppException.h"
#include "platform/SqlLiteral.h"

#include <QPointer>

TDataManage *DataManage = nullptr;

namespace {

// Appended as the last field of every change set, and read back to pick the statement for each
// row.
const QString RecordStatusField = QStringLiteral("RecordStatus");

QString statusText(UpdateStatus status)
{
    switch (status) {
    case UpdateStatus::Inserted: return QStringLiteral("INSERT");
    case UpdateStatus::Modified: return QStringLiteral("UPDATE");
    case UpdateStatus::Deleted: return QStringLiteral("DELETE");
    case UpdateStatus::Unchanged: break;
    }
    // Unchanged gives an empty status text.
    return {};
}

QString hexBytes(const QByteArray &bytes)
{
    // Builds PostgreSQL's hex form of bytea; for example, bytes 0x0A 0xFF become '\x0AFF'.
    return Sql::quoted(QStringLiteral("\\x") + QString::fromLatin1(bytes.toHex().toUpper()));
}

} // namespace

TDataManage::TDataManage(Connection *connection) : m_connection(connection) {}

RecordsetPtr TDataManage::OpenQuery(const QString &sql)
{
    try {
        return m_connection->query(sql);
    } catch (const DbException &error) {
        // A database error supplies its own user message, with the generic query message as
        // fallback.
        throw AppException(error.userMessage(QStringLiteral("查询数据失败，请检查语法是否正确！")));
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("查询数据失败，请检查语法是否正确！"));
    }
}

void TDataManage::ExecuteCommand(const QString &sql)
{
    try {
        m_connection->execute(sql);
    } catch (const DbException &error) {
        // Same mapping as OpenQuery, with the command message as fallback.
        throw AppException(error.userMessage(QStringLiteral("执行命令失败，请检查语法是否正确！")));
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("执行命令失败，请检查语法是否正确！"));
    }
}

RecordsetPtr TDataManage::GetTableInfo(const QString &tableName)
{
    // The result is read by column name: Column_Name, Column_Type and IsKey.
    return OpenQuery(QStringLiteral("select * from usp_GetTableInfo(%1)").arg(Sql::quoted(tableName)));
}

RecordsetPtr TDataManage::GetChanges(Recordset &recordset)
{
    // Any open edit is posted first, so it is counted among the pending rows.
    recordset.post();
    auto changes = std::make_shared<Recordset>();
    for (const FieldDef &field : recordset.fields())
        changes->addField(field.name, field.type, field.size, field.dbType);
    // The status field comes after every recordset field. Appending the status to each row's
    // values keeps them aligned: fields A, B give the row [a, b, "UPDATE"].
    changes->addField(RecordStatusField, FieldType::String, 20);

    // Read beside what the windows show: the rows are neither filtered nor moved.
    for (Recordset::PendingRow &row : recordset.pendingRows()) {
        row.values.push_back(statusText(row.status));
        changes->loadRow(std::move(row.values));
    }
    changes->first();
    return changes;
}

RecordsetPtr TDataManage::keptColumns(const Recordset &metadata, const Recordset &changeSet)
{
    auto kept = std::make_shared<Recordset>();
    for (const FieldDef &field : metadata.fields())
        kept->addField(field.name, field.type, field.size, field.dbType);
    const int nameColumn = metadata.requireField(QStringLiteral("Column_Name"));
    // Only metadata rows naming a field of the change set are kept. For table columns A, B, C with
    // a change set holding A and C, the statements name A and C, and B is left to the database.
    for (int row = 0; row < metadata.recordCount(); ++row) {
        if (!changeSet.hasField(metadata.valueAt(row, nameColumn).toString()))
            continue;
        QVector<QVariant> values(metadata.fieldCount());
        for (int c = 0; c < metadata.fieldCount(); ++c)
            values[c] = metadata.valueAt(row, c);
        kept->loadRow(std::move(values));
    }
    return kept;
}

const TDataManage::TableMetadata &TDataManage::metadataOf(const QString &tableName)
{
    // Cached under the lower-case name, so "Goods" and "goods" share one entry.
    const QString name = tableName.toLower();
    const auto kept = m_metadata.constFind(name);
    if (kept != m_metadata.constEnd())
        return *kept;
    TableMetadata table;
    table.columns = GetTableInfo(tableName);
    const int nameColumn = table.columns->requireField(QStringLiteral("Column_Name"));
    const int keyColumn = table.columns->requireField(QStringLiteral("IsKey"));
    for (int row = 0; row < table.columns->recordCount(); ++row) {
        const QString column = table.columns->valueAt(row, nameColumn).toString();
        // Only the first IsKey column becomes the key, so the Where clause uses that single
        // column.
        if (table.key.isEmpty() && table.columns->valueAt(row, keyColumn).toBool())
            table.key = column;
        // A column named Enable, in any letter case, turns deletes into updates that set it to
        // false.
        if (column.compare(QLatin1String("Enable"), Qt::CaseInsensitive) == 0)
            table.softDelete = true;
    }
    // A table not found (no columns) is asked for again next time.
    if (table.columns->isEmpty())
        return m_missingTable = table;
    return *m_metadata.insert(name, table);
}

void TDataManage::ApplyChanges(const QString &tableName, Recordset &changeSet)
{
    const TableMetadata &table = metadataOf(tableName);
    const RecordsetPtr columns = keptColumns(*table.columns, changeSet);
    std::vector<Recordset::Bookmark> inserts;
    for (changeSet.first(); !changeSet.eof(); changeSet.next()) {
        // A row that is not an INSERT first flushes the collected inserts, so rows reach the
        // database in change-set order. For example, INSERT, INSERT, UPDATE, INSERT gives one
        // two-row insert, the update, then a one-row insert after the loop.
        if (m_connection->inTransaction() && changeSet.text(RecordStatusField) == QLatin1String("INSERT")) {
            inserts.push_back(changeSet.bookmark());
            continue;
        }
        applyInserts(tableName, *columns, changeSet, inserts);
        applyRow(statementFor(tableName, *columns, changeSet, table.key, table.softDelete), changeSet);
    }
    applyInserts(tableName, *columns, changeSet, inserts);
}

// Consecutive new rows inside a transaction go as one statement of many rows, in one round
// trip. When it is refused, the rows are written again one by one, so that the failing row
// gets its own message; outside a transaction every row is its own statement, so that the
// rows before a failing one stay written.
void TDataManage::applyInserts(const QString &tableName, const Recordset &columns, Recordset &changeSet,
                               std::vector<Recordset::Bookmark> &inserts)
{
    if (inserts.empty())
        return;
    // Moving to each bookmark shifts the cursor, so the caller's position is restored at the end.
    const Recordset::Bookmark position = changeSet.bookmark();
    QStringList rows;
    for (const Recordset::Bookmark row : inserts) {
        changeSet.gotoBookmark(row);
        rows << QLatin1Char('(') + BuildValueList(columns, changeSet) + QLatin1Char(')');
    }
    try {
        // The savepoint lets a refused statement be undone without leaving the whole PostgreSQL
        // transaction aborted.
        m_connection->execute(QStringLiteral("savepoint velmar_rows; %1; release savepoint velmar_rows")
                                  .arg(insertStatement(tableName, columns, rows.join(QLatin1Char(',')))));
    } catch (const DbException &error) {
        // A lost connection or a conflict is no fault of a row: said as it is, not hidden by
        // the rollback to the savepoint that cannot run then.
        if (error.kind() != DbException::Kind::Refused && error.kind() != DbException::Kind::Overflow)
            throw;
        try {
            m_connection->execute(QStringLiteral("rollback to savepoint velmar_rows"));
        } catch (const DbException &rollbackError) {
            throw AppException(rollbackError.userMessage(QStringLiteral("更新数据失败！请检查输入是否合法！")));
        }
        for (const Recordset::Bookmark row : inserts) {
            changeSet.gotoBookmark(row);
            // An empty key is enough here because insert statements carry no Where clause.
            applyRow(statementFor(tableName, columns, changeSet, {}, false), changeSet);
        }
    }
    // Cleared so that the next flush does not write these rows again.
    inserts.clear();
    changeSet.gotoBookmark(position);
}

// A row whose update touches nothing was deleted by someone else: saving it would be lost.
// A code another workstation stored meanwhile gets the duplicate message of its window; a
// conflict, an overflow or a lost server their own; any other refusal blames the input.
void TDataManage::applyRow(const QString &statement, const Recordset &row)
{
    int touched = 0;
    try {
        touched = m_connection->execute(statement);
    } catch (const DbException &error) {
        // UniqueIndexes maps the violated constraint to its window's message; when that message is
        // empty, the database's own message or the generic input message is used.
        const QString duplicate = error.isUniqueViolation() ? UniqueIndexes::MessageFor(error.constraint(), row) : QString();
        throw AppException(!duplicate.isEmpty() ? duplicate
                                                : error.userMessage(QStringLiteral("更新数据失败！请检查输入是否合法！")));
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("更新数据失败！请检查输入是否合法！"));
    }
    // Only updates are checked this way; a delete that touches no row passes without error.
    if (touched == 0 && row.text(RecordStatusField) == QLatin1String("UPDATE"))
        throw AppException(QStringLiteral("操作失败，此记录已被其他用户删除！"));
}

QString TDataManage::insertStatement(const QString &tableName, const Recordset &columns, const QString &valueLists)
{
    return QStringLiteral("Insert into %1(%2) Values%3").arg(tableName, BuildColumnList(columns), valueLists);
}

QString TDataManage::statementFor(const QString &tableName, const Recordset &columns, const Recordset &row,
                                  const QString &keyColumn, bool softDelete) const
{
    const QString status = row.text(RecordStatusField);
    // The Where text is built for every row but used only by the update and delete forms.
    const QString where = QStringLiteral(" Where %1=%2").arg(keyColumn,
        keyColumn.isEmpty() || !row.hasField(keyColumn) ? QString() : Sql::quoted(row.text(keyColumn)));
    if (status == QLatin1String("INSERT"))
        return insertStatement(tableName, columns, QLatin1Char('(') + BuildValueList(columns, row) + QLatin1Char(')'));
    if (status == QLatin1String("UPDATE"))
        return QStringLiteral("Update %1 Set %2").arg(tableName, BuildSetList(columns, row)) + where;
    if (softDelete)
        return QStringLiteral("Update %1 Set Enable=false").arg(tableName) + where;
    // Without an Enable column, the row is removed by its key.
    return QStringLiteral("Delete from %1").arg(tableName) + where;
}

QString TDataManage::BuildColumnList(const Recordset &metadata)
{
    const int nameColumn = metadata.requireField(QStringLiteral("Column_Name"));
    QStringList names;
    // Column, value and set lists all walk the metadata rows in the same order, so the values line
    // up with the columns.
    for (int row = 0; row < metadata.recordCount(); ++row)
        names << metadata.valueAt(row, nameColumn).toString();
    return names.join(QLatin1Char(','));
}

QString TDataManage::BuildValueList(const Recordset &metadata, const Recordset &row)
{
    const int nameColumn = metadata.requireField(QStringLiteral("Column_Name"));
    const int typeColumn = metadata.requireField(QStringLiteral("Column_Type"));
    QStringList values;
    for (int r = 0; r < metadata.recordCount(); ++r)
        values << FormatSqlValue(row, metadata.valueAt(r, nameColumn).toString(),
                                 metadata.valueAt(r, typeColumn).toString().toLower());
    return values.join(QLatin1Char(','));
}

QString TDataManage::BuildSetList(const Recordset &metadata, const Recordset &row)
{
    const int nameColumn = metadata.requireField(QStringLiteral("Column_Name"));
    const int typeColumn = metadata.requireField(QStringLiteral("Column_Type"));
    QStringList pairs;
    for (int r = 0; r < metadata.recordCount(); ++r) {
        const QString name = metadata.valueAt(r, nameColumn).toString();
        pairs << name + QLatin1Char('=')
                + FormatSqlValue(row, name, metadata.valueAt(r, typeColumn).toString().toLower());
    }
    return pairs.join(QLatin1Char(','));
}

QString TDataManage::FormatSqlValue(const Recordset &row, const QString &columnName, const QString &columnType)
{
    const QVariant value = row.value(columnName);
    // A field the row lacks, and a null value, both become the SQL null literal.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("null");
    static const QStringList integers{"bigint", "integer", "int", "smallint", "int2", "int4", "int8"};
    static const QStringList decimals{"numeric", "decimal", "double precision", "float8", "real", "float4", "money"};
    static const QStringList stamps{"timestamp", "timestamp without time zone", "timestamptz",
                                    "timestamp with time zone", "date"};
    static const QStringList texts{"character varying", "varchar", "text", "character", "char", "bpchar",
                                   "citext", "uuid", "name"};
    // Types are matched in lower case, which the list builders apply before calling.
    if (integers.contains(columnType))
        return QString::number(value.toLongLong());
    if (columnType == QLatin1String("boolean") || columnType == QLatin1String("bool"))
        return Sql::boolean(value.toBool());
    if (decimals.contains(columnType))
        return Sql::number(value.toDouble());
    // A plain date becomes that day's midnight before formatting.
    if (stamps.contains(columnType))
        return Sql::quoted(DateTimeToSqlText(value.typeId() == QMetaType::QDate ? value.toDate().startOfDay()
                                                                                : value.toDateTime()));
    if (texts.contains(columnType))
        return Sql::quoted(value.toString());
    if (columnType == QLatin1String("bytea"))
        return hexBytes(value.toByteArray());
    return {};
}

QString TDataManage::DateTimeToSqlText(const QDateTime &value)
{
    return Sql::dateTimeText(value);
}

void TDataManage::SaveDataSet(const QString &tableName, Recordset &recordset)
{
    const RecordsetPtr changes = GetChanges(recordset);
    // The change set, not the recordset, is written, so the windows' view of the rows is left
    // untouched.
    ApplyChanges(tableName, *changes);
    // The rows stay pending until the caller's transaction has committed, so a failed save
    // can be made again.
    QPointer<Recordset> saved(&recordset);
    // Changes are accepted only after the commit. The QPointer skips this step if the recordset
    // has been destroyed by then.
    m_connection->whenCommitted([saved] {
        if (saved)
            saved->acceptChanges();
    });
}
