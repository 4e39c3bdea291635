#include "support/CutProxy.h"
#include "support/DbTest.h"
#include "support/TestDatabase.h"

#include "platform/AppException.h"
#include "platform/DatabasePair.h"
#include "platform/Settings.h"
#include "platform/SqlLiteral.h"
#include "setup/WageConfigFrm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <iostream>
#include <vector>
#include <thread>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString Connected = QStringLiteral("连接数据库成功！");

// While it lives, this thread (and the threads it starts) reads files as a shop's user does:
// a file's mode holds. Root's rights to read past it are set aside; other users have none.
class FileModesHold
{
public:
    FileModesHold()
    {
        syscall(SYS_capget, &m_header, m_kept);
        __user_cap_data_struct dropped[2] = {m_kept[0], m_kept[1]};
        for (const int right : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            dropped[right / 32].effective &= ~(1u << (right % 32));
        syscall(SYS_capset, &m_header, dropped);
    }
    ~FileModesHold() { syscall(SYS_capset, &m_header, m_kept); }
    FileModesHold(const FileModesHold &) = delete;
    FileModesHold &operator=(const FileModesHold &) = delete;

private:
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_kept[2]{};
};

// The tool in a program folder of its own, on the test's server and database.
class SerconTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        qputenv("POS_PROGRAM_DIR", m_toolDir.path().toLocal8Bit());
        m_window = std::make_unique<TWageConfigFrm>();
    }

    void TearDown() override
    {
        m_window.reset();
        Settings::setValue(Settings::PgBinDirKey, QString());
        qunsetenv("POS_PROGRAM_DIR");
        DbTest::TearDown();
    }

    TWageConfigFrm &window() { return *m_window; }

    static QString port() { return TestDatabase::serverName().section(QLatin1Char('\\'), 1); }
    // This computer's server, named as a shop names it.
    static QString localName() { return QSysInfo::machineHostName().toUpper() + QLatin1Char('\\') + port(); }

    // Presses a button as the user does: a refusal ends in the error box.
    void press(void (TWageConfigFrm::*button)(), const QString &serverName)
    {
        window().edtComputerName->setText(serverName);
        try {
            (window().*button)();
        } catch (const AppException &error) {
            Dialogs::error(error.message());
        }
    }

    bool exists(const QString &database) const
    {
        Connection admin;
        admin.setParams(TestDatabase::params(QStringLiteral("postgres")));
        return !admin.query(QStringLiteral("select 1 from pg_database where datname = ") + Sql::quoted(database))->isEmpty();
    }

    QString companyName() const
    {
        Connection db;
        db.setParams(TestDatabase::params(databaseName()));
        return db.query(QStringLiteral("select Company_Name from Company"))->value(0).toString();
    }

    QString toolFile(const QString &name) const { return m_toolDir.filePath(name); }
    // What the file holds now; empty when it cannot be read.
    QByteArray toolFileBytes(const QString &name) const
    {
        QFile file(toolFile(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Until the test ends, the tools run pg_restore as `script` (a shell script) runs it.
    void restoreToolRuns(const QByteArray &script)
    {
        QFile tool(m_restoreTool.filePath(QStringLiteral("pg_restore")));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\n" + script);
        tool.close();
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
        Settings::setValue(Settings::PgBinDirKey, m_restoreTool.path());
    }

    QTemporaryDir m_toolDir;
    QTemporaryDir m_restoreTool;
    std::unique_ptr<TWageConfigFrm> m_window;
};

} // namespace

TEST_F(SerconTest, DetachThenAttachOnThisComputerKeepsTheData)
{
    exec("insert into Company(Company_Name) values('维尔玛小店')");
    Connection till;
    till.setParams(TestDatabase::params(databaseName()));
    till.open();
    press(&TWageConfigFrm::btnDisconnectClick, localName());
    ASSERT_EQ(dialogs().lastText(), QStringLiteral("已断开与数据库的连接！"));
    EXPECT_FALSE(exists(databaseName()));
    EXPECT_THROW(till.query("select 1"), DbException);   // the till was cut off before the archive
    EXPECT_NO_THROW(DatabasePair(toolFile("velmarERP_Data.MDF"), toolFile("velmarERP_Log.LDF")).verify());
    EXPECT_EQ(Settings::value(Settings::ServerNameKey).toString(), TestDatabase::serverName());   // unchanged

    press(&TWageConfigFrm::btnConnectClick, localName());
    ASSERT_EQ(dialogs().lastText(), Connected);
    EXPECT_EQ(companyName(), QStringLiteral("维尔玛小店"));
    // The server name is the computer's: written to its settings, no longer hidden by the user's.
    EXPECT_EQ(Settings::value(Settings::ServerNameKey).toString(), localName());
    QSettings system(Settings::systemFileName(), QSettings::IniFormat);
    EXPECT_EQ(system.value(Settings::ServerNameKey).toString(), localName());

    // With the database there, connecting only reports success.
    QFile::remove(toolFile("velmarERP_Data.MDF"));
    dialogs().clear();
    press(&TWageConfigFrm::btnConnectClick, localName());
    EXPECT_EQ(dialogs().texts(), QStringList{Connected});
}

// An attach that fails is told as 连接 did it: no database was there, and none was made.
TEST_F(SerconTest, AFailedAttachSaysThatConnectingMadeNoDatabase)
{
    press(&TWageConfigFrm::btnDisconnectClick, localName());
    ASSERT_EQ(dialogs().lastText(), QStringLiteral("已断开与数据库的连接！"));
    restoreToolRuns("case $1 in --list|--data-only) exec /usr/lib/postgresql/15/bin/pg_restore \"$@\";; esac\n"
                    "echo 'pg_restore: error: disk full' >&2\nexit 1\n");
    dialogs().clear();
    press(&TWageConfigFrm::btnConnectClick, localName());
    EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("连接数据库失败，未建立数据库") + databaseName()
                                             + QStringLiteral("：pg_restore: error: disk full")});
    EXPECT_FALSE(exists(databaseName()));
}

// Once 连接 has made the database from the files beside the tool, naming it in their manifest
// may still fail (here the line to the server breaks as the tool asks for the new database).
// That was told as "连接数据库失败，未建立数据库…", though the database was there with the files'
// data. It is told as what happened, and the next 连接 connects to it.
TEST_F(SerconTest, AManifestNotWrittenAfterTheDatabaseWasMadeIsToldAsWhatHappened)
{
    exec("insert into Company(Company_Name) values('维尔玛小店')");
    press(&TWageConfigFrm::btnDisconnectClick, localName());
    ASSERT_FALSE(exists(databaseName()));
    const QByteArray detached = toolFileBytes(QStringLiteral("velmarERP_Log.LDF"));
    CutProxy line(TestDatabase::params(databaseName()));
    line.cutAfter("select oid from pg_database");

    dialogs().clear();
    press(&TWageConfigFrm::btnConnectClick, QSysInfo::machineHostName().toUpper() + QLatin1Char('\\') + line.params().port);
    ASSERT_EQ(dialogs().texts().size(), 1);
    const QString told = dialogs().lastText();
    EXPECT_TRUE(told.startsWith(QStringLiteral("已用数据库文件建立了数据库") + databaseName()
                                + QStringLiteral("，但没能把它记入数据库文件velmarERP_Log.LDF：")))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("以后断开数据库") + databaseName()
                              + QStringLiteral("时会先询问是否覆盖数据库文件。请再按“连接”。")))
        << told.toStdString();
    EXPECT_EQ(companyName(), QStringLiteral("维尔玛小店"));
    EXPECT_EQ(toolFileBytes(QStringLiteral("velmarERP_Log.LDF")), detached);

    dialogs().clear();
    press(&TWageConfigFrm::btnConnectClick, localName());
    EXPECT_EQ(dialogs().texts(), QStringList{Connected});
}

