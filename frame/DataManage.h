#pragma once

#include "platform/Connection.h"
#include "platform/Query.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <vector>

// Reads SELECT statements into disconnected recordsets and writes their pending rows back as
// generated INSERT, UPDATE and DELETE statements built from the table's metadata.
class TDataManage
{
public:
    explicit TDataManage(Connection *connection);

    RecordsetPtr OpenQuery(const QString &sql);
    void ExecuteCommand(const QString &sql);
    RecordsetPtr GetTableInfo(const QString &tableName);
    RecordsetPtr GetChanges(Recordset &recordset);
    void ApplyChanges(const QString &tableName, Recordset &changeSet);
    void SaveDataSet(const QString &tableName, Recordset &recordset);

    // Statement builders over the metadata rows that remain for a call.
    static QString BuildColumnList(const Recordset &metadata);
    static QString BuildValueList(const Recordset &metadata, const Recordset &row);
    static QString BuildSetList(const Recordset &metadata, const Recordset &row);
    static QString FormatSqlValue(const Recordset &row, const QString &columnName, const QString &columnType);
    static QString DateTimeToSqlText(const QDateTime &value);

private:
    // A table's columns as usp_GetTableInfo gives them, with its key and soft-delete column.
    struct TableMetadata
    {
        RecordsetPtr columns;
        QString key;
        bool softDelete = false;
    };
    // Read once per table and kept: the columns of a table do not change while a program runs.
    const TableMetadata &metadataOf(const QString &tableName);
    static RecordsetPtr keptColumns(const Recordset &metadata, const Recordset &changeSet);
    void applyRow(const QString &statement, const Recordset &row);
    void applyInserts(const QString &tableName, const Recordset &columns, Recordset &changeSet,
                      std::vector<Recordset::Bookmark> &inserts);
    // `valueLists` is one or more parenthesised value lists joined by commas.
    static QString insertStatement(const QString &tableName, const Recordset &columns, const QString &valueLists);
    QString statementFor(const QString &tableName, const Recordset &columns, const Recordset &row,
                         const QString &keyColumn, bool softDelete) const;

    Connection *m_connection;
    QHash<QString, TableMetadata> m_metadata;
    TableMetadata m_missingTable;
};

extern TDataManage *DataManage;
