/*
 * Tests the stock search window of the login warehouse, opened in SetUp through its main-window
 * action after two posted receipts. Listing with 全部 fills qrySingle and the grid footer. The alarm
 * action switches the Least_Qty and Most_Qty cells to editable, and a second press saves every
 * typed level at once. The remaining tests cover refused input, failed saves, closing with unsaved
 * levels, re-pricing, provisional costs that are still being recalculated, and printing.
 * listedCodes and rowOf map material codes to grid rows. level reads a level straight from the
 * Store table, so the tests check what was stored rather than what is shown.
 */
#include "SearchTest.h"

#include "support/UiDriving.h"
#include "report/ReportFixture.h"

#include "documents/ChangePriceFrm.h"
#include "frame/ActionOpeners.h"
#include "frame/MdiChild.h"
#include "frame/PendingStock.h"
#include "masterdata/StoreAlarmFrm.h"
#include "platform/Connection.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"
#include "platform/report/ReportDesigner.h"
#include "searches/ChangePriceSearchFrm.h"
#include "searches/StoreSearchFrm.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Cola 10 and Tea 4 received in the login warehouse, Cola 7 in the other one.
class StoreSearchTest : public SearchTest
{
protected:
    // The program directory variable is set before the window opens; the print test writes its
    // layout file under that directory.
    void SetUp() override
    {
        SearchTest::SetUp();
        ASSERT_TRUE(m_programDir.isValid());
        qputenv("POS_PROGRAM_DIR", m_programDir.path().toLocal8Bit());
        // Both receipts are posted, because false means not hung; the OtherDept receipt must never
        // show in this window.
        writeReceipt({{Cola, 10, 2.5}, {Tea, 4, 3}}, false);
        writeReceipt({{Cola, 7, 2}}, false, OtherDept);
        // The window is opened the same way the main window opens it, and is then taken from its
        // global pointer.
        ActionOpeners::open(QStringLiteral("atStoreSearch"));
        window = StoreSearchFrm;
        ASSERT_NE(window, nullptr);
    }
    // The variable is unset after the base teardown; the temporary directory itself goes with the
    // fixture.
    void TearDown() override
    {
        SearchTest::TearDown();
        qunsetenv("POS_PROGRAM_DIR");
    }

    QStringList listedCodes() const
    {
        QStringList codes;
        // Without a query, the loop does not run and the list is empty.
        const RecordsetPtr rows = window->qrySingle;
        for (int row = 0; rows && row < rows->recordCount(); ++row)
            codes << rows->valueAt(row, rows->fieldIndex(QStringLiteral("Material_No"))).toString();
        return codes;
    }
    // Gives -1 when the code is not listed.
    int rowOf(const QString &code) const { return int(listedCodes().indexOf(code)); }
    QVariant level(const QString &material, const QString &column)
    {
        // The value of the login warehouse's Store row only; a null column comes back as a null
        // QVariant, which the tests compare through isNull.
        return scalar(QStringLiteral("select %1 from Store where Department_ID=%2 and Material_ID=%3")
                          .arg(column, Sql::quoted(Dept), Sql::quoted(material)));
    }

    QTemporaryDir m_programDir;
    TStoreSearchFrm *window = nullptr;
};

} // namespace

TEST_F(StoreSearchTest, OpensEmptyThenAllListsTheLoginWarehouseOnly)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("库存查询"));
    ASSERT_TRUE(window->qrySingle);
    // The window opens with an empty query and the grid captions already set, outside alarm mode.
    EXPECT_TRUE(window->qrySingle->isEmpty());
    GridView *grid = window->cgdSingle;
    EXPECT_EQ(grid->caption(grid->columnOf(QStringLiteral("Material_No"))), QStringLiteral("产品编码"));
    EXPECT_FALSE(window->EditingLevels());
    EXPECT_EQ(window->atAlarm->text(), QStringLiteral("报警(M)"));

    window->atAll->trigger();

    // Only the login warehouse is listed: the 7 Cola of OtherDept are left out.
    EXPECT_EQ(listedCodes(), (QStringList{QStringLiteral("C100"), QStringLiteral("T100")}));
    // Quantity 10 Cola plus 4 Tea gives 14.
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("Qty")).toDouble(), 14);
    // Amount 10 × 2.5 plus 4 × 3 gives 25 + 12 = 37.
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("Amount")).toDouble(), 37);

    // The re-pricing action of the main window shows the same window.
    ActionOpeners::open(QStringLiteral("atChangePrice"));
    // The re-pricing action reuses the open window instead of creating a new one.
    EXPECT_EQ(StoreSearchFrm, window);
}