// A pair the shop's user may not read (断开 run by root makes it root's alone) was told as
// damaged ("…不配套或已损坏，不能使用！"). It is told as unreadable, with the system's reason.
TEST_F(SerconTest, FilesThatCannotBeReadAreToldSo)
{
    press(&TWageConfigFrm::btnDisconnectClick, localName());
    ASSERT_FALSE(exists(databaseName()));
    const struct
    {
        QString file;
        QString what;
    } cases[] = {
        {QStringLiteral("velmarERP_Log.LDF"), QStringLiteral("数据库日志文件")},
        {QStringLiteral("velmarERP_Data.MDF"), QStringLiteral("数据库文件")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QFile file(toolFile(c.file));
        const QFileDevice::Permissions mode = file.permissions();
        ASSERT_TRUE(file.setPermissions({}));
        dialogs().clear();
        {
            FileModesHold asAShopsUser;
            press(&TWageConfigFrm::btnConnectClick, localName());
        }
        file.setPermissions(mode);
        EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("无法读取") + c.what + toolFile(c.file)
                                                 + QStringLiteral("！\n权限被拒绝")})
            << dialogs().texts().join('|').toStdString();
        EXPECT_FALSE(exists(databaseName()));
        EXPECT_EQ(Settings::value(Settings::ServerNameKey).toString(), TestDatabase::serverName());
    }
}

// A manifest that can no longer be read once the database is made (here it turns unreadable
// while the archive is restored) was told as "无法写入".
TEST_F(SerconTest, AManifestNoLongerReadableAfterTheDatabaseWasMadeIsToldSo)
{
    exec("insert into Company(Company_Name) values('维尔玛小店')");
    press(&TWageConfigFrm::btnDisconnectClick, localName());
    ASSERT_FALSE(exists(databaseName()));
    const QString manifest = toolFile(QStringLiteral("velmarERP_Log.LDF"));
    restoreToolRuns(QStringLiteral("case $1 in --list|--data-only) ;; *) chmod 000 '%1';; esac\n"
                                   "exec /usr/lib/postgresql/15/bin/pg_restore \"$@\"\n")
                        .arg(manifest)
                        .toUtf8());
    dialogs().clear();
    {
        FileModesHold asAShopsUser;
        press(&TWageConfigFrm::btnConnectClick, localName());
    }
    QFile(manifest).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(dialogs().texts(),
              QStringList{QStringLiteral("已用数据库文件建立了数据库%1，但没能把它记入数据库文件velmarERP_Log.LDF："
                                         "文件%2无法读取。\n以后断开数据库%1时会先询问是否覆盖数据库文件。请再按“连接”。")
                              .arg(databaseName(), manifest)});
    EXPECT_EQ(companyName(), QStringLiteral("维尔玛小店"));
}

TEST_F(SerconTest, AFailedDetachLeavesTheDatabaseWhereItWasAndOpen)
{
    exec("insert into Company(Company_Name) values('维尔玛小店')");
    QTemporaryDir noTools;
    Settings::setValue(Settings::PgBinDirKey, noTools.path());
    press(&TWageConfigFrm::btnDisconnectClick, localName());
    Settings::setValue(Settings::PgBinDirKey, QString());
    EXPECT_TRUE(dialogs().lastText().startsWith(QStringLiteral("找不到数据库工具pg_dump"))) << dialogs().lastText().toStdString();
    EXPECT_TRUE(exists(databaseName()));
    EXPECT_EQ(companyName(), QStringLiteral("维尔玛小店"));   // reachable under its name
    EXPECT_FALSE(QFile::exists(toolFile("velmarERP_Data.MDF")));
    EXPECT_FALSE(QFile::exists(toolFile("velmarERP_Log.LDF")));
}

