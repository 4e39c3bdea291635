#include "support/TestDatabase.h"

#include "platform/SqlLiteral.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

bool exists(Connection &admin, const QString &database)
{
    return !admin.query(QStringLiteral("select 1 from pg_database where datname = ") + Sql::quoted(database))->isEmpty();
}

} // namespace

// The test runs and benchmarks keep databases named after the version of db/ (the test
// template, the benchmark's year) on the shop's own server; each new version left one more.
// Those of other versions go, unless someone copies, builds or reads them right now.
TEST(SharedDatabasesTest, OnlyOtherVersionsThatNobodyUsesAreDropped)
{
    Connection admin;
    admin.setParams(TestDatabase::params(QStringLiteral("postgres")));
    const QString prefix = QStringLiteral("pos_kept_%1_").arg(QCoreApplication::applicationPid());
    const QString look = QString(prefix).replace(QLatin1Char('_'), QLatin1Char('x'));
    const struct
    {
        QString name;
        bool kept;
    } cases[] = {
        {prefix + QStringLiteral("0123456789ab"), false},             // another version
        {prefix + QStringLiteral("0123456789ab_building"), false},    // its build, cut short
        {prefix + QStringLiteral("0123456789ab_posting"), false},     // a copy of it
        {prefix + QStringLiteral("aaaaaaaaaaaa"), true},              // this version
        {prefix + QStringLiteral("aaaaaaaaaaaa_building"), true},
        {prefix + QStringLiteral("20a2256"), true},                   // another one still used
        {prefix + QStringLiteral("bbbbbbbbbbbb"), true},              // being copied
        {prefix + QStringLiteral("cccccccccccc"), true},              // a session reads it
        {look + QStringLiteral("0123456789ab"), true},                // not one of them
    };
    for (const auto &c : cases) {
        admin.execute(QStringLiteral("drop database if exists %1").arg(Sql::identifier(c.name)));
        admin.execute(QStringLiteral("create database %1 template template0").arg(Sql::identifier(c.name)));
    }
    admin.execute(QStringLiteral("alter database %1 is_template true").arg(Sql::identifier(cases[0].name)));
    Connection copying;
    copying.setParams(TestDatabase::params(QStringLiteral("postgres")));
    copying.query(QStringLiteral("select pg_advisory_lock_shared(hashtext(%1))").arg(Sql::quoted(cases[6].name)));
    Connection reading;
    reading.setParams(TestDatabase::params(cases[7].name));
    reading.open();

    TestDatabase::dropOtherVersions(admin, prefix, {QStringLiteral("aaaaaaaaaaaa"), QStringLiteral("20a2256")});
    for (const auto &c : cases)
        EXPECT_EQ(exists(admin, c.name), c.kept) << c.name.toStdString();

    // Let go at once: a closed session's locks go only once the server has ended it.
    copying.query(QStringLiteral("select pg_advisory_unlock_shared(hashtext(%1))").arg(Sql::quoted(cases[6].name)));
    reading.close();
    TestDatabase::dropOtherVersions(admin, prefix, {QStringLiteral("aaaaaaaaaaaa"), QStringLiteral("20a2256")});
    EXPECT_FALSE(exists(admin, cases[6].name));
    EXPECT_FALSE(exists(admin, cases[7].name));
    for (const auto &c : cases)
        admin.execute(QStringLiteral("drop database if exists %1").arg(Sql::identifier(c.name)));
}
