/*
 * Drives TLoginFrm through its widgets against a test database from DbTest, then checks what a
 * login leaves in PublicObj: user name and key, warehouse and its six color and spec flags. Every
 * message box the form raises is caught by dialogs(), so a test can read the texts instead of a
 * person clicking them. Rows are put in with exec, and passwords always go through
 * PasswordHash::make so the form's check compares against a real hash. Fixtures that return false
 * from startDataModule set the server or database setting first and then call createDataModule
 * themselves. The last tests check that a database whose schema stamp does not match is refused
 * before any user is added.
 */
#include "support/DbTest.h"
#include "support/TestDatabase.h"

#include "frame/LoginFrm.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/PasswordHash.h"
#include "platform/Settings.h"
#include "platform/SqlLiteral.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString ServerFailure = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");
// done(StillOpen) makes exec return 99 instead of Rejected, so a step that leaves the dialog open
// fails its check instead of hanging the test in a modal loop.
constexpr int StillOpen = 99;   // ends a dialog that a step failed to close

class LoginTest : public DbTest
{
protected:
    void addUser(const QString &name, const QString &password)
    {
        // The name and the hash are quoted with Sql::quoted, so the SQL stays valid whatever text
        // a case uses.
        exec(QStringLiteral("insert into UserList(User_Name, Password) values(%1, %2)")
                 .arg(Sql::quoted(name), Sql::quoted(PasswordHash::make(password))));
    }

    void addDepartment(const QString &name, const QString &flags, bool deleted = false)
    {
        // flags is spliced in raw as six comma-separated SQL booleans, in the column order
        // Is_ShowColor, Is_BuyColor, Is_SaleColor, Is_ShowSpec, Is_BuySpec, Is_SaleSpec.
        exec(QStringLiteral("insert into Department(Department_Name, Is_Deleted, Is_ShowColor, Is_BuyColor,"
                            " Is_SaleColor, Is_ShowSpec, Is_BuySpec, Is_SaleSpec) values(%1, %2, %3)")
                 .arg(Sql::quoted(name), Sql::boolean(deleted), flags));
    }

    // Types the password and presses "登录(L)" as a person would; errors go to the error box.
    static bool login(TLoginFrm &frm, const QString &user, const QString &password)
    {
        frm.cmbUser->setCurrentText(user);
        frm.edtPassword->setText(password);
        QTest::mouseClick(frm.btnLogin, Qt::LeftButton);
        // The result is read straight after the click, so it only reports Accepted when the click
        // handler accepted the dialog synchronously.
        return frm.result() == QDialog::Accepted;
    }

    static QStringList items(const QComboBox *box)
    {
        QStringList all;
        for (int i = 0; i < box->count(); ++i)
            all << box->itemText(i);
        return all;
    }
};

} // namespace

TEST_F(LoginTest, FirstRunOffersTheAdministratorWithAnEmptyPassword)
{
    ASSERT_EQ(count("UserList"), 0);
    {
        TLoginFrm frm;
        frm.show();
        // With an empty UserList, showing the form lists one user and inserts that row into the
        // database.
        EXPECT_EQ(items(frm.cmbUser), QStringList{"管理员"});
        EXPECT_EQ(count("UserList", "User_Name = '管理员'"), 1);
        ASSERT_TRUE(login(frm, "管理员", ""));
    }
    EXPECT_TRUE(dialogs().texts().isEmpty()) << dialogs().lastText().toStdString();
    EXPECT_EQ(PublicObj->UserName, "管理员");
    // The key is the one the database holds, so rights and password changes find the row.
    EXPECT_EQ(PublicObj->UserID, scalar("select User_ID from UserList").toString());
    EXPECT_FALSE(PublicObj->UserID.isEmpty());

    TLoginFrm again;   // a second start adds nobody
    EXPECT_EQ(items(again.cmbUser), QStringList{"管理员"});
    // The count stays at one, so the administrator row is only inserted when UserList is empty.
    EXPECT_EQ(count("UserList"), 1);
}

