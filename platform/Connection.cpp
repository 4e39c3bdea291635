#include "platform/Connection.h"

#include "platform/AppException.h"
#include "platform/ErrorText.h"
#include "platform/GuidText.h"
#include "platform/SqlLiteral.h"

#include <QSysInfo>
#include <QTimeZone>

#include <libpq-fe.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Type OIDs of PostgreSQL's built-in types (pg_type.dat); others, citext among them, read as text.
enum Oid_ : Oid {
    BoolOid = 16, ByteaOid = 17, Int8Oid = 20, Int2Oid = 21, Int4Oid = 23, OidOid = 26,
    Float4Oid = 700, Float8Oid = 701, NumericOid = 1700, DateOid = 1082,
    TimestampOid = 1114, TimestampTzOid = 1184, VarcharOid = 1043, BpcharOid = 1042,
};

struct TypeInfo
{
    FieldType type;
    const char *dbType;
};

TypeInfo typeOf(Oid oid)
{
    switch (oid) {
    case BoolOid: return {FieldType::Boolean, "boolean"};
    case ByteaOid: return {FieldType::Bytes, "bytea"};
    case Int8Oid: return {FieldType::BigInt, "bigint"};
    case Int2Oid: return {FieldType::Integer, "smallint"};
    case Int4Oid: return {FieldType::Integer, "integer"};
    case OidOid: return {FieldType::BigInt, "oid"};
    case Float4Oid: return {FieldType::Double, "real"};
    case Float8Oid: return {FieldType::Double, "double precision"};
    case NumericOid: return {FieldType::Double, "numeric"};
    case DateOid: return {FieldType::Date, "date"};
    case TimestampOid: return {FieldType::DateTime, "timestamp without time zone"};
    case TimestampTzOid: return {FieldType::DateTime, "timestamp with time zone"};
    case VarcharOid: return {FieldType::String, "character varying"};
    case BpcharOid: return {FieldType::String, "character"};
    default: return {FieldType::String, "text"};
    }
}

QVariant parseValue(FieldType type, const char *text, int length)
{
    switch (type) {
    case FieldType::Boolean:
        return text[0] == 't';
    case FieldType::Integer:
        return QByteArrayView(text, length).toInt();
    case FieldType::BigInt:
        return QByteArrayView(text, length).toLongLong();
    case FieldType::Double:
        return QByteArrayView(text, length).toDouble();
    case FieldType::Date:
        return QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate);
    case FieldType::DateTime: {
        // "2008-03-05 09:07:00[.fff][+zz]" with DateStyle ISO
        QString stamp = QString::fromLatin1(text, length);
        stamp.replace(10, 1, QLatin1Char('T'));
        QDateTime value = QDateTime::fromString(stamp, Qt::ISODateWithMs);
        if (!value.isValid())
            value = QDateTime::fromString(stamp.left(19), Qt::ISODate);
        return value.toLocalTime();
    }
    case FieldType::Bytes: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        QByteArray value(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return value;
    }
    case FieldType::String:
        break;
    }
    return QString::fromUtf8(text, length);
}

QString serverText(const pg_conn *conn, const PGresult *result)
{
    const char *message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn);
    return QString::fromUtf8(message).trimmed();
}

// Commit marks as an SQL array.
QString marksArray(const QStringList &marks)
{
    QStringList quoted;
    for (const QString &mark : marks)
        quoted.append(Sql::quoted(mark));
    return QStringLiteral("array[%1]::varchar[]").arg(quoted.join(QLatin1Char(',')));
}

QString errorField(const PGresult *result, int field)
{
    return result ? QString::fromUtf8(PQresultErrorField(result, field)) : QString();
}

// Long enough for a live server to answer a small statement, short enough not to be felt
// when a program ends.
constexpr std::chrono::milliseconds HandBackTime{2000};

// Runs `sql` on a session that is closed next, waiting for its answer at most `time`: a send
// into a dead line is taken by the system and never fails quickly, so the wait is bounded on
// this side. Every message counts, the last (ReadyForQuery) too: a result is fetched only while
// the session is not busy, since PQgetResult waits for the next message without end. The
// session is left non-blocking, so that closing it does not wait either.
void runWithin(pg_conn *conn, const QString &sql, std::chrono::milliseconds time)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + time;
    if (PQsetnonblocking(conn, 1) != 0 || PQsendQuery(conn, sql.toUtf8().constData()) == 0)
        return;
    for (;;) {
        const int unsent = PQflush(conn);
        if (unsent < 0)
            return;
        if (unsent == 0 && !PQisBusy(conn)) {
            PGresult *result = PQgetResult(conn);
            if (!result)
                return;
            PQclear(result);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return;
        pollfd ready{PQsocket(conn), short(POLLIN | (unsent ? POLLOUT : 0)), 0};
        if ((poll(&ready, 1, int(left.count())) < 0 && errno != EINTR) || PQconsumeInput(conn) == 0)
            return;
    }
}

} // namespace

