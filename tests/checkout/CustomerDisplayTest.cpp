#include "support/DbTest.h"

#include "checkout/CustomerDisplay.h"
#include "frame/Public.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace {

constexpr int DisplayPort = 3;

// A pseudo-terminal pair: the display writes to the slave end, the test reads the master end.
class PtyPair
{
public:
    PtyPair()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_slave = QString::fromLocal8Bit(ptsname(m_master));
        termios raw{};
        tcgetattr(m_master, &raw);
        cfmakeraw(&raw);
        tcsetattr(m_master, TCSANOW, &raw);
    }
    ~PtyPair()
    {
        if (m_master >= 0)
            close(m_master);
    }

    const QString &slavePath() const { return m_slave; }

    // Everything that arrives until nothing more comes for a moment.
    QByteArray readAll(int quietMs = 150)
    {
        QByteArray bytes;
        pollfd fd{m_master, POLLIN, 0};
        while (poll(&fd, 1, quietMs) > 0 && (fd.revents & POLLIN)) {
            char buffer[256];
            const ssize_t n = read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return bytes;
    }

private:
    int m_master = -1;
    QString m_slave;
};

// Whether this process holds a file descriptor on `path`.
bool processHoldsOpen(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files);
    for (const QString &fd : fds) {
        if (QFileInfo(QStringLiteral("/proc/self/fd/") + fd).symLinkTarget() == canonical)
            return true;
    }
    return false;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (int value : values)
        result.append(char(value));
    return result;
}

QByteArray shown(const char *number, char lamp)
{
    return bytes({0x1B, 0x51, 0x41}) + number + bytes({0x0D, 0x1B, 0x73}) + lamp;
}

class CustomerDisplayTest : public DbTest
{
protected:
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

    PtyPair pty;
    std::unique_ptr<TCustomerDisplay> display;
};

TEST_F(CustomerDisplayTest, EachOperationSendsItsBytesInOrder)
{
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
        EXPECT_EQ(pty.readAll().toHex(' '), c.expected.toHex(' '));
    }
}

TEST_F(CustomerDisplayTest, NumbersIgnoreTheUsersNumberSettings)
{
    const std::string before = setlocale(LC_NUMERIC, nullptr);
    setlocale(LC_NUMERIC, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(TCustomerDisplay::NumberText(1234.5), QByteArray(" 1234.50"));
    QLocale::setDefault(QLocale::c());
    setlocale(LC_NUMERIC, before.c_str());
}

TEST_F(CustomerDisplayTest, SwitchedOffNeverOpensThePortNorWrites)
{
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
    display.reset();
    EXPECT_FALSE(processHoldsOpen(pty.slavePath()));
    EXPECT_EQ(pty.readAll().toHex(' '), (shown("    3.00", '4') + bytes({0x0C, 0x1B, 0x73, 0x30})).toHex(' '));
}

} // namespace
