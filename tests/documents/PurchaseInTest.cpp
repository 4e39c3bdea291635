/*
 * Drives the purchase receipt window through whole workflows. It starts documents, follows the
 * header editors through each state, looks up materials and computes amounts in the line grid,
 * adds and deletes lines, then hangs, reopens, posts and closes. Each test opens the window in
 * SetUp, and TearDown closes all MDI children. Actions run through failure, which returns the
 * error text ErrorOf reports, with an empty string taken as success. Cells are typed with
 * EnterIntoCell. Results are read from qryMaster and qryDetail, from the database through count,
 * stockQty and balance, and from the dialogs the fixture records and answers.
 */
#include "DocumentTest.h"
#include "support/UiDriving.h"

#include "documents/PurchaseInFrm.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

class PurchaseInTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        window = ShowMdiChild(PurchaseInFrm);
    }
    void TearDown() override
    {
        CloseAllMdiChildren();
        DocumentTest::TearDown();
    }

    QString failure(QAction *action)
    {
        // The tests compare the result with an empty string to mean that the action raised no
        // error.
        return ErrorOf([action] { action->trigger(); });
    }

    void typeCell(int row, const QString &field, const QString &text)
    {
        EnterIntoCell(window->cgdSingle, row, field, text);
    }

    void chooseProvider()
    {
        // A negative index means the provider is not in the look-up, and the assertion stops the
        // calling test.
        const int index = window->lcbCustomerNo->findData(Provider);
        ASSERT_GE(index, 0);
        window->lcbCustomerNo->setCurrentIndex(index);
        // QComboBox emits activated only on user interaction, not on setCurrentIndex, so it is
        // emitted by hand to run the window's handler for a user's choice.
        emit window->lcbCustomerNo->activated(index);
    }

    // A new receipt from the provider with one line: `code` x qty.
    void fillReceipt(const QString &code, const QString &qty)
    {
        ASSERT_EQ(failure(window->atNewNote), "");
        chooseProvider();
        typeCell(0, "Material_No", code);
        typeCell(0, "Qty", qty);
    }

    // Both helpers read the current detail line, so they depend on which row the grid or recordset
    // has made current.
    QString line(const QString &field) { return window->qryDetail->text(field); }
    double lineNumber(const QString &field) { return window->qryDetail->number(field); }
    bool pending()
    {
        // Unposted edits in either the header or the lines count as pending.
        return PublicObj->HasPendingChanges(window->qryMaster.get()) || PublicObj->HasPendingChanges(window->qryDetail.get());
    }

    TPurchaseInFrm *window = nullptr;
};

} // namespace

TEST_F(PurchaseInTest, StartDocumentFillsTheHeaderAndOneBlankLine)
{
    EXPECT_FALSE(window->atSave->isEnabled());
    EXPECT_EQ(failure(window->atNewNote), "");
    Recordset &master = *window->qryMaster;
    // The day comes from the database clock as YYMMDD, because the expected number is "GSA", then
    // the day, then a five-digit sequence that is 00001 for the first document.
    const QString day = scalar("select to_char(localtimestamp, 'YYMMDD')").toString();
    EXPECT_EQ(master.text("Operate_No"), "GSA" + day + "00001");
    EXPECT_EQ(window->dedtOrderNo->text(), master.text("Operate_No"));
    EXPECT_EQ(master.text("Operate_Type"), "采购收货");
    EXPECT_EQ(master.value("Store_Dir").toInt(), 1);
    EXPECT_EQ(master.value("Operate_Date").toDate(), QDate::currentDate());
    EXPECT_DOUBLE_EQ(master.number("Discount"), 100);
    EXPECT_FALSE(master.flag("Is_Cash"));
    EXPECT_TRUE(master.flag("Is_Hung"));
    EXPECT_EQ(master.text("Department_ID"), Dept);
    EXPECT_EQ(master.text("Creator"), "张三");
    // Thirty-eight characters is a GUID written with braces: 32 hex digits, 4 hyphens and 2
    // braces.
    EXPECT_EQ(master.text("OperateMst_ID").size(), 38);
    ASSERT_EQ(window->qryDetail->recordCount(), 1);
    EXPECT_EQ(line("OperateMst_ID"), master.text("OperateMst_ID"));
    EXPECT_DOUBLE_EQ(lineNumber("Qty"), 0);
    EXPECT_TRUE(window->atSave->isEnabled());
    EXPECT_EQ(window->lcbCustomerNo->count(), 1);   // providers only

    // A second start asks first; No keeps the document.
    dialogs().answerNo();
    EXPECT_EQ(failure(window->atNewNote), "");
    EXPECT_TRUE(dialogs().shown("当前数据未保存，真的要重新开单吗？"));
    EXPECT_EQ(window->qryMaster->text("Operate_No"), "GSA" + day + "00001");
    window->grab().save("/tmp/purchase-in.png");
}

