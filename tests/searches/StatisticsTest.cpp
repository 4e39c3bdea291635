/*
 * Checks the statistics windows against a month of documents posted in date order: customer,
 * provider, product, material, stock-in, stock-out and in-out-stock totals. The fixture writes
 * documents straight into OperateMst/OperateDtl with write, posts them through usp_BaseOperate
 * with post, and records payments with pay; postMonth combines these into the shared scenario.
 * browse sets the range and warehouse choice and triggers the window's browse action. Tests then
 * read the result recordset adospSingle or the grid cgdSingle. Cases drives the main totals test
 * as a table of window, range, row key, column and expected figure, and openWindow maps each short
 * name to its window.
 */
#include "support/DbTest.h"
#include "support/PreviewPrint.h"

#include "frame/ActionOpeners.h"
#include "frame/MdiChild.h"
#include "frame/PendingStock.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/SqlLiteral.h"
#include "searches/IOSReportFrm.h"
#include "searches/PurchaseMaterialTotalFrm.h"
#include "searches/PurchaseProviderTotalFrm.h"
#include "searches/SaleCustomerTotalFrm.h"
#include "searches/SaleProductTotalFrm.h"
#include "searches/StoreInTotalFrm.h"
#include "searches/StoreOutTotalFrm.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {

// The keys are fixed so that the expected procedure arguments can quote the login warehouse
// literally.
const QString Dept = QStringLiteral("{D0000000-0000-0000-0000-000000000001}");
const QString OtherDept = QStringLiteral("{D0000000-0000-0000-0000-000000000002}");
const QString Provider = QStringLiteral("{C0000000-0000-0000-0000-000000000001}");
const QString Client = QStringLiteral("{C0000000-0000-0000-0000-000000000002}");
const QString Piece = QStringLiteral("{U0000000-0000-0000-0000-000000000001}");
const QString Cola = QStringLiteral("{M0000000-0000-0000-0000-000000000001}");
const QString Tea = QStringLiteral("{M0000000-0000-0000-0000-000000000002}");

// One detail line. Its stored Amount is always qty times price, before any document discount.
struct Line
{
    QString material;
    double qty;
    double price;
};

// A document to write. The date is text and may carry a time, as in "2026-1-18 16:30:00". An empty
// partner is written as null. discount is kept on the header, where 100 leaves the amount
// unchanged.
struct Document
{
    QString code;
    QString type;
    QString partner;
    QString department;
    QString date;
    std::vector<Line> lines;
    double discount = 100;
    bool cash = false;
};

// Only AppException is turned into its message, and an empty string means no failure. Other
// exceptions reach the test.
QString failure(const std::function<void()> &step)
{
    try {
        step();
    } catch (const AppException &e) {
        return e.message();
    }
    return {};
}

// The value of `field` in the row whose `keyField` is `key`; invalid when there is no such row.
QVariant valueOf(const RecordsetPtr &rows, const QString &keyField, const QString &key, const QString &field)
{
    // A null recordset counts as having no row. Otherwise the first row whose key matches wins.
    if (!rows)
        return {};
    for (int row = 0; row < rows->recordCount(); ++row)
        if (rows->valueAt(row, rows->fieldIndex(keyField)).toString() == key)
            return rows->valueAt(row, rows->fieldIndex(field));
    return {};
}

} // namespace

// Two warehouses, a provider, a customer owing 100 from the start and two materials; a month
// of purchases, sales, stock-ins, stock-outs and payments posted in date order.
class StatisticsTest : public DbTest
{
protected:
    // The customer starts with Init_Amount 100, which is the opening balance behind every customer
    // figure below. ShowColor and ShowSpec start off, and the colour test switches them itself.
    void SetUp() override
    {
        DbTest::SetUp();
        exec(QStringLiteral("insert into Department(Department_ID, Department_No, Department_Name)"
                            " values(%1,'A','总店'), (%2,'B','分店')")
                 .arg(Sql::quoted(Dept), Sql::quoted(OtherDept)));
        exec(QStringLiteral("insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type, Init_Amount)"
                            " values(%1,'P01','东方食品','供应商',0), (%2,'K01','华联超市','客户',100)")
                 .arg(Sql::quoted(Provider), Sql::quoted(Client)));
        exec(QStringLiteral("insert into Unit(Unit_ID, Unit_Name) values(%1,'瓶')").arg(Sql::quoted(Piece)));
        exec(QStringLiteral("insert into Material(Material_ID, Material_No, Material_Name, Unit_ID, Std_Price)"
                            " values(%1,'C100','可乐',%3,2.5), (%2,'T100','绿茶',%3,3)")
                 .arg(Sql::quoted(Cola), Sql::quoted(Tea), Sql::quoted(Piece)));
        PublicObj->DepartmentID = Dept;
        PublicObj->ShowColor = false;
        PublicObj->ShowSpec = false;
    }

    void TearDown() override
    {
        CloseAllMdiChildren();
        DbTest::TearDown();
    }

