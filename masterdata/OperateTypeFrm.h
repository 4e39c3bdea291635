#pragma once

#include "masterdata/DictionaryDlg.h"

// The operation types of one direction of stock documents: stock-in (1) or stock-out (-1).
// The opener calls OpenDirection before showing the dialog.
class TOperateTypeFrm : public TDictionaryDlg
{
    Q_OBJECT
public:
    explicit TOperateTypeFrm(QWidget *owner = nullptr);

    // Sets the caption and the direction and reads its types; a failure raises the server message.
    void OpenDirection(const QString &caption, int storeDir);

    RecordsetPtr &qrySingle = m_list;
    GridView *&cgdSingle = m_grid;
    int FStoreDir = 0;
    QAction *atNew = nullptr;
    QAction *atDelete = nullptr;
    QAction *atSave = nullptr;
    QAction *atExport = nullptr;
    QAction *atPrint = nullptr;
    QAction *atClose = nullptr;

    // Action handlers; errors are raised to the caller.
    void btnAddClick();
    void atDeleteExecute();
    void btnSaveClick();
    void atExportExecute();
    void atPrintExecute();

private:
    void qrySingleAfterInsert(Recordset &rs);
    static void checkRow(const Recordset &rs);
};
