/*
 * Checks stock costing end to end by posting, hanging, deleting and re-pricing documents through
 * the database procedures, then comparing the Store row, the in-out-stock report and faults() with
 * hand-computed figures. play() turns a short step script into calls on main(). stock() and
 * closing() read the two views of the result. Each scenario gets a fresh material, so no figures
 * carry over between scenarios. Other tests check three things: refused content leaves the stock
 * tables untouched, the period report splits opening, in, out and closing figures correctly, and
 * faults() reports each kind of planted damage.
 */
#include "StockTest.h"

#include "platform/SqlLiteral.h"

#include <QMap>

namespace {

class CostingTest : public StockTest
{
protected:
    // closing() leaves price at 0; only qty and amount are compared against the report.
    struct Figures { double qty, price, amount; };

    // Runs steps on a material of the shop: "R q p" receipt at p, "S q" sale, "O q" stock-out,
    // "C q" check sheet counting q, "T q" transfer to the branch, "P p" re-pricing, "H n" hang
    // document n again, "D n" delete document n (documents numbered from 1 in order of steps).
    void play(const QString &material, const std::vector<const char *> &steps)
    {
        // Holds the ids of posted documents only. H, D and P steps add nothing, so in {"R 10 3",
        // "R 10 5", "P 6", "S 5", "H 1"} the step H 1 hangs the first receipt, and the sale is
        // document 3.
        QStringList documents;
        for (const char *text : steps) {
            SCOPED_TRACE(text);
            const QStringList word = QString::fromLatin1(text).split(' ');
            // Missing words read as 0, so "S 5" gives a=5 and b=0. For H and D, a is the 1-based
            // document number and must lie within the documents posted so far.
            const double a = word.value(1).toDouble(), b = word.value(2).toDouble();
            const QString kind = word.at(0);
            if (kind == "H" || kind == "D") {
                // An empty status is how the tests read "accepted" for a hang or delete.
                ASSERT_EQ(run(main(), kind == "H" ? "usp_HangOperate" : "usp_DeleteOperate", documents.at(int(a) - 1)), "");
            } else if (kind == "P") {
                ASSERT_EQ(reprice(main(), Dept, material, a), "");
            } else {
                // Maps each step letter to its document code. A sale is always posted at 9 and b
                // is ignored for it, so only cost figures depend on the script.
                static const QMap<QString, QString> codes{{"R", "GS"}, {"S", "XF"}, {"O", "CK"}, {"C", "PD"}, {"T", "DB"}};
                documents << post(main(), codes.value(kind), Dept, material, a, kind == "S" ? 9 : b);
                // An empty id means the post was refused, which stops the script at this step.
                ASSERT_FALSE(documents.last().isEmpty());
            }
        }
    }

    Figures stock(const QString &dept, const QString &material)
    {
        // Reads the Qty, Price and Amount of the material's Store row in dept.
        return {stockOf(dept, material, "Qty"), stockOf(dept, material, "Price"), stockOf(dept, material, "Amount")};
    }

    // The in-out-stock statistics' closing figures of a material over the whole history.
    Figures closing(const QString &dept, const QString &materialNo)
    {
        // Null from and to dates make the report span the whole history. The row is picked by
        // Material_No, not by id.
        const RecordsetPtr rows = main().query("select * from usp_IOSReport(null, null, " + Sql::quoted(dept)
                                               + ") where \"Material_No\"=" + Sql::quoted(materialNo));
        // A missing row reads as all zeros. This matches an empty {} expectation, which is the
        // branch's in most scenarios.
        return rows->isEmpty() ? Figures{0, 0, 0}
                               : Figures{rows->number("Final_Qty"), 0, rows->number("Final_Amount")};
    }
};

} // namespace

