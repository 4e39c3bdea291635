/*
 * Drives the stock-transfer window end to end against a test database. The fixture adds a branch
 * warehouse that is in use and one flagged deleted, and puts cola in stock at the login warehouse
 * at a cost below its standard price. Helpers open the window through its action, pick a
 * destination the way a user does, and fill a new transfer line by line through the grid, so every
 * test starts from the window's own state. stockOf and stockPicture read Store directly, so a
 * refused save can be checked as changing nothing. The last tests call the posting procedures
 * directly to check the database's own rules.
 */
#include "DocumentTest.h"
#include "support/UiDriving.h"

#include "report/ReportFixture.h"

#include "documents/TransferFrm.h"
#include "frame/ActionOpeners.h"
#include "frame/Report.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

class TransferTest : public DocumentTest
{
protected:
    // Branch is the one destination in use. Closed is inserted with Is_Deleted true, so it must
    // never be offered.
    static inline const QString Branch = QStringLiteral("{D0000000-0000-0000-0000-000000000002}");
    static inline const QString Closed = QStringLiteral("{D0000000-0000-0000-0000-000000000003}");

    void SetUp() override
    {
        DocumentTest::SetUp();
        // With the login warehouse Dept among the departments, the expected destination list is
        // Branch alone: Dept is the sender and Closed is voided.
        exec(QStringLiteral("insert into Department(Department_ID, Department_No, Department_Name, Is_Deleted)"
                            " values(%1,'B','分店',false), (%2,'C','旧仓库',true)")
                 .arg(Sql::quoted(Branch), Sql::quoted(Closed)));
        // Cola on hand at a cost of 2, below its standard price of 2.5.
        exec(QStringLiteral("insert into Store(Department_ID, Material_ID, Qty, Price, Amount) values(%1,%2,10,2,20)")
                 .arg(Sql::quoted(Dept), Sql::quoted(Cola)));
    }
    void TearDown() override
    {
        // Windows are closed first, so none is still open when the base fixture tears down.
        CloseAllMdiChildren();
        DocumentTest::TearDown();
    }

    TTransferFrm *open()
    {
        // The opener sets the global TransferFrm. The fixture keeps that pointer so every helper
        // reaches the same window.
        ActionOpeners::open(QStringLiteral("atTransfer"));
        window = TransferFrm;
        return window;
    }

    QString failure(QAction *action)
    {
        // Returns the text of the error the action raised. Tests compare it with "" to mean the
        // action went through.
        return ErrorOf([action] { action->trigger(); });
    }

    void chooseDestination(const QString &departmentId)
    {
        const int index = window->dlcbDepartment->findData(departmentId);
        // Fails the test at once if the warehouse is not offered. Otherwise setCurrentIndex(-1)
        // would quietly clear the choice.
        ASSERT_GE(index, 0);
        window->dlcbDepartment->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, because Qt emits it only for user interaction.
        // It is emitted here so the window's handler writes TransferDept_ID and the name label as
        // a real pick would.
        emit window->dlcbDepartment->activated(index);
    }

    // A new transfer to the branch with the lines `code` x qty.
    void fill(const std::vector<std::pair<QString, QString>> &lines)
    {
        // A new note starts with one empty line. Each further line needs atNew before its cells
        // are typed.
        ASSERT_EQ(failure(window->atNewNote), "");
        chooseDestination(Branch);
        for (size_t row = 0; row < lines.size(); ++row) {
            if (row > 0) {
                ASSERT_EQ(failure(window->atNew), "");
            }
            // The material code goes in before the quantity so the line has its goods when Qty is
            // entered.
            EnterIntoCell(window->cgdSingle, int(row), "Material_No", lines[row].first);
            EnterIntoCell(window->cgdSingle, int(row), "Qty", lines[row].second);
        }
    }

    QVariant stockOf(const QString &dept, const QString &material, const QString &column)
    {
        return scalar(QStringLiteral("select %1 from Store where Department_ID=%2 and Material_ID=%3")
                          .arg(column, Sql::quoted(dept), Sql::quoted(material)));
    }

