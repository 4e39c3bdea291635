#include "DocumentTest.h"
#include "support/TestDatabase.h"
#include "support/UiDriving.h"

#include "documents/StoreCheckExFrm.h"
#include "documents/StoreCheckFrm.h"
#include "frame/StoreProcedures.h"
#include "frame/ActionOpeners.h"
#include "masterdata/MaterialPickerHost.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>

#include <thread>

namespace {

class CheckTest : public DocumentTest
{
protected:
    void TearDown() override
    {
        CloseAllMdiChildren();
        DocumentTest::TearDown();
    }

    // Stock booked by a posted stock-in.
    void stockIn(const std::vector<Line> &lines)
    {
        ASSERT_EQ(postStatus("usp_BaseOperate", writeDocument("RK", 1, QString(), lines)), "");
    }

    TCheckDocumentFrm *open(bool full)
    {
        ActionOpeners::open(full ? "atStoreFullCheck" : "atStoreCheck");
        window = full ? static_cast<TCheckDocumentFrm *>(StoreCheckFrm) : static_cast<TCheckDocumentFrm *>(StoreCheckExFrm);
        return window;
    }

    QString failure(QAction *action)
    {
        return ErrorOf([action] { action->trigger(); });
    }

    void count(int row, const QString &qty) { EnterIntoCell(window->cgdSingle, row, "Check_Qty", qty); }

    double line(int row, const char *field)
    {
        return window->qryDetail->valueAt(row, window->qryDetail->fieldIndex(QLatin1String(field))).toDouble();
    }

    TCheckDocumentFrm *window = nullptr;
};

} // namespace

// A full check lists every material in code order with its book quantity (0 without stock) and
// the loss of an uncounted line; the save posts the differences, so stock becomes the count.
TEST_F(CheckTest, FullCheckBringsStockToTheCountedQuantities)
{
    stockIn({{Cola, 10, 2}, {Cake, 4, 8}});
    open(true);
    EXPECT_EQ(window->windowTitle(), "商品全面盘点");
    ASSERT_EQ(failure(window->atNewNote), "");
    EXPECT_TRUE(window->qryMaster->text("Operate_No").startsWith("PDA"));
    EXPECT_EQ(window->qryMaster->text("Operate_Type"), "盘点");
    EXPECT_FALSE(window->atHang->isVisible());
    EXPECT_FALSE(window->atHang->isEnabled());
    ASSERT_EQ(window->qryDetail->recordCount(), 3);
    struct Row { const char *code; double book; double count; };
    const Row rows[] = {{"6901234567892", 10, 7}, {"K200", 4, 4}, {"T100", 0, 5}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(rows[r].code);
        EXPECT_EQ(window->qryDetail->valueAt(r, window->qryDetail->fieldIndex("Material_No")).toString(), rows[r].code);
        EXPECT_DOUBLE_EQ(line(r, "Store_Qty"), rows[r].book);
        EXPECT_DOUBLE_EQ(line(r, "Qty"), -rows[r].book);
        count(r, QString::number(rows[r].count));
        EXPECT_DOUBLE_EQ(line(r, "Qty"), rows[r].count - rows[r].book);
    }
    window->grab().save("/tmp/check-full.png");

    ASSERT_EQ(failure(window->atSave), "");
    EXPECT_EQ(dialogs().lastText(), "单据已保存！");
    EXPECT_DOUBLE_EQ(stockQty(Cola), 7);
    EXPECT_DOUBLE_EQ(stockQty(Cake), 4);
    EXPECT_DOUBLE_EQ(stockQty(Tea), 5);
    EXPECT_DOUBLE_EQ(stockPrice(Cola), 2);          // a loss moves at the cost price
    EXPECT_EQ(scalar("select count(*) from CheckDtl").toInt(), 3);
    EXPECT_EQ(scalar("select count(*) from OperateDtl d join OperateMst m using(OperateMst_ID) where m.Code_Type='PD'").toInt(), 2);
    EXPECT_FALSE(scalar("select Is_Hung from OperateMst where Code_Type='PD'").toBool());
    EXPECT_FALSE(window->atSave->isEnabled());
    EXPECT_FALSE(window->atNew->isEnabled());
}

// A partial check starts with one blank line, also after a saved sheet; it needs a material,
// books the counted material only, and the stock of the others stays.
TEST_F(CheckTest, PartialCheckTouchesOnlyTheCountedMaterials)
{
    stockIn({{Cola, 10, 2}, {Tea, 3, 3}});
    open(false);
    EXPECT_EQ(window->windowTitle(), "商品盘点");
    for (int sheet = 0; sheet < 2; ++sheet) {
        SCOPED_TRACE(sheet);
        ASSERT_EQ(failure(window->atNewNote), "");
        ASSERT_EQ(window->qryDetail->recordCount(), 1);
        EXPECT_TRUE(window->atSave->isEnabled());
        EXPECT_EQ(failure(window->atSave), "商品名称不允许为空！");
        EnterIntoCell(window->cgdSingle, 0, "Material_No", "T100");
        EXPECT_EQ(window->qryDetail->text("Material_Name"), "绿茶");
        EXPECT_DOUBLE_EQ(line(0, "Store_Qty"), sheet == 0 ? 3 : 1);
        count(0, "1");
        ASSERT_EQ(failure(window->atSave), "");
        EXPECT_DOUBLE_EQ(stockQty(Tea), 1);
        EXPECT_DOUBLE_EQ(stockQty(Cola), 10);
    }
    EXPECT_EQ(scalar("select count(*) from OperateMst where Code_Type='PD'").toInt(), 2);
}

