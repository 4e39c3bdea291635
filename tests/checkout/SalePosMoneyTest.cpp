/*
 * Checks money at the cent: totals that binary fractions cannot hold exactly, line and sale
 * discounts, and weighed quantities must show a due amount that can be tendered exactly, with a
 * cent less refused. The fixture adds materials with chosen retail prices, and the tender helper
 * answers the tender dialog while F12 runs. It then reports the change shown, or nothing when the
 * dialog refused and had to be cancelled. A second test checks that the line list shows whole
 * values and footers in their formats and fills the window's width.
 */
#include "SalePosFixture.h"

#include "checkout/GatheringFrm.h"
#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

namespace {

class SalePosMoneyTest : public SalePosTest
{
protected:
    void addMaterial(const QString &code, double retailPrice)
    {
        // Each material is priced in the fixture's unit, and its name is the code with a fixed
        // prefix.
        exec(QStringLiteral("insert into Material(Material_No, Material_Name, Unit_ID, Retail_Price) values(%1,%2,%3,%4)")
                 .arg(Sql::quoted(code), Sql::quoted(QStringLiteral("商品") + code), Sql::quoted(Piece),
                      Sql::number(retailPrice)));
    }

    // F12 with `typed` tendered; the change the dialog shows when confirming, empty when the
    // dialog refused and was cancelled.
    QString tender(const QString &typed)
    {
        QString change;
        WhenModal<TGatheringFrm>([typed, &change](TGatheringFrm &dialog) {
            // Selecting all first lets the typed amount replace the due amount the box shows.
            dialog.ceGatheringAmount->selectAll();
            QTest::keyClicks(dialog.ceGatheringAmount, typed);
            // Return in the amount box makes the dialog work out the change before it is read.
            QTest::keyClick(dialog.ceGatheringAmount, Qt::Key_Return);
            const QString shown = dialog.ceReturn->text();
            QTest::keyClick(dialog.btnYes, Qt::Key_Return);
            // A dialog still open after the confirm key has refused the amount; rejecting it lets
            // F12 return, and the change stays empty.
            if (dialog.isVisible())
                dialog.done(QDialog::Rejected);
            else
                change = shown;
        });
        press(Qt::Key_F12);
        return change;
    }
};

} // namespace

// Totals that fall between binary fractions: the amount on the screen is the amount that can
// be paid. Tendering exactly the shown total is taken with change 0.00; a cent less is refused.
TEST_F(SalePosMoneyTest, TheShownTotalCanBeTenderedToTheCent)
{
    addMaterial(QStringLiteral("P010"), 0.10);
    addMaterial(QStringLiteral("P020"), 0.20);
    addMaterial(QStringLiteral("P999"), 9.99);
    addMaterial(QStringLiteral("P3333"), 33.33);
    addMaterial(QStringLiteral("W1005"), 10.05);
    struct Case
    {
        const char *what;
        QStringList codes;
        int key;                // the box changed after scanning, 0 for none
        const char *value;
        const char *shown;
        const char *centLess;
    };
    // Worked totals: three lines at 0.10 add up to just over 0.3 in binary, yet must show and take
    // 0.30. 9.99 × 85 % = 8.4915 shows 8.49; 33.33 × 95 % = 31.6635 shows 31.66; 10.05 × 0.333 =
    // 3.34665 shows 3.35.
    const Case cases[] = {
        {"three lines at 0.10", {"P010", "P010", "P010"}, 0, "", "0.30", "0.29"},
        {"0.10 and 0.20", {"P010", "P020"}, 0, "", "0.30", "0.29"},
        {"9.99 at a line discount of 85 %", {"P999"}, Qt::Key_F5, "85", "8.49", "8.48"},
        {"33.33 with the sale at 95 %", {"P3333"}, Qt::Key_F6, "95", "31.66", "31.65"},
        {"a weighed quantity of 0.333", {"W1005"}, Qt::Key_F3, "0.333", "3.35", "3.34"},
    };
    openWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // After a stored sale a new one is already open, so F1 is pressed only for the first case.
        if (!w().hasSale())
            press(Qt::Key_F1);
        for (const QString &code : c.codes)
            scan(code);
        if (c.key)
            enterValue(c.key, QString::fromLatin1(c.value));
        const QString id = w().qryMaster->text(QStringLiteral("OperateMst_ID"));

        // A cent less is refused: no stored header with this id, and the same sale stays open.
        EXPECT_EQ(tender(QString::fromLatin1(c.centLess)), QString());
        EXPECT_EQ(count(QStringLiteral("OperateMst"), QStringLiteral("OperateMst_ID=") + Sql::quoted(id)), 0);
        EXPECT_EQ(w().qryMaster->text(QStringLiteral("OperateMst_ID")), id);

        // The exact shown amount is taken with change 0.00, and the stored Gathering equals the
        // shown total.
        EXPECT_EQ(tender(QString::fromLatin1(c.shown)), QStringLiteral("0.00"));
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
        EXPECT_EQ(scalar(QStringLiteral("select Gathering::text from OperateMst where not Is_Hung and OperateMst_ID=")
                         + Sql::quoted(id)).toString().toDouble(),
                  QString::fromLatin1(c.shown).toDouble());
    }
}

