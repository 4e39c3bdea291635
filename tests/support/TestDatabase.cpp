#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <atomic>
#include <functional>

namespace {

QString env(const char *name, const char *fallback)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : QString::fromLocal8Bit(value);
}

QStringList sqlFiles()
{
    QDir dir(QStringLiteral(VELMAR_DB_DIR));
    QStringList files;
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

QString templateName()
{
    return TestDatabase::versionedName(QStringLiteral("pos_template_"));
}

bool databaseExists(Connection &admin, const QString &name)
{
    return !admin.query(QStringLiteral("select 1 from pg_database where datname = '%1'").arg(name))->isEmpty();
}

// Built under a name of its own and renamed when complete, so a half-built template is never used.
void buildTemplate(Connection &admin, const QString &name)
{
    const QString building = name + QStringLiteral("_building");
    admin.execute(QStringLiteral("drop database if exists %1 with (force)").arg(building));
    admin.execute(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(building));
    {
        Connection db;
        db.setParams(TestDatabase::params(building));
        for (const QString &file : sqlFiles())
            db.execute(QString::fromUtf8(TestDatabase::readFile(file)));
    }
    admin.execute(QStringLiteral("alter database %1 rename to %2").arg(building, name));
    admin.execute(QStringLiteral("alter database %1 is_template true").arg(name));
}

} // namespace

namespace TestDatabase {

QString serverName() { return env("POS_TEST_SERVER", "localhost\\15432"); }
QString user() { return env("POS_TEST_USER", "sa"); }
QString password() { return env("POS_TEST_PASSWORD", "ZX731804265"); }

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

QString versionedName(const QString &prefix, const QStringList &extraFiles)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString &file : sqlFiles()) {
        hash.addData(QFileInfo(file).fileName().toUtf8());
        hash.addData(readFile(file));
    }
    for (const QString &file : extraFiles)
        hash.addData(readFile(file));
    return prefix + QString::fromLatin1(hash.result().toHex().left(12));
}

void buildOnce(Connection &admin, const QString &name, const std::function<void()> &build)
{
    const QString lock = QStringLiteral("(hashtext('%1'))").arg(name);
    admin.execute(QStringLiteral("select pg_advisory_lock") + lock);
    try {
        if (!databaseExists(admin, name))
            build();
    } catch (...) {
        admin.execute(QStringLiteral("select pg_advisory_unlock") + lock);
        throw;
    }
    admin.execute(QStringLiteral("select pg_advisory_unlock") + lock);
}

ConnectionParams params(const QString &database)
{
    return ConnectionParams::fromServerName(serverName(), database, user(), password());
}

QString create()
{
    static std::atomic<int> counter{0};
    Connection admin;
    admin.setParams(params(QStringLiteral("postgres")));
    const QString tmpl = templateName();
    buildOnce(admin, tmpl, [&] { buildTemplate(admin, tmpl); });
    const QString name = QStringLiteral("pos_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    admin.execute(QStringLiteral("drop database if exists %1 with (force)").arg(name));
    admin.execute(QStringLiteral("create database %1 template %2").arg(name, tmpl));
    return name;
}

void drop(const QString &database)
{
    Connection admin;
    admin.setParams(params(QStringLiteral("postgres")));
    admin.execute(QStringLiteral("drop database if exists %1 with (force)").arg(database));
}

} // namespace TestDatabase
