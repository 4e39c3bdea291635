#pragma once

#include "platform/Recordset.h"
#include "platform/report/Report.h"

#include <QDialog>

class DbTreeList;
class GridView;
class MaterialPickerHost;
class QAction;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// "商品资料": the material master beside the category tree; also the material picker of the
// document windows, which hand it their picker fields before showing it.
class TMaterialFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TMaterialFrm(QWidget *owner = nullptr);
    ~TMaterialFrm() override;

    void OpenQuery(const QString &condition);
    void SaveMaterials();
    void LoadTypeTree();
    QString CreateMaterialNo();

    // The category picker for the current material row (the button of its category cell).
    void ChooseCategory();
    // The rows of the labels of the current material, laid out from "产品条码.fr3".
    void PrepareLabels(int count);
    Report &report() { return m_report; }

    void done(int result) override;

    // Picker fields, set by the host document before the window is shown; empty otherwise.
    // SetPickerHost fills the four of them from one host and shows the picker panel.
    void SetPickerHost(MaterialPickerHost *host);
    MaterialPickerHost *PickerWnd = nullptr;
    int PickerMsg = 0;
    Recordset *PickerDetail = nullptr;              // the host's lines, not owned
    MaterialPickerHost *PickerMaterials = nullptr;  // takes the picked material into its list

    RecordsetPtr qrySingle;
    RecordsetPtr qryType;
    RecordsetPtr qryUnit;
    RecordsetPtr qryTranslate;
    RecordsetPtr qryBarcode;

    GridView *cgdMaterial = nullptr;
    DbTreeList *dtlType = nullptr;
    QLineEdit *edtMaterialName = nullptr;
    QPlainTextEdit *memRemark = nullptr;
    QWidget *PNLControl = nullptr;

    QAction *atFind = nullptr;
    QAction *atUnvalid = nullptr;
    QAction *atNew = nullptr;
    QAction *atDelete = nullptr;
    QAction *atSave = nullptr;
    QAction *atExport = nullptr;
    QAction *atPrint = nullptr;
    QAction *atPrintOne = nullptr;
    QAction *atPrintAll = nullptr;
    QAction *atDesign = nullptr;
    QAction *atExpand = nullptr;
    QAction *atCollapse = nullptr;
    QAction *atRefresh = nullptr;
    QAction *atAddData = nullptr;
    QAction *atAddClose = nullptr;
    QAction *atClose = nullptr;

    // Action handlers; errors are raised to the caller.
    void atFindExecute();
    void atUnvalidExecute();
    void atNewExecute();
    void atDeleteExecute();
    void atSaveExecute();
    void atExportExecute();
    void atPrintExecute();
    void atPrintOneExecute();
    void atPrintAllExecute();
    void atDesignExecute();
    void atExpandExecute();
    void atCollapseExecute();
    void atRefreshExecute();
    void atAddDataExecute();
    void atAddCloseExecute();
    void atCloseExecute();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    QWidget *buildTopBar();
    QWidget *buildTreePanel();
    QWidget *buildPickerPanel();
    void FormCreate();
    void setList(RecordsetPtr list);
    void setupColumns();
    void setupDelegates();
    void qrySingleAfterInsert(Recordset &rs);
    void dsTypeDataChange();
    void edtMaterialNameEnter();
    void showRemark();
    void remarkEdited();
    bool listOpen() const { return bool(qrySingle); }
    bool listHasRows() const { return qrySingle && !qrySingle->isEmpty(); }
    bool codeEditable(int row) const;

    void checkMaterials();
    void writeMaterials();
    void openBarcodeRows(int count);
    void showLabels(int count);
    void requireCurrentMaterial() const;
    bool addToPicker();

    Report m_report;
    bool m_showingRemark = false;
};

extern TMaterialFrm *MaterialFrm;
