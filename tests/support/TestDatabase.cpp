#include "support/TestDatabase.h"

#include "platform/SchemaStamp.h"
#include "platform/SqlLiteral.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>

namespace {

QString env(const char *name, const char *fallback)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : QString::fromLocal8Bit(value);
}

// The schema files as the build listed them (db/stamp.sh), so that the template carries the
// stamp of what it was made from.
QStringList sqlFiles()
{
    const QDir dir(QStringLiteral(VELMAR_DB_DIR));
    QStringList files;
    for (const QString &name : QStringLiteral(VELMAR_DB_FILES).split(QLatin1Char('/'), Qt::SkipEmptyParts))
        files << dir.filePath(name);
    return files;
}

const QString TemplatePrefix = QStringLiteral("pos_template_");

QString templateName()
{
    return TestDatabase::versionedName(TemplatePrefix);
}

// Shared databases are built under an exclusive lock of their name (buildOnce) and copied
// under a shared one, so that nobody drops one that is being made or copied.
QString lockKey(const QString &name)
{
    return QStringLiteral("(hashtext(%1))").arg(Sql::quoted(name));
}

// Runs `work` holding the lock of `name`: `kind` "" exclusive, "_shared" shared.
void whileLocked(Connection &admin, const QString &kind, const QString &name, const std::function<void()> &work)
{
    const QString unlock = QStringLiteral("select pg_advisory_unlock%1%2").arg(kind, lockKey(name));
    admin.execute(QStringLiteral("select pg_advisory_lock%1%2").arg(kind, lockKey(name)));
    try {
        work();
    } catch (...) {
        admin.execute(unlock);
        throw;
    }
    admin.execute(unlock);
}

bool databaseExists(Connection &admin, const QString &name)
{
    return !admin.query(QStringLiteral("select 1 from pg_database where datname = '%1'").arg(name))->isEmpty();
}

// Built under a name of its own and renamed when complete, so a half-built template is never used.
void buildTemplate(Connection &admin, const QString &name, const std::function<void(Connection &)> &fill)
{
    const QString building = name + QStringLiteral("_building");
    admin.execute(QStringLiteral("drop database if exists %1 with (force)").arg(building));
    admin.execute(QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(building));
    {
        Connection db;
        db.setParams(TestDatabase::params(building));
        fill(db);
    }
    admin.execute(QStringLiteral("alter database %1 rename to %2").arg(building, name));
    admin.execute(QStringLiteral("alter database %1 is_template true").arg(name));
}

// As every database made from db/: the files, then the stamp of the programs under test.
void fillFromDb(Connection &db)
{
    for (const QString &file : sqlFiles())
        db.execute(QString::fromUtf8(TestDatabase::readFile(file)));
    db.execute(QStringLiteral("insert into SchemaStamp(Stamp) values (%1)").arg(Sql::quoted(SchemaStamp::current())));
}

// The version before the stamp: the commit of its db/ in this repository's history.
const QString PreviousVersion = QStringLiteral("20a2256");