    QString write(const Document &doc)
    {
        const QString id = NewGuidText();
        // Only the GS and RK series are inward, written with Store_Dir 1. Every other code gets
        // -1.
        const bool inward = doc.code == QStringLiteral("GS") || doc.code == QStringLiteral("RK");
        // Here the counter is padded to 11 digits. For example, the first GS document is
        // "GSA00000000001".
        exec(QStringLiteral("insert into OperateMst(OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date,"
                            " Customer_ID, Discount, Is_Cash, Is_Hung, Department_ID, Creator, Create_Time)"
                            " values(%1,%2,%3,%4,%5,%6,%7,%8,true,%9,'张三',localtimestamp(0))")
                 .arg(Sql::quoted(id), Sql::quoted(QStringLiteral("%1A%2").arg(doc.code).arg(++m_documents, 11, 10, QLatin1Char('0'))),
                      Sql::quoted(doc.type), inward ? QStringLiteral("1") : QStringLiteral("-1"), Sql::quoted(doc.date),
                      doc.partner.isEmpty() ? QStringLiteral("null") : Sql::quoted(doc.partner), Sql::number(doc.discount),
                      Sql::boolean(doc.cash), Sql::quoted(doc.department)));
        for (const Line &line : doc.lines)
            exec(QStringLiteral("insert into OperateDtl(OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                                " values(%1,%2,%3,%4,%5,%6)")
                     .arg(Sql::quoted(id), Sql::quoted(line.material), Sql::quoted(Piece), Sql::number(line.qty),
                          Sql::number(line.price), Sql::number(line.qty * line.price)));
        return id;
    }

    // The document is written hung, then posted. An empty Status from usp_BaseOperate is the only
    // accepted result.
    void post(const Document &doc)
    {
        const QString id = write(doc);
        EXPECT_EQ(scalar(QStringLiteral("select Status from usp_BaseOperate(%1)").arg(Sql::quoted(id))).toString(), "");
    }

    void pay(const QString &partner, const QString &date, double amount)
    {
        // The pay number is "F" plus the count of existing payments plus one, so the first payment
        // is F1. The date also fills Create_Time.
        exec(QStringLiteral("insert into Pay(Pay_No, Pay_Date, Customer_ID, Amount, Create_Time)"
                            " values('F'||(select count(*)+1 from Pay),%1,%2,%3,%1)")
                 .arg(Sql::quoted(date), Sql::quoted(partner), Sql::number(amount)));
    }

    // Cola: bought 10 at 2, sold 4, bought 10 at 3 less 10% (cost 2.7, average 2.4375), sold 6.
    // Tea: bought 5 at 4, 3 more taken in at 4, sold 2, one written off; one sold in the other shop.
    void postMonth()
    {
        pay(Provider, QStringLiteral("2026-1-3"), 5);
        post({QStringLiteral("GS"), QStringLiteral("采购收货"), Provider, Dept, QStringLiteral("2026-1-5"),
              {{Cola, 10, 2}, {Tea, 5, 4}}});
        post({QStringLiteral("RK"), QStringLiteral("赠品入库"), {}, Dept, QStringLiteral("2026-1-8"), {{Tea, 3, 4}}});
        post({QStringLiteral("XF"), QStringLiteral("销售出货"), Client, Dept, QStringLiteral("2026-1-10"), {{Cola, 4, 5}}});
        post({QStringLiteral("XF"), QStringLiteral("销售出货"), Client, OtherDept, QStringLiteral("2026-1-12"), {{Tea, 1, 6}}});
        // This sale is written but never posted, so its 100 colas must appear in no total. That is
        // why cola sales come to 10.
        write({QStringLiteral("XF"), QStringLiteral("销售出货"), Client, Dept, QStringLiteral("2026-1-12"), {{Cola, 100, 1}}});
        // The discount 90 makes these 10 at 3 count as 27. With 6 colas left worth 12, the average
        // becomes 39 / 16 = 2.4375.
        post({QStringLiteral("GS"), QStringLiteral("采购收货"), Provider, Dept, QStringLiteral("2026-1-15"), {{Cola, 10, 3}}, 90});
        pay(Client, QStringLiteral("2026-1-16"), 10);
        // This is a cash sale late in the day. Its 42 (30 + 12) is both sold and paid, so it
        // leaves the customer owing nothing.
        post({QStringLiteral("XF"), QStringLiteral("销售出货"), Client, Dept, QStringLiteral("2026-1-18 16:30:00"),
              {{Cola, 6, 5}, {Tea, 2, 6}}, 100, true});
        // The write-off line carries price 0. The expected stock-out Real_Cost of 4 is tea's cost
        // of 4.
        post({QStringLiteral("CK"), QStringLiteral("报损出库"), {}, Dept, QStringLiteral("2026-1-19"), {{Tea, 1, 0}}});
        pay(Provider, QStringLiteral("2026-1-20"), 30);
    }

    static void browse(TStatisticsFrm *window, const QDate &from, const QDate &to, bool allWarehouses = false)
    {
        window->deFromDate->setDate(from);
        window->deToDate->setDate(to);
        // Only windows that have the rbAll radio get a warehouse choice. For the others,
        // allWarehouses has no effect here.
        if (window->rbAll)
            (allWarehouses ? window->rbAll : window->rbCurrent)->setChecked(true);
        window->atBrowse->trigger();
    }

    int m_documents = 0;
};

namespace {

// One expected figure. keyField and key pick the row, field the column, and value is compared
// within 1e-6.
struct Expected
{
    const char *window;
    QDate from;
    QDate to;
    bool allWarehouses;
    const char *keyField;
    const char *key;
    const char *field;
    double value;
};

const QDate Jan1(2026, 1, 1);
const QDate Jan10(2026, 1, 10);
const QDate Jan18(2026, 1, 18);
const QDate Jan31(2026, 1, 31);

const Expected Cases[] = {
    // Customer: opening 100; sales 20 + 6 (other shop) + 42 (cash); paid 42 with the sale and 10.
    {"customer", Jan10, Jan18, false, "Customer_No", "K01", "begin_Amount", 100},
    {"customer", Jan10, Jan18, false, "Customer_No", "K01", "Sale_Out", 68},
    {"customer", Jan10, Jan18, false, "Customer_No", "K01", "Real_Cost", 33.625},
    {"customer", Jan10, Jan18, false, "Customer_No", "K01", "Real_Profit", 34.375},
    {"customer", Jan10, Jan18, false, "Customer_No", "K01", "Std_Cost", 34},
    {"customer", Jan10, Jan18, false, "Customer_No", "K01", "Std_Profit", 34},
    {"customer", Jan10, Jan18, false, "Customer_No", "K01", "Pay_In", 52},
    {"customer", Jan10, Jan18, false, "Customer_No", "K01", "final_Amount", 116},
    {"customer", Jan1, Jan10, false, "Customer_No", "K01", "final_Amount", 120},
    // Provider: 40 bought and 5 paid before the 10th; 27 bought in the range; 30 paid after it.
    {"provider", Jan10, Jan18, false, "Customer_No", "P01", "begin_Amount", 35},
    {"provider", Jan10, Jan18, false, "Customer_No", "P01", "Purchase_In", 27},
    {"provider", Jan10, Jan18, false, "Customer_No", "P01", "Pay_Out", 0},
    {"provider", Jan10, Jan18, false, "Customer_No", "P01", "final_Amount", 62},
    {"provider", Jan1, Jan31, false, "Customer_No", "P01", "Pay_Out", 35},
    {"provider", Jan1, Jan31, false, "Customer_No", "P01", "final_Amount", 32},
    // Sales by material: the login warehouse or all of them.
    {"product", Jan10, Jan18, false, "Material_No", "C100", "Qty", 10},
    {"product", Jan10, Jan18, false, "Material_No", "C100", "Amount", 50},
    {"product", Jan10, Jan18, false, "Material_No", "C100", "Real_Cost", 22.625},
    {"product", Jan10, Jan18, false, "Material_No", "C100", "Real_Profit", 27.375},
    {"product", Jan10, Jan18, false, "Material_No", "C100", "Std_Profit", 25},
    {"product", Jan10, Jan18, false, "Material_No", "T100", "Qty", 2},
    {"product", Jan10, Jan18, false, "Material_No", "T100", "Real_Cost", 8},
    {"product", Jan10, Jan18, true, "Material_No", "T100", "Qty", 3},
    {"product", Jan10, Jan18, true, "Material_No", "T100", "Real_Cost", 11},
    {"product", Jan10, Jan18, true, "Material_No", "T100", "Std_Profit", 9},
    // Purchases by material, after the document discount.
    {"material", Jan1, Jan31, false, "Material_No", "C100", "Qty", 20},
    {"material", Jan1, Jan31, false, "Material_No", "C100", "Amount", 47},
    {"material", Jan1, Jan31, false, "Material_No", "T100", "Amount", 20},
    {"material", Jan10, Jan18, false, "Material_No", "C100", "Amount", 27},
    // Stock-ins and stock-outs by type.
    {"storeIn", Jan1, Jan31, false, "Operate_Type", "赠品入库", "Qty", 3},
    {"storeIn", Jan1, Jan31, false, "Operate_Type", "赠品入库", "Real_Cost", 12},
    {"storeIn", Jan1, Jan31, false, "Operate_Type", "赠品入库", "Std_Cost", 9},
    {"storeOut", Jan1, Jan31, false, "Operate_Type", "报损出库", "Qty", 1},
    {"storeOut", Jan1, Jan31, false, "Operate_Type", "报损出库", "Real_Cost", 4},
    // In-out-stock of the login warehouse: the other shop's sale of tea is not counted.
    {"ios", Jan10, Jan18, false, "Material_No", "C100", "Init_Qty", 10},
    {"ios", Jan10, Jan18, false, "Material_No", "C100", "Init_Amount", 20},
    {"ios", Jan10, Jan18, false, "Material_No", "C100", "In_Qty", 10},
    {"ios", Jan10, Jan18, false, "Material_No", "C100", "In_Amount", 27},
    {"ios", Jan10, Jan18, false, "Material_No", "C100", "Out_Qty", 10},
    {"ios", Jan10, Jan18, false, "Material_No", "C100", "Out_Amount", 22.625},
    {"ios", Jan10, Jan18, false, "Material_No", "C100", "Final_Amount", 24.375},
    {"ios", Jan10, Jan18, false, "Material_No", "T100", "Init_Qty", 8},
    {"ios", Jan10, Jan18, false, "Material_No", "T100", "Out_Qty", 2},
    {"ios", Jan10, Jan18, false, "Material_No", "T100", "Final_Qty", 6},
};

// Any name not matched above, "ios" included, opens the in-out-stock window.
TStatisticsFrm *openWindow(const QString &name)
{
    if (name == QLatin1String("customer"))
        return ShowMdiChild(SaleCustomerTotalFrm);
    if (name == QLatin1String("provider"))
        return ShowMdiChild(PurchaseProviderTotalFrm);
    if (name == QLatin1String("product"))
        return ShowMdiChild(SaleProductTotalFrm);
    if (name == QLatin1String("material"))
        return ShowMdiChild(PurchaseMaterialTotalFrm);
    if (name == QLatin1String("storeIn"))
        return ShowMdiChild(StoreInTotalFrm);
    if (name == QLatin1String("storeOut"))
        return ShowMdiChild(StoreOutTotalFrm);
    return ShowMdiChild(IOSReportFrm);
}

} // namespace

TEST_F(StatisticsTest, TotalsOfPostedDocumentsOverTheRange)
{
    postMonth();
    for (const Expected &c : Cases) {
        // The trace names the window, key, column and warehouse flag, so a failing case can be
        // found in the table.
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.window, c.key, c.field).arg(c.allWarehouses).toStdString());
        TStatisticsFrm *window = openWindow(QString::fromUtf8(c.window));
        browse(window, c.from, c.to, c.allWarehouses);
        const QVariant value = valueOf(window->adospSingle, QString::fromUtf8(c.keyField), QString::fromUtf8(c.key),
                                       QString::fromUtf8(c.field));
        // A missing row or column stops the test instead of comparing against an invalid value.
        ASSERT_TRUE(value.isValid());
        EXPECT_NEAR(value.toDouble(), c.value, 1e-6);
    }
}

