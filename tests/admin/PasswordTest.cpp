#include "AdminFixture.h"

#include "admin/ChangePasswordFrm.h"
#include "frame/LoginFrm.h"
#include "frame/MainFrm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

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

    bool login(const QString &user, const QString &password)
    {
        TLoginFrm frm;
        frm.show();
        frm.cmbUser->setCurrentText(user);
        frm.edtPassword->setText(password);
        QTest::mouseClick(frm.btnLogin, Qt::LeftButton);
        return frm.result() == QDialog::Accepted;
    }

    static void fill(TChangePasswordFrm &frm, const QString &old, const QString &fresh, const QString &confirm)
    {
        frm.edtOldPassword->setText(old);
        frm.edtNewPassword->setText(fresh);
        frm.edtNewConfirm->setText(confirm);
    }
};

} // namespace

TEST_F(PasswordTest, RefusalsLeaveTheStoredPasswordAndPointAtTheWrongEdit)
{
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
        const QString user = addUser(QStringLiteral("张三") + QString::fromLatin1(c.name), c.stored);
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
        EXPECT_EQ(pointed->selectedText(), pointed->text());
        EXPECT_TRUE(frm.isVisible());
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
        const QString name = QStringLiteral("用户") + QString::fromLatin1(c.name).left(4);
        const QString user = addUser(name, c.stored);
        logIn(user, name);
        TChangePasswordFrm frm;
        frm.show();
        fill(frm, c.old, c.fresh, c.fresh);
        frm.atUpdateExecute();
        EXPECT_EQ(frm.result(), QDialog::Accepted);
        const QString stored = storedPassword(user);
        EXPECT_EQ(stored.isEmpty(), c.fresh.isEmpty());
        EXPECT_TRUE(PasswordHash::verify(c.fresh, stored));
        EXPECT_TRUE(login(name, c.fresh));
    }
}
