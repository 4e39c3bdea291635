/*
 * Drives the checkout window by keyboard alone and checks which box each function key shows, where
 * focus goes after Enter, how Up and Down move the current line, and when the window asks before
 * deleting, restarting or closing. Each test opens a fresh window from the fixture, often starts a
 * sale by scanning, then presses keys and reads back the line values, the shown box and the
 * dialogs recorded by the test support. Several tests show that a line key acts on the current
 * line, which after scanning is the line just scanned.
 */
#include "SalePosFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

// Cola's line gets quantity 3 at price 10, so its amount is 30; focus is back in the barcode box,
// so the next scan needs no extra key.
TEST_F(SalePosTest, QuantityEnterLeadsBackToTheBarcodeBox)
{
    openWindow();
    startSaleWith({ColaCode});
    enterValue(Qt::Key_F3, QStringLiteral("3"));
    EXPECT_EQ(w().shownBox(), w().edtBarcode);
    EXPECT_EQ(QApplication::focusWidget(), w().edtBarcode);
    EXPECT_EQ(lineNumber("Qty", 0), 3);
    EXPECT_EQ(lineNumber("Amount", 0), 30);
    // the next scan follows at once
    scan(TeaCode);
    EXPECT_EQ(w().qryDetail->recordCount(), 2);
    // The discount goes to the current line, the tea just scanned: 50 % of its price 20 gives an
    // amount of 10.
    enterValue(Qt::Key_F5, QStringLiteral("50"));
    EXPECT_EQ(lineNumber("Amount", 1), 10);
}

// With no sale, none of these keys opens its box. After F1 there is a sale but no lines, so the
// line keys still do nothing, while the sale keys for discount, salesperson and member open their
// boxes.
TEST_F(SalePosTest, KeysThatNeedLinesOrASaleDoNothingWithout)
{
    openWindow();
    for (int key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_Delete,
                    Qt::Key_F12, Qt::Key_PageUp, Qt::Key_F9}) {
        press(key);
        EXPECT_EQ(w().shownBox(), w().edtBarcode) << key;
    }
    press(Qt::Key_F1);
    for (int key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_Delete, Qt::Key_F12, Qt::Key_PageUp}) {
        press(key);
        EXPECT_EQ(w().shownBox(), w().edtBarcode) << key;
    }
    const std::pair<int, QWidget *> saleKeys[] = {
        {Qt::Key_F6, w().dceDiscount}, {Qt::Key_F7, w().dcmbOperator}, {Qt::Key_F8, w().edtMember}};
    for (const auto &[key, box] : saleKeys) {
        press(key);
        EXPECT_EQ(w().shownBox(), box) << key;
        // F2 is pressed after each box, before the next key is tried.
        press(Qt::Key_F2);
    }
    EXPECT_TRUE(dialogs().texts().isEmpty());
}

// The current line stays within 0 and the last row. With the quantity box open, Down still moves
// the line and selects the box's whole text, while with the sale discount box open, Up does not
// move it.
TEST_F(SalePosTest, UpAndDownChooseTheLineWithinItsBounds)
{
    openWindow();
    startSaleWith({ColaCode, TeaCode, CakeCode});
    // Three scans leave the last line, index 2, current, so Down cannot go further.
    EXPECT_EQ(w().qryDetail->recNo(), 2);
    press(Qt::Key_Down);
    EXPECT_EQ(w().qryDetail->recNo(), 2);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(w().qryDetail->recNo(), 0);
    press(Qt::Key_F3);
    press(Qt::Key_Down);
    EXPECT_EQ(w().qryDetail->recNo(), 1);
    EXPECT_EQ(w().dceQty->selectedText(), w().dceQty->text());
    // the next keystroke replaces the value
    QTest::keyClicks(w().dceQty, QStringLiteral("4"));
    QTest::keyClick(w().dceQty, Qt::Key_Return);
    EXPECT_EQ(lineNumber("Qty", 1), 4);
    press(Qt::Key_F6);
    press(Qt::Key_Up);
    EXPECT_EQ(w().qryDetail->recNo(), 1);
}

