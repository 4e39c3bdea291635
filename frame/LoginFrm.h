#pragma once

#include "platform/Query.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;

// The login window: who is working, and in which warehouse. Shown modally by the start
// sequence and by a new login; the caller reads its result (Accepted after a successful
// login, Rejected after "退出(Q)" or closing it) and frees it. A successful login fills the
// user and warehouse fields of PublicObj.
class TLoginFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TLoginFrm(QWidget *parent = nullptr);

    void btnLoginClick();
    void btnExitClick();

    Query qryUser;
    Query qryDepartment;
    QComboBox *cmbUser = nullptr;
    QLineEdit *edtPassword = nullptr;
    QComboBox *cmbDepartment = nullptr;
    QPushButton *btnLogin = nullptr;
    QPushButton *btnExit = nullptr;
    QAction *atLogin = nullptr;
    QAction *atExit = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildWindow();
    void FormCreate();
    void checkDatabaseVersion();
    void openUsers();
    void addFirstAdministrator();
    void fillUsers();
    void openDepartments();
    bool locateUser(const QString &userName);
    void takeDepartment();

    // Why this database is not logged into; empty when it may be.
    QString m_refusal;
};
