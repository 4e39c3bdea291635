#include "SalePosFixture.h"
#include "support/CutProxy.h"
#include "support/TestDatabase.h"

#include "platform/SqlLiteral.h"

#include <QElapsedTimer>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

// These tests kill a process of the test server with SIGKILL, upon which the server ends every
// session and recovers: CTest runs them alone (their name, tests/CMakeLists.txt). Root may
// signal the server's processes, and so may the user who runs the server.
namespace {

using namespace std::chrono_literals;

class SalePosServerCrashTest : public SalePosTest
{
protected:
    void TearDown() override
    {
        waitForServer();
        allowSessions(true);
        db().setParams(TestDatabase::params(databaseName()));
        SalePosTest::TearDown();
    }

    // A session on the server's own database, which stays open while the test's is closed.
    static std::unique_ptr<Connection> serverSession()
    {
        auto session = std::make_unique<Connection>();
        session->setParams(TestDatabase::params(QStringLiteral("postgres")));
        return session;
    }

    // Waits until the server takes sessions again after its recovery.
    static void waitForServer()
    {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            try {
                serverSession()->query(QStringLiteral("select 1"));
                return;
            } catch (const DbException &) {
                if (waited.elapsed() > 60000)
                    throw;
            }
            std::this_thread::sleep_for(100ms);
        }
    }

    // The server processes of the test's database that meet `condition`.
    RecordsetPtr backends(Connection &session, const QString &condition)
    {
        return session.query(QStringLiteral("select pid, backend_xid::text as xid from pg_stat_activity"
                                            " where datname=%1 and %2")
                                 .arg(Sql::quoted(databaseName()), condition));
    }

    // The server process of a session, found by what it is doing; pid 0 when none is found in time.
    struct Backend
    {
        int pid = 0;
        QString xid;
    };
    Backend findBackend(const QString &condition)
    {
        const auto session = serverSession();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 30000) {
            const RecordsetPtr rows = backends(*session, condition);
            if (!rows->isEmpty())
                return {rows->value(QStringLiteral("pid")).toInt(), rows->text(QStringLiteral("xid"))};
            std::this_thread::sleep_for(2ms);
        }
        return {};
    }

    // Waits until the server process `pid` has ended; false when it has not in time.
    bool waitForEnd(int pid)
    {
        const auto session = serverSession();
        QElapsedTimer waited;
        waited.start();
        while (!backends(*session, QStringLiteral("pid=%1").arg(pid))->isEmpty()) {
            if (waited.elapsed() > 30000)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    static bool mayKill(int pid) { return ::kill(pid, 0) == 0 || errno != EPERM; }

    // Kills the server process `pid` and waits for the server to be back.
    static void crash(int pid)
    {
        ASSERT_EQ(::kill(pid, SIGKILL), 0) << "pid " << pid;
        waitForServer();
    }

    // Transactions that write, as other tills make them after the restart, until the id `xid`
    // has been handed out.
    void handOut(const QString &xid)
    {
        for (int i = 0; i < 100; ++i) {
            if (scalar(QStringLiteral("select pg_current_xact_id()::text")).toLongLong() >= xid.toLongLong())
                return;
        }
    }

    int stored(const QString &id)
    {
        return count(QStringLiteral("OperateMst"), QStringLiteral("OperateMst_ID=") + Sql::quoted(id));
    }
};

} // namespace

