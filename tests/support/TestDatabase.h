#pragma once

#include "platform/Connection.h"

#include <QString>
#include <QStringList>

#include <functional>

// The test server (env POS_TEST_SERVER "host\port", POS_TEST_USER, POS_TEST_PASSWORD) and the
// databases of the tests: a template built once from db/ (rebuilt when the SQL files change)
// and a fresh copy of it per test.
namespace TestDatabase {

QString serverName();
QString user();
QString password();
ConnectionParams params(const QString &database);

// A file's bytes; throws when it cannot be read.
QByteArray readFile(const QString &path);
// `prefix` and a digest of the schema files of db/ and of `extraFiles` (generators of data laid
// over the schema): a change of any of them gives a new name.
QString versionedName(const QString &prefix, const QStringList &extraFiles = {});

// Builds the database `name` on the server of `admin` with `build` unless it exists. Programs
// run side by side: one builds it, the others wait for it.
void buildOnce(Connection &admin, const QString &name, const std::function<void()> &build);

// Drops what is named `prefix` + a version not in `kept` (and "_" and more after it: a build under
// way, a copy), version by version as nobody builds or copies it (buildOnce's lock) and nobody is
// connected to it: databases of versions that later runs no longer use.
void dropOtherVersions(Connection &admin, const QString &prefix, const QStringList &kept);

// Creates a fresh database from the template and returns its name.
QString create();
// Creates a database as the version before the schema stamp made it (its db/ read from the
// repository's history) and returns its name; empty when that history is not at hand.
QString createOfPreviousVersion();
void drop(const QString &database);

} // namespace TestDatabase