TEST_F(SerconTest, AMissingDatabaseIsAttachedOnlyOnThisComputerAndOnlyFromBothFiles)
{
    Settings::setValue(Settings::DatabaseKey, databaseName() + QStringLiteral("_new"));
    const QString newDatabase = databaseName() + QStringLiteral("_new");
    const struct
    {
        const char *what;
        QString serverName;
        QStringList files;
        QString message;
    } cases[] = {
        {"alias of this computer", QStringLiteral("LOCALHOST\\") + port(), {},
         QStringLiteral("数据库服务器LOCALHOST\\") + port() + QStringLiteral("未配置好！")},
        {"no files", localName(), {}, QStringLiteral("找不到数据库文件velmarERP_Data.MDF，无法自动配置数据库！")},
        {"data file only", localName(), {"velmarERP_Data.MDF"},
         QStringLiteral("找不到数据库日志文件velmarERP_Log.LDF，无法自动配置数据库！")},
        {"log file only", localName(), {"velmarERP_Log.LDF"},
         QStringLiteral("找不到数据库文件velmarERP_Data.MDF，无法自动配置数据库！")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &name : {QStringLiteral("velmarERP_Data.MDF"), QStringLiteral("velmarERP_Log.LDF")})
            QFile::remove(toolFile(name));
        for (const QString &name : c.files) {
            QFile file(toolFile(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        dialogs().clear();
        press(&TWageConfigFrm::btnConnectClick, c.serverName);
        EXPECT_EQ(dialogs().texts(), QStringList{c.message});
        EXPECT_FALSE(exists(newDatabase));
        EXPECT_EQ(Settings::value(Settings::ServerNameKey).toString(), TestDatabase::serverName());
    }
}

TEST_F(SerconTest, AnExistingDatabaseThatFailsTheTestIsReportedAndNeverReplaced)
{
    DatabaseTools::backup(TestDatabase::params(databaseName()),
                          DatabasePair(toolFile("velmarERP_Data.MDF"), toolFile("velmarERP_Log.LDF")));
    exec("insert into Unit(Unit_Name) values('箱')");
    exec("alter table Company rename to CompanyGone");
    press(&TWageConfigFrm::btnConnectClick, localName());
    EXPECT_TRUE(dialogs().lastText().contains("company"))
        << dialogs().lastText().toStdString();
    EXPECT_NE(dialogs().lastText(), Connected);
    EXPECT_EQ(count("Unit"), 1);   // still the database it was
    EXPECT_EQ(Settings::value(Settings::ServerNameKey).toString(), TestDatabase::serverName());
}

TEST_F(SerconTest, DetachingIsRefusedForAnotherComputerBeforeAnyConnection)
{
    for (const QString &name : {QStringLiteral("LOCALHOST"), QStringLiteral("."), QStringLiteral("(LOCAL)"),
                                QStringLiteral("SERVER-ELSEWHERE\\") + QSysInfo::machineHostName().toUpper()}) {
        SCOPED_TRACE(name.toStdString());
        dialogs().clear();
        press(&TWageConfigFrm::btnDisconnectClick, name);
        EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("数据库服务器不在本地计算机，不允许进行断开操作")});
        EXPECT_FALSE(window().adocnt.isOpen());
    }
    EXPECT_TRUE(exists(databaseName()));
    for (const QString &name : {QSysInfo::machineHostName().toUpper(), localName(),
                                QSysInfo::machineHostName().toUpper() + QStringLiteral("\\SQLEXPRESS")}) {
        window().edtComputerName->setText(name);
        EXPECT_TRUE(window().IsLocal()) << name.toStdString();
    }
}

TEST_F(SerconTest, TheFirstStartRecordsThisComputerForEveryUserAndTypingIsUpperCase)
{
    m_window.reset();
    QFile::remove(Settings::fileName());
    QFile::remove(Settings::systemFileName());
    m_window = std::make_unique<TWageConfigFrm>();
    EXPECT_EQ(window().edtComputerName->text(), QSysInfo::machineHostName().toUpper());
    QSettings system(Settings::systemFileName(), QSettings::IniFormat);
    EXPECT_EQ(system.value(Settings::ServerNameKey).toString(), QSysInfo::machineHostName());
    EXPECT_FALSE(QFile::exists(Settings::fileName()));

    window().edtComputerName->clear();
    QTest::keyClicks(window().edtComputerName, "shop\\pos");
    EXPECT_EQ(window().edtComputerName->text(), "SHOP\\POS");
}

TEST_F(SerconTest, TheProgramStartsOffscreen)
{
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.filePath("user"));
    env.insert("POS_SYSTEM_CONFIG_DIR", config.filePath("system"));
    QProcess sercon;
    sercon.setProcessEnvironment(env);
    sercon.start(QStringLiteral(SERCON_PROGRAM), {});
    ASSERT_TRUE(sercon.waitForStarted());
    // Its start records the computer's name; then it waits for the user.
    const QString written = config.filePath("system/VelmarPOS/POS.ini");
    for (int i = 0; i < 300 && !QFile::exists(written) && sercon.state() == QProcess::Running; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(QFile::exists(written));
    EXPECT_EQ(sercon.state(), QProcess::Running) << sercon.readAllStandardError().toStdString();
    sercon.kill();
    sercon.waitForFinished();
}

TEST(MachineSettingsTest, TheUsersValueComesFirstAndTheComputersIsWrittenWhereItMayBe)
{
    const QByteArray systemDir = qgetenv("POS_SYSTEM_CONFIG_DIR");
    QFile::remove(Settings::fileName());
    QFile::remove(Settings::systemFileName());
    const QString key = QStringLiteral("POS/ServerName");

    Settings::setMachineValue(key, "SHOP");
    EXPECT_EQ(Settings::value(key).toString(), "SHOP");
    Settings::setValue(key, "MINE");   // a user's own choice hides the computer's
    EXPECT_EQ(Settings::value(key).toString(), "MINE");
    Settings::setMachineValue(key, "SHOP2");
    EXPECT_EQ(Settings::value(key).toString(), "SHOP2");

    // A computer's file that cannot be written: the user's own takes the value.
    qputenv("POS_SYSTEM_CONFIG_DIR", "/dev/null/velmar");
    Settings::setMachineValue(key, "SHOP3");
    EXPECT_EQ(Settings::value(key).toString(), "SHOP3");
    QSettings user(Settings::fileName(), QSettings::IniFormat);
    EXPECT_EQ(user.value(key).toString(), "SHOP3");
    qputenv("POS_SYSTEM_CONFIG_DIR", systemDir);
    QFile::remove(Settings::fileName());
    QFile::remove(Settings::systemFileName());
}

namespace {

// The set-up script's database step, as `./velmar.sh db` and the programs' start run it, on the
// test's server, with the test's database as the shop's and its program folder.
class SerconScriptTest : public SerconTest
{
protected:
    // The script's exit code; its output goes to the test's log and to scriptOutput().
    int runScriptDb(const QString &database = {})
    {
        QProcess script;
        startScriptDb(script, database);
        return finishScript(script);
    }

    // With `database` (else the test's) as the shop's.
    void startScriptDb(QProcess &script, const QString &database = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMAR_PG_PORT", port());
        env.insert("VELMAR_DB_USER", TestDatabase::user());
        env.insert("VELMAR_DB_PASSWORD", TestDatabase::password());
        env.insert("VELMAR_DB_NAME", database.isEmpty() ? databaseName() : database);
        env.insert("VELMAR_PROGRAM_DIR", m_toolDir.path());
        env.insert("XDG_CONFIG_HOME", m_scriptConfig.path());
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("bash"), {QStringLiteral(VELMAR_SOURCE_DIR "/velmar.sh"), QStringLiteral("db")});
    }

    int finishScript(QProcess &script)
    {
        if (!script.waitForFinished(300000))
            return -1;
        m_scriptOutput = QString::fromUtf8(script.readAll());
        std::cout << m_scriptOutput.toStdString();
        return script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    }

    const QString &scriptOutput() const { return m_scriptOutput; }

    QTemporaryDir m_scriptConfig;
    QString m_scriptOutput;
};

} // namespace

// 断开, then the script's database step, then 连接: the script attaches the shop's files rather
// than making an empty database, so the data is back, and the next 断开 keeps it.
TEST_F(SerconScriptTest, TheScriptAttachesTheFilesADetachLeftAndNeverMakesAnEmptyShop)
{
    exec("insert into Company(Company_Name) values('维尔玛小店')");
    exec("insert into Unit(Unit_Name) values('箱')");
    press(&TWageConfigFrm::btnDisconnectClick, localName());
    ASSERT_FALSE(exists(databaseName()));

    ASSERT_EQ(runScriptDb(), 0);
    ASSERT_TRUE(exists(databaseName()));
    EXPECT_EQ(companyName(), QStringLiteral("维尔玛小店"));
    EXPECT_EQ(count("Unit"), 1);

    dialogs().clear();
    press(&TWageConfigFrm::btnConnectClick, localName());
    EXPECT_EQ(dialogs().texts(), QStringList{Connected});

    // The database made from the files writes over them without a question.
    dialogs().clear();
    press(&TWageConfigFrm::btnDisconnectClick, localName());
    EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("已断开与数据库的连接！")});
    press(&TWageConfigFrm::btnConnectClick, localName());
    EXPECT_EQ(companyName(), QStringLiteral("维尔玛小店"));
    EXPECT_EQ(count("Unit"), 1);
}

// Files that do not vouch for themselves are never replaced by an empty database: the script
// stops and makes nothing.
TEST_F(SerconScriptTest, DamagedFilesStopTheScriptAndNothingIsMade)
{
    exec("insert into Company(Company_Name) values('维尔玛小店')");
    press(&TWageConfigFrm::btnDisconnectClick, localName());
    QFile data(toolFile("velmarERP_Data.MDF"));
    ASSERT_TRUE(data.open(QIODevice::Append));
    data.write("x");
    data.close();
    EXPECT_NE(runScriptDb(), 0);
    EXPECT_FALSE(exists(databaseName()));
}

