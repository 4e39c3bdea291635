/*
 * Tests that what a cashier types into the sale window's input band counts even without Enter,
 * however the box is left: checkout, hanging, moving to another line, another key, a dialog or
 * closing. The fixture adds helpers on top of SalePosTest: typeInto opens a box by its key and
 * replaces its text, clickLine picks a grid row by mouse, and storedSale/storedLine read back what
 * reached OperateMst and OperateDtl. Table-driven cases, each under SCOPED_TRACE, run every value
 * box through each way of leaving. The refusal tests check that an out-of-range value stops the
 * step, stays in the box, leaves record and database unchanged, and then goes through once mended.
 */
#include "SalePosFixture.h"

#include "checkout/GatheringFrm.h"
#include "checkout/LockFrm.h"
#include "platform/GridView.h"
#include "platform/Money.h"
#include "platform/RoundTo.h"
#include "platform/SqlLiteral.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

namespace {

// What the cashier types into a box of the input band counts without Enter, however the box
// is left; a value the box cannot take is refused there and then.
class SalePosTypedValueTest : public SalePosTest
{
protected:
    // Shows the box with its key and types over its value, without Enter.
    QLineEdit *typeInto(int showKey, const QString &text)
    {
        press(showKey);
        // The show key is expected to move focus into its box; if focus lands on anything but a
        // line edit, nullptr is returned and callers stop with ASSERT_NE.
        auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        if (!box)
            return nullptr;
        box->selectAll();
        // Select-all plus Backspace empties the box first, so typing "" leaves it empty (the
        // 数量不允许为空 case) instead of keeping the old value.
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
        return box;
    }

    // A fresh sale of the given codes; the one open is dropped.
    void newSale(const QStringList &codes)
    {
        // Queues a Yes for the question raised when the open sale is dropped; with no sale open,
        // nothing is queued, so no answer is left pending.
        if (w().hasSale())
            dialogs().answerYes();
        startSaleWith(codes);
    }

    void clickLine(int row)
    {
        QTableView *table = w().cgdSingle->tableView();
        // Rows are 0-based like recNo(); clicking the centre of the row's visual rect lands on
        // that row as currently drawn.
        const QRect cell = table->visualRect(table->model()->index(row, 1));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    }

    QString saleId() { return w().qryMaster->text(QStringLiteral("OperateMst_ID")); }

    double storedLine(const QString &id, const QString &field)
    {
        // The field is spliced in unquoted as a column name and only the id is quoted; callers use
        // it only on one-line sales, so the scalar is that line's value.
        return scalar(QStringLiteral("select %1 from OperateDtl where OperateMst_ID=%2").arg(field, Sql::quoted(id))).toDouble();
    }

