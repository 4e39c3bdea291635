#pragma once

#include "platform/Recordset.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct pg_conn;

struct ConnectionParams
{
    QString host;
    QString port;
    QString database;
    QString user;
    QString password;

    // A server name is "host" or "host\port"; the computer's own name means this computer.
    static ConnectionParams fromServerName(const QString &serverName, const QString &database,
                                           const QString &user, const QString &password);
};

// The one database connection of a program: it opens on first use and stays open.
// Statements are sent as plain text, never scanned for parameter markers.
// Every failure raises DbException, which tells a refused statement (with the server's own
// text) from a conflict with another user, an overflow and a lost server.
//
// Reconnecting: a session found dead before a statement is replaced by a new one only when no
// transaction is open; a statement is sent again only outside a transaction and only when the
// server answered it by ending the session (so it never ran), and a transaction whose
// session is lost fails as a whole (every later statement of it, and its commit, raise
// ServerGone until it is rolled back). Starting a transaction may replace a dead session, as
// nothing of it has run. A session lost during COMMIT is resolved by what the transaction wrote:
// with commit marks on, each writing transaction leaves a mark of the client's making just
// before COMMIT, and a new session looks for it; never by the transaction's id, which a server
// crash can hand out again. When no answer can be had, or marks are off, CommitUnknown.
class Connection
{
public:
    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Both hand the answered commit marks back (at most a moment's wait, so that a dead line
    // never holds a program's end) and close an open connection.
    ~Connection();
    void setParams(const ConnectionParams &params);
    const ConnectionParams &params() const { return m_params; }
    bool isOpen() const;
    void open();
    void close();

    RecordsetPtr query(const QString &sql);             // a statement that returns rows
    int execute(const QString &sql);                    // returns the count of rows touched

    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return m_inTransaction; }

    // Marks each writing transaction (udf_MarkCommit, udf_CommitMarked of the shop database);
    // off for connections to other databases.
    void setCommitMarks(bool on) { m_commitMarks = on; }
    // Whether the transaction that wrote a commit mark is stored; Unknown while the server
    // cannot tell (unreachable, or the transaction still running after a while). Once told,
    // the answer stays the same however often it is asked.
    enum class Outcome { Committed, Aborted, Unknown };
    Outcome outcomeOf(const QString &mark);
    // The mark of the last transaction whose commit ended in CommitUnknown; empty when none
    // (or when marks are off).
    const QString &unresolvedCommit() const { return m_unresolvedCommit; }
    // Runs `action` once the open transaction has committed (at once when none is open);
    // dropped when it rolls back. Recordsets accept their saved rows this way.
    void whenCommitted(std::function<void()> action);
    // Runs `work` in a transaction: committed when it returns, rolled back when it throws.
    void runInTransaction(const std::function<void()> &work);

private:
    bool isBroken();
    void ensureOpen();
    struct MarkedCommit
    {
        QString mark;           // empty when the transaction wrote nothing
        QStringList kept;       // spent marks still to be cleared
    };
    MarkedCommit markCommit();
    void handBackMarksAndClose();
    void resolveLostCommit(const QString &mark);
    struct Result;
    Result run(const QString &sql);
    Result send(const QString &sql);

    ConnectionParams m_params;
    pg_conn *m_conn = nullptr;
    bool m_inTransaction = false;
    std::vector<std::function<void()>> m_commitActions;
    QString m_unresolvedCommit;
    bool m_commitMarks = false;
    QStringList m_spentMarks;       // marks whose answer is known, until they are really deleted
    bool m_sessionEnding = false;
};