// A database that was not made from the files beside the tool (here: made afresh while they
// held a detached shop) writes over them only when the user says so.
TEST_F(SerconTest, DetachingOverAnotherDatabasesFilesAsksFirst)
{
    exec("insert into Company(Company_Name) values('维尔玛小店')");
    press(&TWageConfigFrm::btnDisconnectClick, localName());
    const QByteArray shopsFiles = [&] {
        QFile f(toolFile("velmarERP_Data.MDF"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    Connection admin;
    admin.setParams(TestDatabase::params(QStringLiteral("postgres")));
    admin.execute(QStringLiteral("create database %1 template template0").arg(databaseName()));

    const QString question =
        QStringLiteral("数据库文件velmarERP_Data.MDF中保存着另一个数据库的数据，断开将用当前数据库覆盖它。是否继续？");
    dialogs().clear();
    dialogs().answerNo();
    press(&TWageConfigFrm::btnDisconnectClick, localName());
    EXPECT_EQ(dialogs().texts(), QStringList{question});
    EXPECT_TRUE(exists(databaseName()));
    QFile kept(toolFile("velmarERP_Data.MDF"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), shopsFiles);

    dialogs().clear();
    dialogs().answerYes();
    press(&TWageConfigFrm::btnDisconnectClick, localName());
    EXPECT_EQ(dialogs().texts(), (QStringList{question, QStringLiteral("已断开与数据库的连接！")}));
    EXPECT_FALSE(exists(databaseName()));
}

// Unknown and unreachable servers are told in words a shop worker reads, with the client's text
// after them; nothing is recorded.
TEST_F(SerconTest, ConnectionFailuresAreToldInChinese)
{
    const struct
    {
        QString serverName;
        QString lead;
    } cases[] = {
        {QStringLiteral("NOSUCHHOST"), QStringLiteral("找不到数据库服务器：服务器名称无法识别。\ncould not translate host name")},
        {QStringLiteral(".\\1"), QStringLiteral("数据库服务器未运行或无法访问。\nconnection to server at")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serverName.toStdString());
        dialogs().clear();
        press(&TWageConfigFrm::btnConnectClick, c.serverName);
        ASSERT_EQ(dialogs().texts().size(), 1);
        EXPECT_TRUE(dialogs().lastText().startsWith(c.lead)) << dialogs().lastText().toStdString();
        EXPECT_EQ(Settings::value(Settings::ServerNameKey).toString(), TestDatabase::serverName());
    }
}

// A value that cannot be stored is an error that names the file and why; the user's file,
// which may hold the password, is readable by its owner alone.
TEST(MachineSettingsTest, AValueNotStoredIsReportedAndTheUsersFileIsItsOwnersAlone)
{
    const QByteArray systemDir = qgetenv("POS_SYSTEM_CONFIG_DIR");
    QFile::remove(Settings::fileName());
    Settings::setValue(Settings::DbPasswordKey, "secret");
    EXPECT_EQ(QFileInfo(Settings::fileName()).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                | QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::Permissions());
    QFile::remove(Settings::fileName());

    // A folder stands where the user's file belongs; the computer's folder cannot be made.
    ASSERT_TRUE(QDir().mkpath(Settings::fileName()));
    qputenv("POS_SYSTEM_CONFIG_DIR", "/dev/null/velmar");
    const QString failure = QStringLiteral("保存设置失败：不能写入文件") + Settings::fileName();
    for (const auto &store : std::vector<std::function<void()>>{
             [] { Settings::setValue(Settings::ServerNameKey, "SHOP"); },
             [] { Settings::setMachineValue(Settings::ServerNameKey, "SHOP"); }}) {
        try {
            store();
            ADD_FAILURE() << "reported stored";
        } catch (const AppException &error) {
            EXPECT_TRUE(error.message().startsWith(failure)) << error.message().toStdString();
        }
    }
    QDir(Settings::fileName()).removeRecursively();
    qputenv("POS_SYSTEM_CONFIG_DIR", systemDir);
}

namespace {

// What a restore or detach leaves when the program dies midway, and the two ways a shop sets
// up again: the script's database step and 连接.
class InterruptedWorkTest : public SerconScriptTest
{
protected:
    enum class Tool { Script, Connect };

    // Both tools run; the script answers with its exit code, 连接 with its last box.
    bool setUpAgain(Tool tool)
    {
        if (tool == Tool::Script)
            return runScriptDb() == 0;
        dialogs().clear();
        press(&TWageConfigFrm::btnConnectClick, localName());
        return dialogs().lastText() == Connected;
    }

    static const char *toolName(Tool tool) { return tool == Tool::Script ? "velmar.sh db" : "连接"; }

    void admin(const QString &sql) const
    {
        Connection maint;
        maint.setParams(TestDatabase::params(QStringLiteral("postgres")));
        maint.execute(sql);
    }

    QString scratch(const char *what, const char *hex = "0123456789abcdef") const
    {
        return databaseName().left(24) + QLatin1Char('_') + QLatin1String(what) + QLatin1Char('_') + QLatin1String(hex);
    }

    // As the program left it: no session reaches it any more, renamed and closed as it was.
    void cutShort(const QString &renamedTo = {})
    {
        window().adocnt.close();
        admin(QStringLiteral("alter database %1 allow_connections false").arg(Sql::identifier(databaseName())));
        admin(QStringLiteral("select pg_terminate_backend(pid, 5000) from pg_stat_activity where datname = %1")
                  .arg(Sql::quoted(databaseName())));
        if (!renamedTo.isEmpty())
            admin(QStringLiteral("alter database %1 rename to %2").arg(Sql::identifier(databaseName()), Sql::identifier(renamedTo)));
    }

    // The shop's database and every scratch database named after it.
    QStringList databasesNamedAfterTheShop() const
    {
        Connection maint;
        maint.setParams(TestDatabase::params(QStringLiteral("postgres")));
        const QString prefix = databaseName() + QLatin1Char('_');
        const RecordsetPtr rows = maint.query(
            QStringLiteral("select datname from pg_database where datname = %1 or left(datname, %2) = %3 order by datname")
                .arg(Sql::quoted(databaseName())).arg(prefix.size()).arg(Sql::quoted(prefix)));
        QStringList names;
        for (int row = 0; row < rows->recordCount(); ++row)
            names << rows->valueAt(row, 0).toString();
        return names;
    }

    bool acceptsConnections(const QString &database) const
    {
        Connection maint;
        maint.setParams(TestDatabase::params(QStringLiteral("postgres")));
        return maint.query(QStringLiteral("select datallowconn::int from pg_database where datname = ")
                           + Sql::quoted(database))->value(0).toInt() == 1;
    }

    // The shop's marker row, read through a session of its own.
    int markers(const QString &database) const
    {
        Connection db;
        db.setParams(TestDatabase::params(database));
        return db.query(QStringLiteral("select count(*) from Unit where Unit_Name = '今天的货'"))->value(0).toInt();
    }

    // An older pair beside the tool, then the shop's newer row.
    void shopWithOlderFiles()
    {
        DatabaseTools::backup(TestDatabase::params(databaseName()),
                              DatabasePair(toolFile("velmarERP_Data.MDF"), toolFile("velmarERP_Log.LDF")));
        exec("insert into Unit(Unit_Name) values('今天的货')");
    }

    void tearDownScratch()
    {
        for (const char *what : {"detaching", "restoring"})
            for (const char *hex : {"0123456789abcdef", "fedcba9876543210"})
                admin(QStringLiteral("drop database if exists %1 with (force)").arg(Sql::identifier(scratch(what, hex))));
    }

    void TearDown() override
    {
        tearDownScratch();
        SerconScriptTest::TearDown();
    }
};

} // namespace

// Killed while writing the files, a detach leaves the shop's data under its scratch name; the
// older files beside the tool must not be attached in its place.
TEST_F(InterruptedWorkTest, ADetachCutShortIsBroughtBackAsTheShopsDatabase)
{
    for (const Tool tool : {Tool::Script, Tool::Connect}) {
        SCOPED_TRACE(toolName(tool));
        shopWithOlderFiles();
        cutShort(scratch("detaching"));
        ASSERT_FALSE(exists(databaseName()));

        EXPECT_TRUE(setUpAgain(tool)) << dialogs().lastText().toStdString();
        ASSERT_TRUE(exists(databaseName()));
        EXPECT_FALSE(exists(scratch("detaching")));
        EXPECT_TRUE(acceptsConnections(databaseName()));
        EXPECT_EQ(markers(databaseName()), 1);
        exec("delete from Unit");
        QFile::remove(toolFile("velmarERP_Data.MDF"));
        QFile::remove(toolFile("velmarERP_Log.LDF"));
    }
}

// Where the shop's data cannot be told for sure, nothing is touched and the user is told which
// database holds it and how to bring it back.
TEST_F(InterruptedWorkTest, ADetachCutShortThatCannotBeToldApartIsLeftAndExplained)
{
    exec("insert into Unit(Unit_Name) values('今天的货')");
    const QString other = scratch("detaching", "fedcba9876543210");
    const struct
    {
        const char *what;
        bool shopCutShort;   // else the shop's database is there beside a scratch one
    } cases[] = {{"the shop's database exists too", false}, {"two scratch databases", true}};
    for (const auto &c : cases) {
        for (const Tool tool : {Tool::Script, Tool::Connect}) {
            SCOPED_TRACE(std::string(c.what) + ", " + toolName(tool));
            if (c.shopCutShort)
                cutShort(scratch("detaching"));
            admin(QStringLiteral("create database %1 template template0").arg(Sql::identifier(other)));

            EXPECT_FALSE(setUpAgain(tool));
            if (tool == Tool::Connect) {
                EXPECT_TRUE(dialogs().lastText().contains(other)) << dialogs().lastText().toStdString();
                EXPECT_TRUE(dialogs().lastText().contains(QStringLiteral("ALTER DATABASE"))) << dialogs().lastText().toStdString();
                EXPECT_EQ(Settings::value(Settings::ServerNameKey).toString(), TestDatabase::serverName());
            }
            EXPECT_TRUE(exists(other));
            EXPECT_EQ(exists(databaseName()), !c.shopCutShort);
            EXPECT_EQ(exists(scratch("detaching")), c.shopCutShort);

            admin(QStringLiteral("drop database %1 with (force)").arg(Sql::identifier(other)));
            if (c.shopCutShort) {
                admin(QStringLiteral("alter database %1 rename to %2").arg(Sql::identifier(scratch("detaching")), Sql::identifier(databaseName())));
                admin(QStringLiteral("alter database %1 allow_connections true").arg(Sql::identifier(databaseName())));
            }
            EXPECT_EQ(markers(databaseName()), 1);
        }
    }
}

// Killed midway, a restore leaves the shop's database closed to every program and a half-made
// copy. The next set-up opens the database with its data and drops the copy, unless a restore
// is still at work (it holds its lock): then both are left as they are.
TEST_F(InterruptedWorkTest, ARestoreCutShortLeavesTheDatabaseOpenWithItsData)
{
    exec("insert into Unit(Unit_Name) values('今天的货')");
    for (const bool stillAtWork : {false, true}) {
        for (const Tool tool : {Tool::Script, Tool::Connect}) {
            SCOPED_TRACE(std::string(stillAtWork ? "still at work, " : "cut short, ") + toolName(tool));
            admin(QStringLiteral("create database %1 template template0").arg(Sql::identifier(scratch("restoring"))));
            cutShort();
            // The restore's own session holds this lock for its whole run (class as in DatabasePair).
            Connection restoring;
            restoring.setParams(TestDatabase::params(QStringLiteral("postgres")));
            if (stillAtWork)
                restoring.query(QStringLiteral("select pg_advisory_lock(1448103763, hashtext(%1))").arg(Sql::quoted(databaseName())));

            const bool done = setUpAgain(tool);
            EXPECT_EQ(acceptsConnections(databaseName()), !stillAtWork);
            EXPECT_EQ(exists(scratch("restoring")), stillAtWork);
            if (stillAtWork) {
                if (tool == Tool::Connect) {
                    EXPECT_FALSE(done);
                    EXPECT_TRUE(dialogs().lastText().startsWith(QStringLiteral("数据库正在恢复或断开"))) << dialogs().lastText().toStdString();
                }
                restoring.close();
                tearDownScratch();
                admin(QStringLiteral("alter database %1 allow_connections true").arg(Sql::identifier(databaseName())));
            } else {
                EXPECT_TRUE(done) << dialogs().lastText().toStdString();
                EXPECT_EQ(markers(databaseName()), 1);
            }
        }
    }
    // The starter pair the script made beside the tool holds a whole database: its owner's alone.
    for (const char *name : {"velmarERP_Data.MDF", "velmarERP_Log.LDF"})
        EXPECT_EQ(QFileInfo(toolFile(name)).permissions(),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser)
            << name;
}

namespace {

const QStringList PairFiles = {QStringLiteral("velmarERP_Data.MDF"), QStringLiteral("velmarERP_Log.LDF")};

// The database `database` left as another version made it: another stamp, or none at all.
struct OtherVersion
{
    const char *what;
    const char *sql;   // nullptr: the previous version's own database
};
const OtherVersion OtherVersions[] = {
    {"another stamp", "update SchemaStamp set Stamp = repeat('0', 64)"},
    {"older than the stamp", "drop table SchemaStamp"},
    {"the previous version", nullptr},
};

// A database as `version` made it; empty when the previous version's is not at hand.
QString databaseOf(const OtherVersion &version)
{
    if (!version.sql)
        return TestDatabase::createOfPreviousVersion();
    const QString database = TestDatabase::create();
    Connection db;
    db.setParams(TestDatabase::params(database));
    db.execute(QString::fromLatin1(version.sql));
    return database;
}

} // namespace

// A POS made from another db/ was set up without a word; the programs then failed every save.
TEST_F(SerconScriptTest, TheScriptNamesADatabaseOfAnotherVersionAndLeavesIt)
{
    for (const OtherVersion &version : OtherVersions) {
        SCOPED_TRACE(version.what);
        const QString database = databaseOf(version);
        if (database.isEmpty())
            continue;   // no history of the repository at hand
        EXPECT_NE(runScriptDb(database), 0);
        EXPECT_TRUE(scriptOutput().contains(QStringLiteral("database ") + database
                                            + QStringLiteral(" was made by another version of VelmarPOS")));
        EXPECT_TRUE(scriptOutput().contains(QStringLiteral("./velmar.sh resetdb")));
        EXPECT_TRUE(exists(database));
        TestDatabase::drop(database);
    }
    // This version's own is set up without a word of it.
    EXPECT_EQ(runScriptDb(), 0);
    EXPECT_FALSE(scriptOutput().contains(QStringLiteral("another version")));
}

namespace {

using OtherVersionTest = InterruptedWorkTest;

} // namespace

// Files of another version attached as the shop's database, whose saves then failed: both the
// script and 连接 refuse them and make nothing. 连接 says so as what it did, not as a restore.
TEST_F(OtherVersionTest, FilesOfAnotherVersionAreNeverAttached)
{
    admin(QStringLiteral("drop database %1 with (force)").arg(Sql::identifier(databaseName())));
    for (const OtherVersion &version : OtherVersions) {
        const QString database = databaseOf(version);
        if (database.isEmpty())
            continue;
        DatabaseTools::backup(TestDatabase::params(database), DatabasePair(toolFile(PairFiles[0]), toolFile(PairFiles[1])));
        TestDatabase::drop(database);
        for (const Tool tool : {Tool::Script, Tool::Connect}) {
            SCOPED_TRACE(std::string(version.what) + ", " + toolName(tool));
            EXPECT_FALSE(setUpAgain(tool));
            if (tool == Tool::Connect)
                EXPECT_EQ(dialogs().texts(),
                          QStringList{QStringLiteral("连接数据库失败，未建立数据库") + databaseName() + QStringLiteral("：数据库文件")
                                      + toolFile(PairFiles[0])
                                      + QStringLiteral("中的数据库是由另一版本的程序建立的，本版本的程序不使用它，也不会升级它。"
                                                       "请用建立它的那一版程序连接；或者用“./velmar.sh resetdb”建立新的空数据库"
                                                       "（这两个数据库文件不会被改动）。")});
            else
                EXPECT_TRUE(scriptOutput().contains(QStringLiteral("was made by another version of VelmarPOS")));
            EXPECT_FALSE(exists(databaseName()));
            EXPECT_EQ(databasesNamedAfterTheShop(), QStringList());
        }
    }
}

// A database of another version on the server was reported "连接数据库成功！", though neither
// program logs in to it. 连接 records the server and says what the database is and what can be
// done; 断开 still writes it into the files beside the tool and takes it off the server.
TEST_F(OtherVersionTest, ConnectingToADatabaseOfAnotherVersionSaysSoAndItCanBeDetached)
{
    for (const OtherVersion &version : OtherVersions) {
        const QString database = databaseOf(version);
        if (database.isEmpty())
            continue;
        Settings::setValue(Settings::DatabaseKey, database);
        const struct
        {
            QString serverName;
            QString whatCanBeDone;
        } servers[] = {
            {localName(), QStringLiteral("请继续使用建立它的那一版程序；或者按“断开”把它保存到本工具目录中的数据库文件"
                                         "velmarERP_Data.MDF里，并从服务器上移除，再用“./velmar.sh resetdb”建立新的数据库。")},
            {QStringLiteral("LOCALHOST\\") + port(),
             QStringLiteral("请继续使用建立它的那一版程序；或者在数据库服务器所在的计算机上用本工具按“断开”把它保存到数据库文件里，"
                            "并从服务器上移除，再用“./velmar.sh resetdb”建立新的数据库。")},
        };
        for (const auto &server : servers) {
            SCOPED_TRACE(std::string(version.what) + ", " + server.serverName.toStdString());
            dialogs().clear();
            press(&TWageConfigFrm::btnConnectClick, server.serverName);
            EXPECT_EQ(dialogs().texts(),
                      QStringList{QStringLiteral("已连接到数据库服务器") + server.serverName + QStringLiteral("，但其中的数据库")
                                  + database + QStringLiteral("是由另一版本的程序建立的，本版本的程序不使用它，也不会升级它。")
                                  + server.whatCanBeDone});
            EXPECT_EQ(Settings::value(Settings::ServerNameKey).toString(), server.serverName);
        }

        for (const QString &file : PairFiles)
            QFile::remove(toolFile(file));
        dialogs().clear();
        press(&TWageConfigFrm::btnDisconnectClick, localName());
        EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("已断开与数据库的连接！")});
        EXPECT_FALSE(exists(database));
        EXPECT_NO_THROW(DatabasePair(toolFile(PairFiles[0]), toolFile(PairFiles[1])).verify());
        TestDatabase::drop(database);
    }
}

// A detach killed while writing leaves a whole copy of the shop under a scratch name beside the
// tool. Put right by the set-up, unless a restore or detach holds the work (its files are live).
TEST_F(InterruptedWorkTest, TheFilesOfADetachCutShortAreRemovedOnceNoWorkHoldsThem)
{
    const QStringList leftovers = {QStringLiteral("velmarERP_Data.MDF.part-0123456789abcdef"),
                                   QStringLiteral("velmarERP_Log.LDF.part-0123456789abcdef")};
    // A backup's own scratch files, and names that are no scratch file of the shop's pair.
    const QStringList others = {QStringLiteral("周一.MDF.part-0123456789abcdef"), QStringLiteral("velmarERP_Data.MDF.part-xyz"),
                                QStringLiteral("velmarERP_Data.MDF.part-0123456789ABCDEF"),
                                QStringLiteral("velmarERP_Data.MDF.part-0123456789abcdef.bak")};
    for (const bool stillAtWork : {false, true}) {
        for (const Tool tool : {Tool::Script, Tool::Connect}) {
            SCOPED_TRACE(std::string(stillAtWork ? "still at work, " : "cut short, ") + toolName(tool));
            for (const QString &name : leftovers + others) {
                QFile file(toolFile(name));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(name.contains(QLatin1String("LDF")) ? QByteArray() : QByteArray(4096, 'x'));
            }
            Connection working;
            working.setParams(TestDatabase::params(QStringLiteral("postgres")));
            if (stillAtWork) {
                working.query(QStringLiteral("select pg_advisory_lock(1448103763, hashtext(%1))").arg(Sql::quoted(databaseName())));
            } else {
                shopWithOlderFiles();
                cutShort(scratch("detaching"));
            }

            EXPECT_TRUE(setUpAgain(tool)) << dialogs().lastText().toStdString();
            for (const QString &name : leftovers)
                EXPECT_EQ(QFile::exists(toolFile(name)), stillAtWork) << name.toStdString();
            for (const QString &name : others)
                EXPECT_TRUE(QFile::exists(toolFile(name))) << name.toStdString();

            working.close();
            exec("delete from Unit");
            for (const QString &name : leftovers + others + PairFiles)
                QFile::remove(toolFile(name));
        }
    }
}

namespace {

// A detach of `database` into the tool's folder, held at its dump: its pg_dump waits until the
// test lets it go on, then runs as the real one does.
class DetachAtWork
{
public:
    DetachAtWork(const ConnectionParams &database, const DatabasePair &pair)
    {
        writeTool(QStringLiteral("pg_dump"), QStringLiteral("touch dumping; for _ in $(seq 6000); do [[ -e go ]] && break; sleep 0.05; done; "));
        writeTool(QStringLiteral("pg_restore"), QString());
        Settings::setValue(Settings::PgBinDirKey, m_tools.path());
        m_thread.reset(QThread::create([this, database, pair] {
            try {
                DatabaseTools::detach(database, pair);
            } catch (const std::exception &error) {
                m_failure = QString::fromStdString(error.what());
            }
        }));
        m_thread->start();
        while (!QFile::exists(m_tools.filePath(QStringLiteral("dumping"))) && !m_thread->isFinished())
            QThread::msleep(10);
    }

    ~DetachAtWork() { finish(); }

    bool dumping() const { return !m_thread->isFinished(); }

    // Lets the dump go on and waits for the detach; its failure, empty when it succeeded.
    QString finish()
    {
        QFile(m_tools.filePath(QStringLiteral("go"))).open(QIODevice::WriteOnly);
        m_thread->wait();
        Settings::setValue(Settings::PgBinDirKey, QString());
        return m_failure;
    }

private:
    // The newest installed tool of that name, after `first` ran in the tools' folder.
    void writeTool(const QString &name, const QString &first)
    {
        QFile tool(m_tools.filePath(name));
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write(QStringLiteral("#!/bin/bash\n(cd %1 && %2true)\n"
                                  "exec \"$(ls -d /usr/lib/postgresql/*/bin/%3 | sort -V | tail -n 1)\" \"$@\"\n")
                       .arg(m_tools.path(), first, name).toUtf8());
        tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner);
    }

    QTemporaryDir m_tools;
    std::unique_ptr<QThread> m_thread;
    QString m_failure;
};

} // namespace