TEST_F(StatisticsTest, ResultColumnsKeepTheirLetterCaseAndMatchTheGrid)
{
    postMonth();
    for (const char *name : {"customer", "provider", "product", "material", "storeIn", "storeOut", "ios"}) {
        SCOPED_TRACE(name);
        TStatisticsFrm *window = openWindow(QString::fromUtf8(name));
        browse(window, Jan1, Jan31);
        ASSERT_TRUE(window->adospSingle);
        QStringList fields;
        for (const FieldDef &field : window->adospSingle->fields())
            fields << field.name;
        QStringList columns;
        for (const StatisticsKind::Column &column : window->kind().columns)
            columns << column.field;
        // QStringList equality is ordered and case-sensitive. The procedure's field names must
        // therefore match the window's column list exactly, in the same order.
        EXPECT_EQ(fields, columns);
        EXPECT_GT(window->cgdSingle->rowCount(), 0);
    }
}

TEST_F(StatisticsTest, InOutStockBalancesAndEndsAtTheStock)
{
    postMonth();
    TStatisticsFrm *window = openWindow(QStringLiteral("ios"));
    browse(window, Jan1, Jan31);
    const RecordsetPtr rows = window->adospSingle;
    // There is one row per material, cola and tea, both in the login warehouse.
    ASSERT_EQ(rows->recordCount(), 2);
    for (int row = 0; row < rows->recordCount(); ++row) {
        auto figure = [&](const char *field) { return rows->valueAt(row, rows->fieldIndex(QString::fromUtf8(field))).toDouble(); };
        const QString material = rows->valueAt(row, rows->fieldIndex(QStringLiteral("Material_No"))).toString();
        SCOPED_TRACE(material.toStdString());
        EXPECT_NEAR(figure("Init_Qty") + figure("In_Qty") - figure("Out_Qty"), figure("Final_Qty"), 1e-6);
        EXPECT_NEAR(figure("Init_Amount") + figure("In_Amount") - figure("Out_Amount"), figure("Final_Amount"), 1e-6);
        const QString stock = QStringLiteral("select %1 from Store s join Material m on m.Material_ID=s.Material_ID"
                                             " where s.Department_ID=%2 and m.Material_No=%3");
        // The report's closing figures must equal the Store row of the login warehouse for that
        // material, matched by Material_No.
        EXPECT_NEAR(figure("Final_Qty"), scalar(stock.arg(QStringLiteral("s.Qty"), Sql::quoted(Dept), Sql::quoted(material))).toDouble(), 1e-6);
        EXPECT_NEAR(figure("Final_Amount"),
                    scalar(stock.arg(QStringLiteral("s.Amount"), Sql::quoted(Dept), Sql::quoted(material))).toDouble(), 1e-6);
    }
    // The footer total is 10 colas plus 5 teas (8 taken in, 2 sold, 1 written off).
    EXPECT_NEAR(window->cgdSingle->footerValue(QStringLiteral("Final_Qty")).toDouble(), 15, 1e-6);
}