// What git prints for `arguments` in the source tree; nullopt when it cannot tell (no git, no
// history, a shallow clone).
std::optional<QByteArray> git(const QStringList &arguments)
{
    QProcess process;
    process.setProgram(QStringLiteral("git"));
    process.setArguments(QStringList{QStringLiteral("-C"), QStringLiteral(VELMAR_SOURCE_DIR)} + arguments);
    process.start();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// The previous version's db/ files in name order, as its set-up ran them.
std::optional<QList<QByteArray>> previousSqlFiles()
{
    const std::optional<QByteArray> names = git({QStringLiteral("ls-tree"), QStringLiteral("--name-only"), PreviousVersion,
                                                 QStringLiteral("db/")});
    if (!names)
        return std::nullopt;
    QList<QByteArray> paths = names->split('\n');
    std::sort(paths.begin(), paths.end());
    QList<QByteArray> files;
    for (const QByteArray &path : paths) {
        if (!path.endsWith(".sql"))
            continue;
        const std::optional<QByteArray> text = git({QStringLiteral("show"), PreviousVersion + QLatin1Char(':') + QString::fromUtf8(path)});
        if (!text)
            return std::nullopt;
        files << *text;
    }
    if (files.isEmpty())
        return std::nullopt;
    return files;
}

// A fresh copy of the template `tmpl`; empty when the template is not there (any more).
QString copyIfThere(Connection &admin, const QString &tmpl)
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("pos_test_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    bool there = false;
    whileLocked(admin, QStringLiteral("_shared"), tmpl, [&] {
        there = databaseExists(admin, tmpl);
        if (there) {
            admin.execute(QStringLiteral("drop database if exists %1 with (force)").arg(name));
            admin.execute(QStringLiteral("create database %1 template %2").arg(name, tmpl));
        }
    });
    return there ? name : QString();
}

// A copy of the template `tmpl`, which `build` makes when it is missing.
QString copyOf(Connection &admin, const QString &tmpl, const std::function<void()> &build)
{
    QString copy;
    while ((copy = copyIfThere(admin, tmpl)).isEmpty())
        TestDatabase::buildOnce(admin, tmpl, build);
    return copy;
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
    whileLocked(admin, QString(), name, [&] {
        if (!databaseExists(admin, name))
            build();
    });
}

void dropOtherVersions(Connection &admin, const QString &prefix, const QStringList &kept)
{
    const RecordsetPtr rows = admin.query(QStringLiteral("select datname from pg_database where left(datname, %1) = %2")
                                              .arg(prefix.size()).arg(Sql::quoted(prefix)));
    for (int row = 0; row < rows->recordCount(); ++row) {
        const QString name = rows->valueAt(row, 0).toString();
        const QString version = name.mid(prefix.size()).section(QLatin1Char('_'), 0, 0);
        const QString shared = prefix + version;
        if (kept.contains(version)
            || admin.query(QStringLiteral("select pg_try_advisory_lock%1::int").arg(lockKey(shared)))->value(0).toInt() != 1)
            continue;
        try {
            admin.execute(QStringLiteral("alter database %1 is_template false").arg(Sql::identifier(name)));
            admin.execute(QStringLiteral("drop database %1").arg(Sql::identifier(name)));
        } catch (const std::exception &) {
            // Someone is connected to it: left for a later run.
        }
        admin.execute(QStringLiteral("select pg_advisory_unlock") + lockKey(shared));
    }
}

ConnectionParams params(const QString &database)
{
    return ConnectionParams::fromServerName(serverName(), database, user(), password());
}

// A new template leaves those of other versions of no further use, but for the previous
// version's, which every run uses again.
QString create()
{
    Connection admin;
    admin.setParams(params(QStringLiteral("postgres")));
    const QString tmpl = templateName();
    return copyOf(admin, tmpl, [&] {
        buildTemplate(admin, tmpl, fillFromDb);
        dropOtherVersions(admin, TemplatePrefix, {tmpl.mid(TemplatePrefix.size()), PreviousVersion});
    });
}

QString createOfPreviousVersion()
{
    const std::optional<QList<QByteArray>> files = previousSqlFiles();
    if (!files)
        return {};
    Connection admin;
    admin.setParams(params(QStringLiteral("postgres")));
    const QString tmpl = TemplatePrefix + PreviousVersion;
    return copyOf(admin, tmpl, [&] {
        buildTemplate(admin, tmpl, [&](Connection &db) {
            for (const QByteArray &file : *files)
                db.execute(QString::fromUtf8(file));
        });
    });
}

void drop(const QString &database)
{
    Connection admin;
    admin.setParams(params(QStringLiteral("postgres")));
    admin.execute(QStringLiteral("drop database if exists %1 with (force)").arg(database));
}

} // namespace TestDatabase