// The scratch files belong to the tool's folder, not to one database: while a detach of another
// database writes there, the set-up of this one (the script and 连接) leaves them; once it has
// ended, what a detach cut short left is removed.
TEST_F(InterruptedWorkTest, ADetachAtWorkKeepsItsFilesWhenAnotherDatabaseIsSetUp)
{
    DatabaseTools::backup(TestDatabase::params(databaseName()), DatabasePair(toolFile(PairFiles[0]), toolFile(PairFiles[1])));
    const QString other = TestDatabase::create();
    const QDir folder(m_toolDir.path());
    const QStringList scratchFiles = {QStringLiteral("*.part-*")};
    {
        DetachAtWork detach(TestDatabase::params(other), DatabasePair::shopFiles());
        ASSERT_TRUE(detach.dumping());
        const QStringList atWork = folder.entryList(scratchFiles, QDir::Files);
        ASSERT_EQ(atWork.size(), 2);
        for (const Tool tool : {Tool::Script, Tool::Connect}) {
            SCOPED_TRACE(toolName(tool));
            EXPECT_TRUE(setUpAgain(tool)) << dialogs().lastText().toStdString();
            EXPECT_EQ(folder.entryList(scratchFiles, QDir::Files).join(' ').toStdString(), atWork.join(' ').toStdString());
        }
        EXPECT_EQ(detach.finish().toStdString(), "");
    }
    EXPECT_FALSE(exists(other));
    EXPECT_NO_THROW(DatabasePair::shopFiles().verify());

    for (const Tool tool : {Tool::Script, Tool::Connect}) {
        SCOPED_TRACE(toolName(tool));
        for (const char *name : {"velmarERP_Data.MDF.part-0123456789abcdef", "velmarERP_Log.LDF.part-0123456789abcdef"})
            ASSERT_TRUE(QFile(toolFile(QString::fromLatin1(name))).open(QIODevice::WriteOnly));
        EXPECT_TRUE(setUpAgain(tool)) << dialogs().lastText().toStdString();
        EXPECT_EQ(folder.entryList(scratchFiles, QDir::Files).join(' ').toStdString(), "");
    }
    TestDatabase::drop(other);
}

