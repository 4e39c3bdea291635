#include "platform/DatabasePair.h"

#include "platform/AppException.h"
#include "platform/ErrorText.h"
#include "platform/ProgramDir.h"
#include "platform/SchemaStamp.h"
#include "platform/Settings.h"
#include "platform/SqlLiteral.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QVersionNumber>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ArchiveFailure = QStringLiteral("数据库文件%1与日志文件%2不配套或已损坏，不能使用！");
// A file that cannot be read is not a damaged one: the system says why.
const QString Unreadable = QStringLiteral("无法读取%1！\n%2");

// What the manifest vouches for, and what a file holds.
struct FileDigest
{
    qint64 size = -1;
    QByteArray sha256;
};

struct Manifest : FileDigest
{
    // The archive is a freshly made, empty database (the set-up script's starter pair).
    bool empty = false;
    // The database that was made from the pair (its oid), which may write over it again.
    QByteArray attached;
};

// Not read (size -1) when the file cannot be read; `unreadable` then says why.
struct ReadDigest : FileDigest
{
    QString unreadable;
};

ReadDigest readDigest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {{}, file.errorString()};
    return {{file.size(), hash.result().toHex()}, {}};
}

// Read on a thread of its own, waited for as a tool is (runTool): an archive takes minutes to
// read through, and meanwhile the windows paint the step they show but take no input.
ReadDigest digestOf(const QString &path)
{
    ReadDigest digest;
    const std::unique_ptr<QThread> reader(QThread::create([&digest, path] { digest = readDigest(path); }));
    QEventLoop loop;
    QObject::connect(reader.get(), &QThread::finished, &loop, &QEventLoop::quit);
    reader->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    reader->wait();
    return digest;
}

// Which file is at `path`, how large and last changed when: a file written or replaced since
// tells otherwise.
QByteArray fileState(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino)) + ':'
        + QByteArray::number(qint64(info.st_size)) + ':' + QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ':' + QByteArray::number(qint64(info.st_ctim.tv_sec)) + '.'
        + QByteArray::number(qint64(info.st_ctim.tv_nsec));
}

QByteArray pairState(const DatabasePair &pair)
{
    return fileState(pair.dataFile()) + '|' + fileState(pair.logFile());
}

// What the manifest vouches for; none when it is no manifest, or cannot be read: `unreadable`
// (when given) then says why.
std::optional<Manifest> readManifest(const QString &path, QString *unreadable = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (unreadable)
            *unreadable = file.errorString();
        return std::nullopt;
    }
    if (file.size() > 64 * 1024)
        return std::nullopt;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (unreadable)
            *unreadable = file.errorString();
        return std::nullopt;
    }
    const QList<QByteArray> lines = text.split('\n');
    if (lines.isEmpty() || QString::fromUtf8(lines.first().trimmed()) != DatabasePair::manifestTag())
        return std::nullopt;
    std::map<QByteArray, QByteArray> fields;
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0)
            fields[line.left(equals).trimmed()] = line.mid(equals + 1).trimmed();
    }
    Manifest manifest;
    bool sizeOk = false;
    manifest.size = fields["size"].toLongLong(&sizeOk);
    manifest.sha256 = fields["sha256"].toLower();
    if (!sizeOk || manifest.sha256.size() != 64)
        return std::nullopt;
    manifest.empty = fields["empty"] == "1";
    manifest.attached = fields["attached"];
    return manifest;
}

