/*
 * Blocks the checkout until the logged-in user's password is entered. LockUnlocked is set only by
 * edtPasswordEnter after a successful check. Until then reject and closeEvent refuse to close, so
 * exec returns only once the password has been accepted. Each attempt rereads the user's row
 * through the shared qryPublic query.
 */
#include "checkout/LockFrm.h"

#include "frame/CommonDm.h"
#include "frame/PasswordBox.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/KeyPreview.h"
#include "platform/PasswordHash.h"
#include "platform/SqlLiteral.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TLockFrm *LockFrm = nullptr;

// The window is frameless, so it has no title-bar close button; the stylesheet draws its border.
TLockFrm::TLockFrm(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    LockFrm = this;
    setWindowTitle(QStringLiteral("锁定屏幕"));
    // The user name is read once, when the dialog is built.
    lblOperator = new QLabel(QStringLiteral("本界面已被收银员") + PublicObj->UserName + QStringLiteral("锁定，"), this);
    auto *hint = new QLabel(QStringLiteral("输入正确密码后解锁！"), this);
    edtPassword = new QLineEdit(this);
    MakePasswordBox(edtPassword);
    QFont big = lblOperator->font();
    big.setPointSize(big.pointSize() * 3 / 2);
    lblOperator->setFont(big);
    hint->setFont(big);

    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(new QLabel(QStringLiteral("解锁密码："), this));
    passwordRow->addWidget(edtPassword);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->addWidget(lblOperator);
    layout->addWidget(hint);
    layout->addLayout(passwordRow);
    setStyleSheet(QStringLiteral("TLockFrm { border: 2px solid rgb(100,100,255); }"));
    InstallKeyPreview(this, this);
    edtPassword->setFocus();
}

TLockFrm::~TLockFrm()
{
    if (LockFrm == this)
        LockFrm = nullptr;
}

// The stored value is a hash, checked the way the login checks it; a clear text is never kept.
void TLockFrm::edtPasswordEnter()
{
    RecordsetPtr user;
    try {
        // qryPublic is shared, so it is closed and given new SQL before each attempt.
        Query &query = CommonDm->qryPublic;
        query.close();
        query.setSql(QStringLiteral("Select * from UserList Where User_ID=") + Sql::quoted(PublicObj->UserID));
        query.open();
        user = query.recordset();
    } catch (const std::exception &) {
        // Any database error becomes one message and the dialog stays locked.
        throw AppException(QStringLiteral("连接数据库失败！"));
    }
    // A missing user row is treated the same as a wrong password.
    if (user->isEmpty() || !PasswordHash::verify(edtPassword->text(), user->text(QStringLiteral("Password")))) {
        // Focus and selection are set before throwing, so the cashier can retype at once.
        edtPassword->setFocus();
        edtPassword->selectAll();
        throw AppException(QStringLiteral("密码不正确！"));
    }
    LockUnlocked = true;
    accept();
}

// Escape reaches the dialog as a call to reject, which is ignored while the dialog is locked.
void TLockFrm::reject()
{
    if (LockUnlocked)
        QDialog::reject();
}

// Window close requests are ignored until the dialog is unlocked.
void TLockFrm::closeEvent(QCloseEvent *event)
{
    if (LockUnlocked)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

bool TLockFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Only Enter in the password box runs the check; it is consumed so it reaches no other
    // handler.
    if (watched == edtPassword && IsEnterKey(event)) {
        edtPasswordEnter();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