// Before a document is started and after it is saved or hung, no header editor takes input and
// each one shows it: greyed, or disabled. The number is never editable but takes the focus.
TEST_F(PurchaseInTest, HeaderEditorsFollowTheDocumentState)
{
    const std::vector<QWidget *> editors{window->ddeOrderDate, window->lcbCustomerNo, window->dceDiscount,
                                         window->cmbOperator, window->ddeOriginal_No, window->ddeRemark,
                                         window->dcbCash};
    // A line edit or spin box can be enabled but read-only, so both properties decide for those;
    // any other editor counts only as enabled or not.
    auto editable = [](QWidget *editor) {
        if (auto *text = qobject_cast<QLineEdit *>(editor))
            return text->isEnabled() && !text->isReadOnly();
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
            return spin->isEnabled() && !spin->isReadOnly();
        return editor->isEnabled();
    };
    auto looksReadOnly = [](QWidget *editor) {
        // A read-only look means disabled, or a base colour equal to the window colour, that is,
        // greyed.
        return !editor->isEnabled() || editor->palette().color(QPalette::Base) == editor->palette().color(QPalette::Window);
    };
    auto expectState = [&](const char *state, bool editing) {
        SCOPED_TRACE(state);
        for (QWidget *editor : editors) {
            SCOPED_TRACE(editor->metaObject()->className());
            EXPECT_EQ(editable(editor), editing);
            EXPECT_EQ(looksReadOnly(editor), !editing);
        }
        // The number editor is checked apart because it stays read-only in every state, even while
        // editing.
        EXPECT_FALSE(editable(window->dedtOrderNo));
        EXPECT_TRUE(looksReadOnly(window->dedtOrderNo));
        EXPECT_EQ(window->atSave->isEnabled(), editing);
        EXPECT_EQ(window->atHang->isEnabled(), editing);
    };

    expectState("no document", false);
    EXPECT_EQ(window->dedtOrderNo->text(), "");
    EXPECT_EQ(window->ddeOrderDate->text().trimmed(), "");
    EXPECT_EQ(window->dceDiscount->text().trimmed(), "");
    EXPECT_EQ(window->lcbCustomerNo->currentIndex(), -1);
    EXPECT_EQ(window->lcbCustomerName->text(), "");

    ASSERT_EQ(failure(window->atNewNote), "");
    expectState("new document", true);
    EXPECT_EQ(window->focusWidget(), window->dedtOrderNo);
    // Return on the number moves the focus to the date editor. The focus may land on a child of
    // the date editor, which the ancestor test accepts.
    QTest::keyClick(window->dedtOrderNo, Qt::Key_Return);
    QWidget *focus = window->focusWidget();
    EXPECT_TRUE(focus == window->ddeOrderDate || window->ddeOrderDate->isAncestorOf(focus));

    // The provider look-up lists code and name; the box shows the code, the name stands beside it.
    const QAbstractItemModel *providers = window->lcbCustomerNo->model();
    EXPECT_EQ(providers->headerData(0, Qt::Horizontal).toString(), "客户编号");
    EXPECT_EQ(providers->headerData(1, Qt::Horizontal).toString(), "客户名称");
    chooseProvider();
    EXPECT_EQ(window->lcbCustomerNo->currentText(), "P01");
    EXPECT_EQ(window->lcbCustomerName->text(), "东方食品");

    typeCell(0, "Material_No", "T100");
    typeCell(0, "Qty", "2");
    ASSERT_EQ(failure(window->atHang), "");
    expectState("hung", false);
    // Reopening a hung document makes it editable again.
    window->OpenDocument(window->qryMaster->text("OperateMst_ID"));
    expectState("reopened", true);
    ASSERT_EQ(failure(window->atSave), "");
    expectState("posted", false);
    ASSERT_EQ(failure(window->atNewNote), "");
    expectState("started after a save", true);
}

