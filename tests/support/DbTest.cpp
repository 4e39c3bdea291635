/*
 * Prepares each database test and cleans up after it. SetUp clears the settings files, creates a
 * fresh copy of the test database, points the settings at it and installs the scripted dialogs.
 * Unless a test overrides the hooks, it then builds the global objects and the data module.
 * TearDown destroys these in reverse order before dropping the database. The helpers exec, scalar
 * and count go through one extra connection, opened on first use.
 */
#include "support/DbTest.h"

#include "support/TestDatabase.h"

#include "platform/Settings.h"

#include <QFile>

void DbTest::SetUp()
{
    // Both settings files are removed first, so values left by an earlier test or run cannot reach
    // this one.
    QFile::remove(Settings::fileName());
    QFile::remove(Settings::systemFileName());
    m_database = TestDatabase::create();
    Settings::setValue(Settings::ServerNameKey, TestDatabase::serverName());
    Settings::setValue(QStringLiteral("POS/Database"), m_database);
    Settings::setValue(Settings::DbUserKey, TestDatabase::user());
    Settings::setValue(Settings::DbPasswordKey, TestDatabase::password());
    auto dialogs = std::make_unique<ScriptedDialogs>();
    // Only a raw pointer is kept: Dialogs::install takes ownership of the service.
    m_dialogs = dialogs.get();
    Dialogs::install(std::move(dialogs));
    // When the program's own start makes the global objects, the data module is left to it as
    // well.
    if (!startGlobalObjects())
        return;
    m_globals = std::make_unique<GlobalObjects>();
    if (startDataModule())
        createDataModule();
}

void DbTest::createDataModule()
{
    m_dataModule = std::make_unique<TCommonDm>();
}

void DbTest::TearDown()
{
    // The data module goes before the global objects, and every connection is closed before the
    // database is dropped.
    m_dataModule.reset();
    m_globals.reset();
    m_own.reset();
    TestDatabase::drop(m_database);
}

Connection &DbTest::own()
{
    // The connection is opened only on first use, so a test that never queries directly holds no
    // extra session.
    if (!m_own) {
        m_own = std::make_unique<Connection>();
        m_own->setParams(TestDatabase::params(m_database));
    }
    return *m_own;
}

void DbTest::allowSessions(bool allow)
{
    Connection server;      // on another database: the test's own cannot be closed from inside
    server.setParams(TestDatabase::params(QStringLiteral("postgres")));
    server.execute(QStringLiteral("alter database \"%1\" allow_connections %2")
                       .arg(m_database, allow ? QStringLiteral("true") : QStringLiteral("false")));
}

void DbTest::exec(const QString &sql)
{
    own().execute(sql);
}

QVariant DbTest::scalar(const QString &sql)
{
    const RecordsetPtr rows = own().query(sql);
    // An empty result gives an invalid QVariant, which count reads as 0.
    return rows->isEmpty() ? QVariant() : rows->value(0);
}

int DbTest::count(const QString &table, const QString &where)
{
    // Both arguments are pasted into the SQL as written; the default where of "true" counts every
    // row.
    return scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where)).toInt();
}
