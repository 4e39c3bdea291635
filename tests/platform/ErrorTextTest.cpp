/*
 * Checks that ErrorText::explained puts a Chinese line naming the cause ahead of the text a client
 * or tool printed, and that real connection, backup and closed-database failures reach the user as
 * AppException messages in that same form. The first test feeds stored texts straight to
 * explained() and builds the expected result itself. The second test makes each failure happen
 * against the test server and reads what the thrown exception says through explainedBy.
 */
#include "support/DbTest.h"
#include "support/TestDatabase.h"

#include "platform/AppException.h"
#include "platform/DatabasePair.h"
#include "platform/ErrorText.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

namespace {

// Returns the message of the AppException the step throws, or an empty string if it throws none;
// an empty result then fails the startsWith check against a non-empty lead, so a step that wrongly
// succeeds is caught.
QString explainedBy(const std::function<void()> &step)
{
    try {
        step();
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}

// A connection to the test's server with one thing changed.
void connectWith(const std::function<void(ConnectionParams &)> &change)
{
    // Starts from working parameters for the postgres database, so the one field the case changes
    // is the only cause of failure.
    ConnectionParams params = TestDatabase::params(QStringLiteral("postgres"));
    change(params);
    Connection connection;
    connection.setParams(params);
    // Expected to throw; the connection is never used after opening.
    connection.open();
}

} // namespace

// Texts as the database client and its tools print them: the user reads first in Chinese what
// failed, then the tool's own words, each line without its indentation.
TEST(ErrorTextTest, TheClientsAndToolsTextsAreLedByWhatFailed)
{
    const struct
    {
        QString text;
        QString lead;   // empty: no known cause, the text comes back tidied
    } cases[] = {
        {QStringLiteral("could not translate host name \"NOSUCHHOST\" to address: Name or service not known\n"),
         QStringLiteral("找不到数据库服务器：服务器名称无法识别。")},
        {QStringLiteral("connection to server at \"localhost\" (127.0.0.1), port 5432 failed: Connection refused\n"
                        "\tIs the server running on that host and accepting TCP/IP connections?\n"),
         QStringLiteral("数据库服务器未运行或无法访问。")},
        {QStringLiteral("connection to server at \"10.0.0.9\", port 5432 failed: timeout expired"),
         QStringLiteral("数据库服务器未运行或无法访问。")},
        {QStringLiteral("connection to server at \"127.0.0.1\", port 15432 failed: FATAL:  password authentication failed for user \"sa\""),
         QStringLiteral("数据库服务器拒绝登录：用户名或密码不正确。")},
        {QStringLiteral("pg_dump: error: could not open output file \"/media/usb/bk1.MDF.part-3f\": Permission denied"),
         QStringLiteral("文件无法写入。")},
        {QStringLiteral("pg_dump: error: could not write to output file: No space left on device"),
         QStringLiteral("磁盘空间不足，文件无法写入。")},
        {QStringLiteral("pg_restore: error: could not open input file \"/media/usb/bk1.MDF\": No such file or directory"),
         QStringLiteral("文件无法读取。")},
        {QStringLiteral("ERROR:  permission denied to create database"), QStringLiteral("权限不足，数据库服务器拒绝了此操作。")},
        {QStringLiteral("ERROR:  must be owner of database pos"), QStringLiteral("权限不足，数据库服务器拒绝了此操作。")},
        {QStringLiteral("FATAL:  database \"POS\" does not exist"), QStringLiteral("数据库不存在。")},
        {QStringLiteral("connection to server at \"127.0.0.1\", port 15432 failed: FATAL:  database \"POS\" is not currently accepting connections"),
         QStringLiteral("数据库正在恢复或断开，暂时不能连接；未保存的数据仍留在窗口中，请稍后再试。"
                        "若并无恢复或断开在进行，请在配置数据库工具中按“连接”重新开放数据库。")},
        {QStringLiteral("ERROR:  relation \"company\" does not exist"), QString()},
        {QStringLiteral("找不到数据库工具pg_dump"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Builds the expected detail: split into lines, drop empty ones, trim each line, rejoin.
        // For the refused-connection case the trailing newline gives an empty part that is
        // dropped, and the tab before "Is the server running" is removed, leaving two lines.
        const QString detail = c.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).replaceInStrings(QRegularExpression("^\\s+|\\s+$"), QString()).join(QLatin1Char('\n'));
        const QString shown = ErrorText::explained(c.text);
        // A known cause goes on its own first line above the detail; with no known cause the
        // result is the tidied detail alone.
        EXPECT_EQ(shown, c.lead.isEmpty() ? detail : c.lead + QLatin1Char('\n') + detail);
        EXPECT_EQ(ErrorText::explained(shown), shown);   // explaining twice changes nothing
    }
}

using ErrorTextDbTest = DbTest;

// What the set-up tool and the backup meet for real: an unknown server, a server that does not
// listen, a refused login, a backup into a folder that cannot be written.
TEST_F(ErrorTextDbTest, RealFailuresAreToldInChineseWithTheToolsText)
{
    // The folder exists, but its "gone" subfolder does not, so pg_dump cannot open the output file
    // there.
    QTemporaryDir folder;
    const struct
    {
        const char *what;
        std::function<void()> step;
        QString lead;
        QString detail;
    } cases[] = {
        {"unknown server", [] { connectWith([](ConnectionParams &p) { p.host = QStringLiteral("NOSUCHHOST.invalid"); }); },
         QStringLiteral("找不到数据库服务器"), QStringLiteral("could not translate host name")},
        {"nobody listens", [] { connectWith([](ConnectionParams &p) { p.host = QStringLiteral("127.0.0.1"); p.port = QStringLiteral("1"); }); },
         QStringLiteral("数据库服务器未运行或无法访问"), QStringLiteral("Connection refused")},
        {"wrong password", [] { connectWith([](ConnectionParams &p) { p.password += QStringLiteral("x"); }); },
         QStringLiteral("数据库服务器拒绝登录"), QStringLiteral("password authentication failed")},
        {"backup folder missing",
         [&] { DatabaseTools::backup(TestDatabase::params(databaseName()), DatabasePair::ofDataFile(folder.filePath("gone/bk1.MDF"))); },
         QStringLiteral("备份数据失败：文件无法写入。"), QStringLiteral("could not open output file")},
        {"database closed by a restore",
         [&] {
             // A separate session on the postgres database does the change, because it alters the
             // database the fixture's own connection is in.
             Connection admin;
             admin.setParams(TestDatabase::params(QStringLiteral("postgres")));
             // With connections refused by the database itself, the next login to it fails with
             // "not currently accepting connections".
             admin.execute(QStringLiteral("alter database %1 allow_connections false").arg(databaseName()));
             connectWith([&](ConnectionParams &p) { p.database = databaseName(); });
         },
         QStringLiteral("数据库正在恢复或断开，暂时不能连接"), QStringLiteral("is not currently accepting connections")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = explainedBy(c.step);
        // The backup case expects "备份数据失败：" before the cause, so the backup adds its own prefix
        // ahead of the explained text.
        EXPECT_TRUE(shown.startsWith(c.lead)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.detail)) << shown.toStdString();
        // The real texts must lose the tool's indentation too, as the stored ones do.
        EXPECT_FALSE(shown.contains(QLatin1Char('\t'))) << shown.toStdString();
    }
}