    QVariant storedSale(const QString &id, const QString &field)
    {
        return scalar(QStringLiteral("select %1 from OperateMst where OperateMst_ID=%2").arg(field, Sql::quoted(id)));
    }
};

struct TypedCase
{
    const char *what;
    int showKey;
    const char *typed;
    const char *field;
    // Expected stored value of the field; amount is the line's Amount and due the tendered total.
    // Example: line discount 50 on 可乐 at 10 gives 1×10×50/100 = 5, due 5. Sale discount 90 leaves
    // the line at 10 but makes due 10×90/100 = 9.
    double value;
    double amount;      // of the line
    double due;
};

// The four value boxes, each on a line of 可乐 at 10.
const TypedCase ValueBoxes[] = {
    {"quantity", Qt::Key_F3, "3", "Qty", 3, 30, 30},
    {"price", Qt::Key_F4, "12.5", "Price", 12.5, 12.5, 12.5},
    {"line discount", Qt::Key_F5, "50", "Rebate", 50, 5, 5},
    {"sale discount", Qt::Key_F6, "90", "Discount", 90, 10, 9},
};

// F12 and PageUp store the sale with what the box shows; the tender dialog asks for the amount
// of what was typed.
TEST_F(SalePosTypedValueTest, CheckoutAndHangStoreWhatWasTypedWithoutEnter)
{
    openWindow();
    // One F1 is enough: each checkout or hang opens the next sale, so every iteration scans into a
    // fresh, empty sale.
    press(Qt::Key_F1);
    for (const bool hang : {false, true}) {
        for (const TypedCase &c : ValueBoxes) {
            SCOPED_TRACE(std::string(c.what) + (hang ? " / PageUp" : " / F12"));
            scan(ColaCode);
            const QString id = saleId();
            QLineEdit *box = typeInto(c.showKey, QString::fromLatin1(c.typed));
            ASSERT_NE(box, nullptr);
            double shownDue = -1;
            QString shownText;
            if (hang) {
                press(Qt::Key_PageUp);
            } else {
                pressWithTender(Qt::Key_F12, [&](TGatheringFrm &tender) {
                    shownDue = tender.amount();
                    shownText = tender.ceAmount->text();
                    // Return in the tendered-amount box accepts the amount offered, so Gathering
                    // must equal due.
                    QTest::keyClick(tender.ceGatheringAmount, Qt::Key_Return);
                    QTest::keyClick(tender.btnYes, Qt::Key_Return);
                });
                EXPECT_DOUBLE_EQ(shownDue, c.due);
                EXPECT_EQ(shownText, Money::Text(c.due));
                EXPECT_DOUBLE_EQ(storedSale(id, QStringLiteral("Gathering")).toDouble(), c.due);
            }
            EXPECT_EQ(dialogs().lastText(), hang ? QStringLiteral("单据已挂起！") : QStringLiteral("单据已保存！"));
            EXPECT_EQ(storedSale(id, QStringLiteral("Is_Hung")).toBool(), hang);
            const QString field = QString::fromLatin1(c.field);
            // Discount is on the sale header (OperateMst); the other fields are on the line.
            const double stored = field == QStringLiteral("Discount") ? storedSale(id, field).toDouble() : storedLine(id, field);
            EXPECT_DOUBLE_EQ(stored, c.value);
            EXPECT_DOUBLE_EQ(storedLine(id, QStringLiteral("Amount")), c.amount);
            // A new sale number shows that the step completed and the next sale started.
            EXPECT_NE(saleId(), id);
        }
    }
    // The salesperson box: a salesperson chosen with the arrow key, then F12.
    scan(ColaCode);
    const QString id = saleId();
    // F7 shows the salesperson box, and Down moves to the next entry, expected to be 小李.
    press(Qt::Key_F7);
    press(Qt::Key_Down);
    EXPECT_EQ(w().dcmbOperator->currentText(), QStringLiteral("小李"));
    checkout();
    EXPECT_EQ(storedSale(id, QStringLiteral("Operator")).toString(), QStringLiteral("小李"));
}

// A move to another line keeps what was typed on the line left behind; the boxes then show the
// values of the new line.
TEST_F(SalePosTypedValueTest, MovingToAnotherLineKeepsTheTypedValueOnTheLineLeft)
{
    struct Way
    {
        const char *what;
        int from;
        int to;
    };
    // 可乐 at 10, 绿茶 at 20, 蛋糕 at 0
    const Way ways[] = {{"Up", 2, 1}, {"Down", 0, 1}, {"a click on the list", 2, 0}};
    // Indexed by the row moved to, these are the prices the price box must show there.
    const double prices[] = {10, 20, 0};
    openWindow();
    for (const Way &way : ways) {
        for (const TypedCase &c : ValueBoxes) {
            // The sale discount sits on the header, not a line, so moving between lines has
            // nothing to keep for it.
            if (QString::fromLatin1(c.field) == QStringLiteral("Discount"))
                continue;
            SCOPED_TRACE(std::string(c.what) + " / " + way.what);
            newSale({ColaCode, TeaCode, CakeCode});
            // The new sale ends with its last line (row 2) current; Up walks back to the starting
            // row.
            while (w().qryDetail->recNo() > way.from)
                press(Qt::Key_Up);
            ASSERT_NE(typeInto(c.showKey, QString::fromLatin1(c.typed)), nullptr);
            // Adjacent rows are reached with Up/Down and the rest by a click; e.g. "a click on the
            // list" goes from 2 to 0.
            if (way.to == way.from - 1)
                press(Qt::Key_Up);
            else if (way.to == way.from + 1)
                press(Qt::Key_Down);
            else
                clickLine(way.to);
            EXPECT_EQ(w().qryDetail->recNo(), way.to);
            EXPECT_DOUBLE_EQ(lineNumber(QString::fromLatin1(c.field), way.from), c.value);
            const double qty = lineNumber(QStringLiteral("Qty"), way.from);
            const double price = lineNumber(QStringLiteral("Price"), way.from);
            const double rebate = lineNumber(QStringLiteral("Rebate"), way.from);
            // Amount must be recomputed from the kept value. Example: price 12.5 typed on 蛋糕:
            // 1×12.5×100/100 = 12.5.
            EXPECT_DOUBLE_EQ(lineNumber(QStringLiteral("Amount"), way.from), qty * price * rebate / 100);
            // Every line of the fresh sale has quantity 1 and rebate 100, so the boxes show those,
            // with the price from prices[] at five decimals.
            EXPECT_EQ(w().dceQty->text(), QStringLiteral("1.00000"));
            EXPECT_EQ(w().dcePrice->text(), RoundedText(prices[way.to], 5));
            EXPECT_EQ(w().dceRebate->text(), QStringLiteral("100.0"));
        }
    }
}

// Another function key, a dialog and back, or closing: the typed quantity is on its line first.
TEST_F(SalePosTypedValueTest, AnotherKeyOrClosingKeepsTheTypedValueOnItsLine)
{
    struct Way
    {
        const char *what;
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"F2", [this] { press(Qt::Key_F2); }},
        {"F4, the price box", [this] { press(Qt::Key_F4); }},
        {"F10, the lock screen", [this] {
             WhenModal<TLockFrm>([](TLockFrm &lock) {
                 lock.edtPassword->setText(QStringLiteral("pw"));
                 QTest::keyClick(lock.edtPassword, Qt::Key_Return);
             });
             press(Qt::Key_F10);
         }},
        {"F9, nothing stored to print", [this] { press(Qt::Key_F9); }},
        {"F1, not a new sale after all", [this] {
             // Queues No for the question F1 asks before dropping the open sale, so the sale and
             // the typed quantity remain.
             dialogs().answerNo();
             press(Qt::Key_F1);
         }},
        {"Esc, not closed after all", [this] {
             dialogs().answerNo();
             press(Qt::Key_Escape);
         }},
        {"the window's close, refused", [this] {
             dialogs().answerNo();
             w().close();
         }},
    };
    openWindow();
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        newSale({ColaCode});
        const QString id = saleId();
        ASSERT_NE(typeInto(Qt::Key_F3, QStringLiteral("3")), nullptr);
        way.leave();
        ASSERT_TRUE(w().isVisible());
        EXPECT_EQ(saleId(), id);
        EXPECT_EQ(lineNumber(QStringLiteral("Qty"), 0), 3);
        EXPECT_EQ(lineNumber(QStringLiteral("Amount"), 0), 30);
        press(Qt::Key_F3);
        EXPECT_EQ(w().dceQty->text(), QStringLiteral("3.00000"));
        // No queued answer left over shows that F1, Esc and the close each asked their question
        // before being refused.
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
    }
}

