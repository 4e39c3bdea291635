/*
 * Finds or builds the benchmark's year database and gives a bare libpq connection for timing
 * statements against it. database() settles the name once per process. A name given in
 * VELMAR_BENCH_DB is used as it is. Otherwise a name is derived from the size's prefix and the
 * generator file, and buildOnce is handed build() as a callback. build() drops stale years, fills
 * a fresh database and renames it into place. RawDb's rows() carries scalar() and execute(), while
 * timeMs() runs its own PQexec so that only the statement is timed.
 */
#include "support/YearData.h"

#include "support/BenchSize.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <libpq-fe.h>

#include <stdexcept>

namespace {

QString generatorFile() { return QStringLiteral(VELMAR_BENCH_SUPPORT_DIR "/year_data.sql"); }

// Schema, generator and size decide the data: a change of any of them makes a new year.
const QString SmallPrefix = QStringLiteral("pos_bench_small_year_");
const QString FullPrefix = QStringLiteral("pos_bench_year_");

QString yearPrefix()
{
    // Small and full years get different prefixes, so both sizes can exist side by side without
    // overwriting each other.
    return BenchSize::small() ? SmallPrefix : FullPrefix;
}

void build(Connection &admin, const QString &name)
{
    QTextStream(stdout) << "building the year's data in " << name << (BenchSize::small() ? "\n" : " (a few minutes, once)\n")
                        << Qt::flush;
    QElapsedTimer clock;
    clock.start();
    // Years of earlier schemas or generators, of either size, are of no further use and large.
    const QString version = name.mid(yearPrefix().size());
    for (const QString &prefix : {SmallPrefix, FullPrefix})
        TestDatabase::dropOtherVersions(admin, prefix, {version});
    // The year is filled under a fresh name and renamed only at the end. A generator that throws
    // therefore never leaves a half-built database under the wanted name.
    const QString fresh = TestDatabase::create();
    {
        Connection db;
        db.setParams(TestDatabase::params(fresh));
        // The divisor is set in the same session that then runs the generator script, so the
        // script runs with it set.
        db.execute(QStringLiteral("set velmar.bench_divisor = '%1'").arg(BenchSize::divisor()));
        db.execute(QString::fromUtf8(TestDatabase::readFile(generatorFile())));
        db.execute(QStringLiteral("vacuum analyze"));
    }
    // The inner block has closed its connection by now, because PostgreSQL refuses to rename a
    // database that still has connections.
    admin.execute(QStringLiteral("alter database %1 rename to %2").arg(fresh, name));
    QTextStream(stdout) << "built in " << clock.elapsed() / 1000 << " s\n" << Qt::flush;
}

} // namespace

namespace YearData {

QString database()
{
    // The lambda runs once. Later calls return the same name without connecting or building again.
    static const QString name = [] {
        const QByteArray given = qgetenv("VELMAR_BENCH_DB");
        if (!given.isEmpty())
            return QString::fromLocal8Bit(given);
        Connection admin;
        admin.setParams(TestDatabase::params(QStringLiteral("postgres")));
        // The admin connection goes to the postgres database, since the year database may not
        // exist yet.
        const QString wanted = TestDatabase::versionedName(yearPrefix(), {generatorFile()});
        TestDatabase::buildOnce(admin, wanted, [&] { build(admin, wanted); });
        return wanted;
    }();
    return name;
}

ConnectionParams params()
{
    return TestDatabase::params(database());
}

} // namespace YearData

RawDb::RawDb(const ConnectionParams &params)
{
    // These byte arrays must outlive PQconnectdbParams, because the values array only points into
    // them.
    const QByteArray host = params.host.toUtf8(), port = params.port.toUtf8(), db = params.database.toUtf8(),
                     user = params.user.toUtf8(), password = params.password.toUtf8();
    // PGOPTIONS (e.g. "-c jit=off") reaches the server: a setting's effect is measured this way.
    const char *keys[] = {"host", "port", "dbname", "user", "password", "client_encoding", nullptr};
    // An empty port becomes a null value, which libpq treats as unset and so uses its default.
    const char *values[] = {host.constData(), port.isEmpty() ? nullptr : port.constData(), db.constData(),
                            user.constData(), password.constData(), "UTF8", nullptr};
    // Passing 0 for expand_dbname makes libpq read dbname literally rather than as a connection
    // string.
    m_conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw std::runtime_error(PQerrorMessage(m_conn));
    // Dates then come back as ISO year-month-day text.
    execute(QStringLiteral("set DateStyle = ISO, YMD"));
}

RawDb::~RawDb()
{
    PQfinish(m_conn);
}

RawDb::Rows RawDb::rows(const QString &sql)
{
    PGresult *result = PQexec(m_conn, sql.toUtf8().constData());
    // COMMAND_OK is accepted too, so statements without rows go through the same path. The result
    // is freed before throwing, and the message carries the SQL.
    if (PQresultStatus(result) != PGRES_TUPLES_OK && PQresultStatus(result) != PGRES_COMMAND_OK) {
        const std::string message = PQresultErrorMessage(result);
        PQclear(result);
        throw std::runtime_error(message + "\n" + sql.toStdString());
    }
    Rows rows(PQntuples(result));
    for (int r = 0; r < PQntuples(result); ++r) {
        rows[r].reserve(PQnfields(result));
        for (int c = 0; c < PQnfields(result); ++c)
            rows[r].emplace_back(PQgetisnull(result, r, c) ? "\\N" : PQgetvalue(result, r, c));
    }
    PQclear(result);
    return rows;
}

QString RawDb::scalar(const QString &sql)
{
    const Rows result = rows(sql);
    // The result is the first column of the first row, or a null QString when no row came back.
    return result.empty() ? QString() : QString::fromStdString(result.front().front());
}

void RawDb::execute(const QString &sql)
{
    // The rows are read in full and then thrown away; errors still throw.
    rows(sql);
}

double RawDb::timeMs(const QString &sql)
{
    QElapsedTimer clock;
    clock.start();
    // PQexec returns only after the whole result has arrived. The time therefore covers sending,
    // the server's run and fetching every row.
    PGresult *result = PQexec(m_conn, sql.toUtf8().constData());
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK || PQresultStatus(result) == PGRES_COMMAND_OK;
    // The message is copied before PQclear frees it. Unlike rows(), the thrown error does not
    // include the SQL.
    const std::string message = PQresultErrorMessage(result);
    PQclear(result);
    if (!ok)
        throw std::runtime_error(message);
    return ms;
}