// The script built POS under a scratch name and renamed it without the work lock: a detach that
// started meanwhile could find the older files' copy in the shop's place.
TEST_F(InterruptedWorkTest, TheScriptPutsNoDatabaseInPlaceWhileARestoreOrDetachIsAtWork)
{
    // Enough rows that restoring the files takes a while.
    exec("create table Filler as select g, md5(g::text) as t from generate_series(1, 400000) g");
    const struct
    {
        const char *what;
        bool files;
        const char *scratch;
    } cases[] = {{"attached from the files", true, "_attaching"}, {"made from db/", false, "_building"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.files)
            DatabaseTools::backup(TestDatabase::params(databaseName()), DatabasePair(toolFile(PairFiles[0]), toolFile(PairFiles[1])));
        else
            for (const QString &name : PairFiles)
                QFile::remove(toolFile(name));
        admin(QStringLiteral("drop database if exists %1 with (force)").arg(Sql::identifier(databaseName())));
        const QString scratchName = databaseName() + QLatin1String(c.scratch);

        QProcess script;
        startScriptDb(script);
        Connection working;
        working.setParams(TestDatabase::params(QStringLiteral("postgres")));
        const QString scratchQuery = QStringLiteral("select count(*) from pg_database where datname = ") + Sql::quoted(scratchName);
        while (working.query(scratchQuery)->value(0).toInt() == 0 && !script.waitForFinished(2)) {
        }
        // A restore or detach starts while the script builds.
        working.query(QStringLiteral("select pg_advisory_lock(1448103763, hashtext(%1))").arg(Sql::quoted(databaseName())));

        EXPECT_NE(finishScript(script), 0);
        EXPECT_TRUE(scriptOutput().contains(QStringLiteral("is at work")));
        EXPECT_FALSE(exists(databaseName()));
        EXPECT_FALSE(exists(scratchName));
    }
}