// A value the box cannot take stops F12 with a message that says why; nothing is stored, the
// box keeps the text, and the sale goes through once the value is mended.
TEST_F(SalePosTypedValueTest, ARefusedValueStopsCheckoutAndStaysInTheBox)
{
    struct Refusal
    {
        int showKey;
        const char *typed;
        const char *message;
        const char *mended;
        const char *field;
        double value;
    };
    const Refusal refusals[] = {
        {Qt::Key_F3, "0", "数量必须在0.0001与999999之间！", "2", "Qty", 2},
        {Qt::Key_F3, "", "数量不允许为空！", "4", "Qty", 4},
        {Qt::Key_F4, "999999.5", "价格必须在0.0001与999999之间！", "7", "Price", 7},
        {Qt::Key_F5, "101", "折扣必须在0.1与100之间！", "80", "Rebate", 80},
        {Qt::Key_F6, "0", "整单折扣必须在0.1与100之间！", "80", "Discount", 80},
    };
    openWindow();
    press(Qt::Key_F1);
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.message);
        scan(ColaCode);
        const QString id = saleId();
        const QString field = QString::fromLatin1(r.field);
        const bool header = field == QStringLiteral("Discount");
        // The record's value before typing; after the refusal it must still be this, so the
        // refused text never reached the record.
        const double before = header ? w().qryMaster->number(field) : lineNumber(field, 0);
        const int storedSales = count(QStringLiteral("OperateMst"));
        QLineEdit *box = typeInto(r.showKey, QString::fromUtf8(r.typed));
        ASSERT_NE(box, nullptr);
        dialogs().clear();
        bool tendered = false;
        // The tender dialog must not open: the refusal has to stop F12 before it. If it opened
        // anyway, it is rejected so nothing is stored.
        pressWithTender(Qt::Key_F12, [&](TGatheringFrm &tender) {
            tendered = true;
            tender.done(QDialog::Rejected);
        });
        EXPECT_FALSE(tendered);
        EXPECT_EQ(dialogs().texts(), QStringList{QString::fromUtf8(r.message)});
        EXPECT_EQ(count(QStringLiteral("OperateMst")), storedSales);
        EXPECT_EQ(saleId(), id);
        EXPECT_EQ(w().shownBox(), box);
        EXPECT_EQ(box->text(), QString::fromUtf8(r.typed));
        EXPECT_EQ(header ? w().qryMaster->number(field) : lineNumber(field, 0), before);

        // With the text selected, typing replaces it.
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(r.mended));
        checkout();
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
        EXPECT_DOUBLE_EQ(header ? storedSale(id, field).toDouble() : storedLine(id, field), r.value);
    }
}

