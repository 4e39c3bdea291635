/*
 * Runs the checkout window end to end, with a customer display on a pseudo-terminal and a cash
 * drawer written to a plain file. The fixture points SerialPort2 at the pty slave, creates the
 * drawer file in a temporary directory, and turns on the display and drawer options with
 * Display_COM 2. Tests press keys, scan codes and answer the tender dialog through fixture
 * helpers. They read the display bytes after each step and count drawer writes from the file's
 * size.
 */
#include "PtyPair.h"
#include "SalePosFixture.h"

#include "checkout/GatheringFrm.h"
#include "platform/GridView.h"
#include "platform/Settings.h"
#include "platform/SqlLiteral.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The checkout with a customer display on a pseudo-terminal and a cash drawer in a file.
class SalePosDevicesTest : public SalePosTest
{
protected:
    void SetUp() override
    {
        SalePosTest::SetUp();
        ASSERT_FALSE(pty.slavePath().isEmpty());
        // The "2" in this key must match the Display_COM option value set below.
        Settings::setValue(QStringLiteral("Devices/SerialPort2"), pty.slavePath());
        drawer = devices.filePath(QStringLiteral("lp0"));
        QFile device(drawer);
        // Opening write-only creates the empty file, so drawerOpenings can open it for reading
        // even before any write.
        ASSERT_TRUE(device.open(QIODevice::WriteOnly));
        Settings::setValue(Settings::CashBoxDeviceKey, drawer);
        setOption(QStringLiteral("Is_SupportDisplay"), QStringLiteral("true"));
        setOption(QStringLiteral("Display_COM"), QStringLiteral("2"));
        setOption(QStringLiteral("Is_SupportBox"), QStringLiteral("true"));
    }

    // Each drawer opening is counted as five written bytes. For example, 10 bytes gives 2
    // openings, while 7 bytes fails the modulo check.
    int drawerOpenings()
    {
        QFile device(drawer);
        EXPECT_TRUE(device.open(QIODevice::ReadOnly));
        const QByteArray written = device.readAll();
        EXPECT_EQ(written.size() % 5, 0);
        return int(written.size() / 5);
    }

    PtyPair pty;
    QTemporaryDir devices;
    QString drawer;
};

TEST_F(SalePosDevicesTest, TheCustomerSeesPriceTotalTenderedAndChange)
{
    // F1 sends the reset bytes, and scanning cola (retail 10) shows 10.00 on lamp '1'. Tendering
    // 50 then sends total 10.00, tendered 50.00 and change 40.00 on lamps '2' to '4', then reset,
    // and opens the drawer once. Closing the window sends the clear bytes.
    openWindow();
    press(Qt::Key_F1);
    EXPECT_EQ(hex(pty.readAll()), hex(bytes({0x1B, 0x40})));
    scan(ColaCode);
    EXPECT_EQ(hex(pty.readAll()), hex(shown("   10.00", '1')));
    checkout(QStringLiteral("50"));
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
    const QByteArray expected = shown("   10.00", '2') + shown("   50.00", '3') + shown("   40.00", '4') + bytes({0x1B, 0x40});
    EXPECT_EQ(hex(pty.readAll()), hex(expected));
    EXPECT_EQ(drawerOpenings(), 1);
    closeWindow();
    EXPECT_EQ(hex(pty.readAll()), hex(bytes({0x0C, 0x1B, 0x73, 0x30})));
}

