/*
 * Tests the start-up of the data module TCommonDm. They cover writing the computer name as server
 * name on a first start, reading the company name, and reporting an unreachable server with the
 * connection's own message while the program goes on. They also cover splitting a port off a
 * server name. The fixture stops the base class from starting the module, so each test creates it
 * when and how it needs.
 */
#include "support/DbTest.h"
#include "support/TestDatabase.h"

#include "frame/DataManage.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/Settings.h"

#include <QFile>

namespace {

// Tests of the start-up steps make the data module themselves.
class CommonDmTest : public DbTest
{
protected:
    // False keeps DbTest from making the module. Tests either call createDataModule or construct a
    // TCommonDm themselves.
    bool startDataModule() const override { return false; }
};

} // namespace

TEST_F(CommonDmTest, FirstStartWritesTheComputerNameAsServerName)
{
    const QString database = Settings::value("POS/Database").toString();
    // Removing the settings file stands for a first start. The database name is put back so the
    // module still finds the test database.
    QFile::remove(Settings::fileName());
    Settings::setValue("POS/Database", database);
    ASSERT_FALSE(Settings::contains(Settings::ServerNameKey));

    TCommonDm dm;   // connects to this computer's default server, which may not answer
    // With no stored server name, construction writes the local computer name.
    EXPECT_EQ(Settings::value(Settings::ServerNameKey).toString(), TCommonDm::LocalComputerName());
    EXPECT_FALSE(TCommonDm::LocalComputerName().isEmpty());
    // A second start reads the stored value and writes nothing new.
    Settings::setValue(Settings::ServerNameKey, TestDatabase::serverName());
    // Once a name is stored, ReadServerName returns it as it is.
    EXPECT_EQ(dm.ReadServerName(), TestDatabase::serverName());
}

TEST_F(CommonDmTest, ReadsTheCompanyNameOnStart)
{
    exec("insert into Company(Company_Name) values('维尔玛小店')");
    createDataModule();
    EXPECT_EQ(PublicObj->CompanyName, "维尔玛小店");
    EXPECT_TRUE(dialogs().texts().isEmpty());
    ASSERT_NE(DataManage, nullptr);
}

TEST_F(CommonDmTest, EmptyCompanyTableGivesAnEmptyNameWithoutMessage)
{
    createDataModule();
    EXPECT_EQ(PublicObj->CompanyName, "");
    EXPECT_TRUE(dialogs().texts().isEmpty());
}

TEST_F(CommonDmTest, UnreachableServerShowsTheConnectionsOwnTextAndGoesOn)
{
    struct Case { const char *what; QString key; QVariant value; };
    const Case cases[] = {
        {"wrong password", Settings::DbPasswordKey, "not-the-password"},
        {"server down", Settings::ServerNameKey, "127.0.0.1\\1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVariant kept = Settings::value(c.key);
        Settings::setValue(c.key, c.value);
        dialogs().clear();
        {
            TCommonDm dm;
            ASSERT_EQ(dialogs().texts().size(), 1);
            EXPECT_FALSE(dialogs().lastText().isEmpty());
            // The message must be the connection's own text, not this generic one.
            EXPECT_NE(dialogs().lastText(), "连接服务器失败，请检查服务器是否已启动！");
            EXPECT_EQ(PublicObj->CompanyName, "");
            ASSERT_NE(DataManage, nullptr);
            // The next user of the connection fails the same way, without crashing.
            EXPECT_THROW(dm.ADOCnt.query("select 1"), DbException);
        }
        // Restored so the next case changes only its own setting.
        Settings::setValue(c.key, kept);
    }
}

TEST_F(CommonDmTest, ServerNameMayCarryAPort)
{
    const ConnectionParams params = ConnectionParams::fromServerName(
        TCommonDm::LocalComputerName() + "\\15432", "POS", "sa", "pw");
    // The local computer's name maps to localhost, and the text after the backslash becomes the
    // port.
    EXPECT_EQ(params.host, "localhost");
    EXPECT_EQ(params.port, "15432");
    const ConnectionParams plain = ConnectionParams::fromServerName("db.shop", "POS", "sa", "pw");
    EXPECT_EQ(plain.host, "db.shop");
    // A name without a backslash is a plain host with no port.
    EXPECT_EQ(plain.port, "");
}