// However the box is left, a refused value stops the step that was to follow.
TEST_F(SalePosTypedValueTest, ARefusedValueStopsEveryWayOfLeavingTheBox)
{
    struct Way
    {
        const char *what;
        std::function<void()> leave;
    };
    const Way ways[] = {
        {"Enter", [this] { press(Qt::Key_Return); }},
        {"PageUp", [this] { press(Qt::Key_PageUp); }},
        {"Up", [this] { press(Qt::Key_Up); }},
        {"F4", [this] { press(Qt::Key_F4); }},
        {"F1", [this] { press(Qt::Key_F1); }},
        {"Del", [this] { press(Qt::Key_Delete); }},
        {"a click on the list", [this] { clickLine(0); }},
        {"Esc", [this] { press(Qt::Key_Escape); }},
        {"the window's close", [this] { w().close(); }},
    };
    openWindow();
    startSaleWith({ColaCode, TeaCode});
    const QString id = saleId();
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        QLineEdit *box = typeInto(Qt::Key_F3, QStringLiteral("0"));
        ASSERT_NE(box, nullptr);
        dialogs().clear();
        way.leave();
        EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("数量必须在0.0001与999999之间！")});
        // Even Esc and the window's close must leave the window open while the box holds a refused
        // value.
        ASSERT_TRUE(w().isVisible());
        EXPECT_EQ(saleId(), id);
        // Del must not remove a line either; the cursor stays on row 1, whose quantity is still 1.
        EXPECT_EQ(w().qryDetail->recordCount(), 2);
        EXPECT_EQ(w().qryDetail->recNo(), 1);
        EXPECT_EQ(lineNumber(QStringLiteral("Qty"), 1), 1);
        EXPECT_EQ(w().shownBox(), box);
        EXPECT_EQ(box->text(), QStringLiteral("0"));
        EXPECT_EQ(count(QStringLiteral("OperateMst")), 0);
        // mended, the cashier goes on
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("1"));
        // The mended value equals the old quantity, 1, so each following way starts from the same
        // sale.
        press(Qt::Key_F2);
    }
}

} // namespace