// Opened while the server is down, the window shows the error and stays empty; once the server
// is back, 全部 builds its columns and sums as an opening would have.
TEST_F(StoreSearchTest, AWindowOpenedWhileTheServerIsDownGetsItsOwnLayoutOnceItIsBack)
{
    // Captures the layout as field=caption per column, plus the counts of footer summaries, group
    // summaries and grouping choices.
    const auto layout = [this] {
        GridView *grid = window->cgdSingle;
        QStringList shown;
        for (int column = 0; column < grid->columnCount(); ++column)
            shown << grid->columnField(column) + QLatin1Char('=') + grid->caption(column);
        return shown << QStringLiteral("footer %1, groups %2, choices %3")
                            .arg(grid->footerSummaries().size())
                            .arg(grid->groupSummaries().size())
                            .arg(window->cmbGroup->count());
    };
    const QStringList opened = layout();
    // Flushing the deferred delete destroys the closed window, so the next open builds a new one.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // With the server away, the new window shows the connection error and has no columns.
    takeServerAway();
    ActionOpeners::open(QStringLiteral("atStoreSearch"));
    window = StoreSearchFrm;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    EXPECT_EQ(window->cgdSingle->columnCount(), 0);

    bringServerBack();
    // Once the server is back, the first listing must build the same layout that a normal opening
    // builds, amounts included.
    window->atAll->trigger();
    EXPECT_EQ(listedCodes(), (QStringList{QStringLiteral("C100"), QStringLiteral("T100")}));
    EXPECT_EQ(layout(), opened);
    EXPECT_DOUBLE_EQ(window->cgdSingle->footerValue(QStringLiteral("Amount")).toDouble(), 37);
    // A second listing must not add columns or summaries again.
    window->atAll->trigger();
    EXPECT_EQ(layout(), opened);
}

TEST_F(StoreSearchTest, LevelsTypedInTheGridAreSavedInOneGo)
{
    // Both warehouses start with levels 3 and 50, so the OtherDept row can show that it was left
    // alone.
    exec(QStringLiteral("update Store set Least_Qty=3, Most_Qty=50"));
    window->atAll->trigger();
    // In alarm mode, the action's text switches to the save caption.
    window->atAlarm->trigger();
    ASSERT_TRUE(window->EditingLevels());
    EXPECT_EQ(window->atAlarm->text(), QStringLiteral("保存(M)"));

    struct Case { QString material; QString code; QString least; QString most; QVariant storedLeast; QVariant storedMost; };
    // Per material, one level is cleared and one is set; an empty text must store null, and a
    // number is stored as it was typed.
    const Case cases[] = {
        {Cola, QStringLiteral("C100"), QString(), QStringLiteral("100"), QVariant(), 100.0},
        {Tea, QStringLiteral("T100"), QStringLiteral("5.5"), QString(), 5.5, QVariant()},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(TypeIntoCell(window->cgdSingle, rowOf(c.code), QStringLiteral("Least_Qty"), c.least));
        ASSERT_TRUE(TypeIntoCell(window->cgdSingle, rowOf(c.code), QStringLiteral("Most_Qty"), c.most));
    }
    dialogs().clear();
    // The second press saves all typed levels at once and shows exactly one confirmation.
    window->atAlarm->trigger();

    EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("报警设置已保存！")});
    for (const Case &c : cases) {
        // Nullness is checked first; values are compared only where a value is expected.
        EXPECT_EQ(level(c.material, QStringLiteral("Least_Qty")).isNull(), c.storedLeast.isNull()) << c.code.toStdString();
        EXPECT_EQ(level(c.material, QStringLiteral("Most_Qty")).isNull(), c.storedMost.isNull()) << c.code.toStdString();
        if (!c.storedLeast.isNull()) {
            EXPECT_DOUBLE_EQ(level(c.material, QStringLiteral("Least_Qty")).toDouble(), c.storedLeast.toDouble());
        }
        if (!c.storedMost.isNull()) {
            EXPECT_DOUBLE_EQ(level(c.material, QStringLiteral("Most_Qty")).toDouble(), c.storedMost.toDouble());
        }
    }
    // The other warehouse's row keeps its levels.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select Least_Qty from Store where Department_ID=") + Sql::quoted(OtherDept))
                         .toDouble(), 3);
    EXPECT_FALSE(window->EditingLevels());
    EXPECT_EQ(window->atAlarm->text(), QStringLiteral("报警(M)"));
    // After the save, nothing is pending, alarm mode is over, and the window can close without
    // asking.
    EXPECT_FALSE(window->qrySingle->hasPendingChanges());
    EXPECT_TRUE(window->CanClose());
}

