/*
 * Calls the posting, hanging and deletion procedures and the number generators, then reads the
 * stock rows, balances and refusal messages they leave behind. Each till is a separate Connection
 * to the same test database. A till can hold a transaction open while another, running in a
 * thread, waits on its locks; waitUntilBlocked orders the steps. Other tests send raw statements
 * to confirm that posted documents and orphan lines are refused by the database itself. The number
 * tests draw from two threads at once and check each series' format.
 */
#include "DocumentTest.h"
#include "support/TestDatabase.h"

#include "frame/StoreProcedures.h"
#include "platform/AppException.h"
#include "platform/SqlLiteral.h"

#include <QSet>

#include <thread>

namespace {

class PostingTest : public DocumentTest
{
protected:
    // A separate session, so its transactions and row locks are independent of the fixture's own
    // connection.
    std::unique_ptr<Connection> till()
    {
        auto connection = std::make_unique<Connection>();
        connection->setParams(TestDatabase::params(databaseName()));
        return connection;
    }
};

} // namespace

// Stock moves at a weighted cost price; sales leave at the cost price; balances follow the
// posted trade documents, less what was paid in cash.
TEST_F(PostingTest, PostingMovesStockAndBalances)
{
    struct Step
    {
        const char *what;
        QString code;
        int dir;
        QString partner;
        std::vector<Line> lines;
        double discount;
        bool cash;
        double qty, price, amount;          // Cola's stock row afterwards
        double providerBalance, clientBalance;
    };
    // Cola's stock, traced: 10@3 gives 30, and 10@5 brings it to 80/20 = 4. The third receipt adds
    // 20×5 at 80% = 80, giving 160/40 = 4. Sales and returns move at cost 4: −15 leaves 100, −5
    // leaves 80, +2 gives 88, and −2 gives 80. The client gets +135 and −18, while the provider
    // gets +30, +50, +80 and −10.
    const Step steps[] = {
        {"receipt of 10 at 3", "GS", 1, Provider, {{Cola, 10, 3}}, 100, false, 10, 3, 30, 130, 50},
        {"receipt of 10 at 5, two lines", "GS", 1, Provider, {{Cola, 4, 5}, {Cola, 6, 5}}, 100, false, 20, 4, 80, 180, 50},
        {"receipt at 80% discount", "GS", 1, Provider, {{Cola, 20, 5}}, 80, false, 40, 4, 160, 260, 50},
        {"sale of 15 leaves at cost", "XF", -1, Client, {{Cola, 15, 9}}, 100, false, 25, 4, 100, 260, 185},
        {"cash sale leaves no balance", "XF", -1, Client, {{Cola, 5, 9}}, 100, true, 20, 4, 80, 260, 185},
        {"sale return comes back at cost", "XF", -1, Client, {{Cola, -2, 9}}, 100, false, 22, 4, 88, 260, 167},
        {"return to the provider", "GS", 1, Provider, {{Cola, -2, 5}}, 100, false, 20, 4, 80, 250, 167},
        {"stock-out", "CK", -1, QString(), {{Cola, 20, 0}}, 0, false, 0, 4, 0, 250, 167},
        {"stock-in below zero takes its own price", "RK", 1, QString(), {{Cola, 5, 6}}, 0, false, 5, 6, 30, 250, 167},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const QString id = writeDocument(step.code, step.dir, step.partner, step.lines, nullptr, step.discount, step.cash);
        ASSERT_EQ(postStatus("usp_BaseOperate", id), "");
        EXPECT_FALSE(scalar("select Is_Hung from OperateMst where OperateMst_ID=" + Sql::quoted(id)).toBool());
        EXPECT_DOUBLE_EQ(stockQty(Cola), step.qty);
        EXPECT_DOUBLE_EQ(stockPrice(Cola), step.price);
        EXPECT_DOUBLE_EQ(stockAmount(Cola), step.amount);
        EXPECT_DOUBLE_EQ(balance(Provider), step.providerBalance);
        EXPECT_DOUBLE_EQ(balance(Client), step.clientBalance);
    }
    // Every step booked the same material in the same department, so there is a single stock row.
    EXPECT_EQ(count("Store"), 1);
}