void writeManifest(const QString &path, const QString &archive, const QString &serverVersion,
                   const QString &database)
{
    const FileDigest digest = digestOf(archive);
    QFile file(path);
    if (digest.size < 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw AppException(QStringLiteral("备份数据失败：不能写入文件%1！").arg(path));
    const QString text = DatabasePair::manifestTag() + QStringLiteral("\nsize=%1\nsha256=%2\nserver=%3\ndatabase=%4\ntime=%5\n")
        .arg(digest.size).arg(QString::fromLatin1(digest.sha256), serverVersion, database,
             QDateTime::currentDateTime().toString(Qt::ISODate));
    // On disk before it is renamed into place (pg_dump syncs the archive itself).
    if (file.write(text.toUtf8()) < 0 || !file.flush() || ::fsync(file.handle()) != 0)
        throw AppException(QStringLiteral("备份数据失败：不能写入文件%1！").arg(path));
}

// Files are verified by what they hold, not by the names they will carry.
void verifyFiles(const QString &dataFile, const QString &logFile, const QString &shownData, const QString &shownLog)
{
    if (!QFileInfo(dataFile).isFile())
        throw AppException(QStringLiteral("找不到数据库文件") + shownData);
    if (!QFileInfo(logFile).isFile())
        throw AppException(QStringLiteral("找不到数据库日志文件") + shownLog);
    QString unreadable;
    const std::optional<Manifest> manifest = readManifest(logFile, &unreadable);
    if (!unreadable.isEmpty())
        throw AppException(Unreadable.arg(QStringLiteral("数据库日志文件") + shownLog, unreadable));
    if (!manifest)
        throw AppException(ArchiveFailure.arg(shownData, shownLog));
    const ReadDigest digest = digestOf(dataFile);
    if (digest.size < 0)
        throw AppException(Unreadable.arg(QStringLiteral("数据库文件") + shownData, digest.unreadable));
    if (digest.size != manifest->size || digest.sha256 != manifest->sha256)
        throw AppException(ArchiveFailure.arg(shownData, shownLog));
}

// ---------------------------------------------------------------- the client programs

// The tools of the newest PostgreSQL installed, unless a setting names their folder.
QString toolPath(const QString &name)
{
    const QString configured = Settings::value(Settings::PgBinDirKey).toString();
    if (!configured.isEmpty()) {
        const QString path = QDir(configured).filePath(name);
        if (QFileInfo(path).isExecutable())
            return path;
    } else {
        QDir versions(QStringLiteral("/usr/lib/postgresql"));
        QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            return QVersionNumber::fromString(a) > QVersionNumber::fromString(b);
        });
        for (const QString &version : names) {
            const QString path = versions.filePath(version + QStringLiteral("/bin/") + name);
            if (QFileInfo(path).isExecutable())
                return path;
        }
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    throw AppException(QStringLiteral("找不到数据库工具%1，请安装PostgreSQL的客户端程序（postgresql-client）！").arg(name));
}

// Connection details reach the tools through their environment: no password on a command line,
// and no name that the tools would read as a connection string.
QProcessEnvironment toolEnvironment(const ConnectionParams &db)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &key : env.keys()) {
        if (key.startsWith(QLatin1String("PG")))
            env.remove(key);
    }
    if (!db.host.isEmpty())
        env.insert(QStringLiteral("PGHOST"), db.host);
    if (!db.port.isEmpty())
        env.insert(QStringLiteral("PGPORT"), db.port);
    env.insert(QStringLiteral("PGUSER"), db.user);
    env.insert(QStringLiteral("PGPASSWORD"), db.password);
    env.insert(QStringLiteral("PGDATABASE"), db.database);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("VelmarPOS"));
    return env;
}

QString lastLines(const QByteArray &output)
{
    QStringList lines = QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() > 4)
        lines = lines.mid(lines.size() - 4);
    return lines.join(QLatin1Char('\n')).trimmed();
}

enum class ToolOutput { Discard, Read };

// Runs a tool to its end without blocking the painting of the windows (user input waits), and
// raises `failure` with the tool's own last words unless it ended normally with status 0.
// Returns what the tool wrote on its standard output when `output` asks for it.
QByteArray runTool(const QString &name, const QStringList &arguments, const ConnectionParams &db, const QString &failure,
                   ToolOutput output = ToolOutput::Discard)
{
    QProcess process;
    process.setProgram(toolPath(name));
    process.setArguments(arguments);
    process.setProcessEnvironment(toolEnvironment(db));
    process.setStandardInputFile(QProcess::nullDevice());
    if (output == ToolOutput::Discard)
        process.setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    process.start();
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process.error() == QProcess::FailedToStart)
        throw AppException(failure + QStringLiteral("：不能启动") + name);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = lastLines(process.readAllStandardError());
        throw AppException(failure + QStringLiteral("：")
                           + (said.isEmpty() ? name + QStringLiteral("异常结束") : ErrorText::explained(said)));
    }
    return output == ToolOutput::Read ? process.readAllStandardOutput() : QByteArray();
}