// A take-back whose later events were left queued (its back office stopped before running the
// queue) leaves a stock row's value provisional. The statistics run the queue first; a row
// another session holds meanwhile is named as pending, and the next browse books it.
TEST_F(StatisticsTest, InOutStockRunsTheQueueFirstAndNamesRowsStillPending)
{
    postMonth();
    const QString row = QStringLiteral("(select Store_ID from Store where Department_ID=%1 and Material_ID=%2)")
                            .arg(Sql::quoted(Dept), Sql::quoted(Cola));
    // The true amount is read before it is tampered with, so the second browse can be checked
    // against it.
    const double value = scalar("select Amount from Store where Store_ID=" + row).toDouble();
    // The cola row is queued from its first move, and then its amount is made wrong by 7. Running
    // the queue has to undo that.
    exec("insert into StoreReplay(Store_ID, From_No) select Store_ID, min(Post_No) from StoreMove where Store_ID="
         + row + " group by Store_ID");
    exec("update Store set Amount = Amount + 7 where Store_ID=" + row);

    TStatisticsFrm *window = openWindow(QStringLiteral("ios"));
    // A separate session locks the row after the window opens and before the first browse. It
    // keeps the lock until the rollback below.
    Connection holder;
    holder.setParams(TestDatabase::params(databaseName()));
    holder.beginTrans();
    holder.execute("select 1 from Store where Store_ID=" + row + " for update");
    browse(window, Jan1, Jan31);
    // Rolling back releases the lock, so the next browse can book the queued row.
    holder.rollbackTrans();
    EXPECT_FALSE(window->lblPending->isHidden());
    // The label must name exactly one stock row as still being repriced.
    EXPECT_EQ(window->lblPending->text(), QStringLiteral("尚有1个库存的成本在重算中，成本与金额稍后才准确。"));

    // With the lock gone, the browse runs the queue. The label is hidden again, and the final
    // amount is back to the value read before tampering.
    browse(window, Jan1, Jan31);
    EXPECT_TRUE(window->lblPending->isHidden());
    EXPECT_NEAR(valueOf(window->adospSingle, QStringLiteral("Material_No"), QStringLiteral("C100"),
                        QStringLiteral("Final_Amount")).toDouble(), value, 1e-6);
    EXPECT_EQ(scalar("select count(*) from uv_StockFault").toInt(), 0);
}

