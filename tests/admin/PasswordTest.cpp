/*
 * Drives the change-password dialog, the login dialog, the lock screen and the user grid to check
 * how passwords are stored and accepted. Refusals must leave the stored value alone and select the
 * box at fault. A new password must be stored as a hash that the login accepts with exact letter
 * case. Empty passwords work on either side, and a passphrase longer than a box allows must be
 * taken the same way wherever it is typed. The helpers read the stored value from UserList, log in
 * through a fresh login dialog, and run the change dialog either by setting texts or by typing key
 * by key.
 */
#include "AdminFixture.h"

#include "admin/ChangePasswordFrm.h"
#include "admin/UserFrm.h"
#include "checkout/LockFrm.h"
#include "frame/LoginFrm.h"
#include "frame/MainFrm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The refusal texts are compared with the messages that ErrorOf catches.
const QString Administrator = QStringLiteral("管理员");
const QString Mismatch = QStringLiteral("两次输入新密码不一样！");
const QString WrongOld = QStringLiteral("旧密码不正确！");

class PasswordTest : public AdminTest
{
protected:
    QString storedPassword(const QString &userID)
    {
        return scalar(QStringLiteral("select Password from UserList where User_ID=") + Sql::quoted(userID)).toString();
    }

    // Each call uses a new dialog; it is true only when the click leaves that dialog accepted.
    bool login(const QString &user, const QString &password)
    {
        TLoginFrm frm;
        frm.show();
        frm.cmbUser->setCurrentText(user);
        frm.edtPassword->setText(password);
        QTest::mouseClick(frm.btnLogin, Qt::LeftButton);
        return frm.result() == QDialog::Accepted;
    }

    // Sets the texts directly without key events; typeInto is used where typing itself is under
    // test.
    static void fill(TChangePasswordFrm &frm, const QString &old, const QString &fresh, const QString &confirm)
    {
        frm.edtOldPassword->setText(old);
        frm.edtNewPassword->setText(fresh);
        frm.edtNewConfirm->setText(confirm);
    }

    // Key by key into an emptied box, as a person types.
    static void typeInto(QLineEdit *box, const QString &text)
    {
        // The box is cleared first so the keys replace its text instead of appending to it.
        box->clear();
        QTest::keyClicks(box, text);
    }

    // 更改密码 with every box typed; empty when the dialog accepted the change.
    static QString changeByTyping(const QString &old, const QString &fresh)
    {
        TChangePasswordFrm frm;
        frm.show();
        typeInto(frm.edtOldPassword, old);
        typeInto(frm.edtNewPassword, fresh);
        typeInto(frm.edtNewConfirm, fresh);
        // Runs the update step and keeps the message of any AppException it throws.
        const QString error = ErrorOf([&] { frm.atUpdateExecute(); });
        // Success must be both no error and an accepted dialog. For example, no error with the
        // dialog still open gives "not closed", so an empty result means the change went through.
        return error.isEmpty() && frm.result() != QDialog::Accepted ? QStringLiteral("not closed") : error;
    }
};

// Longer than a password box takes.
const QString Passphrase = QStringLiteral("correct-horse-battery-42");

} // namespace