QString unreadableArchive(const QString &shownData)
{
    return QStringLiteral("数据库文件") + shownData + QStringLiteral("已损坏，不能使用");
}

void checkArchiveReadable(const QString &archive, const QString &shownData, const ConnectionParams &db)
{
    runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), QFileInfo(archive).absoluteFilePath()}, db,
            unreadableArchive(shownData));
}

// The rows of table SchemaStamp in the archive, read without restoring anything: pg_restore
// writes that table's data alone as a script, its rows in one COPY block. An archive older than
// the stamp has no such block. Reading it reads the archive's table of contents, so an archive
// the tool cannot read fails here.
QStringList archivedStamps(const QString &archive)
{
    const QByteArray script = runTool(QStringLiteral("pg_restore"),
                                      {QStringLiteral("--data-only"), QStringLiteral("--table=schemastamp"),
                                       QStringLiteral("--file=-"), QFileInfo(archive).absoluteFilePath()},
                                      {}, unreadableArchive(archive), ToolOutput::Read);
    const QList<QByteArray> lines = script.split('\n');
    auto line = std::find_if(lines.begin(), lines.end(),
                             [](const QByteArray &text) { return text.startsWith("COPY public.schemastamp "); });
    QStringList stamps;
    if (line == lines.end())
        return stamps;
    for (++line; line != lines.end() && *line != "\\."; ++line)
        stamps << QString::fromUtf8(*line);
    return stamps;
}

// An archive of another version is never restored; the database in use stays as it was.
QString otherVersionRefusal(const DatabasePair &pair)
{
    return QStringLiteral("未恢复数据：")
        + SchemaStamp::otherVersion(QStringLiteral("数据库文件") + pair.dataFile() + QStringLiteral("中的数据库"))
        + QStringLiteral("它只能用建立它的那一版程序恢复。当前使用的数据库未作任何更改。");
}

// ---------------------------------------------------------------- files

QString scratchSuffix()
{
    return QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// A lock (flock) on a folder itself. Work that writes scratch files into a folder holds it shared
// for as long as its files are there; whoever removes the files of work cut short takes it
// exclusively, so the files of work at hand are never taken away, whatever database or server
// that work is on. The system drops it with the program, also when it is killed. velmar.sh
// takes the same lock (flock -n on the program folder).
class FolderLock
{
public:
    FolderLock(const QString &folder, int operation)
        : m_fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        int locked = -1;
        while (m_fd >= 0 && (locked = ::flock(m_fd, operation)) != 0 && errno == EINTR) {
        }
        m_held = locked == 0;
    }
    ~FolderLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool held() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

// A file that is removed again unless it was renamed into place. It holds the whole shop, so it
// is made readable by its owner alone before anything is written into it; the tools write into
// it as it is. Where it cannot be made, the tool that writes it tells why in its own words.
class ScratchFile
{
public:
    explicit ScratchFile(const QString &target)
        : m_atWork(QFileInfo(target).absolutePath(), LOCK_SH),
          m_path(target + QStringLiteral(".part-") + scratchSuffix())
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        else if (errno == EEXIST)
            throw AppException(QStringLiteral("备份数据失败：不能写入文件%1！").arg(m_path));
    }
    ~ScratchFile()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    const QString &path() const { return m_path; }

    // Replaces `target` in one step (same folder, so the rename is atomic).
    void moveTo(const QString &target)
    {
        if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(target).constData()) != 0)
            throw AppException(QStringLiteral("备份数据失败：不能写入文件%1！").arg(target));
        m_path.clear();
    }

private:
    // Released after the file is gone (members are destroyed after the destructor's body).
    FolderLock m_atWork;
    QString m_path;
};

