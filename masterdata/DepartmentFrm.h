#pragma once

#include "masterdata/DictionaryDlg.h"

class QComboBox;

// "仓库定义": the warehouses. Stored warehouses are never deleted, they are voided.
class TDepartmentFrm : public TDictionaryDlg
{
    Q_OBJECT
public:
    explicit TDepartmentFrm(QWidget *owner = nullptr);

    RecordsetPtr &qrySingle = m_list;
    GridView *&cgdSingle = m_grid;
    QAction *atNew = nullptr;
    QAction *atDelete = nullptr;
    QAction *atSave = nullptr;
    QAction *atExport = nullptr;
    QAction *atPrint = nullptr;
    QAction *atClose = nullptr;

    // The warehouse codes a row may take: the letters A to Z.
    static QStringList DepartmentNumbers();

    // Action handlers; errors are raised to the caller.
    void btnAddClick();
    void atDeleteExecute();
    void btnSaveClick();
    void atExportExecute();
    void atPrintExecute();

private:
    void FormCreate();
    static void qrySingleAfterInsert(Recordset &rs);
    static void qrySingleBeforePost(Recordset &rs);
    static void checkRow(const Recordset &rs);
};