    // Quantity and amount of every stock row, to compare before and after.
    QString stockPicture()
    {
        // Ordering the aggregate by department and material makes equal stock give an equal string
        // whatever the physical row order. Any added, removed or changed row changes it.
        return scalar("select string_agg(Department_ID || Material_ID || ':' || Qty || '/' || Amount, ','"
                      " order by Department_ID, Material_ID) from Store").toString();
    }

    TTransferFrm *window = nullptr;
};

} // namespace

// The window sends from the login warehouse: the destination list holds the other warehouses
// still in use, a new transfer has its own series and kind and no destination, and it cannot
// be hung.
TEST_F(TransferTest, NewTransferAndDestinationList)
{
    open();
    EXPECT_EQ(window->windowTitle(), "库存调拨");
    EXPECT_FALSE(window->atHang->isVisible());
    QStringList labels;
    for (const QLabel *label : window->findChildren<QLabel *>())
        labels << label->text();
    for (const char *label : {"调拨单号：", "调拨日期：", "业务员：", "备注：", "目的仓库："})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(label))) << label;
    QStringList offered;
    for (int i = 0; i < window->dlcbDepartment->count(); ++i)
        offered << window->dlcbDepartment->itemData(i).toString();
    // Only Branch: the login warehouse and the voided Closed are both left out.
    EXPECT_EQ(offered, QStringList{Branch});

    EXPECT_EQ(failure(window->atNewNote), "");
    const Recordset &master = *window->qryMaster;
    // The day comes from the database clock as YYMMDD, so the expected number matches the server's
    // date rather than the test machine's.
    const QString day = scalar("select to_char(localtimestamp, 'YYMMDD')").toString();
    // Series DBA, then the day, then a five-digit sequence. The first transfer of the day ends in
    // 00001.
    EXPECT_EQ(master.text("Operate_No"), "DBA" + day + "00001");
    EXPECT_EQ(master.text("Operate_Type"), "调拨出");
    // -1 is the direction for goods leaving this warehouse. The transfer-in written on save has
    // +1.
    EXPECT_EQ(master.value("Store_Dir").toInt(), -1);
    EXPECT_DOUBLE_EQ(master.number("Discount"), 0);
    EXPECT_TRUE(master.isNull("Customer_ID"));
    EXPECT_TRUE(master.text("TransferDept_ID").isEmpty());
    EXPECT_EQ(window->dlcbDepartment->currentIndex(), -1);
    QTableView *table = window->cgdSingle->tableView();
    for (const char *field : {"Price", "Amount", "Order_No"})
        EXPECT_TRUE(table->isColumnHidden(window->cgdSingle->columnOf(field))) << field;

    chooseDestination(Branch);
    EXPECT_EQ(master.text("TransferDept_ID"), Branch);
    EXPECT_EQ(window->dlcbDepartmentName->text(), "分店");
    // Enter picks in the destination list and leaves the focus there.
    window->dlcbDepartment->setFocus();
    ASSERT_EQ(window->focusWidget(), window->dlcbDepartment);
    QTest::keyClick(window->dlcbDepartment, Qt::Key_Return);
    // Enter in the destination list selects and keeps the focus there. Enter in the remark moves
    // the focus on.
    EXPECT_EQ(window->focusWidget(), window->dlcbDepartment);
    window->ddeRemark->setFocus();
    QTest::keyClick(window->ddeRemark, Qt::Key_Return);
    EXPECT_NE(window->focusWidget(), window->ddeRemark);
    window->grab().save("/tmp/transfer.png");
}

