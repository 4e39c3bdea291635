/*
 * Checks how the checkout builds a sale: scanned codes become priced lines, the line list keeps
 * its layout from sale to sale, and unknown or deleted codes are refused. It also checks that
 * prices follow the member card and promotion dates by the server's date, and that a new sale's
 * header is filled in. Tests change the fixture's data with SQL before opening the window, drive
 * it by scans and function keys, and read the results from the master and detail recordsets, the
 * labels and the stored rows.
 */
#include "SalePosFixture.h"

#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

// Scanning at a scanner's speed: every code becomes its own priced line, in order.
TEST_F(SalePosTest, ScannedCodesBecomePricedLinesAtScannerSpeed)
{
    openWindow();
    // Repeated codes are not merged: cola twice gives two lines. Rebate 100 is the undiscounted
    // price; cola costs 10 and tea 20.
    startSaleWith({ColaCode, TeaCode, ColaCode});
    ASSERT_EQ(w().qryDetail->recordCount(), 3);
    EXPECT_EQ(lineText("Material_ID", 0), Cola);
    EXPECT_EQ(lineText("Material_Name", 1), QStringLiteral("绿茶"));
    EXPECT_EQ(lineText("Material_ID", 2), Cola);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(lineNumber("Qty", row), 1);
        EXPECT_EQ(lineNumber("Rebate", row), 100);
        EXPECT_EQ(lineText("Unit_Name", row), QStringLiteral("瓶"));
    }
    EXPECT_EQ(lineNumber("Price", 0), 10);
    EXPECT_EQ(lineNumber("Amount", 1), 20);
    EXPECT_EQ(w().shownBox(), w().edtBarcode);
    EXPECT_TRUE(w().edtBarcode->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w().edtBarcode);
    EXPECT_TRUE(dialogs().texts().isEmpty());
}

// The line list is laid out once: the next sale keeps its columns, captions and widths, and
// the list's current line is the line just scanned.
TEST_F(SalePosTest, TheLineListKeepsItsLayoutFromSaleToSale)
{
    openWindow();
    startSaleWith({ColaCode, TeaCode});
    QTableView *table = w().cgdSingle->tableView();
    EXPECT_EQ(table->currentIndex().row(), 1);
    QStringList captions;
    QList<int> widths;
    for (int column = 0; column < w().cgdSingle->columnCount(); ++column) {
        captions << w().cgdSingle->caption(column);
        widths << table->columnWidth(column);
    }
    EXPECT_EQ(captions.first(), QStringLiteral("商品条码"));
    // The first column is the barcode, 190 pixels wide.
    EXPECT_EQ(widths.first(), 190);
    // Checking out leaves a new, empty sale open, so the next scans start the next sale's lines.
    checkout();
    ASSERT_TRUE(w().hasSale());
    ASSERT_FALSE(w().hasLines());
    scan(CakeCode);
    scan(ColaCode);
    scan(TeaCode);
    EXPECT_EQ(table->model()->rowCount(), 3);
    EXPECT_EQ(table->currentIndex().row(), 2);
    // The name column takes what the window leaves; the window itself grows on this small test
    // screen once the status band shows a sale, so only the name column may differ.
    const int name = w().cgdSingle->columnOf(QStringLiteral("Material_Name"));
    int used = 0;
    for (int column = 0; column < w().cgdSingle->columnCount(); ++column) {
        EXPECT_EQ(w().cgdSingle->caption(column), captions.at(column));
        if (column != name) {
            EXPECT_EQ(table->columnWidth(column), widths.at(column)) << column;
        }
        used += table->columnWidth(column);
    }
    // The columns together still fill the viewport, and the code column's footer counts the 3
    // lines.
    EXPECT_GE(used, table->viewport()->width() - 2);
    EXPECT_EQ(w().cgdSingle->footerValue(QStringLiteral("Material_No")).toInt(), 3);
}

TEST_F(SalePosTest, UnknownOrVoidedBarcodeIsRefusedAndTheBoxEmptied)
{
    // A material flagged deleted is refused with the same message as a code that does not exist.
    exec(QStringLiteral("update Material set Is_Deleted=true where Material_ID=%1").arg(Sql::quoted(Tea)));
    openWindow();
    press(Qt::Key_F1);
    for (const QString &code : {QStringLiteral("99X"), TeaCode}) {
        SCOPED_TRACE(code.toStdString());
        scan(code);
        EXPECT_EQ(lastError(), QStringLiteral("条码\"") + code + QStringLiteral("\"不存在！"));
        EXPECT_TRUE(w().edtBarcode->text().isEmpty());
    }
    EXPECT_TRUE(w().qryDetail->isEmpty());
    // letter case does not matter
    scan(QStringLiteral("k200"));
    EXPECT_EQ(w().qryDetail->recordCount(), 1);
}