// A hung sale (PageUp) whose server process dies during COMMIT, before the commit reached the
// disk: after the restart the lost transaction's id is handed to the next transaction, which
// commits. The till's look-up before its next key must not take that for its sale: F1 finds
// the sale not stored and asks before dropping it, and PageUp then stores it once. A sale whose
// COMMIT did reach the disk before the crash is reported stored at the next key.
TEST_F(SalePosServerCrashTest, ASaleLostInAServerCrashIsNeverReportedStored)
{
    const QString unknown = QStringLiteral("提交时与服务器的连接中断，无法确定数据是否已保存！请在服务器恢复后查看。");
    const QString hungText = QStringLiteral("单据已挂起！");
    exec(QStringLiteral("create function test_hold_commit() returns trigger language plpgsql as $$"
                        " begin perform pg_sleep(60); return null; end $$"));
    CutProxy line(TestDatabase::params(databaseName()));
    db().setParams(line.params());
    openWindow();
    int hung = 0;
    const auto newSale = [this] {
        if (!w().hasSale())
            press(Qt::Key_F1);
        scan(ColaCode);
        return w().qryMaster->text("OperateMst_ID");
    };
    const auto tillProcess = [this] { return db().query(QStringLiteral("select pg_backend_pid() as pid"))->value(0).toInt(); };
    const auto hungOnce = [&](const QString &id) {
        ++hung;
        EXPECT_EQ(stored(id), 1);
        EXPECT_EQ(count(QStringLiteral("OperateDtl"), QStringLiteral("OperateMst_ID=") + Sql::quoted(id)), 1);
        EXPECT_EQ(count(QStringLiteral("OperateMst")), hung);
    };

    {
        SCOPED_TRACE("on disk before the crash");
        const QString id = newSale();
        const int till = tillProcess();
        if (!mayKill(till))
            GTEST_SKIP() << "this user may not signal the server's processes";
        line.cutAfter("commit");
        allowSessions(false);
        press(Qt::Key_PageUp);
        EXPECT_EQ(dialogs().lastText(), unknown);
        EXPECT_EQ(w().qryMaster->text("OperateMst_ID"), id);
        // The server committed and the till's process has ended; then the server crashes.
        ASSERT_TRUE(waitForEnd(till));
        const auto victim = serverSession();
        crash(victim->query(QStringLiteral("select pg_backend_pid()"))->value(0).toInt());
        allowSessions(true);
        EXPECT_EQ(stored(id), 1);
        press(Qt::Key_F1);
        EXPECT_EQ(dialogs().lastText(), hungText);
        EXPECT_NE(w().qryMaster->text("OperateMst_ID"), id);
        hungOnce(id);
    }

    // The server may write the held transaction's records to disk before the crash (a page
    // written out, another session's commit); its id is then known as aborted and not handed
    // out again. Such a try still must not lose the sale, and the crash is staged again.
    bool handedOutAgain = false;
    for (int attempt = 1; attempt <= 10 && !handedOutAgain; ++attempt) {
        SCOPED_TRACE(QStringLiteral("lost with the server, try %1").arg(attempt).toStdString());
        const QString id = newSale();
        exec(QStringLiteral("create constraint trigger tr_hold_commit after insert on OperateMst"
                            " deferrable initially deferred for each row execute function test_hold_commit()"));
        allowSessions(false);
        // The COMMIT is held in the trigger, and the till's process killed there.
        Backend held;
        std::thread killer([&] {
            held = findBackend(QStringLiteral("query='commit' and wait_event='PgSleep'"));
            if (held.pid)
                ::kill(held.pid, SIGKILL);
        });
        press(Qt::Key_PageUp);
        killer.join();
        EXPECT_EQ(dialogs().lastText(), unknown);
        EXPECT_EQ(w().qryMaster->text("OperateMst_ID"), id);
        ASSERT_NE(held.pid, 0) << "the held COMMIT was not found";
        waitForServer();
        allowSessions(true);
        exec(QStringLiteral("drop trigger tr_hold_commit on OperateMst"));
        handOut(held.xid);
        // Another transaction was given the lost id and committed.
        handedOutAgain = scalar(QStringLiteral("select pg_xact_status(%1::xid8)::text").arg(Sql::quoted(held.xid))).toString()
            == QStringLiteral("committed");
        EXPECT_EQ(stored(id), 0);

        dialogs().answerNo();
        press(Qt::Key_F1);
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("当前数据未保存，真的要重新开单吗？"));
        EXPECT_EQ(w().qryMaster->text("OperateMst_ID"), id);
        EXPECT_EQ(w().qryDetail->recordCount(), 1);
        EXPECT_EQ(stored(id), 0);
        press(Qt::Key_PageUp);
        EXPECT_EQ(dialogs().lastText(), hungText);
        hungOnce(id);
    }
    if (!handedOutAgain)
        GTEST_SKIP() << "the server wrote the held transaction to disk before each crash; its id was never handed out again";
}