// Save refuses a transfer without date or destination and lines that do not send goods out;
// nothing is written.
TEST_F(TransferTest, SaveChecks)
{
    open();
    fill({{"6901234567892", "3"}});
    // The cases run in order, and each one undoes the previous fault. "no date" picks the branch
    // again after the first case cleared it, and "quantity 0" restores the date. Reordering them
    // would stack two faults at once.
    struct Case { const char *what; std::function<void()> change; QString message; };
    const Case cases[] = {
        {"no destination", [&] { window->qryMaster->setValue("TransferDept_ID", QVariant()); }, "目的仓库不允许为空！"},
        {"no date", [&] { chooseDestination(Branch); window->qryMaster->setValue("Operate_Date", QVariant()); },
         "调拨日期不允许为空！"},
        {"quantity 0", [&] {
             window->qryMaster->setValue("Operate_Date", QDate::currentDate());
             EnterIntoCell(window->cgdSingle, 0, "Qty", "0");
         }, "数量必须大于零！"},
        {"quantity -1", [&] { EnterIntoCell(window->cgdSingle, 0, "Qty", "-1"); }, "数量必须大于零！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(failure(window->atSave), c.message);
        EXPECT_EQ(count("OperateMst"), 0);
        // Save stays enabled after a refusal, so the user can correct the transfer and try again.
        EXPECT_TRUE(window->atSave->isEnabled());
    }
}

// Saving posts the transfer: the goods leave this warehouse at its cost price and arrive in
// the destination at the same cost through a transfer-in document there; the saved transfer
// is read-only.
TEST_F(TransferTest, SaveMovesTheGoodsAtCost)
{
    open();
    fill({{"6901234567892", "4"}, {"T100", "2"}});
    const QString id = window->qryMaster->text("OperateMst_ID");
    EXPECT_EQ(failure(window->atSave), "");
    EXPECT_EQ(dialogs().lastText(), "单据已保存！");

    struct Row { QString dept; QString material; double qty; double price; };
    // Cola had 10 at a cost of 2. Sending 4 leaves 6 at 2 (amount 12), and the branch receives 4
    // at 2 (amount 8), not at the standard 2.5.
    const Row rows[] = {
        {Dept, Cola, 6, 2}, {Branch, Cola, 4, 2},
        // Tea had no stock: it moves at its standard price.
        {Dept, Tea, -2, 3}, {Branch, Tea, 2, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE((row.dept + row.material).toStdString());
        EXPECT_DOUBLE_EQ(stockOf(row.dept, row.material, "Qty").toDouble(), row.qty);
        EXPECT_DOUBLE_EQ(stockOf(row.dept, row.material, "Price").toDouble(), row.price);
        EXPECT_DOUBLE_EQ(stockOf(row.dept, row.material, "Amount").toDouble(), row.qty * row.price);
    }
    // The posted transfer is not hung.
    EXPECT_FALSE(scalar("select Is_Hung from OperateMst where OperateMst_ID=" + Sql::quoted(id)).toBool());
    const QString in = "select %1 from OperateMst where Code_Type='DR'";
    // Saving writes exactly one transfer-in (Code_Type DR). It belongs to Branch, points back to
    // Dept as its source, and moves stock in (+1).
    EXPECT_EQ(count("OperateMst", "Code_Type='DR'"), 1);
    EXPECT_EQ(scalar(in.arg("Department_ID")).toString(), Branch);
    EXPECT_EQ(scalar(in.arg("TransferDept_ID")).toString(), Dept);
    EXPECT_FALSE(scalar(in.arg("Is_Hung")).toBool());
    EXPECT_EQ(scalar(in.arg("Store_Dir")).toInt(), 1);
    // The transfer-in carries the cost amounts, not standard prices: 4 × 2 + 2 × 3 = 14.
    EXPECT_DOUBLE_EQ(scalar("select sum(d.Amount) from OperateDtl d join OperateMst h using (OperateMst_ID)"
                            " where h.Code_Type='DR'").toDouble(), 4 * 2 + 2 * 3);

    EXPECT_FALSE(window->atSave->isEnabled());
    EXPECT_FALSE(window->atNew->isEnabled());
    EXPECT_FALSE(window->dlcbDepartment->isEnabled());
    // The date is either disabled or read-only; either way it cannot be edited.
    EXPECT_FALSE(window->ddeOrderDate->isEnabled() && !window->ddeOrderDate->isReadOnly());
    // Only a new transfer can be started from a saved one.
    EXPECT_TRUE(window->atNewNote->isEnabled());
}

// A line the database refuses stops the whole transfer: nothing is written in either warehouse
// and the transfer stays editable with its changes.
TEST_F(TransferTest, RefusedLineLeavesBothWarehousesUnchanged)
{
    open();
    fill({{"6901234567892", "4"}, {"T100", "2"}});
    // Snapshot taken after the lines are entered, since typing them must not touch stock.
    const QString before = stockPicture();
    // Tea is removed after it is on a line, so the second line fails only when the database posts
    // it.
    exec("delete from Material where Material_ID=" + Sql::quoted(Tea));
    EXPECT_EQ(failure(window->atSave), "单据中有不存在的商品，无法结算！");
    EXPECT_EQ(stockPicture(), before);
    EXPECT_EQ(count("OperateMst"), 0);
    EXPECT_EQ(count("OperateDtl"), 0);
    EXPECT_TRUE(window->atSave->isEnabled());
    EXPECT_TRUE(window->dlcbDepartment->isEnabled());
    // Both lines are still in the window to be put right.
    EXPECT_EQ(window->qryDetail->recordCount(), 2);
}

// The database posts only a sound transfer, whoever wrote it: each refusal leaves the stock,
// the document and the destination as they were.
TEST_F(TransferTest, DatabaseRefusesUnsoundTransfers)
{
    // Each case writes a transfer straight to the tables, bypassing the window's checks, then
    // breaks one thing. An optional fix statement runs after the destination is set.
    struct Case { const char *what; QString destination; double qty; QString fix; QString status; };
    const Case cases[] = {
        {"same warehouse", Dept, 1, {}, "目的仓库不能是本仓库！"},
        {"voided destination", Closed, 1, {}, "目的仓库不存在，无法调拨！"},
        {"no destination", {}, 1, {}, "目的仓库不允许为空！"},
        {"negative line", Branch, -1, {}, "数量必须大于零！"},
        {"zero line", Branch, 0, {}, "数量必须大于零！"},
        {"stock-out number", Branch, 1, "update OperateMst set Operate_No='CKA1'", "单据编号不正确，无法结算！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString before = stockPicture();
        // Cola 3 at 2.5 is always sound. The Tea line takes the case's quantity, so only the zero
        // and negative cases break the lines.
        const QString id = writeDocument("DB", -1, {}, {{Cola, 3, 2.5}, {Tea, c.qty, 3}});
        exec(QStringLiteral("update OperateMst set TransferDept_ID=%1 where OperateMst_ID=%2")
                 .arg(c.destination.isEmpty() ? QStringLiteral("null") : Sql::quoted(c.destination), Sql::quoted(id)));
        if (!c.fix.isEmpty())
            exec(c.fix);
        EXPECT_EQ(postStatus("usp_Transfer", id), c.status);
        EXPECT_EQ(stockPicture(), before);
        EXPECT_EQ(count("OperateMst", "Code_Type='DR'"), 0);
        // A refused transfer stays hung, that is, not posted.
        EXPECT_TRUE(scalar("select Is_Hung from OperateMst where OperateMst_ID=" + Sql::quoted(id)).toBool());
        // Clearing the documents makes the next case's DR count and stock snapshot start from
        // nothing.
        exec("delete from OperateDtl; delete from OperateMst");
    }

    const QString id = writeDocument("DB", -1, {}, {{Cola, 3, 2.5}});
    exec("update OperateMst set TransferDept_ID=" + Sql::quoted(Branch));
    EXPECT_EQ(postStatus("usp_Transfer", id), "");
    // A second post of the same transfer is refused. The branch still holds only the 3 cola from
    // the first post.
    EXPECT_EQ(postStatus("usp_Transfer", id), "操作失败，此单据已结算！");
    EXPECT_DOUBLE_EQ(stockOf(Branch, Cola, "Qty").toDouble(), 3);
    // A posted transfer cannot be un-posted through the hang procedure.
    EXPECT_EQ(postStatus("usp_HangOperate", id), "调拨单不能取消结算！");
}

// The default bill previews the saved transfer as the database holds it, with its destination.
// "abc" in a line's quantity is refused whichever way its cell is left, Enter included: the
// refusal is shown once, the text stays in its cell to be put right, and the line keeps its
// quantity; put right, it is stored.
TEST_F(TransferTest, ARefusedQuantityStaysInItsCellWhicheverWayTheCellIsLeft)
{
    // Each way of leaving the cell gets a fresh window, which is closed at the end of the pass.
    for (const LeaveCell how : WaysOfLeaving) {
        SCOPED_TRACE(WayName(how));
        open();
        fill({{"6901234567892", "4"}, {"T100", "4"}});
        window->show();
        QApplication::setActiveWindow(window);
        // The window is shown and made active so keys and focus reach the editor. The messages are
        // cleared so only those from leaving this cell are counted.
        dialogs().clear();
        GridView *grid = window->cgdSingle;
        const int qty = grid->columnOf("Qty");
        const int row = RowToLeave(how);
        // The QPointer becomes null if the editor is deleted, which the later checks rely on.
        const QPointer<QLineEdit> editor = TypeWithoutLeaving(grid, row, "Qty", "abc");
        ASSERT_TRUE(editor);
        // The cell is remembered to check that the refused editor is still the widget in that very
        // cell.
        const QModelIndex cell = grid->tableView()->currentIndex();
        LeaveCellBy(grid, editor, how, "Material_No");
        ASSERT_EQ(dialogs().texts().size(), 1);
        EXPECT_TRUE(dialogs().texts().first().contains("“abc”不是有效的数字")) << dialogs().texts().first().toStdString();
        ExpectKeptInItsCell(grid, editor, cell, "abc");
        // The stored quantity is still the 4 entered by fill.
        EXPECT_DOUBLE_EQ(grid->cellValue(row, qty).toDouble(), 4);

        editor->selectAll();
        TypeText(editor, "3");
        LeaveCellBy(grid, editor, how, "Material_No");
        // Putting the text right adds no further message.
        EXPECT_EQ(dialogs().texts().size(), 1);
        EXPECT_DOUBLE_EQ(grid->cellValue(row, qty).toDouble(), 3);
        // After an accepted value the editor is either gone or no longer sits in the cell.
        EXPECT_FALSE(editor && grid->tableView()->indexWidget(cell) == editor);
        CloseAllMdiChildren();
    }
}

TEST_F(TransferTest, DefaultBillShowsTheSavedTransfer)
{
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    // The bill style is written into a temporary program directory named by POS_PROGRAM_DIR. The
    // style checks below expect default.dbc to be the file the print uses.
    qputenv("POS_PROGRAM_DIR", programDir.path().toLocal8Bit());
    // The trade style is reworked for a transfer: its amount field shows the destination name, its
    // customer field shows the department, and the sign and capital-amount parts are removed.
    ReportFixture::writeFile(programDir.filePath("default.dbc"),
                             ReportFixture::tradeStyle()
                                 .replace("Master.This_Amount", "Master.TransferDept_Name")
                                 .replace("Master.Customer_Name", "Master.Department_Name")
                                 .replace("[Sign][CapitalAmount]", ""));
    open();
    fill({{"T100", "3"}});
    ASSERT_EQ(failure(window->atSave), "");

    struct Shown { bool preview = false; QString style; QStringList texts; };
    // Shared so the callback, which runs while the modal preview is open, can fill what the test
    // reads after trigger returns.
    auto shown = std::make_shared<Shown>();
    ReportFixture::onNextModal([shown](QWidget *modal) {
        shown->preview = qobject_cast<QPrintPreviewDialog *>(modal) != nullptr;
        shown->style = QFileInfo(ReportObj->Report.fileName()).fileName();
        shown->texts = ReportObj->Report.prepared().texts();
    });
    window->atPrint->trigger();
    // Unset before the expectations so a failing check cannot leave the variable for other tests.
    qunsetenv("POS_PROGRAM_DIR");
    EXPECT_TRUE(shown->preview);
    EXPECT_EQ(shown->style, "default.dbc");
    const QString printed = shown->texts.join('|');
    EXPECT_TRUE(shown->texts.contains("绿茶")) << printed.toStdString();
    EXPECT_TRUE(printed.contains(window->qryMaster->text("Operate_No"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains("分店")) << printed.toStdString();
}
