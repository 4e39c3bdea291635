#pragma once

#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;

// "更改密码": the logged-in user changes the password, proving the old one first. The new
// password is stored as a hash.
class TChangePasswordFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TChangePasswordFrm(QWidget *owner = nullptr);

    // Raises the check's message; closes the dialog after a change.
    void atUpdateExecute();

    QLineEdit *edtOldPassword = nullptr;
    QLineEdit *edtNewPassword = nullptr;
    QLineEdit *edtNewConfirm = nullptr;
    QPushButton *btnUpdate = nullptr;
    QPushButton *btnClose = nullptr;
    QAction *atUpdate = nullptr;
    QAction *atClose = nullptr;

private:
    static void refuse(QLineEdit *edit, const QString &message);
};