// Hand-computed stock after each story; taking a document back leaves the stock as if it had
// never been posted, and the statistics close at the stock's value.
TEST_F(CostingTest, StockValueFollowsTheCostRulesInEveryOrder)
{
    // shop and branch are the figures expected at Dept and Branch; {} means all zero.
    struct Scenario { const char *what; std::vector<const char *> steps; Figures shop, branch; };
    // Two scenarios traced. "selling short, then buying": 10 in at 4 is 40; selling 15 leaves -5
    // worth -20; 10 in at 6 leaves 5 on hand valued at 6, giving 30. "transfer at the average": 20
    // at (30+50)/20 = 4; sending 5 leaves 15 × 4 = 60 at the shop and puts 5 × 4 = 20 in the
    // branch.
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
    int number = 0;
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.what);
        // The material numbers run S1, S2, … one per scenario, so each scenario's stock and
        // documents stay apart.
        const QString materialNo = QStringLiteral("S%1").arg(++number);
        const QString material = "{" + materialNo + "}";
        exec("insert into Material(Material_ID, Material_No, Material_Name, Unit_ID, Std_Price) values("
             + Sql::quoted(material) + "," + Sql::quoted(materialNo) + "," + Sql::quoted("样品" + materialNo) + ","
             + Sql::quoted(Piece) + ",2.5)");
        play(material, s.steps);
        // Both warehouses are checked even when a scenario never touches the branch, so stock that
        // wrongly reaches it shows as a non-zero row.
        for (const auto &[dept, expected] : {std::pair{Dept, s.shop}, std::pair{Branch, s.branch}}) {
            const Figures found = stock(dept, material);
            EXPECT_DOUBLE_EQ(found.qty, expected.qty);
            EXPECT_DOUBLE_EQ(found.price, expected.price);
            EXPECT_DOUBLE_EQ(found.amount, expected.amount);
            // The report's closing figures must equal the stock's own quantity and amount.
            EXPECT_DOUBLE_EQ(closing(dept, materialNo).qty, expected.qty);
            EXPECT_DOUBLE_EQ(closing(dept, materialNo).amount, expected.amount);
        }
        // After every scenario, the invariants view must find nothing.
        EXPECT_EQ(faults(), QStringList());
    }
}