// Removes the scratch files of `pair` (ScratchFile's names) while no work writes into their
// folder: only work cut short leaves them, each a whole copy of the shop or an empty start of one.
void removeLeftoverScratchFiles(const DatabasePair &pair)
{
    for (const QString &target : {pair.dataFile(), pair.logFile()}) {
        const QFileInfo info(target);
        const FolderLock idle(info.absolutePath(), LOCK_EX | LOCK_NB);
        if (!idle.held())
            continue;
        const QRegularExpression scratch(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.part-[0-9a-f]{16}")));
        const QFileInfoList files = info.dir().entryInfoList({info.fileName() + QStringLiteral(".part-*")},
                                                             QDir::Files | QDir::Hidden | QDir::CaseSensitive);
        for (const QFileInfo &file : files) {
            if (scratch.match(file.fileName()).hasMatch())
                QFile::remove(file.filePath());
        }
    }
}

// ---------------------------------------------------------------- databases

QString serverVersion(Connection &maint)
{
    return maint.query(QStringLiteral("show server_version"))->value(0).toString();
}

bool databaseExists(Connection &maint, const QString &name)
{
    return !maint.query(QStringLiteral("select 1 from pg_database where datname = ") + Sql::quoted(name))->isEmpty();
}

// Named after the database it belongs to, within the server's 63 bytes for a name.
QString scratchName(const QString &database, const QString &what)
{
    return database.left(24) + QLatin1Char('_') + what + QLatin1Char('_') + scratchSuffix();
}

void dropQuietly(Connection &maint, const QString &name)
{
    try {
        maint.execute(QStringLiteral("drop database if exists %1 with (force)").arg(Sql::identifier(name)));
    } catch (const std::exception &) {
        // Left over, it is named after its database for the administrator to drop.
    }
}

// A restore or detach holds this lock in its maintenance session for its whole run, so whoever
// finds a database closed or under a scratch name can tell work in progress from work cut
// short: the server drops the lock with the session, also when the program is killed.
// velmar.sh takes the same lock (class and key) before it puts anything right.
constexpr int WorkLockClass = 1448103763;

bool tryLockWork(Connection &maint, const QString &database)
{
    return maint.query(QStringLiteral("select pg_try_advisory_lock(%1, hashtext(%2))::int")
                           .arg(WorkLockClass).arg(Sql::quoted(database)))->value(0).toInt() == 1;
}

void lockWork(Connection &maint, const QString &database, const QString &failure)
{
    if (!tryLockWork(maint, database))
        throw AppException(failure + QStringLiteral("：数据库") + database + QStringLiteral("正在恢复或断开，请稍后再试！"));
}

// The databases that scratchName(database, what) made.
QStringList scratchDatabases(Connection &maint, const QString &database, const QString &what)
{
    const QString prefix = database.left(24) + QLatin1Char('_') + what + QLatin1Char('_');
    const RecordsetPtr rows = maint.query(
        QStringLiteral("select datname from pg_database where left(datname, %1) = %2 and substr(datname, %1 + 1) ~ '^[0-9a-f]{16}$' order by datname")
            .arg(prefix.size()).arg(Sql::quoted(prefix)));
    QStringList names;
    for (int row = 0; row < rows->recordCount(); ++row)
        names << rows->valueAt(row, 0).toString();
    return names;
}

void allowConnections(Connection &maint, const QString &name, bool allow)
{
    maint.execute(QStringLiteral("alter database %1 allow_connections %2")
                      .arg(Sql::identifier(name), Sql::boolean(allow)));
}

void rename(Connection &maint, const QString &from, const QString &to)
{
    maint.execute(QStringLiteral("alter database %1 rename to %2").arg(Sql::identifier(from), Sql::identifier(to)));
}

// Client sessions only: the server itself stops an autovacuum worker of the database when it
// is renamed or dropped, and the programs' role may not end one (a superuser's process).
void endSessions(Connection &maint, const QString &name)
{
    maint.query(QStringLiteral("select pg_terminate_backend(pid, 5000) from pg_stat_activity where datname = %1"
                               " and pid <> pg_backend_pid() and backend_type = 'client backend'")
                    .arg(Sql::quoted(name)));
}

// As the service stop did: nobody may connect to the database and its sessions are ended.
void closeToSessions(Connection &maint, const QString &name)
{
    allowConnections(maint, name, false);
    endSessions(maint, name);
}

bool isClosed(Connection &maint, const QString &name)
{
    return !maint.query(QStringLiteral("select 1 from pg_database where datname = %1 and not datallowconn")
                            .arg(Sql::quoted(name)))->isEmpty();
}

// A detach cut short left the live data under its scratch name: it takes its own name again
// when that is the only reading. Otherwise nothing is touched and the user is told where the
// data is and how to bring it back.
void bringBackDetached(Connection &maint, const QString &database)
{
    const QStringList detached = scratchDatabases(maint, database, QStringLiteral("detaching"));
    if (detached.isEmpty())
        return;
    if (databaseExists(maint, database))
        throw AppException(QStringLiteral("断开数据库时曾中断，店里的数据可能保存在数据库%1中，而数据库%2也存在。"
                                          "为免覆盖数据，未作任何更改：请核对后删除不要的一个，"
                                          "并把保存店里数据的数据库改名为%2（ALTER DATABASE ... RENAME TO），再重新连接。")
                               .arg(detached.join(QStringLiteral("、")), database));
    if (detached.size() > 1)
        throw AppException(QStringLiteral("断开数据库时曾中断，店里的数据保存在以下数据库之一中：%1。"
                                          "为免覆盖数据，未作任何更改：请核对后把保存店里数据的数据库改名为%2"
                                          "（ALTER DATABASE ... RENAME TO），再重新连接。")
                               .arg(detached.join(QStringLiteral("、")), database));
    // A dump tool left running by the killed program still reads it.
    endSessions(maint, detached.first());
    rename(maint, detached.first(), database);
}

// Runs `step` with the database closed to sessions; open again when the step fails.
void whileClosed(Connection &maint, const QString &name, const std::function<void()> &step)
{
    try {
        closeToSessions(maint, name);
        step();
    } catch (...) {
        try {
            allowConnections(maint, name, true);
        } catch (const std::exception &) {
            // The failure that brought us here is the one to report.
        }
        throw;
    }
}

// The restored copy takes the database's name in one transaction. The database is closed to
// new sessions already; any session still left is ended first.
void swapIn(Connection &maint, const QString &restored, const QString &target)
{
    if (!databaseExists(maint, target)) {
        rename(maint, restored, target);
        return;
    }
    const QString replaced = scratchName(target, QStringLiteral("replaced"));
    closeToSessions(maint, target);
    maint.runInTransaction([&] {
        rename(maint, target, replaced);
        rename(maint, restored, target);
    });
    dropQuietly(maint, replaced);
}

// The archive's stamp was read before; the copy made from it must carry this version's too
// before it replaces anything.
void checkRestoredVersion(const ConnectionParams &db, const QString &restored, const DatabasePair &pair)
{
    ConnectionParams params = db;
    params.database = restored;
    Connection copy;
    copy.setParams(params);
    if (!SchemaStamp::isCurrent(copy))
        throw OtherVersionPair(otherVersionRefusal(pair));
}

// Restores the pair into a new database `restored` of this version; nothing is left of it when
// a step fails.
void restoreCopy(Connection &maint, const ConnectionParams &db, const DatabasePair &pair, const QString &restored,
                 const ProgressReport &report, const QString &failure)
{
    maint.execute(QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(Sql::identifier(restored)));
    try {
        report(QStringLiteral("正在恢复数据……"));
        ConnectionParams into = db;
        into.database = restored;
        runTool(QStringLiteral("pg_restore"),
                {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"), QStringLiteral("--single-transaction"),
                 QStringLiteral("--no-password"), QStringLiteral("--dbname=") + restored,
                 QFileInfo(pair.dataFile()).absoluteFilePath()},
                into, failure);
        checkRestoredVersion(db, restored, pair);
    } catch (...) {
        dropQuietly(maint, restored);
        throw;
    }
}

// Restores the pair into a new database `restored` and swaps it in; nothing is left of it
// when a step fails.
void restoreAndSwap(Connection &maint, const ConnectionParams &db, const DatabasePair &pair, const QString &restored,
                    const ProgressReport &report, const QString &failure)
{
    restoreCopy(maint, db, pair, restored, report, failure);
    try {
        report(QStringLiteral("正在替换数据库……"));
        swapIn(maint, restored, db.database);
    } catch (...) {
        dropQuietly(maint, restored);
        throw;
    }
}

// The copy takes the database's name only while nobody has it: the rename itself is the last
// look, so a database made meanwhile, also by one who takes no work lock, is never replaced.
// False, and the copy dropped, when the name is taken.
bool claimName(Connection &maint, const QString &restored, const QString &target)
{
    try {
        rename(maint, restored, target);
        return true;
    } catch (const DbException &error) {
        dropQuietly(maint, restored);
        if (error.sqlState() == QLatin1String("42P04"))   // duplicate_database
            return false;
        throw;
    }
}

QByteArray databaseOid(Connection &maint, const QString &name)
{
    const RecordsetPtr rows = maint.query(QStringLiteral("select oid from pg_database where datname = ") + Sql::quoted(name));
    return rows->isEmpty() ? QByteArray() : rows->value(0).toString().toLatin1();
}

// The manifest's text with "attached=" naming `oid`; empty when the manifest cannot be read.
QByteArray manifestNaming(const DatabasePair &pair, const QByteArray &oid)
{
    QFile manifest(pair.logFile());
    if (!manifest.open(QIODevice::ReadOnly))
        return {};
    const QByteArray read = manifest.readAll();
    if (manifest.error() != QFileDevice::NoError)
        return {};
    QByteArray text;
    for (const QByteArray &line : read.split('\n')) {
        if (!line.isEmpty() && !line.startsWith("attached="))
            text += line + '\n';
    }
    return text + "attached=" + oid + '\n';
}

// The manifest names the database made from the pair, so that a later detach of it writes over
// the pair without asking. The database is made by now: a manifest that cannot be read or
// written is told as what it is, and the detach will ask.
void recordAttached(Connection &maint, const QString &database, const DatabasePair &pair)
{
    const auto unrecorded = [&](const QString &why) {
        return AppException(QStringLiteral("已用数据库文件建立了数据库%1，但没能把它记入数据库文件%2：%3\n"
                                           "以后断开数据库%1时会先询问是否覆盖数据库文件。请再按“连接”。")
                                .arg(database, QFileInfo(pair.logFile()).fileName(), why));
    };
    QByteArray oid;
    try {
        oid = databaseOid(maint, database);
    } catch (const DbException &error) {
        throw unrecorded(ErrorText::explained(error.message()));
    }
    const QByteArray text = manifestNaming(pair, oid);
    if (text.isEmpty())
        throw unrecorded(QStringLiteral("文件%1无法读取。").arg(QDir::toNativeSeparators(pair.logFile())));
    bool written = false;
    try {
        ScratchFile rewritten(pair.logFile());
        QFile file(rewritten.path());
        written = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
        file.close();
        if (written)
            rewritten.moveTo(pair.logFile());
    } catch (const AppException &) {
        written = false;
    }
    if (!written)
        throw unrecorded(QStringLiteral("文件%1无法写入。").arg(QDir::toNativeSeparators(pair.logFile())));
}

// The archive goes to temporary files, is verified and only then renamed into place.
void writePair(Connection &maint, const ConnectionParams &db, const QString &shownName, const DatabasePair &pair,
               const ProgressReport &report, const QString &failure)
{
    QString version;
    try {
        version = serverVersion(maint);
    } catch (const DbException &error) {
        throw AppException(failure + QStringLiteral("：") + ErrorText::explained(error.message()));
    }
    ScratchFile data(pair.dataFile());
    ScratchFile log(pair.logFile());
    report(QStringLiteral("正在备份数据……"));
    runTool(QStringLiteral("pg_dump"),
            {QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
             QStringLiteral("--file=") + QFileInfo(data.path()).absoluteFilePath()},
            db, failure);
    writeManifest(log.path(), data.path(), version, shownName);
    report(QStringLiteral("正在检查备份文件……"));
    verifyFiles(data.path(), log.path(), pair.dataFile(), pair.logFile());
    checkArchiveReadable(data.path(), pair.dataFile(), db);
    // The archive first: until the manifest follows, the pair does not look valid.
    data.moveTo(pair.dataFile());
    log.moveTo(pair.logFile());
}

ProgressReport reporter(const ProgressReport &progress)
{
    return [progress](const QString &text) {
        if (progress)
            progress(text);
    };
}

Connection &open(Connection &connection, const ConnectionParams &params)
{
    connection.setParams(params);
    connection.open();
    return connection;
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat first{};
    struct stat second{};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 && ::stat(QFile::encodeName(b).constData(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

bool CheckedPair::unchanged() const
{
    return pairState(m_pair) == m_files;
}

bool DatabasePair::sharesFileWith(const DatabasePair &other) const
{
    for (const QString &mine : {m_dataFile, m_logFile})
        for (const QString &theirs : {other.m_dataFile, other.m_logFile})
            if (sameFile(mine, theirs))
                return true;
    return false;
}

QString DatabasePair::manifestTag()
{
    return QStringLiteral("VelmarPOS database pair 1");
}

DatabasePair DatabasePair::ofDataFile(const QString &dataFile)
{
    return DatabasePair(dataFile, dataFile.chopped(4) + QStringLiteral(".LDF"));
}

DatabasePair DatabasePair::shopFiles()
{
    return DatabasePair(programDir() + QStringLiteral("velmarERP_Data.MDF"), programDir() + QStringLiteral("velmarERP_Log.LDF"));
}

void DatabasePair::verify() const
{
    verifyFiles(dataFile(), logFile(), dataFile(), logFile());
}

namespace DatabaseTools {

ConnectionParams maintenance(const ConnectionParams &db)
{
    ConnectionParams params = db;
    params.database = QStringLiteral("postgres");
    return params;
}

void backup(const ConnectionParams &db, const DatabasePair &pair, const ProgressReport &progress)
{
    const QString failure = QStringLiteral("备份数据失败");
    Connection maint;
    try {
        open(maint, maintenance(db));
    } catch (const DbException &error) {
        throw AppException(failure + QStringLiteral("：") + ErrorText::explained(error.message()));
    }
    writePair(maint, db, db.database, pair, reporter(progress), failure);
}

CheckedPair checkRestorable(const DatabasePair &pair, const ProgressReport &progress)
{
    reporter(progress)(QStringLiteral("正在检查备份文件……"));
    // Taken first: a file that changes while it is read is not the one checked.
    const QByteArray state = pairState(pair);
    pair.verify();
    if (!SchemaStamp::isCurrent(archivedStamps(pair.dataFile())))
        throw OtherVersionPair(otherVersionRefusal(pair));
    return CheckedPair(pair, state);
}

void restore(const ConnectionParams &db, const CheckedPair &checked, const ProgressReport &progress, const QString &failure)
{
    const ProgressReport report = reporter(progress);
    // Before the database is closed to the tills: a pair it would refuse later costs them nothing.
    const CheckedPair current = checked.unchanged() ? checked : checkRestorable(checked.pair(), report);
    const DatabasePair &pair = current.pair();
    Connection maint;
    const QString restored = scratchName(db.database, QStringLiteral("restoring"));
    try {
        open(maint, maintenance(db));
        lockWork(maint, db.database, failure);
        const auto work = [&] { restoreAndSwap(maint, db, pair, restored, report, failure); };
        // Closed to the tills for the whole run, as for a detach: what they store meanwhile fails
        // visibly and goes into the restored database later, never into the one being replaced.
        if (databaseExists(maint, db.database))
            whileClosed(maint, db.database, work);
        else
            work();
    } catch (const DbException &error) {
        throw AppException(failure + QStringLiteral("：") + ErrorText::explained(error.message()));
    }
}

void restore(const ConnectionParams &db, const DatabasePair &pair, const ProgressReport &progress, const QString &failure)
{
    restore(db, checkRestorable(pair, progress), progress, failure);
}

bool attach(const ConnectionParams &db, const DatabasePair &pair, const ProgressReport &progress, const QString &failure)
{
    const ProgressReport report = reporter(progress);
    checkRestorable(pair, report);
    Connection maint;
    const QString restored = scratchName(db.database, QStringLiteral("restoring"));
    try {
        open(maint, maintenance(db));
        lockWork(maint, db.database, failure);
        // What was seen before the lock is no decision: the database may be back by now.
        bringBackDetached(maint, db.database);
        if (databaseExists(maint, db.database))
            return false;
        restoreCopy(maint, db, pair, restored, report, failure);
        if (!claimName(maint, restored, db.database))
            return false;
    } catch (const DbException &error) {
        throw AppException(failure + QStringLiteral("：") + ErrorText::explained(error.message()));
    }
    recordAttached(maint, db.database, pair);
    return true;
}

bool holdsOtherData(const ConnectionParams &db, const DatabasePair &pair)
{
    if (!QFileInfo::exists(pair.dataFile()) && !QFileInfo::exists(pair.logFile()))
        return false;
    const std::optional<Manifest> manifest = readManifest(pair.logFile());
    const FileDigest digest = digestOf(pair.dataFile());
    if (!manifest || digest.size != manifest->size || digest.sha256 != manifest->sha256)
        return true;
    if (manifest->empty)
        return false;
    Connection maint;
    open(maint, maintenance(db));
    const QByteArray oid = databaseOid(maint, db.database);
    return !oid.isEmpty() && manifest->attached != oid;
}

void detach(const ConnectionParams &db, const DatabasePair &pair, const ProgressReport &progress)
{
    const QString failure = QStringLiteral("断开数据库失败");
    const QString detaching = scratchName(db.database, QStringLiteral("detaching"));
    Connection maint;
    try {
        open(maint, maintenance(db));
        lockWork(maint, db.database, failure);
        if (!databaseExists(maint, db.database))
            throw AppException(failure + QStringLiteral("：找不到数据库") + db.database);
        // Under another name nobody reaches it, so nothing is written after the archive's moment.
        whileClosed(maint, db.database, [&] { rename(maint, db.database, detaching); });
    } catch (const DbException &error) {
        throw AppException(failure + QStringLiteral("：") + ErrorText::explained(error.message()));
    }
    try {
        allowConnections(maint, detaching, true);
        ConnectionParams from = db;
        from.database = detaching;
        writePair(maint, from, db.database, pair, reporter(progress), failure);
        maint.execute(QStringLiteral("drop database %1 with (force)").arg(Sql::identifier(detaching)));
    } catch (const std::exception &error) {
        // Back under its own name, open to everyone again.
        try {
            allowConnections(maint, detaching, true);
            rename(maint, detaching, db.database);
        } catch (const std::exception &) {
            // The failure that brought us here is the one to report.
        }
        const auto *dbError = dynamic_cast<const DbException *>(&error);
        if (dbError)
            throw AppException(failure + QStringLiteral("：") + ErrorText::explained(dbError->message()));
        throw;
    }
}

void recoverInterrupted(const ConnectionParams &db, const DatabasePair &pair)
{
    const QString failure = QStringLiteral("检查数据库失败");
    try {
        Connection maint;
        open(maint, maintenance(db));
        if (!tryLockWork(maint, db.database))
            return;
        // A half-restored copy, or the old database of a restore whose swap was done.
        for (const QString &name : scratchDatabases(maint, db.database, QStringLiteral("restoring"))
                 + scratchDatabases(maint, db.database, QStringLiteral("replaced")))
            maint.execute(QStringLiteral("drop database %1 with (force)").arg(Sql::identifier(name)));
        bringBackDetached(maint, db.database);
        if (isClosed(maint, db.database))
            allowConnections(maint, db.database, true);
    } catch (const DbException &error) {
        throw AppException(failure + QStringLiteral("：") + ErrorText::explained(error.message()));
    }
    removeLeftoverScratchFiles(pair);
}

} // namespace DatabaseTools