TEST_F(StoreSearchTest, AlarmTwiceWithoutEditsSavesNothing)
{
    window->atAll->trigger();
    dialogs().clear();
    // Entering and leaving the mode with no edits must save nothing and show no message.
    window->atAlarm->trigger();
    window->atAll->trigger();   // a new listing keeps the mode
    EXPECT_TRUE(window->EditingLevels());
    window->atAlarm->trigger();
    EXPECT_TRUE(dialogs().texts().isEmpty());
    EXPECT_FALSE(window->EditingLevels());
    EXPECT_EQ(window->atAlarm->text(), QStringLiteral("报警(M)"));
}

TEST_F(StoreSearchTest, NonNumericLevelIsRefused)
{
    window->atAll->trigger();
    window->atAlarm->trigger();
    RecordsetModel *model = window->cgdSingle->model();
    const QModelIndex cell = model->index(rowOf(QStringLiteral("C100")), window->cgdSingle->columnOf(QStringLiteral("Least_Qty")));
    for (const QString &text : {QStringLiteral("abc"), QStringLiteral("1O")}) {
        dialogs().clear();
        // Text that is not a number is refused by the model itself, with one message per attempt,
        // and the cell stays null.
        EXPECT_FALSE(model->setData(cell, text, Qt::EditRole)) << text.toStdString();
        EXPECT_EQ(dialogs().texts().size(), 1) << text.toStdString();
        EXPECT_TRUE(model->data(cell, Qt::EditRole).isNull());
    }
    // Keys other than digits do not reach the cell.
    ASSERT_TRUE(TypeIntoCell(window->cgdSingle, rowOf(QStringLiteral("C100")), QStringLiteral("Least_Qty"), QStringLiteral("x")));
    EXPECT_TRUE(model->data(cell, Qt::EditRole).isNull());
    // Only the two levels can be edited.
    const QModelIndex qty = model->index(0, window->cgdSingle->columnOf(QStringLiteral("Qty")));
    // Qty is shown but is read-only even in alarm mode.
    EXPECT_FALSE(model->flags(qty) & Qt::ItemIsEditable);
}

