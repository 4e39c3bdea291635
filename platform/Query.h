#pragma once

#include "platform/Connection.h"

// A query object on the connection: set its text, open it (rows) or execute it (no rows);
// its recordset stays until the next close.
class Query
{
public:
    explicit Query(Connection *connection) : m_connection(connection) {}

    void close() { m_recordset.reset(); }
    void setSql(const QString &sql) { m_sql = sql; }
    const QString &sql() const { return m_sql; }
    void open() { m_recordset = m_connection->query(m_sql); }
    int execSql() { return m_connection->execute(m_sql); }
    bool active() const { return bool(m_recordset); }
    Recordset &rs() const { return *m_recordset; }
    RecordsetPtr recordset() const { return m_recordset; }

private:
    Connection *m_connection;
    QString m_sql;
    RecordsetPtr m_recordset;
};
