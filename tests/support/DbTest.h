#pragma once

#include "support/ScriptedDialogs.h"

#include "frame/CommonDm.h"
#include "frame/GlobalObjects.h"

#include <gtest/gtest.h>

#include <memory>

// A test against a fresh database: the settings point at it, the scripted dialogs service
// answers, and the program's global objects and data module exist (unless a test asks to
// start them itself, or runs a program's start that makes them).
class DbTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Override to false to create the data module in the test itself.
    virtual bool startDataModule() const { return true; }
    // Override to false when the program's own start makes the global objects and data module.
    virtual bool startGlobalObjects() const { return true; }
    void createDataModule();

    ScriptedDialogs &dialogs() { return *m_dialogs; }
    Connection &db() { return CommonDm->ADOCnt; }
    const QString &databaseName() const { return m_database; }

    // Direct statements on a connection of the test's own, outside the program's transaction.
    void exec(const QString &sql);
    QVariant scalar(const QString &sql);
    int count(const QString &table, const QString &where = QStringLiteral("true"));
    // Opens or closes the test's database to new sessions, as a server going away would.
    void allowSessions(bool allow);

private:
    Connection &own();

    QString m_database;
    ScriptedDialogs *m_dialogs = nullptr;
    std::unique_ptr<GlobalObjects> m_globals;
    std::unique_ptr<TCommonDm> m_dataModule;
    std::unique_ptr<Connection> m_own;
};