// Each column of the line list shows its whole value, the footers in their columns' formats,
// and the list takes the window's width.
TEST_F(SalePosMoneyTest, TheLineListShowsWholeValuesAcrossTheWindow)
{
    // Two lines: one at 123456.789, the other at 999999 × 999999 = 999998000001. Both test that
    // wide values fit their columns at a window of 1280 by 800.
    addMaterial(QStringLiteral("BIG"), 123456.789);
    openWindow();
    w().showNormal();
    w().resize(1280, 800);
    QCoreApplication::processEvents();
    press(Qt::Key_F1);
    scan(QStringLiteral("BIG"));
    scan(QStringLiteral("BIG"));
    enterValue(Qt::Key_F3, QStringLiteral("999999"));
    enterValue(Qt::Key_F4, QStringLiteral("999999"));
    QCoreApplication::processEvents();

    GridView &grid = *w().cgdSingle;
    QTableView *table = grid.tableView();
    struct Cell
    {
        int row;
        const char *field;
        const char *text;
    };
    // Price and quantity show five decimals, amounts two, and the amount rounds 123456.789 to
    // 123456.79.
    const Cell cells[] = {
        {0, "Price", "123456.78900"}, {0, "Amount", "123456.79"}, {0, "Qty", "1.00000"},
        {1, "Price", "999999.00000"}, {1, "Qty", "999999.00000"}, {1, "Amount", "999998000001.00"},
    };
    for (const Cell &c : cells) {
        SCOPED_TRACE(c.field);
        const int column = grid.columnOf(QString::fromLatin1(c.field));
        const QModelIndex index = table->model()->index(c.row, column);
        const auto *delegate = qobject_cast<QStyledItemDelegate *>(table->itemDelegateForIndex(index));
        ASSERT_NE(delegate, nullptr);
        const QString text = delegate->displayText(index.data(), QLocale::c());
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        // The text's width plus a small margin must be less than the column's width, so nothing is
        // cut off.
        EXPECT_LT(table->fontMetrics().horizontalAdvance(text) + 8, table->columnWidth(column));
    }
    // Amount footer: 999998000001 + 123456.79 = 999998123457.79; quantity 999999 + 1; the code
    // column counts the 2 lines.
    EXPECT_EQ(grid.footerText(grid.columnOf(QStringLiteral("Amount"))), QStringLiteral("999998123457.79"));
    EXPECT_EQ(grid.footerText(grid.columnOf(QStringLiteral("Qty"))), QStringLiteral("1000000.00000"));
    EXPECT_EQ(grid.footerText(grid.columnOf(QStringLiteral("Material_No"))), QStringLiteral("2"));

    int used = 0;
    for (int column : grid.visibleColumns())
        used += table->columnWidth(column);
    // The visible columns together fill the viewport, allowing 2 pixels.
    EXPECT_GE(used, table->viewport()->width() - 2);
    w().grab().save(QStringLiteral("/tmp/till-lines.png"));
}