TEST_F(StoreSearchTest, FailedSaveKeepsTheEditsForAnotherTry)
{
    // This constraint makes the Most level 5000 fail at save while 500 passes.
    exec(QStringLiteral("alter table Store add constraint ck_Test_Most check (Most_Qty < 1000)"));
    window->atAll->trigger();
    window->atAlarm->trigger();
    const int row = rowOf(QStringLiteral("T100"));
    ASSERT_TRUE(TypeIntoCell(window->cgdSingle, row, QStringLiteral("Least_Qty"), QStringLiteral("2")));
    ASSERT_TRUE(TypeIntoCell(window->cgdSingle, row, QStringLiteral("Most_Qty"), QStringLiteral("5000")));

    // The handler is called directly so that EXPECT_THROW sees the exception.
    EXPECT_THROW(window->atAlarmExecute(), std::exception);
    // After the failure the mode, the pending edits, the rows and the current row all stay, and
    // the database still has no Least level for Tea.
    EXPECT_TRUE(window->EditingLevels());
    EXPECT_EQ(window->atAlarm->text(), QStringLiteral("保存(M)"));
    EXPECT_TRUE(window->qrySingle->hasPendingChanges());
    // The listing shows its rows as before, on the row typed into.
    EXPECT_EQ(listedCodes(), (QStringList{QStringLiteral("C100"), QStringLiteral("T100")}));
    EXPECT_EQ(window->qrySingle->recNo(), row);
    EXPECT_TRUE(level(Tea, QStringLiteral("Least_Qty")).isNull());

    // Closing now asks; No keeps the window.
    dialogs().answerNo();
    // Closing with edits pending asks; answering No makes CanClose return false.
    EXPECT_FALSE(window->CanClose());
    EXPECT_TRUE(dialogs().shown(QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？")));

    // Only Most is retyped; the kept Least edit of 2 is saved with it on the retry.
    ASSERT_TRUE(TypeIntoCell(window->cgdSingle, row, QStringLiteral("Most_Qty"), QStringLiteral("500")));
    window->atAlarm->trigger();
    EXPECT_DOUBLE_EQ(level(Tea, QStringLiteral("Least_Qty")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(level(Tea, QStringLiteral("Most_Qty")).toDouble(), 500);
    EXPECT_FALSE(window->EditingLevels());
    EXPECT_EQ(window->qrySingle->recNo(), row);
}

// "abc" as a level is refused whichever way its cell is left: the refusal is shown once, the
// text stays in its cell to be put right, and the row keeps its level; put right, it is stored.
TEST_F(StoreSearchTest, ARefusedLevelStaysInItsCellWhicheverWayTheCellIsLeft)
{
    // Every row starts with Least 3, which a refused text must leave in place.
    exec(QStringLiteral("update Store set Least_Qty=3"));
    window->show();
    QApplication::setActiveWindow(window);
    window->atAll->trigger();
    window->atAlarm->trigger();
    GridView *grid = window->cgdSingle;
    const int least = grid->columnOf(QStringLiteral("Least_Qty"));
    // Each way of leaving starts from a fresh listing with an empty message log; RowToLeave picks
    // the row that way needs.
    for (const LeaveCell how : WaysOfLeaving) {
        SCOPED_TRACE(WayName(how));
        window->atAll->trigger();
        dialogs().clear();
        const int row = RowToLeave(how);
        const QPointer<QLineEdit> editor = TypeWithoutLeaving(grid, row, QStringLiteral("Least_Qty"), QStringLiteral("abc"));
        ASSERT_TRUE(editor);
        const QModelIndex cell = grid->tableView()->currentIndex();
        // The cell is left toward Most_Qty in the way under test.
        LeaveCellBy(grid, editor, how, QStringLiteral("Most_Qty"));
        // The refusal is shown exactly once, names the typed text, and leaves the editor open on
        // the same cell.
        ASSERT_EQ(dialogs().texts().size(), 1);
        EXPECT_TRUE(dialogs().texts().first().contains(QStringLiteral("“abc”不是有效的数字"))) << dialogs().texts().first().toStdString();
        ExpectKeptInItsCell(grid, editor, cell, QStringLiteral("abc"));
        EXPECT_DOUBLE_EQ(grid->cellValue(row, least).toDouble(), 3);

        // The text is replaced by a valid level and the cell is left the same way: no new message
        // appears, 8 is taken, and the editor is gone.
        editor->selectAll();
        TypeText(editor, QStringLiteral("8"));
        LeaveCellBy(grid, editor, how, QStringLiteral("Most_Qty"));
        EXPECT_EQ(dialogs().texts().size(), 1);
        EXPECT_DOUBLE_EQ(grid->cellValue(row, least).toDouble(), 8);
        EXPECT_FALSE(editor && grid->tableView()->indexWidget(cell) == editor);
    }
}

// In a level being typed, Ctrl+A selects the text as in every field, where it used to list
// again and drop the levels typed; the window's other shortcuts still run from the cell.
TEST_F(StoreSearchTest, CtrlAInALevelBeingTypedSelectsItsText)
{
    window->show();
    QApplication::setActiveWindow(window);
    window->atAll->trigger();
    window->atAlarm->trigger();
    GridView *grid = window->cgdSingle;
    // C100's level is typed and committed in the grid; T100's 7 is still in its open editor.
    ASSERT_TRUE(TypeIntoCell(grid, rowOf(QStringLiteral("C100")), QStringLiteral("Least_Qty"), QStringLiteral("2")));
    QLineEdit *editor = TypeWithoutLeaving(grid, rowOf(QStringLiteral("T100")), QStringLiteral("Least_Qty"), QStringLiteral("7"));
    ASSERT_NE(editor, nullptr);
    // The text is deselected first, so the Ctrl+A selection can be seen.
    editor->deselect();

    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(editor->selectedText(), QStringLiteral("7"));
    // The shortcut must neither end editing nor relist, which would drop C100's unsaved 2.
    EXPECT_TRUE(grid->isEditing());
    EXPECT_EQ(listedCodes().size(), 2);
    EXPECT_DOUBLE_EQ(grid->cellValue(rowOf(QStringLiteral("C100")), grid->columnOf(QStringLiteral("Least_Qty"))).toDouble(), 2);

    // Ctrl+M pressed in the editor saves both levels, including the 7 still being typed.
    QTest::keyClick(editor, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("报警设置已保存！")});
    EXPECT_DOUBLE_EQ(level(Cola, QStringLiteral("Least_Qty")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(level(Tea, QStringLiteral("Least_Qty")).toDouble(), 7);
}

TEST_F(StoreSearchTest, RepricingRereadsTheListOnTheSameRow)
{
    // On an empty listing, re-pricing does nothing and reports no failure.
    EXPECT_EQ(failure(window->atChangePrice), QString());   // empty listing: nothing happens

    window->atAll->trigger();
    window->atAlarm->trigger();
    const int row = rowOf(QStringLiteral("T100"));
    // The Store_ID of the T100 row identifies that row again after the list is reread.
    const QString storeId = window->qrySingle->valueAt(row, window->qrySingle->fieldIndex(QStringLiteral("Store_ID"))).toString();
    // A typed level is left pending, and the cursor is put on the T100 row before re-pricing.
    ASSERT_TRUE(TypeIntoCell(window->cgdSingle, row, QStringLiteral("Least_Qty"), QStringLiteral("9")));
    window->qrySingle->moveTo(row);

    // The zero timer runs once the re-pricing dialog's modal loop has started, and closes it.
    QTimer::singleShot(0, [] {
        if (auto *dialog = qobject_cast<TChangePriceFrm *>(QApplication::activeModalWidget()))
            dialog->atClose->trigger();
    });
    EXPECT_EQ(failure(window->atChangePrice), QString());
    // The list is reread with the cursor on the same stock row, and no change is left pending.
    EXPECT_EQ(window->qrySingle->text(QStringLiteral("Store_ID")), storeId);
    EXPECT_FALSE(window->qrySingle->hasPendingChanges());
}

// A take-back whose later events were left queued (its back office stopped before running the
// queue) leaves the cola's price and value provisional, and so the amounts of its re-pricing
// after them. Each window that reads them runs the queue first and shows the final figures;
// while another session holds the row it shows the provisional ones and says so.
TEST_F(StoreSearchTest, StockWindowsRunTheQueueFirstAndNameRowsStillHeld)
{
    // What one window shows for Cola: price, amount, whether its pending label is visible, and the
    // label's text.
    struct Reading
    {
        double price = 0;
        double amount = 0;
        bool noticeShown = false;
        QString notice;
    };
    // Reads Price and Amount from a row of the given recordset, together with the state of the
    // window's label.
    auto fromRow = [](const Recordset &rows, int row, const TPendingStockLabel *label) {
        return Reading{rows.valueAt(row, rows.fieldIndex(QStringLiteral("Price"))).toDouble(),
                       rows.valueAt(row, rows.fieldIndex(QStringLiteral("Amount"))).toDouble(),
                       !label->isHidden(), label->text()};
    };
    // Cola's Least level is set to 100, above its 10 in stock, so that Cola is the row the alarm
    // window shows at row 0.
    exec(QStringLiteral("update Store set Least_Qty = 100 where Department_ID=%1 and Material_ID=%2")
             .arg(Sql::quoted(Dept), Sql::quoted(Cola)));
    const QString storeId = scalar(QStringLiteral("select Store_ID from Store where Department_ID=%1 and Material_ID=%2")
                                       .arg(Sql::quoted(Dept), Sql::quoted(Cola))).toString();
    // Re-prices Cola's stock row to 2.5; an empty Status means the procedure succeeded, and the
    // repricing search then has this row to show.
    ASSERT_EQ(scalar(QStringLiteral("select Status from usp_ChangePrice(%1, 2.5, '张三')").arg(Sql::quoted(storeId))).toString(), "");
    struct Window
    {
        const char *name;
        std::function<Reading()> read;
    };
    // Each reader builds or relists its own window and returns what it shows for Cola.
    const std::vector<Window> windows{
        {"库存查询", [&] {
             window->atAll->trigger();
             return fromRow(*window->qrySingle, rowOf(QStringLiteral("C100")), window->lblPending);
         }},
        {"存货调价", [&] {
             // The dialog is parented to the stock window and loads the stock row by its id.
             TChangePriceFrm dialog(window);
             dialog.LoadStore(storeId);
             return Reading{dialog.dcePastPrice->value(), dialog.dcePastAmount->value(),
                            !dialog.lblPending->isHidden(), dialog.lblPending->text()};
         }},
        {"库存报警", [&] {
             TStoreAlarmFrm alarm;
             return fromRow(*alarm.qrySingle, 0, alarm.lblPending);
         }},
        {"存货调价查询", [&] {
             TChangePriceSearchFrm search;
             search.atBrowse->trigger();
             const Recordset &rows = search.qrySingle.rs();
             return Reading{rows.valueAt(0, rows.fieldIndex(QStringLiteral("From_Price"))).toDouble(),
                            rows.valueAt(0, rows.fieldIndex(QStringLiteral("From_Amount"))).toDouble(),
                            !search.lblPending->isHidden(), search.lblPending->text()};
         }},
    };
    for (const Window &w : windows) {
        SCOPED_TRACE(w.name);
        // The queued, provisional state is restored before each window is read.
        leaveProvisional(Cola);
        Reading held;
        {
            // The row is held by another session only inside this block; leaving the block
            // releases it before the second read.
            const auto holder = holdStockRow(Cola);
            held = w.read();
        }
        EXPECT_TRUE(held.noticeShown);
        EXPECT_EQ(held.notice, QStringLiteral("尚有1个库存的成本在重算中，成本与金额稍后才准确。"));
        // While the row is held, the provisional price 3.5 shows with the notice.
        EXPECT_DOUBLE_EQ(held.price, 3.5);

        const Reading done = w.read();
        EXPECT_FALSE(done.noticeShown);
        // Once the queue has run, the final price 2.5 gives 10 × 2.5 = 25, and no stock fault
        // remains.
        EXPECT_DOUBLE_EQ(done.price, 2.5);
        EXPECT_DOUBLE_EQ(done.amount, 25);
        EXPECT_EQ(scalar("select count(*) from uv_StockFault").toInt(), 0);
    }
}

TEST_F(StoreSearchTest, StockListPrintsEveryListedRow)
{
    // On an empty listing, both printing and designing refuse with the same message.
    for (QAction *action : {window->atPrint, window->atDesign})
        EXPECT_EQ(failure(action), QStringLiteral("未选择需要打印条码的产品！"));

    // A minimal layout: one master band over fdsMaterial, printing each row's code and quantity.
    ReportFixture::writeFile(TStoreSearchFrm::LayoutFileName(), QByteArray(R"({
  "format": "VelmarReport", "version": 1,
  "page": { "width": 210, "height": 297, "left": 10, "top": 10, "right": 10, "bottom": 10 },
  "variables": [],
  "bands": [
    { "type": "masterData", "dataset": "fdsMaterial", "height": 7, "objects": [
        { "type": "text", "x": 0, "y": 0, "width": 40, "height": 7, "text": "[fdsMaterial.Material_No]" },
        { "type": "text", "x": 40, "y": 0, "width": 30, "height": 7, "text": "[fdsMaterial.Qty]" } ] } ]
})"));
    window->atAll->trigger();
    // The cursor sits on row 1, to show that printing covers every row and leaves the cursor where
    // it was.
    window->qrySingle->moveTo(1);

    struct Seen { bool preview = false; bool designer = false; QStringList texts; };
    for (QAction *action : {window->atPrint, window->atDesign}) {
        auto seen = std::make_shared<Seen>();
        // The shared pointer lets the callback's findings outlive it; the prepared texts are read
        // while the modal is open.
        ReportFixture::onNextModal([seen, this](QWidget *modal) {
            seen->preview = qobject_cast<QPrintPreviewDialog *>(modal) != nullptr;
            seen->designer = qobject_cast<ReportDesigner *>(modal) != nullptr;
            seen->texts = window->frPrint.prepared().texts();
        });
        EXPECT_EQ(failure(action), QString());
        // Print opens a preview and design opens the designer, never both.
        EXPECT_EQ(seen->preview, action == window->atPrint);
        EXPECT_EQ(seen->designer, action == window->atDesign);
        for (const QString &code : {QStringLiteral("C100"), QStringLiteral("T100")})
            EXPECT_TRUE(seen->texts.join(' ').contains(code)) << code.toStdString();
        EXPECT_EQ(window->qrySingle->recNo(), 1);
    }
}

// A level still in its cell is a change: the window's × asks about it, No keeps it, and 保存(M)
// pressed in the cell saves it.
TEST_F(StoreSearchTest, ALevelStillInItsCellIsAskedAboutAndSavedByTheShortcut)
{
    window->atAll->trigger();
    window->atAlarm->trigger();
    window->show();
    QApplication::setActiveWindow(window);
    const int row = rowOf(QStringLiteral("T100"));
    ASSERT_NE(TypeWithoutLeaving(window->cgdSingle, row, QStringLiteral("Least_Qty"), QStringLiteral("4")), nullptr);

    dialogs().clear();
    dialogs().answerNo();
    // Closes the MDI sub-window when the window sits in one, as its × does, or else the window
    // itself.
    QWidget *frame = window->subWindow() ? static_cast<QWidget *>(window->subWindow()) : window;
    // Answering No keeps the window open, its global pointer set, and the typed 4 still shown in
    // the cell.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？")});
    ASSERT_NE(StoreSearchFrm, nullptr);
    EXPECT_EQ(window->cgdSingle->cellText(row, window->cgdSingle->columnOf(QStringLiteral("Least_Qty"))), QStringLiteral("4"));

    dialogs().clear();
    // The level is retyped as 6 and saved with Ctrl+M from inside the cell, without leaving it
    // first.
    QLineEdit *cell = TypeWithoutLeaving(window->cgdSingle, row, QStringLiteral("Least_Qty"), QStringLiteral("6"));
    ASSERT_NE(cell, nullptr);
    QTest::keyClick(cell, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("报警设置已保存！")});
    EXPECT_DOUBLE_EQ(level(Tea, QStringLiteral("Least_Qty")).toDouble(), 6);
}