TEST_F(PostingTest, HungDocumentsAndPaymentsCountAsTheModelSays)
{
    // A hung document touches neither the stock nor the balance.
    writeDocument("GS", 1, Provider, {{Tea, 10, 3}});
    EXPECT_EQ(count("Store"), 0);
    EXPECT_DOUBLE_EQ(balance(Provider), 100);

    const QString posted = writeDocument("GS", 1, Provider, {{Tea, 10, 3}});
    ASSERT_EQ(postStatus("usp_BaseOperate", posted), "");
    exec("insert into Pay(Pay_No, Pay_Type, Pay_Date, Customer_ID, Amount, Create_Time) values"
         "('GF1','采购付款',localtimestamp(0)::date + 1," + Sql::quoted(Provider) + ",40,localtimestamp(0))");
    // The payment is dated tomorrow and still lowers the balance now: 130 − 40 = 90.
    EXPECT_DOUBLE_EQ(balance(Provider), 90);
    EXPECT_DOUBLE_EQ(scalar("select udf_ThisAmount(" + Sql::quoted(posted) + ")").toDouble(), 30);
    // The per-document figures leave out the later-dated payment: before 100, plus this 30, makes
    // 130.
    EXPECT_DOUBLE_EQ(scalar("select udf_BeforeBalance(" + Sql::quoted(posted) + ")").toDouble(), 100);
    EXPECT_DOUBLE_EQ(scalar("select udf_ThisBalance(" + Sql::quoted(posted) + ")").toDouble(), 130);
    EXPECT_DOUBLE_EQ(scalar("select Final_Amount from uv_Provider where Customer_ID=" + Sql::quoted(Provider)).toDouble(), 90);
}

