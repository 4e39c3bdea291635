#pragma once

#include "masterdata/DictionaryDlg.h"

// "营业员资料": the salespersons that the checkout lists.
class TOperatorFrm : public TDictionaryDlg
{
    Q_OBJECT
public:
    explicit TOperatorFrm(QWidget *owner = nullptr);

    RecordsetPtr &qryUser = m_list;
    GridView *&cgdUser = m_grid;
    QAction *atNew = nullptr;
    QAction *atDelete = nullptr;
    QAction *atSave = nullptr;
    QAction *atClose = nullptr;

    // Action handlers; errors are raised to the caller.
    void btnAddClick();
    void btnDeleteClick();
    void btnSaveClick();

private:
    void FormCreate();
    static void qryUserAfterInsert(Recordset &rs);
    static void checkRow(const Recordset &rs);
};