struct Connection::Result
{
    std::unique_ptr<PGresult, decltype(&PQclear)> handle{nullptr, &PQclear};
    bool ok = false;
    bool ended = false;         // the server ended the session instead of running the statement

    // The result, or its failure raised as what it is.
    Result check(const pg_conn *conn);
};

DbException DbException::connectFailed(const QString &driverText)
{
    return DbException(ErrorText::explained(driverText), Kind::ServerGone, driverText);
}

ConnectionParams ConnectionParams::fromServerName(const QString &serverName, const QString &database,
                                                  const QString &user, const QString &password)
{
    ConnectionParams params{serverName.trimmed(), {}, database, user, password};
    const int slash = params.host.indexOf(QLatin1Char('\\'));
    if (slash >= 0) {
        params.port = params.host.mid(slash + 1).trimmed();
        params.host = params.host.left(slash).trimmed();
    }
    if (params.host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0
        || params.host == QLatin1String("."))
        params.host = QStringLiteral("localhost");
    return params;
}

Connection::~Connection()
{
    handBackMarksAndClose();
}

void Connection::setParams(const ConnectionParams &params)
{
    handBackMarksAndClose();
    m_spentMarks.clear();
    m_params = params;
}

bool Connection::isOpen() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

void Connection::open()
{
    close();
    const QByteArray host = m_params.host.toUtf8();
    const QByteArray port = m_params.port.toUtf8();
    const QByteArray dbname = m_params.database.toUtf8();
    const QByteArray user = m_params.user.toUtf8();
    const QByteArray password = m_params.password.toUtf8();
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    const QByteArray options = "-c DateStyle=ISO,YMD -c standard_conforming_strings=on"
        + (zone.isEmpty() ? QByteArray() : " -c TimeZone=" + zone);
    // Keyword arrays: a typed server name can never add other connection parameters.
    // Keep-alives and a time-out for unanswered sends: a dead line (cable pulled, server's
    // computer off) ends a waiting statement within about a minute instead of two hours.
    std::vector<const char *> keys{"dbname", "user", "password", "client_encoding",
                                   "options", "connect_timeout", "application_name",
                                   "keepalives", "keepalives_idle", "keepalives_interval",
                                   "keepalives_count", "tcp_user_timeout"};
    std::vector<const char *> values{dbname.constData(), user.constData(), password.constData(),
                                     "UTF8", options.constData(), "5", "VelmarPOS",
                                     "1", "20", "10", "3", "60000"};
    if (!host.isEmpty()) {
        keys.push_back("host");
        values.push_back(host.constData());
    }
    if (!port.isEmpty()) {
        keys.push_back("port");
        values.push_back(port.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString message = serverText(m_conn, nullptr);
        close();
        throw DbException::connectFailed(message);
    }
    m_sessionEnding = false;
    // Notices are not shown; a FATAL message that arrives while the session is idle is the
    // server ending it, and is kept as such. So is the warning with which a server ends every
    // session when one of its processes crashed (57P02): it comes before the line closes.
    PQsetNoticeReceiver(m_conn, [](void *self, const PGresult *notice) {
        const char *severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
        const char *state = PQresultErrorField(notice, PG_DIAG_SQLSTATE);
        if ((severity && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
            || (state && qstrcmp(state, "57P02") == 0))
            static_cast<Connection *>(self)->m_sessionEnding = true;
    }, this);
}

void Connection::close()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_inTransaction = false;
    m_commitActions.clear();
}

bool Connection::isBroken()
{
    // Reads what the server sent meanwhile without waiting: a session the server ended is
    // seen here, before a statement is sent into it.
    if (isOpen())
        PQconsumeInput(m_conn);
    return !isOpen() || m_sessionEnding;
}

void Connection::ensureOpen()
{
    if (!isBroken())
        return;
    if (m_inTransaction)
        throw DbException(DbException::Kind::ServerGone, QStringLiteral("connection lost inside a transaction"));
    open();
}

Connection::Result Connection::run(const QString &sql)
{
    ensureOpen();
    Result result = send(sql);
    if (!result.ended || m_inTransaction)
        return result.check(m_conn);
    // The server ended the session before the statement ran (it never runs a statement of a
    // session it is ending): outside a transaction it is sent once more on a new session.
    open();
    return send(sql).check(m_conn);
}

Connection::Result Connection::send(const QString &sql)
{
    Result result;
    result.handle.reset(PQexec(m_conn, sql.toUtf8().constData()));
    const ExecStatusType status = result.handle ? PQresultStatus(result.handle.get()) : PGRES_FATAL_ERROR;
    result.ok = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
    const QString state = errorField(result.handle.get(), PG_DIAG_SQLSTATE);
    result.ended = !result.ok && PQstatus(m_conn) != CONNECTION_OK
        && (m_sessionEnding || state == QLatin1String("57P01") || state == QLatin1String("57P02"));
    return result;
}

Connection::Result Connection::Result::check(const pg_conn *conn)
{
    if (ok)
        return std::move(*this);
    const PGresult *res = handle.get();
    const QString state = errorField(res, PG_DIAG_SQLSTATE);
    const DbException::Kind kind = PQstatus(conn) != CONNECTION_OK ? DbException::Kind::ServerGone
                                                                   : DbException::kindOf(state);
    throw DbException(kind, serverText(conn, res), state, errorField(res, PG_DIAG_CONSTRAINT_NAME));
}

RecordsetPtr Connection::query(const QString &sql)
{
    const Result result = run(sql);
    PGresult *res = result.handle.get();
    auto recordset = std::make_shared<Recordset>();
    const int columns = PQnfields(res);
    for (int c = 0; c < columns; ++c) {
        const TypeInfo info = typeOf(PQftype(res, c));
        const int modifier = PQfmod(res, c);
        const int size = info.type == FieldType::String && modifier > 4 ? modifier - 4 : 0;
        recordset->addField(QString::fromUtf8(PQfname(res, c)), info.type, size,
                            QString::fromLatin1(info.dbType));
        // numeric(p, s) carries (p << 16 | s) + 4.
        if (info.type == FieldType::Double && modifier >= 4 && qstrcmp(info.dbType, "numeric") == 0)
            recordset->setDigits(c, ((modifier - 4) >> 16) & 0xFFFF, (modifier - 4) & 0xFFFF);
    }
    const int rows = PQntuples(res);
    for (int r = 0; r < rows; ++r) {
        QVector<QVariant> values(columns);
        for (int c = 0; c < columns; ++c) {
            if (!PQgetisnull(res, r, c))
                values[c] = parseValue(recordset->field(c).type, PQgetvalue(res, r, c),
                                       PQgetlength(res, r, c));
        }
        recordset->loadRow(std::move(values));
    }
    recordset->first();
    return recordset;
}

int Connection::execute(const QString &sql)
{
    const Result result = run(sql);
    return QByteArray(PQcmdTuples(result.handle.get())).toInt();
}

// A session found dead at the start of a transaction has done nothing of it yet: the
// transaction starts again on a new session.
void Connection::beginTrans()
{
    if (m_inTransaction)
        throw AppException(QStringLiteral("事务已经开始，不能再次开始！"));
    try {
        execute(QStringLiteral("begin"));
    } catch (const DbException &error) {
        if (error.kind() != DbException::Kind::ServerGone)
            throw;
        open();
        execute(QStringLiteral("begin"));
    }
    m_inTransaction = true;
}

void Connection::commitTrans()
{
    std::vector<std::function<void()>> actions;
    actions.swap(m_commitActions);
    // The transaction's mark, to learn its fate should the connection break during COMMIT;
    // none when the transaction wrote nothing.
    MarkedCommit marked{{}, m_spentMarks};
    try {
        if (m_commitMarks)
            marked = markCommit();
    } catch (const DbException &error) {
        // A transaction that had already failed is reported by its commit below; any other
        // failure to write the mark is the failure to report.
        if (error.sqlState() != QLatin1String("25P02")) {
            try {
                rollbackTrans();
            } catch (const DbException &) {
                // The mark's own failure is the one to report.
            }
            throw;
        }
    }
    const QString &mark = marked.mark;
    // Still inside the transaction while COMMIT is sent: a session lost before is never
    // replaced for it, and COMMIT is never sent twice.
    Result result;
    try {
        result = run(QStringLiteral("commit"));
    } catch (const DbException &error) {
        m_inTransaction = false;
        // A transaction that wrote nothing lost nothing with its session.
        if (error.kind() != DbException::Kind::ServerGone || (m_commitMarks && mark.isEmpty()))
            throw;
        resolveLostCommit(mark);
        // Stored, but which spent marks it cleared is not known: all stay to be cleared again.
        marked.kept = m_spentMarks;
    }
    m_inTransaction = false;
    // A commit of a failed transaction is answered with a rollback: report it as the failure it is.
    if (result.handle && QByteArray(PQcmdStatus(result.handle.get())) == "ROLLBACK")
        throw DbException(QStringLiteral("事务已失败，提交被回滚！"));
    if (!mark.isEmpty()) {
        m_spentMarks = marked.kept;
        if (!m_spentMarks.contains(mark))
            m_spentMarks.append(mark);
    }
    for (const auto &action : actions)
        action();
}

// Writes the open transaction's mark, together with the deletion of the marks already
// answered; the mark is empty when the transaction wrote nothing (nothing is written then).
Connection::MarkedCommit Connection::markCommit()
{
    const QString mark = NewGuidText();
    // Marks are brace GUIDs: a comma never occurs in one.
    const RecordsetPtr marked = query(QStringLiteral("select Marked, array_to_string(Kept, ',') as Kept"
                                                     " from udf_MarkCommit(%1, %2)")
                                          .arg(Sql::quoted(mark), marksArray(m_spentMarks)));
    if (!marked->flag(QStringLiteral("Marked")))
        return {{}, m_spentMarks};
    return {mark, marked->text(QStringLiteral("Kept")).split(QLatin1Char(','), Qt::SkipEmptyParts)};
}

// Hands the marks whose answer is known back to the database, then closes the session; a mark
// that another transaction holds stays behind. Never raises: the program goes on either way.
// When the server does not answer within a moment (a dead line would hold the program's end
// for a minute) the marks may stay, as those of a program killed do.
void Connection::handBackMarksAndClose()
{
    if (!m_spentMarks.isEmpty() && !m_inTransaction && !isBroken())
        runWithin(m_conn, QStringLiteral("select udf_ClearCommitMarks(%1)").arg(marksArray(m_spentMarks)),
                  HandBackTime);
    close();
}

void Connection::resolveLostCommit(const QString &mark)
{
    switch (mark.isEmpty() ? Outcome::Unknown : outcomeOf(mark)) {
    case Outcome::Committed:
        return;
    case Outcome::Aborted:
        throw DbException(DbException::Kind::ServerGone, QStringLiteral("connection lost at commit"));
    case Outcome::Unknown:
        m_unresolvedCommit = mark;
        throw DbException(DbException::Kind::CommitUnknown, QStringLiteral("connection lost at commit"));
    }
}

// The database waits for a transaction still running with the mark (its session not yet
// ended), so a mark that is absent is a transaction that is over and not stored.
Connection::Outcome Connection::outcomeOf(const QString &mark)
{
    QVariant committed;
    try {
        committed = query(QStringLiteral("select udf_CommitMarked(%1) as Committed").arg(Sql::quoted(mark)))
                        ->value(QStringLiteral("Committed"));
    } catch (const DbException &) {
        return Outcome::Unknown;
    }
    if (committed.isNull())
        return Outcome::Unknown;
    m_spentMarks.append(mark);
    return committed.toBool() ? Outcome::Committed : Outcome::Aborted;
}

void Connection::runInTransaction(const std::function<void()> &work)
{
    beginTrans();
    try {
        work();
        commitTrans();
    } catch (...) {
        // The work's own error is the one to report, not a failed rollback.
        try {
            if (m_inTransaction)
                rollbackTrans();
        } catch (const std::exception &) {
            m_inTransaction = false;
        }
        throw;
    }
}

void Connection::whenCommitted(std::function<void()> action)
{
    if (m_inTransaction)
        m_commitActions.push_back(std::move(action));
    else
        action();
}

// A session that is gone has rolled its transaction back with it.
void Connection::rollbackTrans()
{
    m_inTransaction = false;
    m_commitActions.clear();
    if (isBroken())
        return;
    try {
        run(QStringLiteral("rollback"));
    } catch (const DbException &error) {
        if (error.kind() != DbException::Kind::ServerGone)
            throw;
    }
}
