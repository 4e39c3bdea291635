#pragma once

#include "masterdata/DictionaryDlg.h"

// "用户管理": the login users other than the administrator. Passwords are kept as hashes:
// the password cell shows whether one is set, never the stored value, and takes a new one.
class TUserFrm : public TDictionaryDlg
{
    Q_OBJECT
public:
    explicit TUserFrm(QWidget *owner = nullptr);

    RecordsetPtr &qryUser = m_list;
    GridView *&cgdUser = m_grid;
    QAction *atNew = nullptr;
    QAction *atDelete = nullptr;
    QAction *atSave = nullptr;
    QAction *atClose = nullptr;

    // What the password cell shows for a stored value.
    static QString PasswordShown(const QVariant &stored);
    // What the password cell stores for a typed password: its hash; an empty one stays empty.
    static QString StoredPassword(const QString &typed);

    // Action handlers; errors are raised to the caller.
    void btnAddClick();
    void btnDeleteClick();
    void btnSaveClick();

private:
    void FormCreate();
    static void qryUserAfterInsert(Recordset &rs);
    static void checkRow(const Recordset &rs);
};
