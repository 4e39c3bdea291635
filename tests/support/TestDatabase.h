#pragma once

#include "platform/Connection.h"

#include <QString>

// The test server (env POS_TEST_SERVER "host\port", POS_TEST_USER, POS_TEST_PASSWORD) and the
// databases of the tests: a template built once from db/ (rebuilt when the SQL files change)
// and a fresh copy of it per test.
namespace TestDatabase {

QString serverName();
QString user();
QString password();
ConnectionParams params(const QString &database);

// Creates a fresh database from the template and returns its name.
QString create();
void drop(const QString &database);

} // namespace TestDatabase