TEST_F(PurchaseInTest, MaterialLookUpAndAmounts)
{
    ASSERT_EQ(failure(window->atNewNote), "");
    struct Case { const char *code; QString id; QString name; double price; };
    // The barcode case shows a barcode found as a code. "t100" shows the look-up ignoring case. An
    // unknown code clears the material, the name and the unit and sets the price to 0.
    const Case cases[] = {
        {"T100", Tea, "绿茶", 3},
        {"6901234567892", Cola, "可乐", 2.5},    // the barcode is the code
        {"t100", Tea, "绿茶", 3},
        {"NOPE", QString(), "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        typeCell(0, "Material_No", c.code);
        EXPECT_EQ(line("Material_ID"), c.id);
        EXPECT_EQ(line("Material_Name"), c.name);
        EXPECT_EQ(line("Unit_Name"), c.id.isEmpty() ? "" : "瓶");
        EXPECT_DOUBLE_EQ(lineNumber("Price"), c.price);
    }
    typeCell(0, "Material_No", "T100");
    typeCell(0, "Qty", "4");
    typeCell(0, "Price", "2.75");
    // 4 × 2.75 = 11.
    EXPECT_DOUBLE_EQ(lineNumber("Amount"), 11);
    typeCell(0, "Qty", "0.333");
    // 0.333 × 2.75 = 0.91575 is stored and summed in the footer as computed.
    EXPECT_DOUBLE_EQ(lineNumber("Amount"), 0.333 * 2.75);   // never rounded by the client
    EXPECT_DOUBLE_EQ(window->cgdSingle->footerValue("Amount").toDouble(), 0.333 * 2.75);

    for (const char *field : {"Qty", "Price"}) {
        SCOPED_TRACE(field);
        dialogs().clear();
        // Non-numeric text in either field is refused with a message, and the cell editor stays
        // open.
        typeCell(0, field, "abc");
        EXPECT_TRUE(dialogs().lastText().contains("不是有效的数字")) << dialogs().lastText().toStdString();
        // The refused text stays in its cell until put right or dropped with Esc.
        QTableView *table = window->cgdSingle->tableView();
        QWidget *editor = table->indexWidget(table->currentIndex());
        ASSERT_NE(editor, nullptr);
        // Esc drops the refused text, so the values checked after the loop are the last accepted
        // ones.
        QTest::keyClick(editor, Qt::Key_Escape);
        EXPECT_FALSE(window->cgdSingle->isEditing());
    }
    EXPECT_DOUBLE_EQ(lineNumber("Qty"), 0.333);
    EXPECT_DOUBLE_EQ(lineNumber("Price"), 2.75);
    // The footer shows money in cents, a half cent at the even cent; the line keeps its amount.
    typeCell(0, "Qty", "0.5");
    // 0.5 × 2.75 = 1.375, halfway between 1.37 and 1.38; 8 is the even cent, so the footer shows
    // 1.38. The quantity footer is not padded to two decimals.
    EXPECT_DOUBLE_EQ(lineNumber("Amount"), 1.375);
    EXPECT_EQ(window->cgdSingle->footerText(window->cgdSingle->columnOf("Amount")), "1.38");
    EXPECT_EQ(window->cgdSingle->footerText(window->cgdSingle->columnOf("Qty")), "0.5");

    // Add line copies material, unit and price with quantity 0; Enter on the last remark adds one.
    window->qryDetail->setValue("Remark", "第一行");
    // The remark is posted so the next check can show that Add line does not copy it.
    window->qryDetail->post();
    ASSERT_EQ(failure(window->atNew), "");
    ASSERT_EQ(window->qryDetail->recordCount(), 2);
    EXPECT_EQ(line("Material_ID"), Tea);
    EXPECT_DOUBLE_EQ(lineNumber("Price"), 2.75);
    EXPECT_DOUBLE_EQ(lineNumber("Qty"), 0);
    EXPECT_EQ(line("Remark"), "");
    // Enter after the remark on the last line appends the third line.
    typeCell(1, "Remark", "末行");
    EXPECT_EQ(window->qryDetail->recordCount(), 3);
}

TEST_F(PurchaseInTest, AddDeleteAndEnterOnLines)
{
    fillReceipt("T100", "1");
    QTableView *table = window->cgdSingle->tableView();
    // Selecting a row puts the current cell in its first column.
    auto select = [&](int row) { table->setCurrentIndex(table->model()->index(row, 0)); };
    ASSERT_EQ(failure(window->atNew), "");
    // Each Add line copies the current line. After two of them all three lines hold T100, until
    // the second is changed to K200 with quantity 2 and the third gets quantity 3.
    ASSERT_EQ(failure(window->atNew), "");
    typeCell(1, "Material_No", "K200");
    typeCell(1, "Qty", "2");
    typeCell(2, "Qty", "3");

    // Add line on the second of three lines appends a copy of the second at the end.
    select(1);
    ASSERT_EQ(failure(window->atNew), "");
    ASSERT_EQ(window->qryDetail->recordCount(), 4);
    // recNo counts from 0, so 3 is the appended fourth line, a copy of the K200 line.
    EXPECT_EQ(window->qryDetail->recNo(), 3);
    EXPECT_EQ(line("Material_ID"), Cake);
    EXPECT_DOUBLE_EQ(lineNumber("Qty"), 0);

    // Enter on the remark of a line that is not the last moves to the next line.
    typeCell(1, "Remark", "中间");
    EXPECT_EQ(window->qryDetail->recordCount(), 4);
    // The cursor moves to the code column of the next line, not to a new line.
    EXPECT_EQ(table->currentIndex().row(), 2);
    EXPECT_EQ(table->currentIndex().column(), window->cgdSingle->columnOf("Material_No"));

    // Delete asks; No keeps the line, Yes deletes the current one.
    select(3);
    dialogs().answerNo();
    ASSERT_EQ(failure(window->atDelete), "");
    // Only after the No answer is the current line left in place; the Yes below deletes it.
    EXPECT_EQ(dialogs().records().back().text, "真的要删除当前记录吗？");
    EXPECT_EQ(dialogs().records().back().caption, "确认");
    EXPECT_EQ(window->qryDetail->recordCount(), 4);
    dialogs().answerYes();
    ASSERT_EQ(failure(window->atDelete), "");
    EXPECT_EQ(window->qryDetail->recordCount(), 3);

    // A stored line deleted after reopening leaves the table at the next save.
    ASSERT_EQ(failure(window->atHang), "");
    // Hanging stores all three remaining lines.
    EXPECT_EQ(count("OperateDtl"), 3);
    window->OpenDocument(window->qryMaster->text("OperateMst_ID"));
    select(0);
    dialogs().answerYes();
    // This deletes the first line, T100 with quantity 1. The stock after saving is T100 3 (from
    // the third line) and K200 2.
    ASSERT_EQ(failure(window->atDelete), "");
    ASSERT_EQ(failure(window->atSave), "");
    EXPECT_EQ(count("OperateDtl"), 2);
    EXPECT_DOUBLE_EQ(stockQty(Tea), 3);
    EXPECT_DOUBLE_EQ(stockQty(Cake), 2);

    // Read-only: Enter on the last remark adds nothing.
    table->setCurrentIndex(table->model()->index(1, window->cgdSingle->columnOf("Remark")));
    // The posted document is read-only, so Enter on the last line's remark adds no line.
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(window->qryDetail->recordCount(), 2);
}

TEST_F(PurchaseInTest, PickerHostCompletesTheLineItAppends)
{
    ASSERT_EQ(failure(window->atNewNote), "");
    // The material is inserted after the window opened, so the window's list does not hold it
    // until MaterialPicked is called.
    exec("insert into Material(Material_ID, Material_No, Material_Name, Unit_ID, Std_Price) values"
         "('{M0000000-0000-0000-0000-000000000009}','N900','新品'," + Sql::quoted(Piece) + ",7)");
    Recordset *lines = window->Lines();
    // The line is appended straight through the recordset the window exposes, with the code and
    // quantity 1 but no name or price.
    lines->append();
    lines->setValue("Material_No", "N900");
    lines->setValue("Qty", 1);
    lines->post();
    // The picker first reports the material so the window can add it to its list, then the message
    // makes the window complete the current line: name, price 7 and amount 1 × 7.
    window->MaterialPicked("{M0000000-0000-0000-0000-000000000009}");
    window->SendMessage(WM_MATERIALCHANGED);
    EXPECT_EQ(line("Material_Name"), "新品");
    EXPECT_DOUBLE_EQ(lineNumber("Price"), 7);
    EXPECT_DOUBLE_EQ(lineNumber("Amount"), 7);
}

// A material changed in the picker is found under its new code, and no longer under the old one.
TEST_F(PurchaseInTest, PickedMaterialReplacesItsRowInTheList)
{
    ASSERT_EQ(failure(window->atNewNote), "");
    // The database changes the code from the barcode to C900 and the price to 4; the window's list
    // is refreshed only by the call that follows.
    exec("update Material set Material_No='C900', Std_Price=4 where Material_ID=" + Sql::quoted(Cola));
    window->MaterialPicked(Cola);
    // The new code is found regardless of case, and the new price is used.
    typeCell(0, "Material_No", "c900");
    EXPECT_EQ(line("Material_Name"), "可乐");
    EXPECT_DOUBLE_EQ(lineNumber("Price"), 4);
    // The old barcode no longer finds the material, while another material in the list is still
    // found.
    typeCell(0, "Material_No", "6901234567892");
    EXPECT_EQ(line("Material_Name"), "");
    typeCell(0, "Material_No", "T100");
    EXPECT_EQ(line("Material_Name"), "绿茶");
}

TEST_F(PurchaseInTest, HangReopenAndPost)
{
    // The receipt is for 10 at a price of 3.
    fillReceipt("6901234567892", "10");
    typeCell(0, "Price", "3");
    const QString id = window->qryMaster->text("OperateMst_ID");

    EXPECT_EQ(failure(window->atHang), "");
    // Hanging stores the header and the line but writes no stock, and it leaves only a new
    // document startable.
    EXPECT_EQ(dialogs().lastText(), "单据已挂起！");
    EXPECT_FALSE(window->atSave->isEnabled());
    EXPECT_FALSE(window->atNew->isEnabled());
    EXPECT_TRUE(window->atNewNote->isEnabled());
    EXPECT_FALSE(pending());
    EXPECT_TRUE(scalar("select Is_Hung from OperateMst where OperateMst_ID=" + Sql::quoted(id)).toBool());
    EXPECT_EQ(count("OperateDtl"), 1);
    EXPECT_EQ(count("Store"), 0);

    window->OpenDocument(id);
    EXPECT_TRUE(window->atSave->isEnabled());
    ASSERT_EQ(window->qryDetail->recordCount(), 1);
    EXPECT_EQ(line("Material_Name"), "可乐");
    EXPECT_EQ(window->lcbCustomerName->text(), "东方食品");
    // The reopened line is changed to 12, so posting books 12 at 3, that is, an amount of 36.
    typeCell(0, "Qty", "12");

    EXPECT_EQ(failure(window->atSave), "");
    EXPECT_EQ(dialogs().lastText(), "单据已保存！");
    EXPECT_FALSE(window->atSave->isEnabled());
    EXPECT_FALSE(pending());
    EXPECT_DOUBLE_EQ(stockQty(Cola), 12);
    EXPECT_DOUBLE_EQ(stockAmount(Cola), 36);
    EXPECT_DOUBLE_EQ(balance(Provider), 136);
    EXPECT_FALSE(scalar("select Is_Hung from OperateMst where OperateMst_ID=" + Sql::quoted(id)).toBool());

    // Read-only: the disabled save does nothing; a reopened posted document is refused.
    EXPECT_EQ(failure(window->atSave), "");
    window->OpenDocument(id);
    // Reopening a posted document enables the actions, but both save and hang are refused, and
    // stock stays at 12.
    EXPECT_EQ(failure(window->atSave), "操作失败，此单据已结算！");
    EXPECT_EQ(failure(window->atHang), "操作失败，此单据已结算！");
    EXPECT_DOUBLE_EQ(stockQty(Cola), 12);

    // After a save, a new document starts editable with one blank line.
    EXPECT_EQ(failure(window->atNewNote), "");
    EXPECT_TRUE(window->atSave->isEnabled());
    EXPECT_EQ(window->qryDetail->recordCount(), 1);
}

TEST_F(PurchaseInTest, SaveChecksRefuseAndLeaveTheFailingLineCurrent)
{
    fillReceipt("T100", "5");
    struct Case { const char *what; std::function<void()> change; QString message; };
    // The cases run in order on one document. Each change fixes the previous fault and brings in
    // the next one, so every save fails on exactly one check. The discount of 0 set in the fifth
    // case passes, and the two line cases add a second line, then make the first line current
    // before saving.
    const Case cases[] = {
        {"no provider", [&] { window->qryMaster->setValue("Customer_ID", QVariant()); }, "供应商不允许为空！"},
        {"no date", [&] { chooseProvider(); window->qryMaster->setValue("Operate_Date", QVariant()); }, "收货日期不允许为空！"},
        {"discount above 100", [&] { window->qryMaster->setValue("Operate_Date", QDate::currentDate()); window->dceDiscount->setValue(100.001); }, "折扣值必须在0与100之间！"},
        {"discount below 0", [&] { window->dceDiscount->setValue(-0.5); }, "折扣值必须在0与100之间！"},
        {"quantity 0 on the second line", [&] { window->dceDiscount->setValue(0); window->atNew->trigger(); window->qryDetail->first(); }, "数量不能等于零！"},
        {"negative price on the second line", [&] { typeCell(1, "Qty", "1"); typeCell(1, "Price", "-0.01"); window->qryDetail->first(); }, "价格不能小于零！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(failure(window->atSave), c.message);
        // Every refused save leaves no header row in the database.
        EXPECT_EQ(count("OperateMst"), 0);
    }
    // recNo counts from 0, so the second line, the one that failed, is left current.
    EXPECT_EQ(window->qryDetail->recNo(), 1);
    typeCell(1, "Price", "0");
    // Price 0 and quantity −3 pass the checks. T100 stock becomes 5 − 3 = 2.
    typeCell(1, "Qty", "-3");       // negative quantities pass
    EXPECT_EQ(failure(window->atSave), "");
    EXPECT_DOUBLE_EQ(stockQty(Tea), 2);
}

TEST_F(PurchaseInTest, FailedPostingRollsBackAndKeepsTheDocumentEditable)
{
    fillReceipt("T100", "5");
    // The material is removed after the line was filled, so posting fails inside the database.
    exec("delete from Material where Material_ID=" + Sql::quoted(Tea));
    EXPECT_EQ(failure(window->atSave), "单据中有不存在的商品，无法结算！");
    // The header, the lines and the stock are all rolled back, and the document keeps its edits
    // and stays editable.
    EXPECT_EQ(count("OperateMst"), 0);
    EXPECT_EQ(count("OperateDtl"), 0);
    EXPECT_EQ(count("Store"), 0);
    EXPECT_TRUE(window->atSave->isEnabled());
    EXPECT_TRUE(pending());
    EXPECT_TRUE(window->cgdSingle->model()->flags(window->cgdSingle->model()->index(0, window->cgdSingle->columnOf("Qty")))
                    .testFlag(Qt::ItemIsEditable));

    // Corrected, the same document saves.
    typeCell(0, "Material_No", "K200");
    EXPECT_EQ(failure(window->atSave), "");
    EXPECT_DOUBLE_EQ(stockQty(Cake), 5);
}

TEST_F(PurchaseInTest, DocumentPostedMeanwhileByAnotherUserIsRefused)
{
    fillReceipt("T100", "5");
    ASSERT_EQ(failure(window->atHang), "");
    const QString id = window->qryMaster->text("OperateMst_ID");
    window->OpenDocument(id);
    typeCell(0, "Qty", "50");
    // The stored procedure posts the hung document directly, as another user would, and the empty
    // status means success.
    ASSERT_EQ(postStatus("usp_BaseOperate", id), "");
    EXPECT_EQ(failure(window->atSave), "操作失败，此单据已结算！");
    // The window's save of 50 is refused, and stock keeps the 5 the procedure posted.
    EXPECT_DOUBLE_EQ(stockQty(Tea), 5);
    EXPECT_TRUE(window->atSave->isEnabled());
}

TEST_F(PurchaseInTest, CloseAsksOnlyWithPendingEdits)
{
    ASSERT_EQ(failure(window->atNewNote), "");
    dialogs().answerNo();
    // With the No answer, close returns false and the window stays open, so the form pointer is
    // still set.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(dialogs().shown("更改后的数据未保存，真的要关闭窗口吗？"));
    EXPECT_EQ(dialogs().records().back().caption, "采购收货");
    ASSERT_NE(PurchaseInFrm, nullptr);

    chooseProvider();
    typeCell(0, "Material_No", "T100");
    typeCell(0, "Qty", "1");
    ASSERT_EQ(failure(window->atSave), "");
    dialogs().clear();
    // After a save nothing is pending, so the window closes without asking.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(dialogs().texts().isEmpty());
}

// A reopened document whose save is refused, its header unchanged, still shows its header.
TEST_F(PurchaseInTest, ARefusedSaveOfAReopenedDocumentKeepsItsHeaderShown)
{
    fillReceipt("T100", "5");
    ASSERT_EQ(failure(window->atHang), "");
    const QString id = window->qryMaster->text("OperateMst_ID");
    window->OpenDocument(id);
    const QString number = window->dedtOrderNo->text();
    const QString provider = window->lcbCustomerName->text();
    ASSERT_FALSE(number.isEmpty());
    ASSERT_FALSE(provider.isEmpty());
    // The check constraint makes the database refuse a quantity of 6 when the lines are written.
    exec("alter table OperateDtl add constraint ck_Test_Qty check (Qty < 6)");
    typeCell(0, "Qty", "6");

    EXPECT_EQ(failure(window->atSave), "更新数据失败！请检查输入是否合法！");
    // The number and the provider name must still show after the refusal.
    EXPECT_EQ(window->dedtOrderNo->text(), number);
    EXPECT_EQ(window->lcbCustomerName->text(), provider);
    EXPECT_TRUE(window->atSave->isEnabled());
}
