#pragma once

#include "platform/AppException.h"
#include "platform/Connection.h"

#include <QString>

#include <functional>

// A database pair: B + ".MDF", a pg_dump archive (custom format) of one database, and B + ".LDF",
// a small text manifest written after it that vouches for it:
//
//   VelmarPOS database pair 1
//   size=<bytes of the archive>
//   sha256=<hex digest of the archive>
//   server=<server version>
//   database=<name of the database dumped>
//   time=<yyyy-MM-ddTHH:mm:ss>
//   empty=1                       optional: an empty database, as the set-up script makes it
//   attached=<oid>                optional: the database made from the pair (attach)
//
// A pair is valid only when both files exist and the manifest matches the archive.
class DatabasePair
{
public:
    DatabasePair(const QString &dataFile, const QString &logFile) : m_dataFile(dataFile), m_logFile(logFile) {}
    // The pair a user names by its ".MDF" file (kept as typed, as letter case counts here):
    // the manifest is that path less its last four characters, plus ".LDF".
    static DatabasePair ofDataFile(const QString &dataFile);
    // The shop's database files in the program folder, "velmarERP_Data.MDF" and "velmarERP_Log.LDF".
    static DatabasePair shopFiles();

    const QString &dataFile() const { return m_dataFile; }
    const QString &logFile() const { return m_logFile; }

    // Raises AppException naming what is wrong: a missing file, a manifest that does not vouch
    // for the archive, or an archive the restore tool cannot read.
    void verify() const;

    static QString manifestTag();

    // Whether a file of this pair is a file of `other` (the same file on disk, whatever the
    // spelling of its path or the links it is reached through).
    bool sharesFileWith(const DatabasePair &other) const;

private:
    QString m_dataFile;
    QString m_logFile;
};

// A pair whose archive was made by another version of the programs (platform/SchemaStamp.h),
// refused before anything changed. Its message speaks of a restore; an attach tells its own.
class OtherVersionPair : public AppException
{
public:
    using AppException::AppException;
};

// Text of the step that long work is at; the window shows it.
using ProgressReport = std::function<void(const QString &)>;

class CheckedPair;

// Backup and restore of a whole database with the server's own client programs (pg_dump and
// pg_restore), run without a shell, the password handed over in their environment. While a
// program runs or a file is read through, the caller's windows keep painting but take no input.
// `db` names the server, the login and the database; the server's maintenance database
// "postgres" carries the renames.
namespace DatabaseTools {

// Writes the pair under temporary names, verifies it and only then renames it into place,
// so a failed backup never leaves a pair that looks valid nor touches an earlier one.
// pg_dump reads one consistent snapshot while other sessions go on working.
void backup(const ConnectionParams &db, const DatabasePair &pair, const ProgressReport &progress = {});

// Raises AppException unless a restore can take the pair: a missing or damaged file
// (DatabasePair::verify), an archive the restore tool cannot read, or OtherVersionPair for an
// archive of another version, whose stamp is read from the archive alone, without restoring it.
// This reads the whole archive, which takes minutes on a large one.
CheckedPair checkRestorable(const DatabasePair &pair, const ProgressReport &progress = {});

// Restore and detach refuse while another restore or detach of the same database is at work.
//
// Restores a checked pair into a new database under a temporary name and, only when that
// succeeded, swaps it in for the database in one transaction; the pair is checked again only
// when its files changed since. The database is closed to new sessions and its sessions are
// ended for the whole run (allowed again after a failure), so nothing is stored into it that the
// swap would take away. The restored copy must carry this version's stamp too before it
// replaces anything. Any failure leaves the database as it was; `failure` leads its message.
void restore(const ConnectionParams &db, const CheckedPair &pair, const ProgressReport &progress = {},
             const QString &failure = QStringLiteral("恢复数据失败，数据库未作更改"));
// Checks the pair (checkRestorable) before anything changes, then restores it.
void restore(const ConnectionParams &db, const DatabasePair &pair, const ProgressReport &progress = {},
             const QString &failure = QStringLiteral("恢复数据失败，数据库未作更改"));

// Makes the database from the pair on a server that lacks it (attach), checked as a restore
// checks it, and names it in the pair's manifest ("attached=<oid>"). Decided under the work
// lock, and it never replaces a database: one that is there when the lock is taken (a detach cut
// short is brought back first), or that anyone makes before the copy takes its name, is left as
// it is and the copy dropped; the result is then false. `failure` leads the message of a failure,
// as the caller's user sees the work (an attach is no restore to a user of 连接), except when the
// database was made and only its manifest could not be written: the message then says so.
bool attach(const ConnectionParams &db, const DatabasePair &pair, const ProgressReport &progress,
            const QString &failure);

// Whether the pair holds data that writing `db` into it would lose: its files are there and
// they are neither an empty starter pair ("empty=1") nor the pair `db` was attached from.
bool holdsOtherData(const ConnectionParams &db, const DatabasePair &pair);

// Writes the database into the pair and takes it off the server. It is closed to sessions and
// renamed first, so nothing is written after the archive's moment; a failure leaves it in place.
void detach(const ConnectionParams &db, const DatabasePair &pair, const ProgressReport &progress = {});

// Puts right what a restore or detach of `db` that was cut short (program killed, computer
// down) left behind, unless one is still at work: the live data under a detach's scratch name
// takes its name again, half-restored copies are dropped, a database left closed to sessions is
// opened and the scratch files of `pair` (the shop's files a detach was writing) are removed,
// unless a detach or attach of any database writes into their folder right now.
// Where the live data cannot be told for sure (two candidates), nothing is changed and
// AppException says where the data is and how to bring it back.
void recoverInterrupted(const ConnectionParams &db, const DatabasePair &pair);

// The maintenance connection of the server `db` lives on.
ConnectionParams maintenance(const ConnectionParams &db);

} // namespace DatabaseTools

// A pair that DatabaseTools::checkRestorable found fit for a restore, and its files as they were
// when it was checked.
class CheckedPair
{
public:
    const DatabasePair &pair() const { return m_pair; }
    // Whether its files are still the ones checked: the same files, as large and last changed as then.
    bool unchanged() const;

private:
    friend CheckedPair DatabaseTools::checkRestorable(const DatabasePair &, const ProgressReport &);
    CheckedPair(const DatabasePair &pair, const QByteArray &files) : m_pair(pair), m_files(files) {}

    DatabasePair m_pair;
    QByteArray m_files;
};
