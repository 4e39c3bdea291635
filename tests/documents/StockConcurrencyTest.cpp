#include "StockTest.h"

#include "frame/StoreProcedures.h"
#include "platform/AppException.h"
#include "platform/SqlLiteral.h"

#include <random>
#include <thread>

namespace {

using StockConcurrencyTest = StockTest;

} // namespace

// Stock sold while the goods were counted: the sheet takes its book quantity when it gets the
// stock row, after the sale, and the stock ends at the count.
TEST_F(StockConcurrencyTest, CheckSheetEndsAtTheCountWhateverMovedMeanwhile)
{
    post(main(), "GS", Dept, Cola, 10, 3);
    auto till = connect();
    auto counter = connect();
    const QString sheet = writeCheck(*counter, Dept, Cola, 8);
    till->beginTrans();
    ASSERT_EQ(run(*till, "usp_BaseOperate", writeLine(*till, "XF", Dept, Cola, 3, 9)), "");
    QString error;
    std::thread counting([&] {
        try {
            counter->beginTrans();
            error = run(*counter, "usp_CreateCheckDetail", sheet);
            error += run(*counter, "usp_BaseOperate", sheet);
            counter->commitTrans();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    });
    waitUntilBlocked();
    till->commitTrans();
    counting.join();
    EXPECT_EQ(error, "");
    EXPECT_DOUBLE_EQ(stockOf(Dept, Cola, "Qty"), 8);
    EXPECT_DOUBLE_EQ(scalar("select Store_Qty from CheckDtl").toDouble(), 7);
    EXPECT_DOUBLE_EQ(scalar("select Qty from CheckDtl").toDouble(), 1);
    EXPECT_EQ(faults(), QStringList());
}

// A line written past the windows while the document is being posted waits for the posting and
// is then refused: the posted document keeps exactly the lines it booked.
TEST_F(StockConcurrencyTest, LineWrittenDuringAPostingWaitsAndIsRefused)
{
    const QString id = writeLine(main(), "GS", Dept, Cola, 10, 3);
    auto poster = connect();
    auto writer = connect();
    poster->beginTrans();
    ASSERT_EQ(run(*poster, "usp_BaseOperate", id), "");
    QString error;
    std::thread writing([&] {
        try {
            writer->execute("insert into OperateDtl(OperateMst_ID, Material_ID, Qty, Price) values(" + Sql::quoted(id)
                            + "," + Sql::quoted(Tea) + ",99,1)");
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    });
    waitUntilBlocked();
    poster->commitTrans();
    writing.join();
    EXPECT_TRUE(error.contains("操作失败，此单据已结算！")) << error.toStdString();
    EXPECT_EQ(count("OperateDtl"), 1);
    EXPECT_EQ(faults(), QStringList());
}

// Several workstations post, hang again, delete, transfer, count and re-price the same goods at
// once, running the queue after each take-back as the back office does; once the queue is
// through, every stock row agrees with its history and the documents. A transaction the server
// ends as a deadlock is rolled back like a refusal.
TEST_F(StockConcurrencyTest, InterleavedWorkKeepsEveryStockRowTrue)
{
    constexpr int Workers = 4;
    constexpr int Steps = 40;
    std::vector<QStringList> errors(Workers);
    std::vector<int> done(Workers, 0);
    auto work = [&](int worker) {
        auto c = connect();
        std::mt19937 random(worker + 1);
        auto pick = [&](int n) { return int(random() % n); };
        const QString depts[] = {Dept, Branch};
        const QString goods[] = {Cola, Tea};
        QStringList documents;
        for (int step = 0; step < Steps; ++step) {
            const QString dept = depts[pick(2)];
            const QString material = goods[pick(2)];
            try {
                QString id;
                QString status = "-";
                switch (pick(8)) {
                case 0: case 1: id = post(*c, "GS", dept, material, 1 + pick(10), 1 + pick(9)); break;
                case 2: id = post(*c, "XF", dept, material, 1 + pick(8), 9); break;
                case 3: id = post(*c, "DB", dept, material, 1 + pick(5)); break;
                case 4: id = post(*c, "PD", dept, material, pick(20)); break;
                case 5: status = reprice(*c, dept, material, 1 + pick(9)); break;
                default:
                    if (documents.isEmpty())
                        continue;
                    c->beginTrans();
                    status = run(*c, pick(2) ? "usp_HangOperate" : "usp_DeleteOperate", documents.at(pick(documents.size())));
                    if (status.isEmpty()) {
                        c->commitTrans();
                        StoreProcedures::RunStockReplay(*c);
                    } else {
                        c->rollbackTrans();
                    }
                }
                if (!id.isEmpty())
                    documents << id;
                if (!id.isEmpty() || status.isEmpty())
                    ++done[worker];
            } catch (const DbException &e) {
                if (c->inTransaction())
                    c->rollbackTrans();
                if (e.sqlState() != "40P01")
                    errors[worker] << e.serverText();
            } catch (const std::exception &e) {
                if (c->inTransaction())
                    c->rollbackTrans();
                errors[worker] << QString::fromUtf8(e.what());
            }
        }
    };
    std::vector<std::thread> threads;
    for (int worker = 0; worker < Workers; ++worker)
        threads.emplace_back(work, worker);
    for (std::thread &thread : threads)
        thread.join();
    int total = 0;
    for (int worker = 0; worker < Workers; ++worker) {
        total += done[worker];
        EXPECT_EQ(errors[worker], QStringList());
    }
    EXPECT_GT(total, Workers * Steps / 2);
    EXPECT_GT(count("StoreMove"), 0);
    EXPECT_EQ(StoreProcedures::RunStockReplay(main()), 0);
    EXPECT_EQ(faults(), QStringList());
}