TEST_F(PostingTest, RefusalsLeaveStockAlone)
{
    const QString posted = writeDocument("GS", 1, Provider, {{Cola, 10, 3}});
    ASSERT_EQ(postStatus("usp_BaseOperate", posted), "");

    struct Case { const char *what; QString id; QString status; };
    const Case cases[] = {
        {"second posting", posted, "操作失败，此单据已结算！"},
        {"unknown document", "{00000000-0000-0000-0000-00000000FFFF}", "单据不存在，无法结算！"},
        {"transfer number", writeDocument("DB", -1, QString(), {{Cola, 1, 3}}), "单据编号不正确，无法结算！"},
        {"wrong direction", writeDocument("XF", 1, Client, {{Cola, 1, 3}}), "单据的库存方向不正确，无法结算！"},
        {"receipt without provider", writeDocument("GS", 1, QString(), {{Cola, 1, 3}}), "单据的往来单位不允许为空！"},
        {"unknown material", writeDocument("RK", 1, QString(), {{Cola, 1, 3}, {"{M0000000-0000-0000-0000-0000000000FF}", 1, 1}}),
         "单据中有不存在的商品，无法结算！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(postStatus("usp_BaseOperate", c.id), c.status);
        // Each refusal must leave the first posting's 10 units untouched.
        EXPECT_DOUBLE_EQ(stockQty(Cola), 10);
    }
    EXPECT_DOUBLE_EQ(balance(Provider), 130);
}

TEST_F(PostingTest, PostedDocumentCannotBeChangedByStatements)
{
    const QString id = writeDocument("GS", 1, Provider, {{Cola, 10, 3}});
    ASSERT_EQ(postStatus("usp_BaseOperate", id), "");
    const QString key = Sql::quoted(id);
    const QString hung = Sql::quoted(writeDocument("GS", 1, Provider, {{Tea, 1, 1}}));
    const QString statements[] = {
        "update OperateMst set Is_Hung=true where OperateMst_ID=" + key,
        "delete from OperateMst where OperateMst_ID=" + key,
        "update OperateDtl set Qty=99 where OperateMst_ID=" + key,
        "delete from OperateDtl where OperateMst_ID=" + key,
        "insert into OperateDtl(OperateMst_ID, Material_ID, Qty) values(" + key + "," + Sql::quoted(Tea) + ",1)",
        // lines are checked per statement: one for a hung document does not let the other in
        "insert into OperateDtl(OperateMst_ID, Material_ID, Qty) values(" + hung + "," + Sql::quoted(Tea) + ",1),("
            + key + "," + Sql::quoted(Tea) + ",1)",
        "insert into CheckDtl(OperateMst_ID, Material_ID, Check_Qty) values(" + key + "," + Sql::quoted(Tea) + ",1)",
    };
    for (const QString &sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_THROW(exec(sql), DbException);
    }
    // The posted line is unchanged, and the hung document still has only its own line.
    EXPECT_EQ(count("OperateDtl", "Qty=10"), 1);
    EXPECT_EQ(count("OperateDtl", "OperateMst_ID=" + hung), 1);
    EXPECT_EQ(postStatus("usp_BaseOperate", id), "操作失败，此单据已结算！");
}

// A line cannot be written without its header, whoever writes it; deleting a hung header (as
// the search's delete does, header first) takes its lines along.
TEST_F(PostingTest, LinesBelongToTheirHeader)
{
    exec("insert into OrderMst(OrderMst_ID, Order_No) values('{O0000000-0000-0000-0000-000000000001}','GD1')");
    exec("insert into OrderDtl(OrderMst_ID, Material_ID, Qty) values('{O0000000-0000-0000-0000-000000000001}'," + Sql::quoted(Cola) + ",1)");
    const QString sheet = writeDocument("PD", 1, QString(), {{Cola, 1, 0}});
    exec("insert into CheckDtl(OperateMst_ID, Material_ID, Check_Qty) values(" + Sql::quoted(sheet) + "," + Sql::quoted(Cola) + ",1)");
    const QString receipt = writeDocument("GS", 1, Provider, {{Cola, 10, 3}});
    struct Case { const char *table, *key; QString header; };
    const Case cases[] = {
        {"OperateDtl", "OperateMst_ID", receipt},
        {"CheckDtl", "OperateMst_ID", sheet},
        {"OrderDtl", "OrderMst_ID", "{O0000000-0000-0000-0000-000000000001}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        const QString table = QLatin1String(c.table), key = QLatin1String(c.key);
        // A line pointing at a header that does not exist is refused.
        EXPECT_THROW(exec("insert into " + table + "(" + key + ", Material_ID) values('{gone}'," + Sql::quoted(Cola) + ")"),
                     DbException);
        const QString header = table == "OrderDtl" ? QStringLiteral("OrderMst") : QStringLiteral("OperateMst");
        // The receipt and the sheet are still hung, so their headers can be deleted, and their
        // lines go with them.
        exec("delete from " + header + " where " + key + "=" + Sql::quoted(c.header));
        EXPECT_EQ(count(table, key + "=" + Sql::quoted(c.header)), 0);
    }
}

TEST_F(PostingTest, FailedPostingInTheCallersTransactionLeavesNothing)
{
    auto connection = till();
    connection->beginTrans();
    // The document is written inside the till's open transaction, so rolling back after the
    // refusal also removes the document.
    const QString id = writeDocument("GS", 1, QString(), {{Cola, 10, 3}}, connection.get());
    try {
        StoreProcedures::RunWithStatus(*connection, "usp_BaseOperate", id);
        FAIL() << "posting without provider passed";
    } catch (const AppException &e) {
        EXPECT_EQ(e.message(), "单据的往来单位不允许为空！");
        connection->rollbackTrans();
    }
    // All three tables are empty, so both the posting and the document were undone.
    EXPECT_EQ(count("OperateMst"), 0);
    EXPECT_EQ(count("OperateDtl"), 0);
    EXPECT_EQ(count("Store"), 0);
}

// Two tills post the same goods at the same moment: the second waits for the first stock
// row lock and books on top of the first's result, for a new stock row and an existing one.
TEST_F(PostingTest, ConcurrentPostingsOfTheSameGoodsBothCount)
{
    for (const bool rowExists : {false, true}) {
        SCOPED_TRACE(rowExists ? "existing stock row" : "new stock row");
        // In the first round no Cola row exists yet. The second round books onto the row the first
        // one created.
        const double before = stockQty(Cola);
        auto first = till();
        auto second = till();
        // The two documents list their goods in opposite orders.
        const QString a = writeDocument("GS", 1, Provider, {{Tea, 1, 3}, {Cola, 10, 3}});
        const QString b = writeDocument("XF", -1, Client, {{Cola, 4, 9}, {Tea, 1, 5}});
        first->beginTrans();
        StoreProcedures::RunWithStatus(*first, "usp_BaseOperate", a);
        second->beginTrans();
        QString secondError;
        // The second till blocks on the stock row locked by the first till's uncommitted posting.
        std::thread other([&] {
            try {
                StoreProcedures::RunWithStatus(*second, "usp_BaseOperate", b);
                second->commitTrans();
            } catch (const std::exception &e) {
                secondError = QString::fromUtf8(e.what());
            }
        });
        // Committing only after the other thread is blocked makes sure it waited, rather than
        // running first.
        waitUntilBlocked();
        first->commitTrans();
        other.join();
        EXPECT_EQ(secondError, "");
        // The receipt adds 10 and the sale takes 4. Tea's +1 and −1 cancel, which is checked after
        // both rounds.
        EXPECT_DOUBLE_EQ(stockQty(Cola), before + 6);
        EXPECT_EQ(count("Store"), 2);
    }
    EXPECT_DOUBLE_EQ(stockQty(Tea), 0);
}

TEST_F(PostingTest, SameDocumentPostedFromTwoTillsCountsOnce)
{
    const QString id = writeDocument("GS", 1, Provider, {{Cola, 10, 3}});
    auto first = till();
    auto second = till();
    first->beginTrans();
    StoreProcedures::RunWithStatus(*first, "usp_BaseOperate", id);
    QString secondError;
    std::thread other([&] {
        try {
            // This call waits for the first till's lock. Once the first commits, it sees the
            // document already posted.
            StoreProcedures::RunWithStatus(*second, "usp_BaseOperate", id);
        } catch (const AppException &e) {
            secondError = e.message();
        }
    });
    waitUntilBlocked();
    first->commitTrans();
    other.join();
    EXPECT_EQ(secondError, "操作失败，此单据已结算！");
    EXPECT_DOUBLE_EQ(stockQty(Cola), 10);
}

TEST_F(PostingTest, HangAgainAndDeleteReverseThePosting)
{
    const QString early = writeDocument("GS", 1, Provider, {{Cola, 10, 3}});
    const QString late = writeDocument("GS", 1, Provider, {{Cola, 10, 5}});
    const QString sale = writeDocument("XF", -1, Client, {{Cola, 5, 9}});
    for (const QString &id : {early, late, sale})
        ASSERT_EQ(postStatus("usp_BaseOperate", id), "");
    // Stock is 20 units worth 80 (price 4). The sale takes 5 at cost, leaving 15 worth 60.
    ASSERT_DOUBLE_EQ(stockQty(Cola), 15);

    EXPECT_EQ(postStatus("usp_HangOperate", sale), "");
    // Hanging the sale puts its 5 units back at 4, restores 80 in value, and clears the client's
    // 19.2... rather, the client's 45 from the sale, back to the opening 50.
    EXPECT_DOUBLE_EQ(stockQty(Cola), 20);
    EXPECT_DOUBLE_EQ(stockAmount(Cola), 80);
    EXPECT_DOUBLE_EQ(balance(Client), 50);
    EXPECT_TRUE(scalar("select Is_Hung from OperateMst where OperateMst_ID=" + Sql::quoted(sale)).toBool());
    EXPECT_EQ(postStatus("usp_HangOperate", sale), "此单据尚未结算，无需挂起！");

    exec("update Options set Is_CancelinOrder=true");
    // With ordering enforced, the earlier receipt cannot be undone while the later posted receipt
    // still stands.
    EXPECT_EQ(postStatus("usp_HangOperate", early), "请按业务发生的顺序取消单据！");
    EXPECT_EQ(postStatus("usp_DeleteOperate", early), "请按业务发生的顺序取消单据！");
    EXPECT_EQ(postStatus("usp_DeleteOperate", late), "");
    // Deleting the later receipt leaves the first receipt's 10 units at 3. The provider drops by
    // 50 to 130.
    EXPECT_DOUBLE_EQ(stockQty(Cola), 10);
    EXPECT_DOUBLE_EQ(stockPrice(Cola), 3);
    EXPECT_DOUBLE_EQ(balance(Provider), 130);
    EXPECT_EQ(count("OperateMst", "OperateMst_ID=" + Sql::quoted(late)), 0);
    EXPECT_EQ(count("OperateDtl", "OperateMst_ID=" + Sql::quoted(late)), 0);

    EXPECT_EQ(postStatus("usp_DeleteOperate", early), "");
    EXPECT_DOUBLE_EQ(stockQty(Cola), 0);
    EXPECT_DOUBLE_EQ(balance(Provider), 100);
}

// Numbers drawn by two tills at once, inside transactions and without, never repeat.
TEST_F(PostingTest, NumberSeriesNeverRepeatUnderConcurrentStarts)
{
    struct Series { const char *what; QString sql; };
    const Series series[] = {
        {"warehouse documents", "select StoreCode from usp_CreateStoreCode(" + Sql::quoted(Dept) + ",'GS')"},
        {"orders and payments", "select CustCode from usp_CreateCustCode('GD')"},
        {"flow numbers", "select FlowCode::text from usp_CreateFlowCode()"},
        {"material codes", "select MaterialNo from usp_CreateMaterialNo()"},
    };
    for (const Series &s : series) {
        SCOPED_TRACE(s.what);
        // Each thread fills only its own list, so the threads never write to the same list.
        QStringList drawn[2];
        auto draw = [&](int till) {
            Connection connection;
            connection.setParams(TestDatabase::params(databaseName()));
            for (int i = 0; i < 40; ++i) {
                // Draws alternate between explicit transactions and single statements, so both
                // ways of drawing share one series.
                const bool inTransaction = i % 2 == 0;
                if (inTransaction)
                    connection.beginTrans();
                drawn[till] << connection.query(s.sql)->value(0).toString();
                if (inTransaction)
                    connection.commitTrans();
            }
        };
        std::thread a(draw, 0), b(draw, 1);
        a.join();
        b.join();
        const QStringList all = drawn[0] + drawn[1];
        // 40 draws from each of two threads must give 80 distinct numbers.
        EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 80);
        for (const QString &number : all)
            EXPECT_LE(number.size(), 15);
    }
}

TEST_F(PostingTest, NumberFormatsAndRefusals)
{
    const QString day = scalar("select to_char(localtimestamp, 'YYMMDD')").toString();
    EXPECT_EQ(StoreProcedures::CreateStoreCode(Dept, "GS"), "GSA" + day + "00001");
    EXPECT_EQ(StoreProcedures::CreateStoreCode(Dept, "GS"), "GSA" + day + "00002");
    // Each document code keeps its own counter, so RK starts at 00001 after two GS draws.
    EXPECT_EQ(StoreProcedures::CreateStoreCode(Dept, "RK"), "RKA" + day + "00001");
    EXPECT_EQ(StoreProcedures::CreateCustCode("SS"), "SS" + day + "00001");
    EXPECT_EQ(StoreProcedures::CreateFlowCode(), 1);
    exec("insert into Material(Material_No, Material_Name) values('000001','占用')");
    // The material number skips a code that is already taken.
    EXPECT_EQ(StoreProcedures::CreateMaterialNo(), "000002");
    // Unary + turns each captureless lambda into a function pointer, so the braced list has a
    // single element type.
    for (auto call : {+[] { StoreProcedures::CreateStoreCode("{nope}", "GS"); },
                      +[] { StoreProcedures::CreateStoreCode(DocumentTest::Dept, "ZZ"); },
                      +[] { StoreProcedures::CreateCustCode("GS"); }}) {
        try {
            call();
            ADD_FAILURE() << "number drawn";
        } catch (const AppException &e) {
            // The unknown department, the unknown code and a store code used as a customer series
            // all fail with the same connection message.
            EXPECT_EQ(e.message(), "连接服务器失败，请检查服务器是否已启动！");
        }
    }
}
