/*
 * Tests the customer display class by pointing it at a pseudo-terminal. SetUp writes the pty slave
 * path into the serial-port setting, turns display support on and builds a fresh display. Each
 * test then drives display calls and reads back whatever reached the master end. Expected streams
 * are built with shown() and bytes(), and comparisons go through hex() so a failure prints
 * readable byte pairs. Besides the bytes of each operation, the tests check that number text
 * ignores locale, how cents are rounded, and that a switched-off or missing port writes nothing.
 */
#include "PtyPair.h"
#include "support/DbTest.h"

#include "checkout/CustomerDisplay.h"
#include "frame/Public.h"
#include "platform/Settings.h"



#include <cstdlib>
#include <functional>

namespace {

// Used both in the setting key and in PublicObj->DisplayCOM; the two must agree so the port the
// display looks up resolves to the pty slave.
constexpr int DisplayPort = 3;

class CustomerDisplayTest : public DbTest
{
protected:
    // The setting and the PublicObj fields are written before the display is constructed. The
    // ASSERT stops the test early when the pty could not be opened and the slave path is empty.
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_FALSE(pty.slavePath().isEmpty());
        Settings::setValue(QStringLiteral("Devices/SerialPort%1").arg(DisplayPort), pty.slavePath());
        PublicObj->IsSupportDisplay = true;
        PublicObj->DisplayCOM = DisplayPort;
        display = std::make_unique<TCustomerDisplay>();
    }
    void TearDown() override
    {
        display.reset();
        DbTest::TearDown();
    }

    // pty is declared before display, so members destroy in reverse order: a display still alive
    // is destroyed before the pty master closes.
    PtyPair pty;
    std::unique_ptr<TCustomerDisplay> display;
};

// Each case reads the master right after its own call, so the bytes compared belong to that call
// alone. readAll returns after 150 ms with no new input. 123456.789 becomes "123456.79", nine
// characters against the eight of the other cases, so the field grows rather than being cut.
TEST_F(CustomerDisplayTest, EachOperationSendsItsBytesInOrder)
{
    // OpenPort must come first; the assertion confirms this process now holds a descriptor on the
    // slave.
    display->OpenPort();
    ASSERT_TRUE(processHoldsOpen(pty.slavePath()));
    struct Case
    {
        const char *what;
        std::function<void(TCustomerDisplay &)> call;
        QByteArray expected;
    };
    const Case cases[] = {
        {"price", [](TCustomerDisplay &d) { d.ShowPrice(12.5); }, shown("   12.50", '1')},
        {"total, long number", [](TCustomerDisplay &d) { d.ShowTotal(123456.789); }, shown("123456.79", '2')},
        {"tendered", [](TCustomerDisplay &d) { d.ShowTendered(30); }, shown("   30.00", '3')},
        {"negative change", [](TCustomerDisplay &d) { d.ShowChange(-3.456); }, shown("   -3.46", '4')},
        {"zero", [](TCustomerDisplay &d) { d.ShowPrice(0); }, shown("    0.00", '1')},
        {"reset", [](TCustomerDisplay &d) { d.Reset(); }, bytes({0x1B, 0x40})},
        {"clear", [](TCustomerDisplay &d) { d.Clear(); }, bytes({0x0C, 0x1B, 0x73, 0x30})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.call(*display);
        EXPECT_EQ(hex(pty.readAll()), hex(c.expected));
    }
}

TEST_F(CustomerDisplayTest, NumbersIgnoreTheUsersNumberSettings)
{
    // The previous C locale is copied into a std::string because the text setlocale returns may be
    // overwritten by the next setlocale call.
    const std::string before = setlocale(LC_NUMERIC, nullptr);
    setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German));
    // Under the German C and Qt locales the decimal separator is a comma, yet the expected text
    // keeps a point and has no group separator.
    EXPECT_EQ(TCustomerDisplay::NumberText(1234.5), QByteArray(" 1234.50"));
    QLocale::setDefault(QLocale::c());
    setlocale(LC_NUMERIC, before.c_str());
}

// The display shows the cents the till shows: halves to the even cent.
TEST_F(CustomerDisplayTest, NumbersShowTheTillsCents)
{
    // Negative values round by magnitude: -0.375 gives "-0.38". -0.001 rounds to zero and shows
    // "0.00" with no minus sign. Text is right-aligned in eight characters unless it is longer.
    const struct { double value; const char *text; } cases[] = {
        {1.375, "    1.38"}, {0.125, "    0.12"}, {2.675, "    2.67"}, {-0.375, "   -0.38"},
        {-0.001, "    0.00"}, {123456.789, "123456.79"}, {12.5, "   12.50"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCustomerDisplay::NumberText(c.value), QByteArray(c.text)) << c.value;
}

TEST_F(CustomerDisplayTest, SwitchedOffNeverOpensThePortNorWrites)
{
    // The flag is cleared after SetUp has already built the display. The test therefore shows it
    // is read when OpenPort and each output call run, not at construction.
    PublicObj->IsSupportDisplay = false;
    display->OpenPort();
    display->ShowPrice(12.5);
    display->Reset();
    display->Clear();
    EXPECT_FALSE(processHoldsOpen(pty.slavePath()));
    EXPECT_TRUE(pty.readAll().isEmpty());
}

TEST_F(CustomerDisplayTest, APortThatDoesNotExistStaysSilent)
{
    // The port setting names a path that does not exist. The calls must not fail, and the exists
    // check shows none of them created a file there. The pty stays empty because the display does
    // not fall back to it.
    Settings::setValue(QStringLiteral("Devices/SerialPort%1").arg(DisplayPort), QStringLiteral("/dev/no-such-port"));
    display->OpenPort();
    display->ShowPrice(1);
    display->ShowTotal(2);
    display->Reset();
    display->Clear();
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/dev/no-such-port")));
    EXPECT_TRUE(pty.readAll().isEmpty());
}

// The last bytes of a closing window and of the program's end reach the display.
TEST_F(CustomerDisplayTest, ClearAndProgramEndLeaveThePortAtOnce)
{
    display->OpenPort();
    display->ShowChange(3);
    display->Clear();
    // Destroying the display straight after Clear must leave the slave unheld. By then the change
    // text and the clear bytes must already have arrived, in that order.
    display.reset();
    EXPECT_FALSE(processHoldsOpen(pty.slavePath()));
    EXPECT_EQ(hex(pty.readAll()), hex((shown("    3.00", '4') + bytes({0x0C, 0x1B, 0x73, 0x30}))));
}

} // namespace
