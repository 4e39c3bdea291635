/*
 * Lets the logged-in user change the password in three boxes: the two new entries must match, the
 * old one must verify against the hash stored in the user's UserList row, and then Password is
 * replaced and saved in a transaction. Each failed check throws AppException after focusing the
 * box at fault; only success shows a message and closes the dialog.
 */
#include "admin/ChangePasswordFrm.h"

#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/PasswordBox.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/PasswordHash.h"
#include "platform/SqlLiteral.h"
#include "platform/WindowAction.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit *passwordEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // The edit is turned into a password box, so typed text is not shown.
    MakePasswordBox(edit);
    return edit;
}

} // namespace

TChangePasswordFrm::TChangePasswordFrm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("更改密码"));
    atUpdate = MakeWindowAction(this, QStringLiteral("更改(U)"), QStringLiteral("Ctrl+U"), [this] { atUpdateExecute(); });
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), [this] { close(); });

    edtOldPassword = passwordEdit(this);
    edtNewPassword = passwordEdit(this);
    edtNewConfirm = passwordEdit(this);
    auto *fields = new QGridLayout;
    const QString labels[] = {QStringLiteral("旧密码："), QStringLiteral("新密码："), QStringLiteral("确认新密码：")};
    QLineEdit *edits[] = {edtOldPassword, edtNewPassword, edtNewConfirm};
    for (int row = 0; row < 3; ++row) {
        fields->addWidget(new QLabel(labels[row], this), row, 0);
        fields->addWidget(edits[row], row, 1);
    }

    btnUpdate = new QPushButton(atUpdate->text(), this);
    btnUpdate->setDefault(true);
    connect(btnUpdate, &QPushButton::clicked, atUpdate, &QAction::trigger);
    btnClose = new QPushButton(atClose->text(), this);
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, atClose, &QAction::trigger);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnUpdate);
    buttons->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    resize(300, 160);
}

void TChangePasswordFrm::refuse(QLineEdit *edit, const QString &message)
{
    // Focus and selection come first so the user can retype at once; the throw means the caller
    // never goes on past a refusal.
    edit->setFocus();
    edit->selectAll();
    throw AppException(message);
}

void TChangePasswordFrm::atUpdateExecute()
{
    // The two new entries are compared before the database is touched.
    if (edtNewPassword->text() != edtNewConfirm->text())
        refuse(edtNewConfirm, QStringLiteral("两次输入新密码不一样！"));

    Query &query = CommonDm->qryPublic;
    try {
        query.close();
        query.setSql(QStringLiteral("Select * from UserList Where User_ID=") + Sql::quoted(PublicObj->UserID));
        query.open();
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("连接数据库失败！"));
    }
    Recordset &user = query.rs();
    // A missing row for the user is answered like a wrong old password.
    if (user.isEmpty())
        refuse(edtOldPassword, QStringLiteral("旧密码不正确！"));
    user.first();
    if (!PasswordHash::verify(edtOldPassword->text(), user.text(QStringLiteral("Password"))))
        refuse(edtOldPassword, QStringLiteral("旧密码不正确！"));

    const QString typed = edtNewPassword->text();
    user.edit();
    // An empty new password is stored as empty text, not hashed.
    user.setValue(QStringLiteral("Password"), typed.isEmpty() ? QStringLiteral("") : PasswordHash::make(typed));
    user.post();
    CommonDm->ADOCnt.runInTransaction([&user] { DataManage->SaveDataSet(QStringLiteral("UserList"), user); });

    Dialogs::info(QStringLiteral("密码更改成功！"), this, QStringLiteral("提示"));
    // Reached only after the save went through; a throw above leaves the dialog open.
    accept();
}