TEST_F(StatisticsTest, DateRangeIsCheckedBeforeTheProcedureRuns)
{
    postMonth();
    TStatisticsFrm *window = openWindow(QStringLiteral("product"));
    browse(window, Jan1, Jan31);
    ASSERT_EQ(window->cgdSingle->rowCount(), 2);

    window->deFromDate->setDate(Jan31);
    window->deToDate->setDate(Jan1);
    // A from-date after the to-date must raise the date-order message before anything runs.
    EXPECT_EQ(failure([window] { window->atBrowseExecute(); }), QStringLiteral("起始日期不能大于结束日期!"));
    // The rows of the previous browse are kept, which shows the failed check did not clear the
    // grid.
    EXPECT_EQ(window->cgdSingle->rowCount(), 2);
    // One day counts whole, also a sale entered late in the day.
    browse(window, Jan18, Jan18);
    // A range of Jan 18 to Jan 18 must include the sale dated 16:30 that day, so 6 colas.
    EXPECT_NEAR(valueOf(window->adospSingle, QStringLiteral("Material_No"), QStringLiteral("C100"), QStringLiteral("Qty")).toDouble(),
                6, 1e-6);
}

TEST_F(StatisticsTest, FailingProcedureLeavesTheGridEmpty)
{
    postMonth();
    TStatisticsFrm *window = openWindow(QStringLiteral("storeOut"));
    browse(window, Jan1, Jan31);
    ASSERT_EQ(window->cgdSingle->rowCount(), 1);
    // Dropping the function makes the next browse fail at the procedure call.
    exec(QStringLiteral("drop function usp_StoreOutTotal"));
    window->deFromDate->setDate(Jan1);
    // The failure is reported with the window's connection-failure message.
    EXPECT_EQ(failure([window] { window->atBrowseExecute(); }), QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    // The failed browse leaves no recordset and an empty grid, not the rows of the earlier browse.
    EXPECT_FALSE(window->adospSingle);
    EXPECT_EQ(window->cgdSingle->rowCount(), 0);
}

TEST_F(StatisticsTest, ColourAndSpecFollowTheWarehouseFlags)
{
    postMonth();
    struct Case
    {
        bool color;
        bool spec;
    };
    // This runs three flag pairs: both off, colour only, and spec only.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
        PublicObj->ShowColor = c.color;
        PublicObj->ShowSpec = c.spec;
        for (const char *name : {"product", "material", "storeIn", "storeOut", "ios"}) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(name).arg(c.color).arg(c.spec).toStdString());
            TStatisticsFrm *window = openWindow(QString::fromUtf8(name));
            // Colour and spec visibility must already follow the flags before any browse, while
            // the grid is still empty.
            const QList<int> visible = window->cgdSingle->visibleColumns();
            EXPECT_EQ(visible.contains(window->cgdSingle->columnOf(QStringLiteral("Color"))), c.color);
            EXPECT_EQ(visible.contains(window->cgdSingle->columnOf(QStringLiteral("Spec"))), c.spec);
            EXPECT_EQ(window->cgdSingle->rowCount(), 0);
            browse(window, Jan1, Jan31);
            const QList<int> shown = window->cgdSingle->visibleColumns();
            EXPECT_EQ(shown.contains(window->cgdSingle->columnOf(QStringLiteral("Color"))), c.color);
            EXPECT_EQ(shown.contains(window->cgdSingle->columnOf(QStringLiteral("Spec"))), c.spec);
        }
        // The windows are closed so that the next flag pair opens them again.
        CloseAllMdiChildren();
    }
}

