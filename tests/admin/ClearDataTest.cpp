/*
 * Tests the clear-data form against a seeded database. SetUp posts a document for Client, puts a
 * row into each listed table except CheckDtl and ChangePrice, and checks those tables are
 * non-empty before it builds the form. One test runs the default partial clear: it first declines
 * the confirmation, then accepts it. Another selects the full clear while a main window is open.
 * The last renames tables so that each mode fails partway, then checks that every compared count
 * is unchanged and no transaction is left open.
 */
#include "DatabaseFixture.h"

#include "admin/ClearDataFrm.h"
#include "frame/LoginFrm.h"
#include "frame/MainFrm.h"

#include <QComboBox>
#include <QRadioButton>

namespace {

// Tables a partial clear must empty. SetUp gives CheckDtl and ChangePrice no rows, so its
// non-empty check skips them.
const QStringList BusinessTables = {"OperateMst", "OperateDtl", "Store", "StoreMove", "StoreMonth", "OrderMst",
                                    "OrderDtl", "Pay", "Cash", "Code_Counter", "CheckDtl", "ChangePrice"};
// Tables a partial clear must leave exactly as they were and a full clear must empty.
const QStringList MasterTables = {"Department", "Customer", "Unit", "Material", "UserList", "UserFunction",
                                  "Operator", "OperateType", "Member", "Company"};

class ClearDataTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        auto till = session();
        // The first test relies on OperateMst holding two rows once SetUp has finished.
        post(*till, "XF", -1, Client, 5, 9);
        const QString user = addUser(QStringLiteral("张三"));
        exec(QStringLiteral("insert into UserFunction(User_ID, Function_ID) values(%1,'-1')").arg(Sql::quoted(user)));
        exec("insert into Operator(Operator_Name) values('李四')");
        exec("insert into OperateType(Operate_Type, Store_Dir) values('赠品入库', 1)");
        exec("insert into Member(Card_No, Member_Name) values('M01','王五')");
        exec("insert into Company(Company_Name) values('维尔玛小店')");
        exec(QStringLiteral("insert into Pay(Pay_ID, Customer_ID, Amount) values('{P1}', %1, 10)").arg(Sql::quoted(Client)));
        exec("insert into Cash(Cash_ID, Amount) values('{K1}', 20)");
        exec("insert into OrderMst(OrderMst_ID, Order_No) values('{O1}', 'XD2401010001')");
        exec("insert into OrderDtl(OrderDtl_ID, OrderMst_ID, Material_ID, Qty) values('{L1}', '{O1}', '{M1}', 1)");
        // With Is_ShowAlarm set, the tests can tell whether Options was kept (partial clear) or
        // reset (full clear).
        exec("update Options set Is_ShowAlarm = true");
        // Without this check, a table that was never seeded would let the later zero-count checks
        // pass without proving anything.
        for (const QString &table : BusinessTables + MasterTables) {
            if (table != "CheckDtl" && table != "ChangePrice") {
                EXPECT_GT(count(table), 0) << table.toStdString();
            }
        }
        // The form is built after seeding, and TearDown destroys it before the base fixture tears
        // the database down.
        m_window = std::make_unique<TClearDataFrm>();
    }

    void TearDown() override
    {
        m_window.reset();
        DatabaseTest::TearDown();
    }

    // Takes a snapshot of row counts keyed by table name; comparing two maps with == fails if any
    // single table changed.
    std::map<QString, int> counts(const QStringList &tables)
    {
        std::map<QString, int> result;
        for (const QString &table : tables)
            result[table] = count(table);
        return result;
    }

    std::unique_ptr<TClearDataFrm> m_window;
};

} // namespace

