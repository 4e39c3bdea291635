#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

// "锁定屏幕": keeps the checkout blocked until the logged-in user's password is typed. It
// cannot be closed any other way.
class TLockFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TLockFrm(QWidget *owner = nullptr);
    ~TLockFrm() override;

    // Enter in the password box: checks the password against the user's stored hash.
    void edtPasswordEnter();

    bool LockUnlocked = false;
    QLabel *lblOperator = nullptr;
    QLineEdit *edtPassword = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

extern TLockFrm *LockFrm;