TEST_F(PasswordTest, RefusalsLeaveTheStoredPasswordAndPointAtTheWrongEdit)
{
    // With serverDown, UserList is renamed away so that any read of it fails. The "checked before
    // any read" case still expects the mismatch message, which shows that the confirmation is
    // compared before the database is touched.
    const struct
    {
        const char *name;
        QString stored;
        QString old;
        QString fresh;
        QString confirm;
        bool serverDown;
        QString message;
        bool atConfirm;   // else at the old password
    } cases[] = {
        {"confirmation differs", "Old#1", "Old#1", "New#2", "New#3", false, Mismatch, true},
        {"checked before any read", "Old#1", "Old#1", "New#2", "new#2", true, Mismatch, true},
        {"old password in other case", "Old#1", "old#1", "New#2", "New#2", false, WrongOld, false},
        {"old password left empty", "Old#1", "", "New#2", "New#2", false, WrongOld, false},
        {"none stored, one typed", "", "Old#1", "New#2", "New#2", false, WrongOld, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case name is appended so that each case adds a user with a distinct name.
        const QString user = addUser(QStringLiteral("张三") + QString::fromLatin1(c.name), c.stored);
        // This is read before the table may be renamed, because storedPassword itself reads
        // UserList.
        const QString before = storedPassword(user);
        logIn(user, QStringLiteral("张三"));
        if (c.serverDown)
            exec(QStringLiteral("alter table UserList rename to UserListGone"));
        TChangePasswordFrm frm;
        frm.show();
        frm.activateWindow();
        fill(frm, c.old, c.fresh, c.confirm);
        EXPECT_EQ(ErrorOf([&] { frm.atUpdateExecute(); }), c.message);
        QLineEdit *pointed = c.atConfirm ? frm.edtNewConfirm : frm.edtOldPassword;
        // The wrong box is pointed at by selecting all of its text. For the empty old password,
        // both sides are empty and the check holds trivially.
        EXPECT_EQ(pointed->selectedText(), pointed->text());
        EXPECT_TRUE(frm.isVisible());
        // The table is renamed back before the stored password is checked and before the next case
        // runs.
        if (c.serverDown)
            exec(QStringLiteral("alter table UserListGone rename to UserList"));
        EXPECT_EQ(storedPassword(user), before);
    }
}

// The new password is stored as a hash that the login accepts, letter case included.
TEST_F(PasswordTest, TheNewPasswordIsStoredAsAHashAndTheLoginAcceptsOnlyIt)
{
    addUser(Administrator);
    const QString user = addUser(QStringLiteral("张三"), QStringLiteral("Old#1"));
    logIn(user, QStringLiteral("张三"));
    auto main = std::make_unique<TMainFrm>();
    bool stepped = false;
    // The callback runs while btnChangePwdClick holds the dialog modal; stepped shows that it ran
    // at all.
    WhenModalShown<TChangePasswordFrm>([&](TChangePasswordFrm &frm) {
        stepped = true;
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("更改密码"));
        EXPECT_EQ(frm.edtNewPassword->echoMode(), QLineEdit::Password);
        EXPECT_EQ(frm.edtNewPassword->maxLength(), 20);
        fill(frm, QStringLiteral("Old#1"), QStringLiteral("NewPass#2"), QStringLiteral("NewPass#2"));
        QTest::keyClick(frm.edtNewConfirm, Qt::Key_Return);   // Enter runs 更改
    });
    main->btnChangePwdClick();
    EXPECT_TRUE(stepped);
    EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("密码更改成功！")});
    EXPECT_EQ(dialogs().records().back().caption, QStringLiteral("提示"));
    main.reset();

    const QString stored = storedPassword(user);
    // The plain text must not appear in the stored value, not even in part.
    EXPECT_FALSE(stored.contains(QStringLiteral("NewPass")));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("NewPass#2"), stored));
    const struct
    {
        const char *typed;
        bool accepted;
    } logins[] = {{"NewPass#2", true}, {"newpass#2", false}, {"Old#1", false}, {"", false}};
    for (const auto &c : logins) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(login(QStringLiteral("张三"), QString::fromLatin1(c.typed)), c.accepted);
    }
}

TEST_F(PasswordTest, EmptyPasswordsOnEitherSide)
{
    addUser(Administrator);
    const struct
    {
        const char *name;
        QString stored;
        QString old;
        QString fresh;
    } cases[] = {
        {"none stored: the old one is left empty", "", "", "First#1"},
        {"an empty new one is the empty password", "Old#1", "Old#1", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the first four characters of the case name, so the users are "用户none" and "用户an e"
        // and never collide.
        const QString name = QStringLiteral("用户") + QString::fromLatin1(c.name).left(4);
        const QString user = addUser(name, c.stored);
        logIn(user, name);
        TChangePasswordFrm frm;
        frm.show();
        fill(frm, c.old, c.fresh, c.fresh);
        frm.atUpdateExecute();
        EXPECT_EQ(frm.result(), QDialog::Accepted);
        const QString stored = storedPassword(user);
        // The stored value is empty exactly when the new password is empty; otherwise it is a hash
        // that verify accepts.
        EXPECT_EQ(stored.isEmpty(), c.fresh.isEmpty());
        EXPECT_TRUE(PasswordHash::verify(c.fresh, stored));
        EXPECT_TRUE(login(name, c.fresh));
    }
}

// Every box that takes a password holds the same text when a long passphrase is typed whole.
TEST_F(PasswordTest, EveryPasswordBoxTakesTheSameText)
{
    addUser(Administrator);
    const QString user = addUser(QStringLiteral("张三"));
    logIn(user, QStringLiteral("张三"));
    TLoginFrm login;
    TLockFrm lock;
    TChangePasswordFrm change;
    TUserFrm users;
    // All four windows are shown so that their boxes take keys as they would on screen.
    for (QWidget *window : std::initializer_list<QWidget *>{&login, &lock, &change, &users})
        window->show();
    // The password cell of the grid's first row is opened to get its editor as a QLineEdit.
    auto *cell = qobject_cast<QLineEdit *>(OpenCellEditor(users.cgdUser, 0, QStringLiteral("Password")));
    ASSERT_NE(cell, nullptr);
    const struct
    {
        const char *name;
        QLineEdit *box;
    } boxes[] = {
        {"登录", login.edtPassword},
        {"锁定屏幕", lock.edtPassword},
        {"旧密码", change.edtOldPassword},
        {"新密码", change.edtNewPassword},
        {"确认新密码", change.edtNewConfirm},
        {"用户管理", cell},
    };
    // The login box's text after typing the 24-character passphrase is the reference. Every box,
    // this one included, must hold the same text, whatever its length limit cuts.
    typeInto(boxes[0].box, Passphrase);
    const QString held = boxes[0].box->text();
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.name);
        typeInto(b.box, Passphrase);
        EXPECT_EQ(b.box->text(), held);
        EXPECT_EQ(b.box->echoMode(), QLineEdit::Password);
    }
}