TEST_F(StatisticsTest, WarehouseSentByEachWindow)
{
    struct Case
    {
        const char *window;
        bool allWarehouses;
        QString argument;
    };
    const QString current = Sql::quoted(Dept);
    // Each expected argument is the tail of the SQL built by BrowseSql. The customer and provider
    // windows end with the two dates. For product and material, all warehouses sends null. storeIn
    // and ios still end with the login warehouse even with allWarehouses set.
    const Case cases[] = {
        {"customer", false, QStringLiteral("'2026-1-1','2026-1-31')")},
        {"provider", true, QStringLiteral("'2026-1-1','2026-1-31')")},
        {"product", false, QStringLiteral("'2026-1-31',") + current + QLatin1Char(')')},
        {"product", true, QStringLiteral("'2026-1-31',null)")},
        {"material", true, QStringLiteral("'2026-1-31',null)")},
        {"storeIn", true, QStringLiteral("'2026-1-31',") + current + QLatin1Char(')')},
        {"ios", true, QStringLiteral("'2026-1-31',") + current + QLatin1Char(')')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        TStatisticsFrm *window = openWindow(QString::fromUtf8(c.window));
        // As in browse, only windows with an rbAll radio get the warehouse choice.
        if (window->rbAll)
            (c.allWarehouses ? window->rbAll : window->rbCurrent)->setChecked(true);
        EXPECT_TRUE(window->BrowseSql(Jan1, Jan31).endsWith(c.argument)) << window->BrowseSql(Jan1, Jan31).toStdString();
    }
}

TEST_F(StatisticsTest, MainActionsOpenOneWindowEachStartingEmpty)
{
    struct Case
    {
        const char *action;
        const char *caption;
        std::function<TStatisticsFrm *()> instance;
    };
    const Case cases[] = {
        {"atTotalByCustomer", "销售客户统计", [] { return SaleCustomerTotalFrm; }},
        {"atTotalByProduct", "销售产品统计", [] { return SaleProductTotalFrm; }},
        {"atTotalByProvider", "采购供应商统计", [] { return PurchaseProviderTotalFrm; }},
        {"atTotalByMaterial", "采购原料统计", [] { return PurchaseMaterialTotalFrm; }},
        {"atStoreInTotal", "商品入库统计", [] { return StoreInTotalFrm; }},
        {"atStoreOutTotal", "商品出库统计", [] { return StoreOutTotalFrm; }},
        {"atIOSReport", "进销存统计", [] { return IOSReportFrm; }},
    };
    postMonth();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        // The window is opened through the same action name the main window uses.
        ActionOpeners::open(QString::fromUtf8(c.action));
        TStatisticsFrm *window = c.instance();
        ASSERT_TRUE(window);
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        // A fresh window starts at today's date, with no rows and one grid column for each column
        // of its statistics kind.
        EXPECT_EQ(window->deFromDate->date(), QDate::currentDate());
        EXPECT_EQ(window->cgdSingle->rowCount(), 0);
        EXPECT_EQ(window->cgdSingle->columnCount(), int(window->kind().columns.size()));
        // Opening the same action again must return the window that is already open, not a second
        // one.
        ActionOpeners::open(QString::fromUtf8(c.action));
        EXPECT_EQ(c.instance(), window);
    }
}

