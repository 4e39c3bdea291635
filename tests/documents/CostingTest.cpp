#include "StockTest.h"

#include "platform/SqlLiteral.h"

namespace {

class CostingTest : public StockTest
{
protected:
    struct Figures { double qty, price, amount; };

    // Runs steps on the cola of the shop: "R q p" receipt at p, "S q" sale, "O q" stock-out,
    // "C q" check sheet counting q, "T q" transfer to the branch, "P p" re-pricing, "H n" hang
    // document n again, "D n" delete document n (documents numbered from 1 in order of steps).
    void play(const std::vector<const char *> &steps)
    {
        QStringList documents;
        for (const char *text : steps) {
            SCOPED_TRACE(text);
            const QStringList word = QString::fromLatin1(text).split(' ');
            const double a = word.value(1).toDouble(), b = word.value(2).toDouble();
            const QString kind = word.at(0);
            if (kind == "H" || kind == "D") {
                ASSERT_EQ(run(main(), kind == "H" ? "usp_HangOperate" : "usp_DeleteOperate", documents.at(int(a) - 1)), "");
            } else if (kind == "P") {
                ASSERT_EQ(reprice(main(), Dept, Cola, a), "");
            } else {
                static const QMap<QString, QString> codes{{"R", "GS"}, {"S", "XF"}, {"O", "CK"}, {"C", "PD"}, {"T", "DB"}};
                documents << post(main(), codes.value(kind), Dept, Cola, a, kind == "S" ? 9 : b);
                ASSERT_FALSE(documents.last().isEmpty());
            }
        }
    }

    Figures stock(const QString &dept)
    {
        return {stockOf(dept, Cola, "Qty"), stockOf(dept, Cola, "Price"), stockOf(dept, Cola, "Amount")};
    }

    // The in-out-stock statistics' closing figures of the cola over the whole history.
    Figures closing(const QString &dept)
    {
        const RecordsetPtr rows = main().query("select * from usp_IOSReport(null, null, " + Sql::quoted(dept) + ")");
        return rows->isEmpty() ? Figures{0, 0, 0}
                               : Figures{rows->number("Final_Qty"), 0, rows->number("Final_Amount")};
    }
};

} // namespace

// Hand-computed stock after each story; taking a document back leaves the stock as if it had
// never been posted, and the statistics close at the stock's value.
TEST_F(CostingTest, StockValueFollowsTheCostRulesInEveryOrder)
{
    struct Scenario { const char *what; std::vector<const char *> steps; Figures shop, branch; };
    const Scenario scenarios[] = {
        {"receipts average", {"R 10 3", "R 10 6"}, {20, 4.5, 90}, {}},
        {"hung sale comes back at the cost it left at", {"R 10 3", "S 5", "R 10 6", "H 2"}, {20, 4.5, 90}, {}},
        {"deleted sale likewise", {"R 10 3", "S 5", "R 10 6", "D 2"}, {20, 4.5, 90}, {}},
        {"deleted check loss likewise", {"R 10 3", "C 5", "R 10 6", "D 2"}, {20, 4.5, 90}, {}},
        {"hung receipt never leaves a negative cost", {"R 10 100", "R 10 1", "S 5", "H 1"}, {5, 1, 5}, {}},
        {"re-pricing counts in the value", {"R 4 5", "P 7", "S 1"}, {3, 7, 21}, {}},
        {"selling short, then buying", {"R 10 4", "S 15", "R 10 6"}, {5, 6, 30}, {}},
        {"short sale taken back", {"R 10 4", "S 15", "R 10 6", "H 2"}, {20, 5, 100}, {}},
        {"first receipt of a short sale deleted", {"R 10 4", "S 15", "R 10 6", "D 1"}, {-5, 6, -30}, {}},
        {"re-pricing booked again", {"R 10 3", "R 10 5", "P 6", "S 5", "H 1"}, {5, 6, 30}, {}},
        {"transfer follows a receipt taken back", {"R 10 3", "R 10 5", "T 10", "H 2"}, {0, 3, 0}, {10, 3, 30}},
        {"transfer at the average", {"R 10 3", "R 10 5", "T 5"}, {15, 4, 60}, {5, 4, 20}},
        {"a check keeps its difference when earlier goods go", {"R 10 3", "S 2", "C 5", "D 2"}, {7, 3, 21}, {}},
        {"stock-out and sale return", {"R 10 3", "O 4", "S -2", "R 4 6"}, {12, 4, 48}, {}},
    };
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.what);
        exec("select udf_SetDocumentGate(true); delete from StoreMove; delete from StoreMonth; delete from Store;"
             " delete from ChangePrice;"
             " delete from CheckDtl; delete from OperateDtl; delete from OperateMst");
        play(s.steps);
        for (const auto &[dept, expected] : {std::pair{Dept, s.shop}, std::pair{Branch, s.branch}}) {
            const Figures found = stock(dept);
            EXPECT_DOUBLE_EQ(found.qty, expected.qty);
            EXPECT_DOUBLE_EQ(found.price, expected.price);
            EXPECT_DOUBLE_EQ(found.amount, expected.amount);
            EXPECT_DOUBLE_EQ(closing(dept).qty, expected.qty);
            EXPECT_DOUBLE_EQ(closing(dept).amount, expected.amount);
        }
        EXPECT_EQ(faults(), QStringList());
    }
}