TEST_F(ClearDataTest, KeepingTheMasterDataLeavesNoDocumentStockOrPayment)
{
    EXPECT_TRUE(m_window->rbClearApart->isChecked());
    const auto master = counts(MasterTables);
    // Declining the confirmation must clear nothing, so OperateMst still has its two rows.
    dialogs().answerNo();
    m_window->atClearExecute();
    EXPECT_EQ(count("OperateMst"), 2);

    // Clearing the recorded dialogs makes records().front() the confirmation of this second run.
    dialogs().clear();
    dialogs().answerYes();
    m_window->atClearExecute();
    EXPECT_EQ(dialogs().texts().last(), QStringLiteral("数据已清空！"));
    EXPECT_EQ(dialogs().records().front().caption, QStringLiteral("确认"));
    for (const QString &table : BusinessTables)
        EXPECT_EQ(count(table), 0) << table.toStdString();
    EXPECT_EQ(counts(MasterTables), master);
    EXPECT_TRUE(scalar("select Is_ShowAlarm from Options").toBool());
    // Client's balance must still read 50 after Pay and the documents are emptied.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select udf_CustomerBalance(%1)").arg(Sql::quoted(Client))).toDouble(), 50);
    // Numbering starts again.
    auto till = session();
    post(*till, "XF", -1, Client, 1, 9);
    // OperateMst was empty before this post, so the only Operate_No returned belongs to the new
    // document and must end in 00001.
    EXPECT_TRUE(scalar("select Operate_No from OperateMst").toString().endsWith("00001"));
}

TEST_F(ClearDataTest, ClearingEverythingEndsTheProgramAndTheNextStartIsAFirstRun)
{
    const int functions = count("FunctionTree");
    const int captions = count("ColumnTranslate");
    // A logged-in main window exists so the test can check that the full clear terminates it
    // without asking the exit question.
    logIn({}, QStringLiteral("管理员"), Dept, QStringLiteral("总店"));
    auto mainFrm = std::make_unique<TMainFrm>();
    m_window->rbClearAll->setChecked(true);
    dialogs().answerYes();
    m_window->atClearExecute();
    EXPECT_EQ(dialogs().texts().last(), QStringLiteral("数据已清空，需要重新进入程序才能正常使用！"));
    EXPECT_TRUE(mainFrm->terminated());
    EXPECT_FALSE(dialogs().shown(QStringLiteral("真的要退出VelmarPOS后台管理吗？")));
    mainFrm.reset();

    for (const QString &table : BusinessTables + MasterTables)
        EXPECT_EQ(count(table), 0) << table.toStdString();
    // Options must keep one row, with Is_ShowAlarm reset, while FunctionTree and ColumnTranslate
    // keep their counts from before the clear.
    EXPECT_EQ(count("Options"), 1);
    EXPECT_FALSE(scalar("select Is_ShowAlarm from Options").toBool());
    EXPECT_EQ(count("FunctionTree"), functions);
    EXPECT_EQ(count("ColumnTranslate"), captions);

    // A first run: the administrator without a password and no warehouse.
    createDataModule();
    // Building the login form on a fresh data module is expected to leave exactly one user, the
    // administrator.
    TLoginFrm login;
    EXPECT_EQ(scalar("select User_Name from UserList").toString(), QStringLiteral("管理员"));
    EXPECT_EQ(count("UserList"), 1);
}

TEST_F(ClearDataTest, AFailingClearingChangesNothing)
{
    // Clearing the business data fails at its last table, clearing everything at one of its own.
    QStringList compared = BusinessTables + MasterTables;
    // ChangePrice is left out of the comparison because the first case renames it away.
    compared.removeAll("ChangePrice");
    const auto before = counts(compared);
    // Each case gives a trace label, the radio button to select, and SQL that breaks one table
    // that mode clears.
    const struct
    {
        const char *what;
        QRadioButton *choice;
        const char *breakIt;
    } cases[] = {
        {"keeping the master data", m_window->rbClearApart, "alter table ChangePrice rename to ChangePriceGone"},
        {"everything", m_window->rbClearAll,
         "alter table ChangePriceGone rename to ChangePrice; alter table QuotedPrice rename to QuotedPriceGone"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases run in order: the second restores ChangePrice, which the first renamed, before
        // breaking QuotedPrice, so each run fails on exactly one table.
        exec(c.breakIt);
        c.choice->setChecked(true);
        dialogs().answerYes();
        EXPECT_THROW(m_window->atClearExecute(), DbException);
        EXPECT_FALSE(db().inTransaction());
        // A throw with no open transaction and unchanged counts shows the whole clear was rolled
        // back together.
        EXPECT_EQ(counts(compared), before);
    }
}