// The customer's opening balance follows a document before the range through posting, hanging
// again and deleting, both when it lies in a month before the range's and in the range's month.
TEST_F(StatisticsTest, OpeningBalanceFollowsEarlierDocumentsTakenBack)
{
    // This runs a posting procedure and returns its Status, where empty means success.
    const auto status = [this](const char *procedure, const QString &id) {
        return scalar(QStringLiteral("select Status from %1(%2)").arg(QString::fromUtf8(procedure), Sql::quoted(id)))
            .toString();
    };
    // The customer window is browsed for 10 days from `from`, and K01's begin_Amount is returned.
    const auto opening = [](const QDate &from) {
        TStatisticsFrm *window = ShowMdiChild(SaleCustomerTotalFrm);
        browse(window, from, from.addDays(10));
        return valueOf(window->adospSingle, QStringLiteral("Customer_No"), QStringLiteral("K01"),
                       QStringLiteral("begin_Amount"))
            .toDouble();
    };
    // The purchase gives the January sale stock to post against.
    post({QStringLiteral("GS"), QStringLiteral("采购收货"), Provider, Dept, QStringLiteral("2026-1-2"),
          {{Cola, 10, 2}, {Tea, 5, 4}}});
    // 20 less 10% in January, 12 on February 3rd, a cash sale that leaves nothing owing, 10 paid.
    const QString january = write({QStringLiteral("XF"), QStringLiteral("销售出货"), Client, Dept,
                                   QStringLiteral("2026-1-5"), {{Cola, 4, 5}}, 90});
    const QString february = write({QStringLiteral("XF"), QStringLiteral("销售出货"), Client, Dept,
                                    QStringLiteral("2026-2-3 18:00:00"), {{Tea, 2, 6}}});
    post({QStringLiteral("XF"), QStringLiteral("销售出货"), Client, Dept, QStringLiteral("2026-2-4"), {{Cola, 1, 5}},
          100, true});
    // The payment is dated January 20th, before every range below, so it always lowers the opening
    // balance by 10.
    pay(Client, QStringLiteral("2026-1-20"), 10);

    // Each step runs a procedure and then gives the opening balances it expects for ranges
    // starting Feb 3 and later. fromFeb10 is checked from Feb 4, Feb 10 and Mar 1. id refers to
    // january or february, which outlive the table.
    struct Step
    {
        const char *procedure;
        const QString &id;
        double fromFeb3;
        double fromFeb10;
    };
    // From Feb 3 the February sale lies inside the range, so only January matters: 100 − 10 = 90,
    // plus 18 while January is posted gives 108. The later starts also add February's 12 when it
    // is posted, giving 120.
    const Step steps[] = {
        {"usp_BaseOperate", january, 108, 108},
        {"usp_BaseOperate", february, 108, 120},
        {"usp_HangOperate", january, 90, 102},
        {"usp_BaseOperate", january, 108, 120},
        {"usp_HangOperate", february, 108, 108},
        {"usp_DeleteOperate", february, 108, 108},
        {"usp_DeleteOperate", january, 90, 90},
    };
    // Before any step the opening balance is 100 less the 10 paid, which is 90. The posted cash
    // sale adds nothing.
    EXPECT_DOUBLE_EQ(opening(QDate(2026, 2, 10)), 90);
    for (const Step &step : steps) {
        SCOPED_TRACE(step.procedure);
        // A failing procedure stops the test, because every later expectation depends on the
        // posting state.
        ASSERT_EQ(status(step.procedure, step.id), "");
        EXPECT_NEAR(opening(QDate(2026, 2, 3)), step.fromFeb3, 1e-6);
        EXPECT_NEAR(opening(QDate(2026, 2, 4)), step.fromFeb10, 1e-6);
        EXPECT_NEAR(opening(QDate(2026, 2, 10)), step.fromFeb10, 1e-6);
        EXPECT_NEAR(opening(QDate(2026, 3, 1)), step.fromFeb10, 1e-6);
    }
    // Once both sales are deleted, no non-zero monthly amount may remain for the customer.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PartnerMonth where Customer_ID = %1 and Amount <> 0")
                         .arg(Sql::quoted(Client)))
                  .toInt(),
              0);
}

// The procedures take a null from-date as an open start: every document up to the to-date
// counts once, in the period, none of them again in the opening balance.
TEST_F(StatisticsTest, OpenFromDateCountsEveryDocumentOnce)
{
    postMonth();
    // The procedure's rows are joined into one text, so two calls can be compared as a whole.
    const auto figures = [this](const char *procedure, const char *from) {
        return scalar(QStringLiteral("select string_agg(t::text, ' | ') from %1(%2, '2026-1-31') t")
                          .arg(QString::fromUtf8(procedure), QString::fromUtf8(from)))
            .toString();
    };
    for (const char *procedure : {"usp_SaleCustomerTotal", "usp_PurchaseProviderTotal"}) {
        SCOPED_TRACE(procedure);
        // A non-empty result from Jan 1 ensures the comparison below is not between two empty
        // strings.
        EXPECT_FALSE(figures(procedure, "'2026-1-1'").isEmpty());
        // No document or payment lies before Jan 1, so an open start must give exactly the same
        // rows. Counting a document in both the opening balance and the period would change the
        // text.
        EXPECT_EQ(figures(procedure, "null"), figures(procedure, "'2026-1-1'"));
    }
}

