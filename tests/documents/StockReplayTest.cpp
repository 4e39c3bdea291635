#include "StockTest.h"

#include "frame/StoreProcedures.h"
#include "platform/SqlLiteral.h"

#include <thread>

namespace {

// Taking back a document with more later events than one step of the queue books: the take-back
// books one step, the rest waits in the queue for the back office.
class StockReplayTest : public StockTest
{
protected:
    static constexpr int Sales = 600;

    // One posted sale of `lines` lines of one piece each: as many events on the row.
    void sellPieces(const QString &dept, const QString &material, int lines)
    {
        main().beginTrans();
        const QString id = writeHeader(main(), "XF", dept, QDate::currentDate());
        main().execute(QStringLiteral("insert into OperateDtl(OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                                      " select %1, %2, %3, 1, 9, 9 from generate_series(1, %4)")
                           .arg(Sql::quoted(id), Sql::quoted(material), Sql::quoted(Piece)).arg(lines));
        ASSERT_EQ(run(main(), "usp_BaseOperate", id), "");
        main().commitTrans();
    }

    int queued() { return scalar("select count(*) from StoreReplay").toInt(); }
};

} // namespace

// An early receipt taken back: the quantity is right at once and the row says it is pending;
// a till sells meanwhile; the queue then books the rest, through a transfer into the branch,
// and everything is as if the receipt had never been posted.
TEST_F(StockReplayTest, EarlyTakeBackLeavesTheRestToTheQueueAndEndsAsIfNeverPosted)
{
    const QString early = post(main(), "GS", Dept, Cola, 10, 4);
    post(main(), "GS", Dept, Cola, 1000, 3);
    sellPieces(Dept, Cola, Sales);
    post(main(), "DB", Dept, Cola, 5);
    ASSERT_EQ(run(main(), "usp_HangOperate", early), "");

    EXPECT_DOUBLE_EQ(stockOf(Dept, Cola, "Qty"), 395);
    EXPECT_EQ(queued(), 1);
    // The branch's row has no entry yet, but its transfer-in comes from the queued range.
    const QStringList pending = faults();
    ASSERT_EQ(pending.size(), 2) << pending.join('\n').toStdString();
    for (const QString &fault : pending)
        EXPECT_TRUE(fault.startsWith("成本待重算")) << fault.toStdString();
    EXPECT_EQ(scalar("select count(*) from uv_StockFault f join Store s using (Store_ID)"
                     " where s.Department_ID=" + Sql::quoted(Branch)).toInt(), 1);
    const QString transferIn = scalar("select OperateMst_ID from OperateMst where Code_Type='DR'").toString();
    EXPECT_TRUE(scalar("select udf_DocumentPending(" + Sql::quoted(transferIn) + ")").toBool());
    {
        auto holder = connect();
        holder->beginTrans();
        holder->execute(QStringLiteral("select 1 from Store where Department_ID=%1 and Material_ID=%2 for update")
                            .arg(Sql::quoted(Dept), Sql::quoted(Cola)));
        EXPECT_EQ(StoreProcedures::RunStockReplay(main()), 2);
        holder->rollbackTrans();
    }

    auto till = connect();
    ASSERT_FALSE(post(*till, "XF", Dept, Cola, 1, 9).isEmpty());
    EXPECT_DOUBLE_EQ(stockOf(Dept, Cola, "Qty"), 394);

    EXPECT_EQ(StoreProcedures::RunStockReplay(main()), 0);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(faults(), QStringList());
    EXPECT_FALSE(scalar("select udf_DocumentPending(" + Sql::quoted(transferIn) + ")").toBool());
    EXPECT_DOUBLE_EQ(stockOf(Dept, Cola, "Qty"), 394);
    EXPECT_DOUBLE_EQ(stockOf(Dept, Cola, "Price"), 3);
    EXPECT_DOUBLE_EQ(stockOf(Dept, Cola, "Amount"), 1182);
    EXPECT_DOUBLE_EQ(stockOf(Branch, Cola, "Price"), 3);
    EXPECT_DOUBLE_EQ(stockOf(Branch, Cola, "Amount"), 15);
    EXPECT_DOUBLE_EQ(scalar("select l.Price from OperateDtl l join OperateMst h using (OperateMst_ID)"
                            " where h.Code_Type='DR'").toDouble(), 3);
}

// A queued row another session holds is passed over, and the queue says so; once free, it is
// booked. Deleting the document whose events were queued leaves nothing behind either.
TEST_F(StockReplayTest, QueueWaitsForAHeldRowAndReportsItPending)
{
    const QString early = post(main(), "GS", Dept, Cola, 10, 4);
    post(main(), "GS", Dept, Cola, 1000, 3);
    sellPieces(Dept, Cola, Sales);
    ASSERT_EQ(run(main(), "usp_DeleteOperate", early), "");
    ASSERT_EQ(queued(), 1);

    auto holder = connect();
    holder->beginTrans();
    holder->execute(QStringLiteral("select 1 from Store where Department_ID=%1 and Material_ID=%2 for update")
                        .arg(Sql::quoted(Dept), Sql::quoted(Cola)));
    EXPECT_EQ(StoreProcedures::RunStockReplay(main()), 1);
    const RecordsetPtr step = main().query("select Queued, Booked, Held from usp_RunStockReplay()");
    EXPECT_EQ(step->value(0).toInt(), 1);
    EXPECT_EQ(step->value(1).toInt(), 0);
    EXPECT_EQ(step->value(2).toInt(), 1);
    holder->rollbackTrans();

    EXPECT_EQ(StoreProcedures::RunStockReplay(main()), 0);
    EXPECT_EQ(faults(), QStringList());
    EXPECT_DOUBLE_EQ(stockOf(Dept, Cola, "Amount"), 1200);
}

// Two back offices running the queue at once book each event once.
TEST_F(StockReplayTest, TwoQueueRunnersAtOnceEndRight)
{
    const QString early = post(main(), "GS", Dept, Cola, 10, 4);
    const QString other = post(main(), "GS", Dept, Tea, 10, 4);
    post(main(), "GS", Dept, Cola, 1000, 3);
    post(main(), "GS", Dept, Tea, 1000, 5);
    sellPieces(Dept, Cola, Sales * 2);
    sellPieces(Dept, Tea, Sales * 2);
    ASSERT_EQ(run(main(), "usp_HangOperate", early), "");
    ASSERT_EQ(run(main(), "usp_HangOperate", other), "");

    QString error;
    auto drain = [&error, this] {
        try {
            auto c = connect();
            StoreProcedures::RunStockReplay(*c);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    };
    std::thread first(drain), second(drain);
    first.join();
    second.join();
    EXPECT_EQ(error, "");
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(faults(), QStringList());
    EXPECT_DOUBLE_EQ(stockOf(Dept, Tea, "Amount"), (1000 - Sales * 2) * 5);
}

// A take-back of a receipt of two goods: its budget goes to the first row, which is queued
// again behind the second row's entry; that entry starts past the end of its row's history (the
// receipt was its last event), so its step books no event. The queue goes on to the end anyway.
TEST_F(StockReplayTest, QueueGoesOnPastAStepThatBooksNoEvent)
{
    post(main(), "GS", Dept, Cola, 1000, 3);
    main().beginTrans();
    const QString receipt = writeHeader(main(), "GS", Dept, QDate::currentDate());
    main().execute(QStringLiteral("insert into OperateDtl(OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                                  " values(%1,%2,%4,100,5,500), (%1,%3,%4,10,3,30)")
                       .arg(Sql::quoted(receipt), Sql::quoted(Cola), Sql::quoted(Tea), Sql::quoted(Piece)));
    ASSERT_EQ(run(main(), "usp_BaseOperate", receipt), "");
    main().commitTrans();
    sellPieces(Dept, Cola, 300);
    ASSERT_EQ(run(main(), "usp_HangOperate", receipt), "");
    ASSERT_EQ(queued(), 2);

    EXPECT_EQ(StoreProcedures::RunStockReplay(main()), 0);
    EXPECT_EQ(queued(), 0);
    EXPECT_EQ(faults(), QStringList());
    EXPECT_DOUBLE_EQ(stockOf(Dept, Cola, "Price"), 3);
    EXPECT_DOUBLE_EQ(stockOf(Dept, Cola, "Amount"), 2100);
    EXPECT_DOUBLE_EQ(stockOf(Dept, Tea, "Qty"), 0);
    EXPECT_DOUBLE_EQ(stockOf(Dept, Tea, "Amount"), 0);
}