// Content the windows would refuse is refused by the procedures too, and nothing moves.
TEST_F(CostingTest, PostingRefusesInvalidContentAndChangesNothing)
{
    // Adds a voided warehouse (Is_Deleted true) for the two cases that move a document onto it.
    exec("insert into Department(Department_ID, Department_No, Department_Name, Is_Deleted)"
         " values('{D0000000-0000-0000-0000-00000000000F}','Z','旧仓',true)");
    struct Case { const char *what; const char *code; const char *change; QString status; };
    const Case cases[] = {
        {"quantity null", "GS", "update OperateDtl set Qty=null where OperateMst_ID=%1", "数量不能等于零！"},
        {"quantity 0", "XF", "update OperateDtl set Qty=0 where OperateMst_ID=%1", "数量不能等于零！"},
        {"quantity NaN", "RK", "update OperateDtl set Qty='NaN' where OperateMst_ID=%1", "单据中有无效的数值，无法结算！"},
        {"price NaN", "GS", "update OperateDtl set Price='NaN' where OperateMst_ID=%1", "单据中有无效的数值，无法结算！"},
        {"negative price", "GS", "update OperateDtl set Price=-1 where OperateMst_ID=%1", "价格不能小于零！"},
        {"receipt line without price", "GS", "update OperateDtl set Price=null where OperateMst_ID=%1", "价格不能为空！"},
        {"negative discount", "GS", "update OperateMst set Discount=-5 where OperateMst_ID=%1", "折扣值必须在0与100之间！"},
        {"discount NaN", "XF", "update OperateMst set Discount='NaN' where OperateMst_ID=%1", "折扣值必须在0与100之间！"},
        {"line discount above 100", "XF", "update OperateDtl set Rebate=101 where OperateMst_ID=%1", "折扣必须在0与100之间！"},
        {"empty partner", "XF", "update OperateMst set Customer_ID='' where OperateMst_ID=%1", "单据的往来单位不允许为空！"},
        {"unknown partner", "GS", "update OperateMst set Customer_ID='{nobody}' where OperateMst_ID=%1", "单据的往来单位不存在，无法结算！"},
        {"customer on a receipt", "GS", "update OperateMst set Customer_ID='{C0000000-0000-0000-0000-000000000002}' where OperateMst_ID=%1",
         "单据的往来单位类别不正确，无法结算！"},
        {"provider on a sale", "XF", "update OperateMst set Customer_ID='{C0000000-0000-0000-0000-000000000001}' where OperateMst_ID=%1",
         "单据的往来单位类别不正确，无法结算！"},
        {"voided warehouse", "CK", "update OperateMst set Department_ID='{D0000000-0000-0000-0000-00000000000F}' where OperateMst_ID=%1",
         "单据的仓库已作废，无法结算！"},
        {"no lines", "RK", "delete from OperateDtl where OperateMst_ID=%1", "单据没有明细，无法结算！"},
        {"no date", "RK", "update OperateMst set Operate_Date=null where OperateMst_ID=%1", "单据日期不允许为空！"},
        {"transfer quantity NaN", "DB", "update OperateDtl set Qty='NaN' where OperateMst_ID=%1", "单据中有无效的数值，无法结算！"},
        {"transfer from a voided warehouse", "DB",
         "update OperateMst set Department_ID='{D0000000-0000-0000-0000-00000000000F}' where OperateMst_ID=%1", "单据的仓库已作废，无法结算！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh document and applies exactly one damaging change to it.
        const QString id = writeLine(main(), c.code, Dept, Cola, 5, 3);
        main().execute(QString::fromUtf8(c.change).arg(Sql::quoted(id)));
        // Transfers (DB) go through usp_Transfer and all others through usp_BaseOperate. The
        // status returned must be the refusal text.
        EXPECT_EQ(run(main(), c.code == QString("DB") ? "usp_Transfer" : "usp_BaseOperate", id), c.status);
        // A refused document stays hung, ready to be corrected and posted again.
        EXPECT_TRUE(scalar("select Is_Hung from OperateMst where OperateMst_ID=" + Sql::quoted(id)).toBool());
    }
    // Nothing has been posted successfully before this point. Any Store or StoreMove row, or any
    // written Cost_Price, would therefore have come from a refused post.
    EXPECT_EQ(count("Store"), 0);
    EXPECT_EQ(count("StoreMove"), 0);
    EXPECT_EQ(count("OperateDtl", "Cost_Price is not null"), 0);

    const QString belowZero = writeCheck(main(), Dept, Cola, -5);
    EXPECT_EQ(run(main(), "usp_BaseOperate", belowZero), "实盘数量不能小于零！");
    EXPECT_EQ(count("Store"), 0);
    // The refused check leaves no lines stored under its id.
    EXPECT_EQ(count("OperateDtl", "OperateMst_ID=" + Sql::quoted(belowZero)), 0);

    // This receipt of 5 at 3 creates the only Store row, priced 3.
    ASSERT_FALSE(post(main(), "GS", Dept, Cola, 5, 3).isEmpty());
    // With a single Store row, the join calls usp_ChangePrice exactly once. The NaN price is
    // refused and the stored price stays 3.
    EXPECT_EQ(scalar("select Status from Store, usp_ChangePrice(Store_ID, 'NaN', '张三')").toString(), "价格不能小于零！");
    EXPECT_DOUBLE_EQ(stockOf(Dept, Cola, "Price"), 3);
}

// The statistics over a period: the opening stock comes from earlier months and days, the
// closing figures are the stock's, revaluations included, also after a document of an earlier
// month is taken back.
TEST_F(CostingTest, InOutStockStatisticsCloseAtTheStockValue)
{
    // Timeline: 10 in at 4 two months back, 15 sold on the fourth day of last month, 10 in at 6
    // today, then re-priced to 7.
    const QDate today = QDate::currentDate();
    const QDate monthStart(today.year(), today.month(), 1);
    post(main(), "GS", Dept, Cola, 10, 4, monthStart.addMonths(-2));
    const QString sale = post(main(), "XF", Dept, Cola, 15, 9, monthStart.addMonths(-1).addDays(3));
    post(main(), "GS", Dept, Cola, 10, 6, today);
    ASSERT_EQ(reprice(main(), Dept, Cola, 7), "");

    struct Row { double initQty, initAmount, inQty, inAmount, outQty, outAmount, finalQty, finalAmount; };
    auto report = [&](const QDate &from) {
        const RecordsetPtr r = main().query(QStringLiteral("select * from usp_IOSReport(%1, %2, %3)")
                                                .arg(Sql::quoted(from.toString(Qt::ISODate)),
                                                     Sql::quoted(today.toString(Qt::ISODate)), Sql::quoted(Dept)));
        // Only Cola moves in this test, so the report for Dept must have exactly one row.
        EXPECT_EQ(r->recordCount(), 1);
        return Row{r->number("Init_Qty"), r->number("Init_Amount"), r->number("In_Qty"), r->number("In_Amount"),
                   r->number("Out_Qty"), r->number("Out_Amount"), r->number("Final_Qty"), r->number("Final_Amount")};
    };
    auto expectRow = [](const Row &found, const Row &expected) {
        EXPECT_DOUBLE_EQ(found.initQty, expected.initQty);
        EXPECT_DOUBLE_EQ(found.initAmount, expected.initAmount);
        EXPECT_DOUBLE_EQ(found.inQty, expected.inQty);
        EXPECT_DOUBLE_EQ(found.inAmount, expected.inAmount);
        EXPECT_DOUBLE_EQ(found.outQty, expected.outQty);
        EXPECT_DOUBLE_EQ(found.outAmount, expected.outAmount);
        EXPECT_DOUBLE_EQ(found.finalQty, expected.finalQty);
        EXPECT_DOUBLE_EQ(found.finalAmount, expected.finalAmount);
    };
    // -5 worth -20 before; 10 at 6 comes in, the 5 sold short cost 10 more; re-priced 5 to 7.
    expectRow(report(monthStart), {-5, -20, 10, 65, 0, 10, 5, 35});
    // Starting on the fifth day of last month begins just after the sale. Nothing happens between
    // then and this month, so the row equals the previous one.
    expectRow(report(monthStart.addMonths(-1).addDays(4)), {-5, -20, 10, 65, 0, 10, 5, 35});
    // Starting two months back covers everything. In is 20 worth 40 + 60 + 5 of revaluation = 105.
    // Out is 15 worth 60 at 4 plus the 10 of the short sale. Closing is 35.
    expectRow(report(monthStart.addMonths(-2)), {0, 0, 20, 105, 15, 70, 5, 35});
    EXPECT_DOUBLE_EQ(stockOf(Dept, Cola, "Amount"), 35);

    // Hanging the earlier sale must rebuild the later figures. Without the sale, 10 at 4 and 10 at
    // 6 average to 5, and the re-pricing to 7 is booked again on 20 pieces, adding 40 to In.
    ASSERT_EQ(run(main(), "usp_HangOperate", sale), "");
    // 10 at 4 before; 10 at 6 averages to 5; re-priced 20 to 7.
    expectRow(report(monthStart), {10, 40, 10, 100, 0, 0, 20, 140});
    EXPECT_DOUBLE_EQ(stockOf(Dept, Cola, "Amount"), 140);
    EXPECT_EQ(faults(), QStringList());
}

// The invariants view the other tests trust: each kind of damage to stock or history shows.
TEST_F(CostingTest, InvariantsViewFindsDamage)
{
    ASSERT_FALSE(post(main(), "GS", Dept, Cola, 10, 3).isEmpty());
    ASSERT_FALSE(post(main(), "XF", Dept, Cola, 4, 9).isEmpty());
    ASSERT_EQ(reprice(main(), Dept, Cola, 5), "");
    // The untouched history must be clean first, so each non-empty result below comes from its
    // damage.
    ASSERT_EQ(faults(), QStringList());
    const char *damages[] = {
        "update Store set Qty = Qty + 1",
        "update Store set Amount = Amount + 1",
        "update Store set Price = -1",
        "update StoreMove set Cost_Price = Cost_Price + 1 where OperateDtl_ID is not null",
        "update StoreMove set After_Price = After_Price + 1 where Post_No = (select min(Post_No) from StoreMove)",
        "delete from StoreMove where Post_No = (select min(Post_No) from StoreMove)",
        "update StoreMonth set Amount = Amount + 1",
        "update ChangePrice set Dif_Amount = Dif_Amount + 1",
        "select udf_SetDocumentGate(true); update OperateDtl set Cost_Price = 7",
    };
    for (const char *damage : damages) {
        SCOPED_TRACE(damage);
        // Each damage runs inside a transaction that is rolled back, so every one is judged
        // against the clean state checked above.
        main().beginTrans();
        main().execute(QString::fromLatin1(damage));
        EXPECT_NE(faults(), QStringList());
        main().rollbackTrans();
    }
}