// A year's purchases and sales in the tens of millions, of partners and goods with codes and
// names of 40 characters, printed from each window's 打印 through the preview to a PDF file:
// every column is on the paper and every figure whole, on numbered pages, in the simplified
// Chinese forms. 采购供应商统计 prints portrait and not shrunk, as its window asks.
TEST_F(StatisticsTest, WideStatisticsPrintEveryColumnAndFigureWholeOnNumberedPages)
{
    // The check reads the PDF back as text, so the test is skipped where pdftotext is missing.
    if (!PreviewPrint::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString name = QStringLiteral("维尔马食品饮料批发有限公司华东区域总经销中心");
    // SET expressions read the old values, so a code such as P01 becomes "GYS" + "P01" + 34 zeros,
    // 40 characters in all. Init_Amount becomes a seven-digit balance.
    exec(QStringLiteral("update Customer set Customer_No='GYS'||Customer_No||repeat('0', 34), Customer_Name=%1||Customer_No"
                        " , Init_Amount=case Customer_Type when '供应商' then 1234567.89 else 2345678.91 end;"
                        "update Material set Material_No='69'||Material_No||repeat('1', 34), Material_Name=%1||Material_No")
             .arg(Sql::quoted(name + name.left(15))));
    post({QStringLiteral("GS"), QStringLiteral("采购收货"), Provider, Dept, QStringLiteral("2026-1-5"),
          {{Cola, 1000, 12345.67}, {Tea, 1, 3456789.01}}});
    post({QStringLiteral("XF"), QStringLiteral("销售出货"), Client, Dept, QStringLiteral("2026-1-10"), {{Cola, 900, 13579.24}}});
    pay(Client, QStringLiteral("2026-1-16"), 7654321.09);
    pay(Provider, QStringLiteral("2026-1-20"), 1589710.47);

    struct Case { const char *window; std::vector<double> figures; };
    // The provider's closing figure is 1234567.89 + 15802459.01 − 1589710.47 = 15447316.43.
    // Purchases are 1000 × 12345.67 + 3456789.01. The customer's is 2345678.91 + 900 × 13579.24 −
    // 7654321.09 = 6912673.82.
    const std::vector<Case> cases{
        {"provider", {1234567.89, 15802459.01, 1589710.47, 15447316.43}},
        {"customer", {2345678.91, 12221316, 7654321.09, 6912673.82}},
        {"material", {1000, 12345670, 3456789.01}},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        TStatisticsFrm *window = openWindow(QString::fromUtf8(c.window));
        browse(window, Jan1, QDate(2026, 12, 31));
        const QString pdf = dir.filePath(QString::fromUtf8(c.window) + QStringLiteral(".pdf"));
        // The next print preview is set to go to this file, and the print action then goes through
        // that preview.
        PreviewPrint::printNextPreviewToPdf(pdf);
        window->atPrint->trigger();
        const QString printed = PreviewPrint::pdfText(pdf);

        const GridView &grid = *window->cgdSingle;
        QList<double> figures(c.figures.begin(), c.figures.end());
        // Every visible column caption must be printed. Every cell of a Double column joins the
        // figures that must be read back whole.
        for (int column : grid.visibleColumns()) {
            EXPECT_TRUE(printed.contains(grid.caption(column))) << grid.caption(column).toStdString();
            // The column type is part of the loop condition, so non-Double columns add no figures.
            for (int row = 0; row < grid.rowCount() && grid.columnType(column) == FieldType::Double; ++row)
                figures << grid.cellValue(row, column).toDouble();
        }
        const QList<double> read = PreviewPrint::figuresIn(printed);
        for (double figure : figures)
            EXPECT_TRUE(read.contains(figure)) << QString::number(figure, 'f', 6).toStdString() << "\n" << printed.toStdString();

        // pdftotext separates pages with form feeds, so their count is the page count. Each page
        // must carry its own "page n of pages" text.
        const int pages = int(printed.count(u'\f'));
        for (int page = 1; page <= pages; ++page)
            EXPECT_TRUE(printed.contains(QStringLiteral("第%1页/共%2页").arg(page).arg(pages))) << page;
        const QString fonts = PreviewPrint::pdfFonts(pdf);
        // The embedded font must be the simplified Chinese form, and not the Japanese one.
        EXPECT_TRUE(fonts.contains(QStringLiteral("NotoSansCJKsc"))) << fonts.toStdString();
        EXPECT_FALSE(fonts.contains(QStringLiteral("NotoSansCJKjp"))) << fonts.toStdString();
    }
}