TEST_F(LoginTest, PasswordMustMatchExactlyAndAWrongOneIsCleared)
{
    addUser("张三", "Abc123");
    addUser("李四", "");
    struct Case { QString user; QString typed; bool accepted; };
    const Case cases[] = {
        {"张三", "abc123", false},    // letter case counts
        {"张三", "ABC123", false},
        {"张三", "Abc123 ", false},
        {"张三", "", false},
        {"李四", "x", false},
        {"张三", "Abc123", true},
        {"李四", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.user + " / '" + c.typed + "'").toStdString());
        // The dialog log and the user name are cleared for each case, so a rejected case can show
        // that it raised only its own message and set no user.
        dialogs().clear();
        PublicObj->UserName.clear();
        TLoginFrm frm;
        frm.show();
        EXPECT_EQ(login(frm, c.user, c.typed), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(dialogs().texts().isEmpty());
            EXPECT_EQ(PublicObj->UserName, c.user);
        } else {
            EXPECT_EQ(dialogs().texts(), QStringList{"密码不正确"});
            // A wrong password empties the field and keeps the window open for another try.
            EXPECT_EQ(frm.edtPassword->text(), "");
            EXPECT_TRUE(frm.isVisible());
            EXPECT_EQ(PublicObj->UserName, "");
        }
    }
}

// User names are unique in the database, ignoring case: a second 王五 is never stored, so the
// login checks the one user's password.
TEST_F(LoginTest, SameNameChecksTheOneUsersPassword)
{
    addUser("王五", "first");
    EXPECT_THROW(addUser("王五", "second"), DbException);
    // The key is read after the failed insert, so the login must resolve to the row the first
    // insert made.
    const QString firstId = scalar("select User_ID from UserList where User_Name='王五'").toString();
    TLoginFrm frm;
    frm.show();
    EXPECT_FALSE(login(frm, "王五", "second"));
    EXPECT_EQ(dialogs().lastText(), "密码不正确");
    EXPECT_TRUE(login(frm, "王五", "first"));
    EXPECT_EQ(PublicObj->UserID, firstId);
}