// Differences are kept to 5 decimals, the nearest value; what cannot be computed keeps the old.
TEST_F(CheckTest, DifferencesAreRoundedToFiveDecimals)
{
    struct Case { double count; double book; double expected; };
    const Case cases[] = {{10.000004, 10, 0},      {10.000006, 10, 0.00001}, {9.999994, 10, -0.00001},
                          {3.123456, 0, 3.12346},  {0, 2.5, -2.5},           {1e-6, 0, 0},
                          {123456.789012, 0.000001, 123456.78901}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TCheckDocumentFrm::Difference(c.count, c.book, 7), c.expected) << c.count << " " << c.book;
    EXPECT_DOUBLE_EQ(TCheckDocumentFrm::Difference(1e300, -1e300, 7), 7);

    stockIn({{Tea, 10, 3}});
    open(false);
    ASSERT_EQ(failure(window->atNewNote), "");
    EnterIntoCell(window->cgdSingle, 0, "Material_No", "T100");
    count(0, "10.000006");
    EXPECT_DOUBLE_EQ(line(0, "Qty"), 0.00001);
    EXPECT_EQ(window->cgdSingle->tableView()->model()->index(0, window->cgdSingle->columnOf("Qty")).data().toDouble(), 0.00001);
    ASSERT_EQ(failure(window->atSave), "");
    EXPECT_NEAR(stockQty(Tea), 10.00001, 1e-9);
}

// A material twice is refused with its name; stock that moved after the sheet was filled
// refreshes one line per attempt, in line order, until the sheet can be saved. Nothing is
// written by a refused save.
TEST_F(CheckTest, DuplicatesAndMovedStockAreRefused)
{
    stockIn({{Cola, 10, 2}, {Tea, 5, 3}, {Cake, 4, 8}});
    open(false);
    ASSERT_EQ(failure(window->atNewNote), "");
    EnterIntoCell(window->cgdSingle, 0, "Material_No", "T100");
    window->atNew->trigger();
    ASSERT_EQ(window->qryDetail->recordCount(), 2);
    EXPECT_EQ(failure(window->atSave), "商品 \"绿茶    \" 不允许重复出现！");
    EXPECT_EQ(scalar("select count(*) from OperateMst where Code_Type='PD'").toInt(), 0);
    EXPECT_TRUE(window->atSave->isEnabled());
    window->closeWithoutAsking();
    QCoreApplication::processEvents();

    open(true);
    ASSERT_EQ(failure(window->atNewNote), "");
    stockIn({{Cake, 1, 8}, {Tea, 2, 3}});       // sold or received while counting
    const QString moved = "当前记录的库存数量已发生变化，请重新核对实盘数量！";
    struct Attempt { int row; double book; };
    const Attempt attempts[] = {{1, 5}, {2, 7}};  // K200 before T100 in line order
    for (const Attempt &a : attempts) {
        SCOPED_TRACE(a.row);
        EXPECT_EQ(failure(window->atSave), moved);
        EXPECT_DOUBLE_EQ(line(a.row, "Store_Qty"), a.book);
        EXPECT_DOUBLE_EQ(line(a.row, "Qty"), -a.book);
        EXPECT_EQ(window->qryDetail->recNo(), a.row);
        EXPECT_EQ(scalar("select count(*) from OperateMst where Code_Type='PD'").toInt(), 0);
    }
    ASSERT_EQ(failure(window->atSave), "");
    for (const QString &material : {Cola, Tea, Cake})
        EXPECT_DOUBLE_EQ(stockQty(material), 0);
}

// A count below zero is no count: the save refuses it on its line and writes nothing.
TEST_F(CheckTest, CountBelowZeroIsRefused)
{
    stockIn({{Tea, 3, 3}});
    open(false);
    ASSERT_EQ(failure(window->atNewNote), "");
    EnterIntoCell(window->cgdSingle, 0, "Material_No", "T100");
    window->qryDetail->setValue("Check_Qty", -5.0);
    window->qryDetail->post();
    EXPECT_EQ(failure(window->atSave), "实盘数量不能小于零！");
    EXPECT_EQ(scalar("select count(*) from OperateMst where Code_Type='PD'").toInt(), 0);
    EXPECT_DOUBLE_EQ(stockQty(Tea), 3);
    EXPECT_TRUE(window->atSave->isEnabled());
}