namespace {

using ConcurrentSetUpTest = InterruptedWorkTest;

} // namespace

// An empty database someone made under the shop's name, or another program's, was said to be
// made by another version of the programs. 连接 says what it is, in the shape of that message:
// what it found, that it connected (the server is recorded), and the ways on.
TEST_F(ConcurrentSetUpTest, ADatabaseThatHoldsNoneOfTheProgramsTablesIsCalledSo)
{
    const struct
    {
        const char *what;
        const char *sql;
    } databases[] = {{"empty", nullptr}, {"another program's", "create table Orders(Order_No int)"}};
    for (const auto &d : databases) {
        const QString database = databaseName() + QStringLiteral("_none");
        admin(QStringLiteral("create database %1 template template0").arg(Sql::identifier(database)));
        if (d.sql) {
            Connection other;
            other.setParams(TestDatabase::params(database));
            other.execute(QString::fromLatin1(d.sql));
        }
        Settings::setValue(Settings::DatabaseKey, database);
        const struct
        {
            QString serverName;
            QString waysOn;
        } servers[] = {
            {localName(), QStringLiteral("请把它改名或删除后，再按“连接”，用本工具目录中的数据库文件velmarERP_Data.MDF建立数据库；"
                                         "或者用“./velmar.sh resetdb”建立新的数据库（这将删除它）。")},
            {QStringLiteral("LOCALHOST\\") + port(),
             QStringLiteral("请把它改名或删除后，在数据库服务器所在的计算机上用本工具按“连接”建立数据库；"
                            "或者用“./velmar.sh resetdb”建立新的数据库（这将删除它）。")},
        };
        for (const auto &server : servers) {
            SCOPED_TRACE(std::string(d.what) + ", " + server.serverName.toStdString());
            dialogs().clear();
            press(&TWageConfigFrm::btnConnectClick, server.serverName);
            EXPECT_EQ(dialogs().texts(),
                      QStringList{QStringLiteral("已连接到数据库服务器") + server.serverName + QStringLiteral("，但其中的数据库")
                                  + database + QStringLiteral("不是本系统的数据库（里面没有本系统的数据表），本系统的程序不能使用它。")
                                  + server.waysOn});
            EXPECT_EQ(Settings::value(Settings::ServerNameKey).toString(), server.serverName);
            EXPECT_TRUE(exists(database));
        }
        TestDatabase::drop(database);
    }
}

