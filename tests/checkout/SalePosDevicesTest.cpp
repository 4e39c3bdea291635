#include "PtyPair.h"
#include "SalePosFixture.h"

#include "checkout/GatheringFrm.h"
#include "platform/Settings.h"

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
        Settings::setValue(QStringLiteral("Devices/SerialPort2"), pty.slavePath());
        drawer = devices.filePath(QStringLiteral("lp0"));
        QFile device(drawer);
        ASSERT_TRUE(device.open(QIODevice::WriteOnly));
        Settings::setValue(Settings::CashBoxDeviceKey, drawer);
        setOption(QStringLiteral("Is_SupportDisplay"), QStringLiteral("true"));
        setOption(QStringLiteral("Display_COM"), QStringLiteral("2"));
        setOption(QStringLiteral("Is_SupportBox"), QStringLiteral("true"));
    }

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
TEST_F(SalePosDevicesTest, CancelledTenderAfterTheDrawerOpenedResetsTheDisplayOnly)
{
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
    setOption(QStringLiteral("Is_SupportBox"), QStringLiteral("false"));
    openWindow();
    press(Qt::Key_F11);
    EXPECT_EQ(drawerOpenings(), 1);
}

} // namespace
