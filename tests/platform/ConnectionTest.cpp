#include "support/CutProxy.h"
#include "support/DbTest.h"
#include "support/TestDatabase.h"

#include "platform/AppException.h"
#include "platform/Connection.h"

#include <chrono>
#include <thread>

namespace {

// The program's connection (db()) and the connection of another workstation, which ends the
// program's session on the server as an administrator or a crash would.
class ConnectionTest : public DbTest
{
protected:
    std::unique_ptr<Connection> workstation()
    {
        auto connection = std::make_unique<Connection>();
        connection->setParams(TestDatabase::params(databaseName()));
        return connection;
    }

    int backendOf(Connection &connection)
    {
        return connection.query("select pg_backend_pid() as pid")->value(0).toInt();
    }

    // Ends the session `pid` and waits until the server has let it go.
    void terminate(int pid)
    {
        exec(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
        for (int i = 0; i < 500; ++i) {
            if (scalar(QStringLiteral("select count(*) from pg_stat_activity where pid=%1").arg(pid)).toInt() == 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        FAIL() << "the session did not end";
    }

    DbException::Kind kindOf(const std::function<void()> &step)
    {
        try {
            step();
        } catch (const DbException &error) {
            return error.kind();
        }
        ADD_FAILURE() << "no database error";
        return DbException::Kind::Refused;
    }

    int operators() { return count("Operator"); }
    static QString addOperator(const char *name)
    {
        return QStringLiteral("insert into Operator(Operator_ID, Operator_Name) values('{%1}', '%1')").arg(QLatin1String(name));
    }
};

} // namespace

// A session lost inside a transaction is never replaced behind the transaction's back: every
// later statement and the commit fail as a lost server, nothing of it is stored, and only
// after the rollback does the next statement run, on a new session.
TEST_F(ConnectionTest, ALostSessionFailsTheWholeTransaction)
{
    db().beginTrans();
    db().execute(addOperator("A"));
    terminate(backendOf(db()));

    EXPECT_EQ(kindOf([&] { db().execute(addOperator("B")); }), DbException::Kind::ServerGone);
    EXPECT_TRUE(db().inTransaction());
    EXPECT_EQ(kindOf([&] { db().execute(addOperator("C")); }), DbException::Kind::ServerGone);
    EXPECT_EQ(kindOf([&] { db().commitTrans(); }), DbException::Kind::ServerGone);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_NO_THROW(db().rollbackTrans());
    EXPECT_EQ(operators(), 0);

    db().execute(addOperator("D"));
    EXPECT_EQ(operators(), 1);
}

// Outside a transaction a session the server ended is replaced before the next statement
// (nothing was sent into it), and a transaction started on it starts on a new one.
TEST_F(ConnectionTest, ASessionEndedWhileIdleIsReplacedBeforeTheNextStatement)
{
    const int first = backendOf(db());
    terminate(first);
    const int second = backendOf(db());
    EXPECT_NE(second, first);

    terminate(second);
    db().runInTransaction([&] { db().execute(addOperator("A")); });
    EXPECT_EQ(operators(), 1);
}

// What went wrong is told apart by the server's SQLSTATE.
TEST_F(ConnectionTest, FailuresAreToldApart)
{
    auto other = workstation();
    exec(addOperator("A"));
    other->beginTrans();
    other->execute("select * from Operator for update");

    struct Case
    {
        const char *what;
        std::function<void()> step;
        DbException::Kind kind;
    };
    const Case cases[] = {
        {"bad input", [&] { db().execute("insert into Operator(Operator_ID) values(null)"); }, DbException::Kind::Refused},
        {"syntax", [&] { db().execute("selec 1"); }, DbException::Kind::Refused},
        {"overflow", [&] { db().query("select 12345678901234::numeric(19,6)"); }, DbException::Kind::Overflow},
        {"lock time-out",
         [&] { db().runInTransaction([&] {
                   db().execute("set local lock_timeout = '50ms'");
                   db().execute("update Operator set Operator_Name='B'");
               }); },
         DbException::Kind::Conflict},
        {"statement time-out",
         [&] { db().runInTransaction([&] {
                   db().execute("set local statement_timeout = '50ms'");
                   db().query("select pg_sleep(5)");
               }); },
         DbException::Kind::Conflict},
        {"server gone", [&] { db().runInTransaction([&] {
                                  terminate(backendOf(db()));
                                  db().query("select 1");
                              }); },
         DbException::Kind::ServerGone},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kindOf(c.step), c.kind);
        EXPECT_FALSE(db().inTransaction());
    }
    other->rollbackTrans();

    // Each kind but a refusal says what happened instead of blaming the input.
    EXPECT_EQ(DbException(DbException::Kind::Conflict, "x").userMessage("更新数据失败！请检查输入是否合法！"),
              "数据正被其他用户使用，操作未完成，请稍后重试！");
    EXPECT_EQ(DbException(DbException::Kind::ServerGone, "x").userMessage("更新数据失败！请检查输入是否合法！"),
              "连接服务器失败，请检查服务器是否已启动！");
    EXPECT_EQ(DbException(DbException::Kind::Refused, "x").userMessage("更新数据失败！请检查输入是否合法！"),
              "更新数据失败！请检查输入是否合法！");
}

// A session lost during COMMIT: the connection asks a new session for the mark the transaction
// wrote. Here the session ends while committing, before the commit is made: the program's
// connection finds no mark and reports the transaction lost; a connection without marks cannot
// tell.
TEST_F(ConnectionTest, ACommitLostWithItsSessionIsResolvedByItsMark)
{
    exec("create function pg_temp_end_session() returns trigger language plpgsql as $$"
         " begin perform pg_terminate_backend(pg_backend_pid()); perform pg_sleep(1); return null; end $$");
    exec("create constraint trigger tr_end_session after insert on Operator deferrable initially deferred"
         " for each row execute function pg_temp_end_session()");
    const auto unmarked = workstation();
    struct Case
    {
        const char *what;
        Connection &connection;
        DbException::Kind kind;
    };
    const Case cases[] = {
        {"program's connection", db(), DbException::Kind::ServerGone},
        {"without marks", *unmarked, DbException::Kind::CommitUnknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.connection.beginTrans();
        c.connection.execute(addOperator("A"));
        EXPECT_EQ(kindOf([&] { c.connection.commitTrans(); }), c.kind);
        EXPECT_FALSE(c.connection.inTransaction());
        EXPECT_TRUE(c.connection.unresolvedCommit().isEmpty());
    }
    exec("drop trigger tr_end_session on Operator");
    EXPECT_EQ(operators(), 0);

    db().runInTransaction([&] { db().execute(addOperator("B")); });
    EXPECT_EQ(operators(), 1);
}

// The program's connection leaves one mark per writing transaction and takes the marks whose
// answer it knows away with the next; a transaction that wrote nothing leaves none. The
// look-up tells a stored transaction from one rolled back, and waits for one still running
// (at most 3 s, after which it cannot tell).
TEST_F(ConnectionTest, ACommitIsDecidedByTheMarkItWrote)
{
    db().runInTransaction([&] { db().execute(addOperator("A")); });
    db().runInTransaction([&] { db().execute(addOperator("B")); });
    EXPECT_EQ(count("CommitMark"), 1);
    db().runInTransaction([&] { db().query("select 1"); });
    EXPECT_EQ(count("CommitMark"), 1);

    const auto other = workstation();
    auto writeMarked = [&](const char *mark) {
        other->beginTrans();
        other->execute(addOperator(mark));
        other->query(QStringLiteral("select udf_MarkCommit('%1', array[]::varchar[])").arg(QLatin1String(mark)));
    };
    writeMarked("M1");
    other->commitTrans();
    writeMarked("M2");
    other->rollbackTrans();
    // The answer is final: asked again, by this session or another, it stays.
    const auto third = workstation();
    for (Connection *asking : {&db(), &db(), third.get()}) {
        EXPECT_EQ(asking->outcomeOf("M1"), Connection::Outcome::Committed);
        EXPECT_EQ(asking->outcomeOf("M2"), Connection::Outcome::Aborted);
    }

    writeMarked("M3");
    std::thread ending([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other->commitTrans();
    });
    EXPECT_EQ(db().outcomeOf("M3"), Connection::Outcome::Committed);
    ending.join();

    writeMarked("M4");
    EXPECT_EQ(db().outcomeOf("M4"), Connection::Outcome::Unknown);
    other->rollbackTrans();
    EXPECT_EQ(db().outcomeOf("M4"), Connection::Outcome::Aborted);
}

// The line breaks during COMMIT and again under the first look-up, after the server answered
// it: the save is asked about once more, and every answer after the lost one is the same.
TEST_F(ConnectionTest, ALookUpWhoseAnswerWasLostIsAnsweredTheSameAgain)
{
    exec("create function refuse_lost_operator() returns trigger language plpgsql as $$"
         " begin raise exception 'lost'; end $$");
    exec("create constraint trigger tr_refuse_lost after insert on Operator deferrable initially deferred"
         " for each row when (new.Operator_Name = 'lost') execute function refuse_lost_operator()");
    struct Case
    {
        const char *name;
        Connection::Outcome outcome;
        int stored;
    };
    const Case cases[] = {
        {"stored", Connection::Outcome::Committed, 1},
        {"lost", Connection::Outcome::Aborted, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CutProxy line(TestDatabase::params(databaseName()));
        Connection till;
        till.setParams(line.params());
        till.setCommitMarks(true);
        line.cutAfter("commit");
        line.cutAfter("select udf_CommitMarked(");
        till.beginTrans();
        till.execute(addOperator(c.name));
        EXPECT_EQ(kindOf([&] { till.commitTrans(); }), DbException::Kind::CommitUnknown);
        for (int i = 0; i < 500 && !line.hasCut(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(line.hasCut());
        const QString mark = till.unresolvedCommit();
        ASSERT_FALSE(mark.isEmpty());
        EXPECT_EQ(till.outcomeOf(mark), c.outcome);
        EXPECT_EQ(till.outcomeOf(mark), c.outcome);
        EXPECT_EQ(count("Operator", QStringLiteral("Operator_Name = '%1'").arg(QLatin1String(c.name))), c.stored);
    }
}

// A save whose line broke before its COMMIT arrived stays open on the server, holding the marks
// it was clearing, until the server notices. The next save clears the same marks: it passes
// them over instead of waiting, and they go with a later one.
TEST_F(ConnectionTest, ASaveNeverWaitsForTheMarksItClears)
{
    exec("delete from CommitMark");
    db().runInTransaction([&] { db().execute(addOperator("A")); });
    const QString spent = scalar("select CommitMark_ID from CommitMark").toString();
    const auto broken = workstation();
    broken->beginTrans();
    broken->execute(QStringLiteral("delete from CommitMark where CommitMark_ID = '%1'").arg(spent));
    // Without the fix the save below would wait for ever; here it would fail.
    db().execute("set statement_timeout = '10s'");

    db().runInTransaction([&] { db().execute(addOperator("B")); });
    EXPECT_EQ(operators(), 2);
    EXPECT_EQ(count("CommitMark", QStringLiteral("CommitMark_ID = '%1'").arg(spent)), 1);
    broken->rollbackTrans();

    // Once let go, the mark goes with the next save; only that save's own mark stays.
    db().runInTransaction([&] { db().execute(addOperator("C")); });
    EXPECT_EQ(count("CommitMark", QStringLiteral("CommitMark_ID = '%1'").arg(spent)), 0);
    EXPECT_EQ(count("CommitMark"), 1);
}

// A mark stays for as long as its program may ask about it, however old: a till whose line
// stayed down for weeks still learns that its save was stored. A program that ends hands its
// answered marks back; the mark of a save whose answer it never learned stays.
TEST_F(ConnectionTest, AMarkStaysUntilItsProgramHasItsAnswer)
{
    exec("delete from CommitMark");
    CutProxy line(TestDatabase::params(databaseName()));
    auto till = std::make_unique<Connection>();
    till->setParams(line.params());
    till->setCommitMarks(true);
    // A save stored by the server whose answer, and the look-up's, the line lost.
    auto loseAnswer = [&](const char *name) {
        line.cutAfter("commit");
        line.cutAfter("select udf_CommitMarked(");
        till->beginTrans();
        till->execute(addOperator(name));
        EXPECT_EQ(kindOf([&] { till->commitTrans(); }), DbException::Kind::CommitUnknown);
        for (int i = 0; i < 500 && !line.hasCut(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(line.hasCut());
        return till->unresolvedCommit();
    };
    const QString away = loseAnswer("A");
    ASSERT_FALSE(away.isEmpty());
    exec("update CommitMark set Mark_Time = Mark_Time - interval '400 days'");

    auto other = workstation();
    other->setCommitMarks(true);
    other->runInTransaction([&] { other->execute(addOperator("B")); });
    other.reset();
    EXPECT_EQ(count("CommitMark"), 1);
    EXPECT_EQ(till->outcomeOf(away), Connection::Outcome::Committed);
    EXPECT_EQ(till->outcomeOf(away), Connection::Outcome::Committed);

    till->runInTransaction([&] { till->execute(addOperator("C")); });
    EXPECT_EQ(count("CommitMark", QStringLiteral("CommitMark_ID = '%1'").arg(away)), 0);
    const QString unanswered = loseAnswer("D");
    till->query("select 1");
    till.reset();
    EXPECT_EQ(scalar("select string_agg(CommitMark_ID, ',') from CommitMark").toString(), unanswered);
    EXPECT_EQ(operators(), 4);
}

// A mark that cannot be written fails the save with its own cause, not with a bare rollback;
// a transaction that had failed before still reports the rollback of its commit.
TEST_F(ConnectionTest, AFailedMarkIsReportedAsItsOwnCause)
{
    exec("alter function udf_MarkCommit(varchar, varchar[]) rename to udf_MarkCommit_gone");
    db().beginTrans();
    db().execute(addOperator("A"));
    try {
        db().commitTrans();
        ADD_FAILURE() << "the save did not fail";
    } catch (const DbException &error) {
        EXPECT_TRUE(error.message().contains("udf_markcommit")) << error.message().toStdString();
    }
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(operators(), 0);
    exec("alter function udf_MarkCommit_gone(varchar, varchar[]) rename to udf_MarkCommit");

    db().beginTrans();
    EXPECT_ANY_THROW(db().execute("selec 1"));
    try {
        db().commitTrans();
        ADD_FAILURE() << "the commit of a failed transaction did not fail";
    } catch (const DbException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("事务已失败，提交被回滚！"));
    }
    db().runInTransaction([&] { db().execute(addOperator("B")); });
    EXPECT_EQ(operators(), 1);
}

// A program that ends, or moves to another database, hands its answered marks back when the
// server answers. On a dead line (cable out, the server's computer off) it does not wait for
// the line to time out: it goes within a moment, and the marks stay as those of a program
// killed do. That holds also when the line dies between the answer and its last message.
TEST_F(ConnectionTest, ADeadLineNeverHoldsTheHandBackOfMarks)
{
    enum class Line { Live, Dead, DiesBeforeReady };
    struct Case
    {
        const char *what;
        Line line;
        std::function<void(std::unique_ptr<Connection> &)> leave;
        int marksLeft;
    };
    const auto ends = [](std::unique_ptr<Connection> &till) { till.reset(); };
    const auto moves = [&](std::unique_ptr<Connection> &till) {
        till->setParams(TestDatabase::params(databaseName()));
    };
    const Case cases[] = {
        {"ends, live line", Line::Live, ends, 0},
        {"moves, live line", Line::Live, moves, 0},
        {"ends, dead line", Line::Dead, ends, 1},
        {"moves, dead line", Line::Dead, moves, 1},
        // The server has handed them back; only its ReadyForQuery is lost.
        {"ends, line dies before the answer's end", Line::DiesBeforeReady, ends, 0},
        {"moves, line dies before the answer's end", Line::DiesBeforeReady, moves, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec("delete from CommitMark");
        CutProxy line(TestDatabase::params(databaseName()));
        auto till = std::make_unique<Connection>();
        till->setParams(line.params());
        till->setCommitMarks(true);
        till->runInTransaction([&] { till->execute(addOperator("A")); });
        till->runInTransaction([&] { till->execute("delete from Operator"); });
        ASSERT_EQ(count("CommitMark"), 1);
        if (c.line == Line::Dead)
            line.goSilent(std::chrono::seconds(30));
        if (c.line == Line::DiesBeforeReady)
            line.silenceBeforeReady("select udf_ClearCommitMarks", std::chrono::seconds(30));

        const auto start = std::chrono::steady_clock::now();
        c.leave(till);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
        // Gone while its line was still dead, not when the line was closed at last.
        EXPECT_EQ(line.holdsADeadLine(), c.line != Line::Live);
        EXPECT_EQ(count("CommitMark"), c.marksLeft);
        if (till) {
            EXPECT_EQ(till->query("select count(*) from Operator")->value(0).toInt(), 0);
        }
    }
}
