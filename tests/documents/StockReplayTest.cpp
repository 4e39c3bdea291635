#include "StockTest.h"

#include "frame/StoreProcedures.h"
#include "platform/SqlLiteral.h"

#include <QMap>

#include <thread>
#include <vector>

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

    // One posted receipt of a cola line and a tea line; its key.
    QString receiveColaAndTea(double colaQty, double colaPrice, double teaQty, double teaPrice)
    {
        main().beginTrans();
        const QString id = writeHeader(main(), "GS", Dept, QDate::currentDate());
        main().execute(QStringLiteral("insert into OperateDtl(OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                                      " values(%1,%2,%4,%5,%6,%5*%6), (%1,%3,%4,%7,%8,%7*%8)")
                           .arg(Sql::quoted(id), Sql::quoted(Cola), Sql::quoted(Tea), Sql::quoted(Piece))
                           .arg(colaQty).arg(colaPrice).arg(teaQty).arg(teaPrice));
        EXPECT_EQ(run(main(), "usp_BaseOperate", id), "");
        main().commitTrans();
        return id;
    }

    int queued() { return scalar("select count(*) from StoreReplay").toInt(); }

    // A transfer of one piece; the event of its transfer-in.
    qint64 transfer(const QString &material, const QString &from, const QString &to)
    {
        main().beginTrans();
        const QString id = writeLine(main(), "DB", from, material, 1, 0);
        main().execute(QStringLiteral("update OperateMst set TransferDept_ID=%1 where OperateMst_ID=%2")
                           .arg(Sql::quoted(to), Sql::quoted(id)));
        EXPECT_EQ(run(main(), "usp_Transfer", id), "");
        main().commitTrans();
        return scalar("select i.Post_No from OperateMst o join OperateMst r on r.Code_Type='DR' and r.Original_No=o.Operate_No"
                      " join OperateDtl i on i.OperateMst_ID=r.OperateMst_ID where o.OperateMst_ID=" + Sql::quoted(id))
            .toLongLong();
    }

    // Each pending row as "goods warehouse From_No", in order.
    QStringList pendingRows()
    {
        QStringList rows;
        const RecordsetPtr found = main().query(QStringLiteral(
            "select m.Material_Name || ' ' || d.Department_No || ' ' || p.From_No as Pending from uv_StockPending p"
            " join Store s on s.Store_ID = p.Store_ID join Material m on m.Material_ID = s.Material_ID"
            " join Department d on d.Department_ID = s.Department_ID order by 1"));
        for (found->first(); !found->eof(); found->next())
            rows << found->text(QStringLiteral("Pending"));
        return rows;
    }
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
    const QString receipt = receiveColaAndTea(100, 5, 10, 3);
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

// The pending rows through transfers: each queued row from its entry, and each row a transfer-out
// in a pending range leads to, from the earliest such transfer-in, whichever way it is reached.
// Cola goes back and forth between two warehouses, after a transfer out of the second one made
// before the goods first reached it. Tea branches through four: the third warehouse is reached
// first directly and late, then earlier through the second; the fourth only through the part of
// the third's history between the two.
TEST_F(StockReplayTest, PendingRowsReachedThroughTransfersFromTheirEarliestTransferIn)
{
    const QString third = QStringLiteral("{D0000000-0000-0000-0000-000000000003}");
    const QString fourth = QStringLiteral("{D0000000-0000-0000-0000-000000000004}");
    exec(QStringLiteral("insert into Department(Department_ID, Department_No, Department_Name) values"
                        " (%1,'C','三店'), (%2,'D','四店')").arg(Sql::quoted(third), Sql::quoted(fourth)));
    const QMap<QString, QString> letter{{Dept, "A"}, {Branch, "B"}, {third, "C"}, {fourth, "D"}};
    const QString early = receiveColaAndTea(10, 4, 10, 4);
    post(main(), "GS", Dept, Cola, 1000, 3);
    post(main(), "GS", Dept, Tea, 1000, 3);
    sellPieces(Dept, Cola, Sales);

    struct Move
    {
        QString from;
        QString to;
    };
    struct Case
    {
        QString material;
        QString name;
        std::vector<Move> moves;
        QMap<QString, int> reachedBy;   // warehouse: the move whose transfer-in it is pending from
    };
    std::vector<Case> cases{{Cola, "可乐", {{Branch, third}}, {{Branch, 1}}},
                            {Tea, "绿茶", {{Dept, Branch}, {Branch, third}, {third, fourth}, {Dept, third}, {third, Branch}},
                             {{Branch, 0}, {third, 1}, {fourth, 2}}}};
    for (int i = 0; i < 40; ++i) {
        cases[0].moves.push_back({Dept, Branch});
        cases[0].moves.push_back({Branch, Dept});
    }
    for (int i = 0; i < 10; ++i) {
        cases[1].moves.push_back({Dept, Branch});
        cases[1].moves.push_back({Branch, third});
        cases[1].moves.push_back({third, Dept});
    }
    QStringList expected;
    for (const Case &c : cases) {
        std::vector<qint64> transferIns;
        for (const Move &move : c.moves)
            transferIns.push_back(transfer(c.material, move.from, move.to));
        for (auto reached = c.reachedBy.begin(); reached != c.reachedBy.end(); ++reached)
            expected << c.name + " " + letter[reached.key()] + " " + QString::number(transferIns[reached.value()]);
    }
    ASSERT_EQ(run(main(), "usp_HangOperate", early), "");
    // The take-back's budget went to the cola; both rows of the first warehouse wait in the queue.
    const RecordsetPtr queue = main().query(QStringLiteral(
        "select m.Material_Name || ' A ' || q.From_No as Pending from StoreReplay q join Store s on s.Store_ID = q.Store_ID"
        " join Material m on m.Material_ID = s.Material_ID where s.Department_ID = %1").arg(Sql::quoted(Dept)));
    ASSERT_EQ(queue->recordCount(), 2);
    for (queue->first(); !queue->eof(); queue->next())
        expected << queue->text(QStringLiteral("Pending"));
    expected.sort();

    EXPECT_EQ(pendingRows(), expected);
    const QString fourthIn = scalar("select OperateMst_ID from OperateMst where Code_Type='DR' and Department_ID="
                                    + Sql::quoted(fourth)).toString();
    EXPECT_TRUE(scalar("select udf_DocumentPending(" + Sql::quoted(fourthIn) + ")").toBool());

    EXPECT_EQ(StoreProcedures::RunStockReplay(main()), 0);
    EXPECT_EQ(pendingRows(), QStringList());
    EXPECT_FALSE(scalar("select udf_DocumentPending(" + Sql::quoted(fourthIn) + ")").toBool());
    EXPECT_EQ(faults(), QStringList());
}