// A passphrase set in 更改密码 or in 用户管理 is the password that every box takes when it is
// typed whole: the login, the lock screen and 更改密码's old password.
TEST_F(PasswordTest, APassphraseSetTypedWholeIsTakenTypedWhole)
{
    // Each setter creates a user whose password becomes Passphrase in a different way and returns
    // that user's id.
    addUser(Administrator);
    const struct
    {
        const char *name;
        std::function<QString(const QString &)> set;   // the new user's key
    } setters[] = {
        {"更改密码", [this](const QString &name) {
             const QString id = addUser(name);
             logIn(id, name);
             // The user has no password yet, so the old one is typed as empty.
             EXPECT_EQ(changeByTyping(QString(), Passphrase), QString());
             return id;
         }},
        {"用户管理", [this](const QString &name) {
             TUserFrm frm;
             frm.show();
             frm.btnAddClick();
             const int row = frm.qryUser->recNo();
             EXPECT_TRUE(TypeIntoCell(frm.cgdUser, row, QStringLiteral("User_Name"), name));
             EXPECT_TRUE(TypeIntoCell(frm.cgdUser, row, QStringLiteral("Password"), Passphrase));
             frm.btnSaveClick();
             // The grid add does not hand back an id, so it is read by name after the save.
             return scalar(QStringLiteral("select User_ID from UserList where User_Name=") + Sql::quoted(name))
                 .toString();
         }},
    };
    // Each taker types Passphrase whole into a different box and reports whether it was accepted.
    const struct
    {
        const char *name;
        std::function<bool(const QString &)> takes;   // typed whole by the logged-in user
    } takers[] = {
        {"登录", [](const QString &name) {
             TLoginFrm frm;
             frm.show();
             frm.cmbUser->setCurrentText(name);
             typeInto(frm.edtPassword, Passphrase);
             QTest::mouseClick(frm.btnLogin, Qt::LeftButton);
             return frm.result() == QDialog::Accepted;
         }},
        {"锁定屏幕", [](const QString &) {
             TLockFrm lock;
             lock.show();
             typeInto(lock.edtPassword, Passphrase);
             QTest::keyClick(lock.edtPassword, Qt::Key_Return);
             return lock.LockUnlocked;
         }},
        {"旧密码", [](const QString &) { return changeByTyping(Passphrase, Passphrase).isEmpty(); }},
    };
    for (const auto &s : setters) {
        SCOPED_TRACE(s.name);
        const QString name = QStringLiteral("用户") + QString::fromUtf8(s.name);
        const QString id = s.set(name);
        ASSERT_FALSE(id.isEmpty());
        EXPECT_FALSE(storedPassword(id).isEmpty());
        for (const auto &t : takers) {
            SCOPED_TRACE(t.name);
            // Messages are cleared and the user logged in again before each taker, so a failure's
            // message comes from that taker alone.
            dialogs().clear();
            logIn(id, name);
            EXPECT_TRUE(t.takes(name)) << dialogs().lastText().toStdString();
        }
    }
}