// The drawer opens when the tendered amount has been entered; cancelling only resets the display.
// A weighed 0.5 at 2.75 comes to 1.375, an exact half cent: the footer, the display, the tender
// dialog and the stored amount all say the even cent 1.38, and 1.38 tendered leaves no change.
TEST_F(SalePosDevicesTest, AHalfCentSaleShowsTheSameCentsEverywhere)
{
    exec(QStringLiteral("insert into Material(Material_No, Material_Name, Unit_ID, Retail_Price)"
                        " values('W275','散装米',%1,2.75)").arg(Sql::quoted(Piece)));
    openWindow();
    press(Qt::Key_F1);
    scan(QStringLiteral("W275"));
    enterValue(Qt::Key_F3, QStringLiteral("0.5"));
    // Drains output from the scan and the quantity entry, so the later read holds only the
    // checkout bytes.
    pty.readAll();
    const QString id = w().qryMaster->text(QStringLiteral("OperateMst_ID"));
    // The line stores the unrounded 0.5 × 2.75 = 1.375, while the grid footer already shows 1.38.
    EXPECT_DOUBLE_EQ(w().qryDetail->number(QStringLiteral("Amount")), 1.375);
    EXPECT_EQ(w().cgdSingle->footerText(w().cgdSingle->columnOf(QStringLiteral("Amount"))), QStringLiteral("1.38"));

    QString due, change;
    // The handler runs once F12 opens the tender dialog. It records the due and change texts,
    // types exactly 1.38 and confirms. It rejects the dialog if it is still open, so press
    // returns.
    WhenModal<TGatheringFrm>([&](TGatheringFrm &tender) {
        due = tender.ceAmount->text();
        tender.ceGatheringAmount->selectAll();
        QTest::keyClicks(tender.ceGatheringAmount, QStringLiteral("1.38"));
        QTest::keyClick(tender.ceGatheringAmount, Qt::Key_Return);
        change = tender.ceReturn->text();
        tender.grab().save(QStringLiteral("/tmp/tender-half-cent.png"));
        QTest::keyClick(tender.btnYes, Qt::Key_Return);
        if (tender.isVisible())
            tender.done(QDialog::Rejected);
    });
    press(Qt::Key_F12);
    EXPECT_EQ(due, QStringLiteral("1.38"));
    EXPECT_EQ(change, QStringLiteral("0.00"));
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
    const QByteArray due138 = shown("    1.38", '2');
    EXPECT_EQ(hex(pty.readAll()), hex(due138 + shown("    1.38", '3') + shown("    0.00", '4') + bytes({0x1B, 0x40})));
    // Gathering is cast to float8 and compared exactly to 1.38. The "not Is_Hung" filter selects
    // the settled row.
    EXPECT_EQ(scalar(QStringLiteral("select Gathering::float8 from OperateMst where not Is_Hung and OperateMst_ID=")
                     + Sql::quoted(id)).toDouble(),
              1.38);
}

TEST_F(SalePosDevicesTest, CancelledTenderAfterTheDrawerOpenedResetsTheDisplayOnly)
{
    // Return with the prefilled tendered amount (equal to the due 10) opens the drawer and shows
    // tendered. Escape on the confirm button then cancels: the display resets and no OperateMst
    // row exists.
    openWindow();
    startSaleWith({ColaCode});
    pty.readAll();
    WhenModal<TGatheringFrm>([](TGatheringFrm &tender) {
        QTest::keyClick(tender.ceGatheringAmount, Qt::Key_Return);
        QTest::keyClick(tender.btnYes, Qt::Key_Escape);
    });
    press(Qt::Key_F12);
    EXPECT_EQ(hex(pty.readAll()), hex((shown("   10.00", '2') + shown("   10.00", '3') + bytes({0x1B, 0x40}))));
    EXPECT_EQ(drawerOpenings(), 1);
    EXPECT_EQ(count(QStringLiteral("OperateMst")), 0);
    // Escape in the amount field shows only the total and a reset. The drawer count stays at one.
    WhenModal<TGatheringFrm>([](TGatheringFrm &tender) { QTest::keyClick(tender.ceGatheringAmount, Qt::Key_Escape); });
    press(Qt::Key_F12);
    EXPECT_EQ(hex(pty.readAll()), hex((shown("   10.00", '2') + bytes({0x1B, 0x40}))));
    EXPECT_EQ(drawerOpenings(), 1);
}

TEST_F(SalePosDevicesTest, F11OpensTheDrawerOnlyWhenTheOptionIsOn)
{
    openWindow();
    press(Qt::Key_F11);
    EXPECT_EQ(drawerOpenings(), 1);
    closeWindow();
    // After the option is turned off, F11 on a new window writes nothing to the drawer, so the
    // count stays at one.
    setOption(QStringLiteral("Is_SupportBox"), QStringLiteral("false"));
    openWindow();
    press(Qt::Key_F11);
    EXPECT_EQ(drawerOpenings(), 1);
}

} // namespace