TEST_F(LoginTest, StoredPasswordIsASaltedHashNotTheClearText)
{
    const QString stored = PasswordHash::make("Secret1");
    // The stored form starts with the scheme name and an iteration count of 100000, and two hashes
    // of the same text differ, which shows that a fresh salt is drawn each time.
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$100000$")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("Secret1"));
    EXPECT_NE(stored, PasswordHash::make("Secret1"));   // a fresh salt each time
    EXPECT_TRUE(PasswordHash::verify("Secret1", stored));
    EXPECT_FALSE(PasswordHash::verify("secret1", stored));

    // Each malformed form must be refused rather than throw: a weak iteration count, a count that
    // is not a number, an unknown scheme, and empty fields.
    struct Case { const char *stored; const char *typed; bool matches; };
    const Case cases[] = {
        {"", "", true},                                  // the first-run administrator
        {"", "x", false},
        {"Secret1", "Secret1", false},                   // clear text never matches
        {"pbkdf2-sha256$1$AAAA$AAAA", "", false},
        {"pbkdf2-sha256$abc$AAAA$AAAA", "", false},
        {"md5$100000$AAAA$AAAA", "", false},
        {"$$$", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(PasswordHash::verify(c.typed, c.stored), c.matches);
    }
}

TEST_F(LoginTest, WarehouseSetsTheStateAndTheSixFlags)
{
    addUser("张三", "pw");
    // A deleted department is left out of the list, so it never becomes the warehouse.
    addDepartment("旧仓", "false, false, false, false, false, false", true);
    addDepartment("总仓", "true, false, true, false, true, false");
    // The flags of 分仓 alternate between false and true, so a flag read from the wrong column would
    // show up as a mismatch.
    addDepartment("分仓", "false, true, false, true, false, true");
    TLoginFrm frm;
    frm.show();
    EXPECT_EQ(items(frm.cmbDepartment), (QStringList{"总仓", "分仓"}));
    frm.cmbDepartment->setCurrentText("分仓");
    ASSERT_TRUE(login(frm, "张三", "pw"));
    EXPECT_EQ(PublicObj->DepartmentName, "分仓");
    EXPECT_EQ(PublicObj->DepartmentID,
              scalar("select Department_ID from Department where Department_Name = '分仓'").toString());
    const bool flags[] = {PublicObj->ShowColor, PublicObj->BuyColor, PublicObj->SaleColor,
                          PublicObj->ShowSpec, PublicObj->BuySpec, PublicObj->SaleSpec};
    const bool expected[] = {false, true, false, true, false, true};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(flags[i], expected[i]) << "flag " << i;
}

TEST_F(LoginTest, NoWarehouseEmptiesItButKeepsTheSixFlags)
{
    addUser("张三", "pw");
    addDepartment("旧仓", "false, false, false, false, false, false", true);
    // Earlier state is filled in so that the test can tell cleared fields from kept ones: the
    // warehouse key and name become empty, while all six flags stay true.
    PublicObj->DepartmentID = "{OLD}";
    PublicObj->DepartmentName = "上次的仓库";
    PublicObj->ShowColor = PublicObj->BuyColor = PublicObj->SaleColor = true;
    PublicObj->ShowSpec = PublicObj->BuySpec = PublicObj->SaleSpec = true;
    TLoginFrm frm;
    frm.show();
    EXPECT_EQ(frm.cmbDepartment->count(), 0);
    ASSERT_TRUE(login(frm, "张三", "pw"));
    EXPECT_EQ(PublicObj->UserName, "张三");
    EXPECT_EQ(PublicObj->DepartmentID, "");
    EXPECT_EQ(PublicObj->DepartmentName, "");
    EXPECT_TRUE(PublicObj->ShowColor && PublicObj->BuyColor && PublicObj->SaleColor);
    EXPECT_TRUE(PublicObj->ShowSpec && PublicObj->BuySpec && PublicObj->SaleSpec);
}

TEST_F(LoginTest, ExitAndClosingCancelWithoutTouchingTheState)
{
    addUser("张三", "pw");
    PublicObj->UserName = "之前的用户";
    struct Case { const char *what; std::function<void(TLoginFrm &)> leave; };
    const Case cases[] = {
        {"退出(Q)", [](TLoginFrm &frm) { QTest::mouseClick(frm.btnExit, Qt::LeftButton); }},
        {"Ctrl+Q", [](TLoginFrm &frm) {
             // The shortcut reaches the dialog only once its window is active, so the key press
             // waits for that first.
             EXPECT_TRUE(QTest::qWaitForWindowActive(&frm));
             QTest::keyClick(frm.edtPassword, Qt::Key_Q, Qt::ControlModifier);
         }},
        {"close", [](TLoginFrm &frm) { frm.close(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TLoginFrm frm;
        frm.edtPassword->setText("pw");
        // The zero-delay timer fires once exec has started its event loop, so each way of leaving
        // acts on a running modal dialog.
        QTimer::singleShot(0, &frm, [&] {
            c.leave(frm);
            if (frm.isVisible())
                frm.done(StillOpen);
        });
        EXPECT_EQ(frm.exec(), QDialog::Rejected);
        // Leaving the dialog must not overwrite the user that was logged in before.
        EXPECT_EQ(PublicObj->UserName, "之前的用户");
    }
    EXPECT_TRUE(dialogs().texts().isEmpty());
}

namespace {

class LoginWithoutServerTest : public LoginTest
{
protected:
    // The data module is not started by the fixture, so the test can point Settings at a server
    // before calling createDataModule.
    bool startDataModule() const override { return false; }
};

} // namespace

TEST_F(LoginWithoutServerTest, UnreachableServerGivesAnEmptyWindowThatOnlyExits)
{
    // The server setting is aimed at a server that is not there, so the connection fails when the
    // data module starts.
    Settings::setValue(Settings::ServerNameKey, "127.0.0.1\\1");
    createDataModule();
    ASSERT_EQ(dialogs().texts().size(), 1);   // the connection's own text

    TLoginFrm frm;
    // Constructing the form adds a second message, the server failure, and leaves both lists
    // empty.
    ASSERT_EQ(dialogs().texts().size(), 2);
    EXPECT_EQ(dialogs().lastText(), ServerFailure);
    EXPECT_EQ(frm.cmbUser->count(), 0);
    EXPECT_EQ(frm.cmbDepartment->count(), 0);

    frm.show();
    EXPECT_FALSE(login(frm, "", ""));
    // With no users listed, 登录 reports that no user is chosen and keeps the window open.
    EXPECT_EQ(dialogs().lastText(), "请选择登录用户！");
    EXPECT_TRUE(frm.isVisible());

    // The window is hidden so that exec shows it again as a modal dialog; the exit button must
    // then reject it.
    frm.hide();
    QTimer::singleShot(0, &frm, [&] {
        QTest::mouseClick(frm.btnExit, Qt::LeftButton);
        if (frm.isVisible())
            frm.done(StillOpen);
    });
    EXPECT_EQ(frm.exec(), QDialog::Rejected);
    EXPECT_EQ(PublicObj->UserID, "");
}

namespace {

// What the login says of the database `name` made by another version.
void expectRefusalOf(const QString &text, const QString &name)
{
    // The refusal names the database and includes the reset command, so the message tells the user
    // how to recover.
    EXPECT_TRUE(text.startsWith(QStringLiteral("数据库") + name + QStringLiteral("是由另一版本的程序建立的")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("./velmar.sh resetdb"))) << text.toStdString();
}

// Refused before the window adds its first administrator, and 登录 only repeats why.
void expectLoginRefused(ScriptedDialogs &dialogs, const QString &database)
{
    TLoginFrm frm;
    // Constructing the form must raise the refusal once and list no users, which shows that the
    // version check runs before the first-run administrator is added.
    ASSERT_EQ(dialogs.texts().size(), 1);
    expectRefusalOf(dialogs.lastText(), database);
    EXPECT_EQ(frm.cmbUser->count(), 0);
    frm.show();
    QTest::mouseClick(frm.btnLogin, Qt::LeftButton);
    EXPECT_NE(frm.result(), QDialog::Accepted);
    // 登录 shows the same refusal a second time, and no user name is set.
    ASSERT_EQ(dialogs.texts().size(), 2);
    expectRefusalOf(dialogs.lastText(), database);
    EXPECT_EQ(PublicObj->UserName, "");
}

} // namespace

// A database made from another db/ took the login and then failed every save without a cause.
TEST_F(LoginTest, ADatabaseOfAnotherVersionIsRefusedBeforeAnythingIsWritten)
{
    // Each case breaks the schema stamp in a different way: a stamp that differs from the
    // program's, a missing stamp row, and a missing stamp table.
    const struct
    {
        const char *what;
        const char *sql;
    } cases[] = {
        {"another stamp", "update SchemaStamp set Stamp = repeat('0', 64)"},
        {"no stamp", "delete from SchemaStamp"},
        {"older than the stamp", "drop table SchemaStamp"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QString::fromLatin1(c.sql));
        dialogs().clear();
        expectLoginRefused(dialogs(), databaseName());
        // An empty UserList shows that nothing was written, not even the first-run administrator.
        EXPECT_EQ(count("UserList"), 0);
    }
}

namespace {

class PreviousVersionLoginTest : public LoginTest
{
protected:
    bool startDataModule() const override { return false; }
};

} // namespace

TEST_F(PreviousVersionLoginTest, ADatabaseOfThePreviousVersionIsRefused)
{
    // An empty name means the previous version's database could not be built, and the test is
    // skipped.
    const QString previous = TestDatabase::createOfPreviousVersion();
    if (previous.isEmpty())
        GTEST_SKIP() << "the repository's history is not at hand";
    // The database setting has to name the old database before createDataModule connects.
    Settings::setValue(Settings::DatabaseKey, previous);
    createDataModule();
    dialogs().clear();
    expectLoginRefused(dialogs(), previous);
    // A separate connection to the old database checks that the refused login wrote no user there;
    // the database is then dropped so later tests do not see it.
    Connection old;
    old.setParams(TestDatabase::params(previous));
    EXPECT_EQ(old.query(QStringLiteral("select count(*) from UserList"))->value(0).toInt(), 0);
    old.close();
    TestDatabase::drop(previous);
}