// Without F1 there is no sale: Enter in the barcode box neither starts one nor shows a message.
TEST_F(SalePosTest, ScanningWithoutASaleDoesNothing)
{
    openWindow();
    QTest::keyClicks(w().edtBarcode, ColaCode);
    QTest::keyClick(w().edtBarcode, Qt::Key_Return);
    EXPECT_FALSE(w().hasSale());
    EXPECT_TRUE(dialogs().texts().isEmpty());
}

// The price rule: member price with a card, a lower promotion price while promotions are on
// and the server's today lies within the dates.
TEST_F(SalePosTest, PriceRuleOfMemberAndPromotion)
{
    struct Case
    {
        const char *what;
        bool promotion;
        bool card;
        const char *start;
        const char *finish;
        double promotionPrice;
        double price;
    };
    // The price is the member price with a card, else retail. A promotion price replaces it only
    // while promotions are on, today lies within both dates (the finish day included, null dates
    // never), and it is lower: 11 over retail 10 keeps 10, and 7 under member 8 gives 7.
    const Case cases[] = {
        {"retail", false, false, "current_date - 1", "current_date + 1", 9, 10},
        {"member", false, true, "current_date - 1", "current_date + 1", 9, 8},
        {"promotion lower", true, false, "current_date - 1", "current_date + 1", 9, 9},
        {"promotion higher", true, false, "current_date - 1", "current_date + 1", 11, 10},
        {"promotion ended yesterday", true, false, "current_date - 5", "current_date - 1", 9, 10},
        {"promotion ends today", true, false, "current_date - 5", "current_date", 9, 9},
        {"promotion starts tomorrow", true, false, "current_date + 1", "current_date + 5", 9, 10},
        {"no dates", true, false, "null", "null", 9, 10},
        {"member under promotion", true, true, "current_date - 1", "current_date + 1", 7, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setOption(QStringLiteral("Is_Promotion"), c.promotion ? QStringLiteral("true") : QStringLiteral("false"));
        exec(QStringLiteral("update Material set Start_Date=%1, Finish_Date=%2, Promotion_Price=%3 where Material_ID=%4")
                 .arg(QString::fromLatin1(c.start), QString::fromLatin1(c.finish), Sql::number(c.promotionPrice),
                      Sql::quoted(Cola)));
        // Each case opens a fresh window after changing the option and the material, and answers
        // Yes to the question on closing the pending sale.
        openWindow();
        press(Qt::Key_F1);
        if (c.card) {
            press(Qt::Key_F8);
            QTest::keyClicks(QApplication::focusWidget(), Card);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        scan(ColaCode);
        ASSERT_EQ(w().qryDetail->recordCount(), 1);
        EXPECT_EQ(lineNumber("Price", 0), c.price);
        EXPECT_TRUE(dialogs().texts().isEmpty()) << dialogs().texts().join(' ').toStdString();
        dialogs().answerYes();
        closeWindow();
    }
}

// The sale's date and the promotion's "today" come from one clock, the server's, also when the
// till's own clock shows another day.
TEST_F(SalePosTest, PromotionDatesFollowTheServersClock)
{
    setOption(QStringLiteral("Is_Promotion"), QStringLiteral("true"));
    openWindow();
    QDate serverToday;
    // UTC+14 and UTC−12 are 26 hours apart, so their dates always differ and at least one of them
    // differs from the till's date.
    for (const char *zone : {"Pacific/Kiritimati", "Etc/GMT+12"}) {
        db().execute(QStringLiteral("set TimeZone='%1'").arg(QLatin1String(zone)));
        serverToday = db().query(QStringLiteral("select localtimestamp(0)::date as d"))->value(0).toDate();
        if (serverToday != QDate::currentDate())
            break;
    }
    ASSERT_NE(serverToday, QDate::currentDate());
    // The promotion is valid only on the server's date, so a price of 9 shows that the server's
    // clock decided.
    exec(QStringLiteral("update Material set Start_Date=%1, Finish_Date=%1, Promotion_Price=9 where Material_ID=%2")
             .arg(Sql::quoted(Sql::dateText(serverToday)), Sql::quoted(Cola)));
    startSaleWith({ColaCode});
    EXPECT_EQ(w().qryMaster->value("Operate_Date").toDateTime().date(), serverToday);
    EXPECT_EQ(lineNumber("Price", 0), 9);
    press(Qt::Key_F8);
    QTest::keyClicks(w().edtMember, Card);
    QTest::keyClick(w().edtMember, Qt::Key_Return);
    // The card's member price of 8 is below the promotion's 9; once the member price is raised to
    // 12, confirming the card again reprices to the promotion's 9.
    EXPECT_EQ(lineNumber("Price", 0), 8);
    exec(QStringLiteral("update Material set Member_Price=12 where Material_ID=") + Sql::quoted(Cola));
    press(Qt::Key_F8);
    QTest::keyClick(w().edtMember, Qt::Key_Return);
    EXPECT_EQ(lineNumber("Price", 0), 9);
}

// The card reprices all lines: cola 8, tea 18, and the line typed at 15 goes back to cola's member
// price 8. The lowercase card appears in uppercase.
TEST_F(SalePosTest, MemberCardRepricesEveryLineAlsoOneTypedByHand)
{
    openWindow();
    startSaleWith({ColaCode, TeaCode, ColaCode});
    enterValue(Qt::Key_F4, QStringLiteral("15"));
    EXPECT_EQ(lineNumber("Price", 2), 15);
    press(Qt::Key_F8);
    EXPECT_EQ(w().shownBox(), w().edtMember);
    QTest::keyClicks(w().edtMember, QStringLiteral("vip001"));
    EXPECT_EQ(w().edtMember->text(), Card);
    QTest::keyClick(w().edtMember, Qt::Key_Return);
    EXPECT_EQ(w().qryMaster->text("Card_No"), Card);
    EXPECT_EQ(lineNumber("Price", 0), 8);
    EXPECT_EQ(lineNumber("Price", 1), 18);
    EXPECT_EQ(lineNumber("Price", 2), 8);
    EXPECT_EQ(lineNumber("Amount", 2), 8);
    EXPECT_EQ(w().shownBox(), w().edtBarcode);
    EXPECT_EQ(w().lblCardNo->text(), Card);
}

// An unknown card is refused, the box emptied, no card kept, and cola stays at retail 10.
TEST_F(SalePosTest, UnknownMemberCardKeepsThePreviousCard)
{
    openWindow();
    startSaleWith({ColaCode});
    press(Qt::Key_F8);
    QTest::keyClicks(w().edtMember, QStringLiteral("NOPE"));
    QTest::keyClick(w().edtMember, Qt::Key_Return);
    EXPECT_EQ(lastError(), QStringLiteral("会员卡号NOPE不存在！"));
    EXPECT_TRUE(w().edtMember->text().isEmpty());
    EXPECT_TRUE(w().qryMaster->text("Card_No").isEmpty());
    EXPECT_EQ(lineNumber("Price", 0), 10);
}

// A new sale is a cash sale, hung until stored, with stock going out (−1), no discount (100), and
// the retail customer and the cashier's department.
TEST_F(SalePosTest, NewSaleHeaderIsARetailCashSaleNumberedXF)
{
    openWindow();
    press(Qt::Key_F1);
    Recordset &m = *w().qryMaster;
    EXPECT_TRUE(m.text("Operate_No").startsWith(QStringLiteral("XFA")));
    EXPECT_EQ(m.text("Operate_Type"), QStringLiteral("销售发货"));
    EXPECT_EQ(m.number("Store_Dir"), -1);
    EXPECT_EQ(m.number("Discount"), 100);
    EXPECT_TRUE(m.flag("Is_Cash"));
    EXPECT_TRUE(m.flag("Is_Hung"));
    EXPECT_EQ(m.text("Customer_ID"), RetailCustomerKey);
    EXPECT_EQ(m.text("Department_ID"), Dept);
    EXPECT_EQ(m.text("Creator"), QStringLiteral("张三"));
    const QDateTime server = scalar(QStringLiteral("select localtimestamp(0)")).toDateTime();
    // The creation time is within 5 seconds of the server's clock, and the sale's date is midnight
    // of that day.
    EXPECT_LE(std::abs(m.value("Create_Time").toDateTime().secsTo(server)), 5);
    EXPECT_EQ(m.value("Operate_Date").toDateTime(), QDateTime(m.value("Create_Time").toDateTime().date(), QTime(0, 0)));
    EXPECT_EQ(w().lblOperateNo->text(), m.text("Operate_No"));
    EXPECT_EQ(w().lblAmount->text(), QStringLiteral("0"));
}

} // namespace
