/*
 * Builds a shop for tests that restore or check a whole database. It inserts one department, a
 * provider and a client, a unit, and a material, then posts one stock document so the material has
 * stock. It also creates a temporary program folder holding two empty database files and points
 * POS_PROGRAM_DIR at it for the test's duration. The helpers open a new connection for each read,
 * post one-line documents the way a save does, and reduce every public table to one digest that
 * can be compared before and after.
 */
#pragma once

#include "AdminFixture.h"
#include "support/TestKeys.h"
#include "support/TestDatabase.h"

#include "platform/Connection.h"
#include "platform/GuidText.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A shop with a warehouse, a customer, a provider and a material with stock, and a program
// folder holding the shop's database files. Checks read through connections of their own,
// since a restore ends every session of the database.
class DatabaseTest : public AdminTest, protected TestKeys
{
protected:
    void SetUp() override
    {
        // The base setup goes first because every insert below runs through the base's exec.
        AdminTest::SetUp();
        // The variable is set before any code under test runs, and TearDown removes it again.
        qputenv("POS_PROGRAM_DIR", m_programDir.path().toLocal8Bit());
        touch(m_programDir.filePath(QStringLiteral("velmarERP_Data.MDF")));
        touch(m_programDir.filePath(QStringLiteral("velmarERP_Log.LDF")));
        // Rows go in parents first: the material names Piece as its unit, and the posted document
        // names Dept, Provider and Cola.
        exec(QStringLiteral("insert into Department(Department_ID, Department_No, Department_Name) values(%1,'A','总店')")
                 .arg(Sql::quoted(Dept)));
        exec(QStringLiteral("insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type, Init_Amount)"
                            " values(%1,'P01','东方食品','供应商',100), (%2,'C01','西街超市','客户',50)")
                 .arg(Sql::quoted(Provider), Sql::quoted(Client)));
        exec(QStringLiteral("insert into Unit(Unit_ID, Unit_Name) values(%1,'瓶')").arg(Sql::quoted(Piece)));
        exec(QStringLiteral("insert into Material(Material_ID, Material_No, Material_Name, Unit_ID, Std_Price)"
                            " values(%1,'6901234567892','可乐',%2,2.5)")
                 .arg(Sql::quoted(Cola), Sql::quoted(Piece)));
        auto connection = session();
        // Posts one line of 1000 at price 3, so its Amount is 1000 × 3 = 3000.
        post(*connection, QStringLiteral("GS"), 1, Provider, 1000, 3);
    }

    void TearDown() override
    {
        // The variable is removed before the base teardown, in the reverse order of SetUp.
        qunsetenv("POS_PROGRAM_DIR");
        AdminTest::TearDown();
    }

    // Opening for writing creates the file, or truncates an existing one, and it closes when the
    // QFile leaves scope, leaving an empty file.
    static void touch(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QString programFile(const QString &name) const { return m_programDir.filePath(name); }
    QString backupFile(const QString &name) const { return m_backupDir.filePath(name); }

    // A session of the test's database of its own, as a till has.
    std::unique_ptr<Connection> session() const
    {
        // Each call builds a new Connection, so no check runs on a session that a restore has
        // ended.
        auto connection = std::make_unique<Connection>();
        connection->setParams(TestDatabase::params(databaseName()));
        return connection;
    }

    QVariant read(const QString &sql) const
    {
        // The temporary session lives only for this one statement. A query with no rows gives a
        // null QVariant; otherwise the result is the first column of the first row.
        const RecordsetPtr rows = session()->query(sql);
        return rows->isEmpty() ? QVariant() : rows->value(0);
    }

    // One posted document of one line, written and posted in one transaction as a save does.
    static void post(Connection &db, const QString &code, int storeDir, const QString &partner, double qty, double price)
    {
        // The id is made outside the transaction so the header insert and the line insert share
        // it.
        const QString id = NewGuidText();
        // A failed posting leaves the lambda as an AppException, so the header and line are never
        // left as a committed, unposted pair by this helper.
        db.runInTransaction([&] {
            // The document number comes from the database's numbering for this department and
            // document code, just as a real save gets it.
            const QString number = db.query(QStringLiteral("select StoreCode from usp_CreateStoreCode(%1,%2)")
                                                .arg(Sql::quoted(Dept), Sql::quoted(code)))->value(0).toString();
            db.execute(QStringLiteral("insert into OperateMst(OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date,"
                                      " Customer_ID, Discount, Is_Cash, Is_Hung, Department_ID, Creator, Create_Time)"
                                      " values(%1,%2,'测试',%3,localtimestamp(0)::date,%4,100,false,true,%5,'张三',localtimestamp(0))")
                           .arg(Sql::quoted(id), Sql::quoted(number), QString::number(storeDir), Sql::quoted(partner),
                                Sql::quoted(Dept)));
            // Amount is stored precomputed as qty × price rather than left to the database.
            db.execute(QStringLiteral("insert into OperateDtl(OperateDtl_ID, OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                                      " values(%1,%2,%3,%4,%5,%6,%7)")
                           .arg(Sql::quoted(NewGuidText()), Sql::quoted(id), Sql::quoted(Cola), Sql::quoted(Piece),
                                Sql::number(qty), Sql::number(price), Sql::number(qty * price)));
            // An empty status means the document posted; any other text becomes the thrown
            // message.
            const QString status = db.query(QStringLiteral("select * from usp_BaseOperate(%1)").arg(Sql::quoted(id)))
                                       ->value(0).toString();
            if (!status.isEmpty())
                throw AppException(status);
        });
    }

    // The contents of every table of the database, row by row, as one digest.
    QString contents() const
    {
        // For each ordinary table in the public schema, query_to_xml runs a dynamic query that
        // hashes every row's text, sorted and joined with '|'; xpath pulls out the hash. The
        // results are joined as "table:hash" in name order. Sorting makes the digest independent
        // of row order. An empty table hashes the empty string, so it still has a fixed entry.
        return read(QStringLiteral(
                        "select string_agg(c.relname || ':' || coalesce(("
                        "  xpath('/row/d/text()', query_to_xml(format("
                        "    'select md5(coalesce(string_agg(t::text, ''|'' order by t::text), '''')) as d from %I t', c.relname),"
                        "    false, true, '')))[1]::text, ''), ',' order by c.relname)"
                        " from pg_class c join pg_namespace n on n.oid = c.relnamespace"
                        " where n.nspname = 'public' and c.relkind = 'r'"))
            .toString();
    }

    // Both folders are deleted with the fixture; backupFile names files in the second one.
    QTemporaryDir m_programDir;
    QTemporaryDir m_backupDir;
};