// 连接 found no database, then attached the files beside the tool over whatever database it
// found once its work began: one that came back meanwhile (a failed 断开 puts the live one back,
// the set-up script makes one) was replaced by the files' older copy and dropped. Whenever it
// comes back before the copy would take its name, it stays as it is, and 连接 says so.
TEST_F(ConcurrentSetUpTest, AnAttachNeverReplacesADatabaseThatCameBackMeanwhile)
{
    shopWithOlderFiles();
    const QString away = databaseName() + QStringLiteral("_away");
    const QString cameBack = QStringLiteral("数据库服务器") + localName() + QStringLiteral("上已经有了数据库") + databaseName()
        + QStringLiteral("（是在本工具检查之后出现的），因此没有用数据库文件建立数据库，现有的数据库") + databaseName()
        + QStringLiteral("没有被改动。请再按“连接”。");
    // Before the attach takes the work lock, and while it restores its copy under that lock.
    for (const QString &step : {QStringLiteral("正在检查备份文件……"), QStringLiteral("正在恢复数据……")}) {
        SCOPED_TRACE(step.toStdString());
        cutShort(away);
        admin(QStringLiteral("alter database %1 allow_connections true").arg(Sql::identifier(away)));
        bool back = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!back && window().lblProgress->text() == step) {
                admin(QStringLiteral("alter database %1 rename to %2").arg(Sql::identifier(away), Sql::identifier(databaseName())));
                back = true;
            }
        });
        watch.start(1);
        const QString serverBefore = Settings::value(Settings::ServerNameKey).toString();
        dialogs().clear();
        press(&TWageConfigFrm::btnConnectClick, localName());
        watch.stop();
        ASSERT_TRUE(back);
        EXPECT_EQ(dialogs().texts(), QStringList{cameBack});
        EXPECT_EQ(markers(databaseName()), 1);   // the shop's own database, with today's row
        EXPECT_EQ(databasesNamedAfterTheShop(), QStringList{databaseName()});   // no copy left
        EXPECT_EQ(Settings::value(Settings::ServerNameKey).toString(), serverBefore);

        // Pressed again, 连接 connects to it.
        dialogs().clear();
        press(&TWageConfigFrm::btnConnectClick, localName());
        EXPECT_EQ(dialogs().texts(), QStringList{Connected});
        EXPECT_EQ(markers(databaseName()), 1);
    }
}

// The script restored the files beside the tool before it took the work lock, then put its copy
// in place and named it in whatever manifest was there by then: after a 断开 that wrote newer
// files meanwhile, the shop got the older data, and the next 断开 would write over the newer
// files without asking. The script drops its copy and says so; 连接 attaches the newer files.
TEST_F(ConcurrentSetUpTest, TheScriptPutsNoOlderCopyInPlaceOfFilesADetachWroteMeanwhile)
{
    // The script's restore waits in this table's row while a session so named is connected (the
    // sessions are read afresh each time: a transaction keeps what it read of them).
    exec("create function hold_restore() returns boolean language plpgsql as $$ begin"
         " while exists (select 1 from pg_stat_activity where application_name = 'hold-restore') loop"
         " perform pg_sleep(0.05); perform pg_stat_clear_snapshot(); end loop; return true; end $$");
    exec("create table HoldRestore(x int check (hold_restore()))");
    exec("insert into HoldRestore values (1)");
    shopWithOlderFiles();
    const QString away = databaseName() + QStringLiteral("_away");
    cutShort(away);
    admin(QStringLiteral("alter database %1 allow_connections true").arg(Sql::identifier(away)));
    auto holder = std::make_unique<Connection>();
    holder->setParams(TestDatabase::params(QStringLiteral("postgres")));
    holder->execute(QStringLiteral("set application_name = 'hold-restore'"));

    QProcess script;
    startScriptDb(script);
    Connection watching;
    watching.setParams(TestDatabase::params(QStringLiteral("postgres")));
    const QString restoring = QStringLiteral("select count(*) from pg_stat_activity where wait_event = 'PgSleep' and datname = ")
        + Sql::quoted(databaseName() + QStringLiteral("_attaching"));
    while (watching.query(restoring)->value(0).toInt() == 0 && !script.waitForFinished(10)) {
    }
    ASSERT_EQ(script.state(), QProcess::Running) << QString::fromUtf8(script.readAll()).toStdString();

    // Meanwhile the shop's database, with today's row, is detached into the files.
    admin(QStringLiteral("alter database %1 rename to %2").arg(Sql::identifier(away), Sql::identifier(databaseName())));
    DatabaseTools::detach(TestDatabase::params(databaseName()), DatabasePair::shopFiles());
    const QByteArray detachedData = toolFileBytes(PairFiles[0]);
    const QByteArray detachedLog = toolFileBytes(PairFiles[1]);
    holder.reset();

    EXPECT_NE(finishScript(script), 0);
    EXPECT_TRUE(scriptOutput().contains(QStringLiteral("were written anew while they were being attached")));
    EXPECT_EQ(databasesNamedAfterTheShop(), QStringList());   // neither made nor a copy left
    EXPECT_EQ(toolFileBytes(PairFiles[0]), detachedData);
    EXPECT_EQ(toolFileBytes(PairFiles[1]), detachedLog);
    dialogs().clear();
    press(&TWageConfigFrm::btnConnectClick, localName());
    EXPECT_EQ(dialogs().texts(), QStringList{Connected});
    EXPECT_EQ(markers(databaseName()), 1);
}

// The set-up script made its starter pair when the folder had none as it began, and moved it in
// at the end without the locks a detach holds while it writes its pair there: over the pair of a
// detach that ran meanwhile, whose database was gone by then. The shop was left with an empty one.
TEST_F(ConcurrentSetUpTest, TheScriptsStarterPairNeverReplacesAPairADetachWroteMeanwhile)
{
    exec("insert into Unit(Unit_Name) values('今天的货')");
    QProcess script;
    startScriptDb(script);
    // The script is held while it builds the database of its starter pair: the stamp it stores
    // last (or its dump, should it be that far) waits for this lock.
    Connection building;
    building.setParams(TestDatabase::params(databaseName() + QStringLiteral("_pair_building")));
    bool holding = false;
    while (!holding && !script.waitForFinished(10)) {
        try {
            if (building.query(QStringLiteral("select (to_regclass('public.schemastamp') is not null)::int"))->value(0).toInt() == 1) {
                building.beginTrans();
                building.execute(QStringLiteral("lock table SchemaStamp in access exclusive mode"));
                holding = true;
            }
        } catch (const DbException &) {
            building.close();   // not made yet
        }
    }
    ASSERT_TRUE(holding) << QString::fromUtf8(script.readAll()).toStdString();

    DatabaseTools::detach(TestDatabase::params(databaseName()), DatabasePair::shopFiles());
    const QByteArray detachedData = toolFileBytes(PairFiles[0]);
    const QByteArray detachedLog = toolFileBytes(PairFiles[1]);
    ASSERT_FALSE(detachedData.isEmpty());
    building.rollbackTrans();
    building.close();

    EXPECT_EQ(finishScript(script), 0);
    EXPECT_EQ(toolFileBytes(PairFiles[0]), detachedData);
    EXPECT_EQ(toolFileBytes(PairFiles[1]), detachedLog);
    EXPECT_EQ(QDir(m_toolDir.path()).entryList({QStringLiteral("*.part*")}, QDir::Files), QStringList());
    // 连接 brings the shop back from it.
    press(&TWageConfigFrm::btnConnectClick, localName());
    EXPECT_EQ(dialogs().lastText(), Connected);
    EXPECT_EQ(markers(databaseName()), 1);
}