// The difference's queued handler stores the line and runs no other queued work inside it, so
// nothing queued meanwhile (another edit, a close) re-enters the window.
TEST_F(CheckTest, DifferenceHandlerRunsNoOtherQueuedWork)
{
    stockIn({{Tea, 3, 3}});
    open(false);
    ASSERT_EQ(failure(window->atNewNote), "");
    EnterIntoCell(window->cgdSingle, 0, "Material_No", "T100");
    ASSERT_TRUE(TypeIntoCell(window->cgdSingle, 0, "Check_Qty", "5"));
    bool otherWorkRan = false;
    QMetaObject::invokeMethod(window, [&otherWorkRan] { otherWorkRan = true; }, Qt::QueuedConnection);
    window->SendMessage(WM_RECALCCHECK);
    EXPECT_FALSE(otherWorkRan);
    EXPECT_EQ(window->qryDetail->state(), Recordset::State::Browse);
    EXPECT_DOUBLE_EQ(line(0, "Qty"), 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(otherWorkRan);
}

// Stock sold between the drift test and the posting: the posting takes the book quantity under
// the stock row's lock, the sheet shows it, and stock ends at the count.
TEST_F(CheckTest, BookQuantityIsTakenWhenThePostingGetsTheStock)
{
    stockIn({{Tea, 10, 3}});
    open(false);
    ASSERT_EQ(failure(window->atNewNote), "");
    EnterIntoCell(window->cgdSingle, 0, "Material_No", "T100");
    count(0, "8");
    Connection till;
    till.setParams(TestDatabase::params(databaseName()));
    till.beginTrans();
    StoreProcedures::RunWithStatus(till, "usp_BaseOperate", writeDocument("XF", -1, Client, {{Tea, 3, 9}}, &till));
    std::thread selling([&] {
        waitUntilBlocked();
        till.commitTrans();
    });
    const QString error = failure(window->atSave);
    selling.join();
    EXPECT_EQ(error, "");
    EXPECT_DOUBLE_EQ(stockQty(Tea), 8);
    EXPECT_DOUBLE_EQ(line(0, "Store_Qty"), 7);
    EXPECT_DOUBLE_EQ(line(0, "Qty"), 1);
    EXPECT_DOUBLE_EQ(scalar("select Store_Qty from CheckDtl").toDouble(), 7);
}

// The server goes away while a code is still in its cell: the code's book quantity cannot be
// read. Neither 返回 nor the back office's close ends the sheet unasked, and once the server is
// back the grid stores what is typed and the save posts the count the clerk typed.
TEST_F(CheckTest, ACodeWhoseLookUpFailsWithTheServerDownKeepsTheSheetAndItsGrid)
{
    const QString down = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");
    stockIn({{Tea, 5, 3}});
    open(false);
    ASSERT_EQ(failure(window->atNewNote), "");
    window->show();
    QApplication::setActiveWindow(window);

    QLineEdit *code = TypeWithoutLeaving(window->cgdSingle, 0, "Material_No", "T100");
    ASSERT_NE(code, nullptr);
    allowSessions(false);
    exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname=current_database()"
                        " and pid<>pg_backend_pid()"));

    dialogs().clear();
    QTest::keyClick(code, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(dialogs().texts(), QStringList{down});
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(AskMdiChildrenToClose());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(code->text(), "T100");
    EXPECT_EQ(window->qryDetail->text("Material_No"), "");

    allowSessions(true);
    count(0, "7");
    EXPECT_EQ(window->qryDetail->text("Material_Name"), "绿茶");
    EXPECT_DOUBLE_EQ(line(0, "Check_Qty"), 7);
    ASSERT_EQ(failure(window->atSave), "");
    EXPECT_TRUE(dialogs().shown("单据已保存！"));
    EXPECT_DOUBLE_EQ(stockQty(Tea), 7);
}

// With the server down, a code whose look-up fails stays in its cell whichever way the cell is
// left, Enter included: the refusal is shown once, and the line keeps what it held.
TEST_F(CheckTest, ACodeWhoseLookUpFailsStaysInItsCellWhicheverWayTheCellIsLeft)
{
    const QString down = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");
    stockIn({{Tea, 5, 3}});
    open(false);
    ASSERT_EQ(failure(window->atNewNote), "");
    ASSERT_EQ(failure(window->atNew), "");
    ASSERT_EQ(window->qryDetail->recordCount(), 2);
    window->show();
    QApplication::setActiveWindow(window);
    GridView *grid = window->cgdSingle;
    allowSessions(false);
    exec(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname=current_database()"
                        " and pid<>pg_backend_pid()"));

    for (const LeaveCell how : WaysOfLeaving) {
        SCOPED_TRACE(WayName(how));
        dialogs().clear();
        const int row = RowToLeave(how);
        const QPointer<QLineEdit> editor = TypeWithoutLeaving(grid, row, "Material_No", "T100");
        ASSERT_TRUE(editor);
        const QModelIndex cell = grid->tableView()->currentIndex();
        LeaveCellBy(grid, editor, how, "Check_Qty");
        EXPECT_EQ(dialogs().texts(), QStringList{down});
        ExpectKeptInItsCell(grid, editor, cell, "T100");
        EXPECT_EQ(grid->cellValue(row, grid->columnOf("Material_No")).toString(), "");
        // Esc drops what was typed.
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_FALSE(grid->isEditing());
    }
    allowSessions(true);
}
