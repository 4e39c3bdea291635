/*
 * Drives the user-management grid against a test database. The typed password must be stored only
 * as a hash and shown masked, and the cell editor must open empty. The hash must be rewritten only
 * when the password cell is actually typed into. User names are checked on save, and deletions
 * take effect only at save. The helpers insert users directly, fill a new grid row, log in through
 * a fresh login dialog, and turn a thrown AppException into its message.
 */
#include "support/DbTest.h"
#include "support/UiDriving.h"

#include "admin/UserFrm.h"
#include "frame/LoginFrm.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/PasswordHash.h"
#include "platform/SqlLiteral.h"

#include <QComboBox>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

class UserFrmTest : public DbTest
{
protected:
    // A non-empty password is stored hashed. An empty one is stored as the quoting of an empty
    // QString, with no hash.
    void addUser(const QString &name, const QString &password)
    {
        exec(QStringLiteral("insert into UserList(User_Name, Password) values(%1, %2)")
                 .arg(Sql::quoted(name), Sql::quoted(password.isEmpty() ? QString() : PasswordHash::make(password))));
    }

    QString storedPassword(const QString &name)
    {
        return scalar(QStringLiteral("select Password from UserList where User_Name=") + Sql::quoted(name)).toString();
    }

    // Adds a grid row and types only the non-empty values into it, so an empty name or password
    // leaves that cell as the add made it.
    static void newUser(TUserFrm &frm, const QString &name, const QString &password)
    {
        frm.btnAddClick();
        const int row = frm.qryUser->recNo();
        if (!name.isEmpty()) {
            ASSERT_TRUE(TypeIntoCell(frm.cgdUser, row, QStringLiteral("User_Name"), name));
        }
        if (!password.isEmpty()) {
            ASSERT_TRUE(TypeIntoCell(frm.cgdUser, row, QStringLiteral("Password"), password));
        }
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

    // Only AppException is caught; any other exception passes through to the test.
    static QString errorOf(const std::function<void()> &step)
    {
        try {
            step();
        } catch (const AppException &error) {
            return error.message();
        }
        return {};
    }
};

} // namespace

// The typed password is stored as a hash, never shown, and the new user logs in with it.
TEST_F(UserFrmTest, TypedPasswordIsStoredAsAHashAndLogsIn)
{
    addUser(QStringLiteral("管理员"), QString());
    {
        TUserFrm frm;
        frm.show();
        // The administrator row exists but the grid lists none of it.
        EXPECT_EQ(frm.qryUser->recordCount(), 0);   // the administrator is not listed
        newUser(frm, QStringLiteral("张三"), QStringLiteral("Secret#1"));
        // The new user is the only row, so it is row 0.
        ASSERT_TRUE(TypeIntoCell(frm.cgdUser, 0, QStringLiteral("Remark"), QStringLiteral("张小三")));
        frm.btnSaveClick();
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("数据保存成功！"));
    }
    const QString stored = storedPassword(QStringLiteral("张三"));
    EXPECT_NE(stored, QStringLiteral("Secret#1"));
    EXPECT_FALSE(stored.contains(QStringLiteral("Secret")));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("Secret#1"), stored));

    TUserFrm again;
    again.show();
    const QModelIndex cell = again.cgdUser->tableView()->model()->index(0, again.cgdUser->columnOf(QStringLiteral("Password")));
    const auto *delegate = qobject_cast<QStyledItemDelegate *>(again.cgdUser->tableView()->itemDelegateForIndex(cell));
    ASSERT_NE(delegate, nullptr);
    // The shown text must be non-empty and no part of the hash, so the cell shows a mask.
    const QString shown = delegate->displayText(cell.data(), QLocale());
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_FALSE(stored.contains(shown));
    auto *editor = qobject_cast<QLineEdit *>(OpenCellEditor(again.cgdUser, 0, QStringLiteral("Password")));
    ASSERT_NE(editor, nullptr);
    // The editor opens empty, masked and limited to 20 characters, so the hash never reaches it.
    EXPECT_TRUE(editor->text().isEmpty());
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editor->maxLength(), 20);
    // The untouched editor is committed; the next test checks that doing so keeps the stored hash.
    again.cgdUser->commitEditor();
    again.close();

    // Login compares letter case, so the lowercase variant is refused.
    EXPECT_FALSE(login(QStringLiteral("张三"), QStringLiteral("secret#1")));
    EXPECT_TRUE(login(QStringLiteral("张三"), QStringLiteral("Secret#1"))) << dialogs().lastText().toStdString();
    EXPECT_EQ(PublicObj->UserName, QStringLiteral("张三"));
}