// Cola 10 plus tea 20 is 30; a sale discount of 90 % makes 27 due, and the current line is
// unchanged.
TEST_F(SalePosTest, SaleDiscountAndLineAmountsGiveTheDueAmount)
{
    openWindow();
    startSaleWith({ColaCode, TeaCode});
    enterValue(Qt::Key_F6, QStringLiteral("90"));
    EXPECT_EQ(w().shownBox(), w().edtBarcode);
    EXPECT_EQ(w().lblDiscount->text(), QStringLiteral("90％"));
    EXPECT_DOUBLE_EQ(w().GetDueAmount(), 27);
    EXPECT_EQ(w().qryDetail->recNo(), 1);
}

TEST_F(SalePosTest, SalespersonPickGoesIntoTheSale)
{
    openWindow();
    startSaleWith({ColaCode});
    press(Qt::Key_F7);
    // The list holds an empty first entry and two salespeople.
    ASSERT_EQ(w().dcmbOperator->count(), 3);
    EXPECT_TRUE(w().dcmbOperator->itemText(0).isEmpty());
    // Setting the index and emitting activated stands in for the cashier's pick; Return then
    // confirms it.
    w().dcmbOperator->setCurrentIndex(2);
    emit w().dcmbOperator->activated(2);
    QTest::keyClick(w().dcmbOperator, Qt::Key_Return);
    EXPECT_EQ(w().qryMaster->text("Operator"), QStringLiteral("小王"));
    EXPECT_EQ(w().lblOperator->text(), QStringLiteral("小王"));
    EXPECT_EQ(w().shownBox(), w().edtBarcode);
}

TEST_F(SalePosTest, DeleteAsksAndDropsTheLineLocally)
{
    openWindow();
    startSaleWith({ColaCode, TeaCode});
    // The queued answer No keeps both lines; Yes then drops the current line, the tea, leaving
    // cola.
    dialogs().answerNo();
    press(Qt::Key_Delete);
    EXPECT_EQ(w().qryDetail->recordCount(), 2);
    dialogs().answerYes();
    press(Qt::Key_Delete);
    EXPECT_EQ(dialogs().texts().last(), QStringLiteral("真的要删除当前记录吗？"));
    EXPECT_EQ(dialogs().records().back().caption, QStringLiteral("确认"));
    ASSERT_EQ(w().qryDetail->recordCount(), 1);
    EXPECT_EQ(lineText("Material_ID", 0), Cola);
}

TEST_F(SalePosTest, NewSaleAndClosingAskOnlyWhileASaleIsPending)
{
    openWindow();
    // The first F1 on a fresh window starts a sale without asking. The second asks because that
    // sale is pending, and No keeps its number.
    press(Qt::Key_F1);
    dialogs().answerNo();
    const QString number = w().qryMaster->text("Operate_No");
    press(Qt::Key_F1);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("当前数据未保存，真的要重新开单吗？"));
    EXPECT_EQ(w().qryMaster->text("Operate_No"), number);
    dialogs().answerNo();
    // Escape asks the same way; No keeps the window open, Yes closes it.
    press(Qt::Key_Escape);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？"));
    EXPECT_EQ(dialogs().records().back().caption, QStringLiteral("Velmar超市前台收银"));
    EXPECT_TRUE(w().isVisible());
    dialogs().answerYes();
    press(Qt::Key_Escape);
    EXPECT_FALSE(w().isVisible());
}

// With no sale pending, Escape closes without any question.
TEST_F(SalePosTest, EscRightAfterOpeningClosesAtOnce)
{
    openWindow();
    press(Qt::Key_Escape);
    EXPECT_FALSE(w().isVisible());
    EXPECT_TRUE(dialogs().texts().isEmpty());
}

TEST_F(SalePosTest, TheScreenShowsTheCashierAndTheLegend)
{
    openWindow();
    EXPECT_EQ(w().windowTitle(), QStringLiteral("Velmar超市前台收银"));
    EXPECT_EQ(w().lblUserName->text(), QStringLiteral("张三"));
    EXPECT_EQ(w().lblDepartment->text(), QStringLiteral("总店"));
    EXPECT_EQ(w().InputCaption->text(), QStringLiteral("条码："));
    QStringList legend;
    for (QLabel *label : w().pnlKey->findChildren<QLabel *>())
        legend << label->text();
    // The key legend is 17 labels, its heading first, and none of them mentions F11.
    EXPECT_EQ(legend.size(), 17);
    EXPECT_EQ(legend.first(), QStringLiteral("  功能键说明  "));
    EXPECT_FALSE(legend.join(' ').contains(QStringLiteral("F11")));
}

} // namespace
