#pragma once

#include "platform/Connection.h"

#include <QString>

#include <string>
#include <vector>

struct pg_conn;

// The database of a shop after a year (year_data.sql over a fresh database from the test
// template). It is built once and kept under a name made from the schema and the generator, so
// later runs start at once; VELMAR_BENCH_DB names an existing database to use as it is.
namespace YearData {

QString database();
ConnectionParams params();

// The year's dates and the login warehouse of the windows (warehouse "A").
constexpr const char *MonthFrom = "2026-6-1";
constexpr const char *MonthTo = "2026-6-30";
constexpr const char *YearFrom = "2026-1-1";
constexpr const char *YearTo = "2026-12-31";

} // namespace YearData

// A bare libpq connection for timing statements: rows as text, nothing else made of them.
class RawDb
{
public:
    explicit RawDb(const ConnectionParams &params);
    ~RawDb();
    RawDb(const RawDb &) = delete;
    RawDb &operator=(const RawDb &) = delete;

    using Rows = std::vector<std::vector<std::string>>;   // a null value reads as "\\N"
    Rows rows(const QString &sql);
    QString scalar(const QString &sql);
    void execute(const QString &sql);
    // Milliseconds of one run of the statement, its rows fetched by the client.
    double timeMs(const QString &sql);

private:
    pg_conn *m_conn = nullptr;
};