// Editing other cells, or leaving the password cell untouched, keeps the stored hash; a
// cleared password becomes the empty password.
TEST_F(UserFrmTest, StoredHashIsRewrittenOnlyWhenTyped)
{
    addUser(QStringLiteral("李四"), QStringLiteral("Old-pw"));
    const QString before = storedPassword(QStringLiteral("李四"));
    {
        TUserFrm frm;
        frm.show();
        ASSERT_TRUE(TypeIntoCell(frm.cgdUser, 0, QStringLiteral("Remark"), QStringLiteral("李小四")));
        // Opened and committed with no typing, the cell must still count as untouched.
        OpenCellEditor(frm.cgdUser, 0, QStringLiteral("Password"));
        frm.cgdUser->commitEditor();
        frm.btnSaveClick();
    }
    EXPECT_EQ(storedPassword(QStringLiteral("李四")), before);
    EXPECT_EQ(scalar(QStringLiteral("select Remark from UserList where User_Name='李四'")).toString(), QStringLiteral("李小四"));

    {
        TUserFrm frm;
        frm.show();
        auto *editor = qobject_cast<QLineEdit *>(OpenCellEditor(frm.cgdUser, 0, QStringLiteral("Password")));
        ASSERT_NE(editor, nullptr);
        // Typing then erasing leaves the cell empty but touched, so the save stores the empty
        // password rather than keeping the hash.
        QTest::keyClick(editor, 'x');
        QTest::keyClick(editor, Qt::Key_Backspace);
        frm.cgdUser->commitEditor();
        frm.btnSaveClick();
    }
    EXPECT_EQ(storedPassword(QStringLiteral("李四")), QString());
    EXPECT_TRUE(login(QStringLiteral("李四"), QString()));
}

// User names: empty is refused, blanks pass, and names are unique over the whole table,
// the hidden administrator included. Nothing is written by a refused save.
TEST_F(UserFrmTest, UserNameChecks)
{
    addUser(QStringLiteral("管理员"), QString());
    struct Case { QString name; QString message; };
    // A single blank passes. The duplicate check also sees the administrator that the grid hides.
    // A passing save gives 2 rows, with the administrator, and a refused one leaves 1.
    const Case cases[] = {
        {QString(), QStringLiteral("用户编号不允许为空！")},
        {QStringLiteral("管理员"), QStringLiteral("用户编号\"管理员\"不允许重复！")},
        {QStringLiteral(" "), QString()},
    };
    for (const Case &c : cases) {
        TUserFrm frm;
        frm.show();
        newUser(frm, c.name, QStringLiteral("pw"));
        EXPECT_EQ(errorOf([&] { frm.btnSaveClick(); }), c.message);
        EXPECT_EQ(count(QStringLiteral("UserList")), c.message.isEmpty() ? 2 : 1) << c.message.toStdString();
        if (!c.message.isEmpty()) {
            // A refused save keeps the new row pending in the dataset.
            EXPECT_TRUE(PublicObj->HasPendingChanges(frm.qryUser.get()));
        }
        frm.qryUser->cancelChanges();
    }
}

// A stored user is deleted by the save after the question.
TEST_F(UserFrmTest, StoredUserIsDeletedAtSave)
{
    addUser(QStringLiteral("王五"), QStringLiteral("pw"));
    TUserFrm frm;
    frm.show();
    // Answering No keeps the row; after Yes it leaves the grid, but the table keeps it until the
    // save.
    dialogs().answerNo();
    frm.btnDeleteClick();
    EXPECT_EQ(frm.qryUser->recordCount(), 1);
    dialogs().answerYes();
    frm.btnDeleteClick();
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("真的要删该记录？"));
    EXPECT_EQ(count(QStringLiteral("UserList")), 1);
    frm.btnSaveClick();
    EXPECT_EQ(count(QStringLiteral("UserList")), 0);
}
