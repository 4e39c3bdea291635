#pragma once

#include "frame/SaveStep.h"
#include "masterdata/MaterialPickerHost.h"
#include "frame/MdiChild.h"
#include "platform/DateBox.h"
#include "platform/LookupCombo.h"
#include "platform/NumberBox.h"
#include "platform/Recordset.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <vector>

class GridView;
class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QMenu;
class QToolBar;

// The window of the trade and stock documents: a header, a grid of lines with sums, and the
// actions start document, add line, delete line, save, hang, export, print and close. Each
// document window sets its kind and header editors; the steps below are shared by name.
class TDocumentFrm : public TMdiChildFrm, public MaterialPickerHost
{
    Q_OBJECT
public:
    // What a document window is: its kind and where its rows live.
    struct DocumentKind
    {
        QString caption;
        QString operateType;            // FOperateType
        int storeDir = 1;               // FStoreDir
        QString codeType;               // number series
        double discount = 100;          // of a new header
        QString reportKind;             // style kind of the bills
        QString detailTable = QStringLiteral("OperateDtl");
        QString detailView = QStringLiteral("uv_OperateDtl");
        QString detailKey = QStringLiteral("OperateDtl_ID");
        QString masterTable = QStringLiteral("OperateMst");
        QString masterKey = QStringLiteral("OperateMst_ID");
        // Stored documents are hung, then posted and frozen; without posting (orders) a save
        // only stores and the document stays editable.
        bool posted = true;
        DocumentVersion::Numbering numbering = DocumentVersion::Numbering::Store;
    };

    // Reopen: loads a stored document for editing.
    void OpenDocument(const QString &operateMstId);

    // Material picker host
    Recordset *Lines() override { return qryDetail.get(); }
    void MaterialPicked(const QString &materialId) override;
    void SendMessage(int message) override;

    bool CanClose() override;

    RecordsetPtr qryMaster;
    RecordsetPtr qryDetail;
    RecordsetPtr qryMaterial;
    RecordsetPtr qryCustomer;
    // The partner of a trade document (provider or customer): its code box and its name beside it.
    LookupCombo *lcbCustomerNo = nullptr;
    QLineEdit *lcbCustomerName = nullptr;

    QAction *atNewNote = nullptr;
    QAction *atNew = nullptr;
    QAction *atDelete = nullptr;
    QAction *atSave = nullptr;
    QAction *atHang = nullptr;
    QAction *atExport = nullptr;
    QAction *atPrint = nullptr;
    QAction *atClose = nullptr;
    QAction *atPrintReport = nullptr;
    QAction *atDesignReport = nullptr;
    QMenu *pmPrint = nullptr;

    QLineEdit *dedtOrderNo = nullptr;
    DateBox *ddeOrderDate = nullptr;
    QComboBox *cmbOperator = nullptr;
    QLineEdit *ddeRemark = nullptr;
    GridView *cgdSingle = nullptr;

protected:
    bool opensMaximized() const override { return true; }
    explicit TDocumentFrm(const DocumentKind &kind, QWidget *parent = nullptr);

    // Builds the toolbar, the header area (filled by buildHeader) and the line grid; then
    // reads the look-up lists. Called by the constructor of each window.
    void FormCreate();
    virtual void buildHeader(QGridLayout *header) = 0;
    virtual void setupGrid();
    virtual void LoadLookups();
    // The material list statement of the window: the list's columns of uv_Material, narrowed by
    // the window's filter (materialFilter) and `condition` when given.
    QString materialSql(const QString &condition = {}) const;
    // Which materials the window lists ("" for all).
    virtual QString materialFilter() const { return {}; }
    // Rows of qryMaterial by code (case ignored) and by key; -1 when not listed. The first row of
    // a code counts, as a walk from the top would find it.
    int materialRowOfNo(const QString &materialNo) const;
    int materialRowOfId(const QString &materialId) const;
    void loadOperators();

    // Steps
    void StartDocument();
    // The lines a new document starts with: one blank line.
    virtual void FillNewDocument();
    virtual void HeaderDefaults(Recordset &master);
    virtual void LineDefaults(Recordset &detail);
    void AddLine();
    void DeleteLine();
    void MaterialLookUp();
    // What the look-up sets beside the material: the price; row -1 when no material was found.
    virtual void MaterialLookUpValue(Recordset &detail, int materialRow);
    virtual void AmountRecalculation(Recordset &detail);
    void WMRecalcAmount();
    void PickerHandOff();
    bool EnterKey(QObject *watched);
    void SaveChecks();                     // header and lines are there
    virtual void CheckHeader(Recordset &master) = 0;
    virtual void CheckLine(Recordset &detail);
    void PostedCheck();
    void SaveTransaction(bool post);
    // Where the window's documents are stored, for the version claim of a save.
    DocumentVersion::Header storedHeader() const;
    // A save whose commit was lost with its connection: true when it turns out stored (the
    // window then shows it saved); refuses while the server cannot tell.
    bool ResolveUnknownCommit();
    virtual void PostDocument(const QString &operateMstId);
    void Hang();
    // Whether the running save checks are those of a hang rather than a save.
    bool isHanging() const { return m_hanging; }
    // The line that becomes current when the save ends.
    void keepLine(Recordset::Bookmark line) { m_keptLine = line; }
    void DisableEditing();
    void EnableEditing();
    void Export();
    void Print();
    void pmPrintPopup();
    // Prints the current document's bill with a style file of the window's kind: a preview
    // (output) or the designer on the style.
    virtual void PrintBill(const QString &styleFile, bool output);

    // Header editors bound to a column of qryMaster; edits go into the header row at once. A
    // date or number box is named by its label: showing no value, it refuses the save and the
    // hang by that name (a date box that may be empty stores no date).
    QLineEdit *addTextEditor(QGridLayout *grid, int row, int column, const QString &label,
                             const QString &field, bool upperCase = false);
    DateBox *addDateEditor(QGridLayout *grid, int row, int column, const QString &label, const QString &field,
                           DateBox::Empty empty = DateBox::Empty::Refused);
    NumberBox *addNumberEditor(QGridLayout *grid, int row, int column, const QString &label,
                               const QString &field, int decimals, const QString &suffix);
    QComboBox *addOperatorEditor(QGridLayout *grid, int row, int column, const QString &label);
    // A look-up on `list` by `keyField`, showing `codeField`; `nameEditor` shows `nameField`.
    LookupCombo *addLookupEditor(QGridLayout *grid, int row, int column, const QString &label,
                               const QString &field, const RecordsetPtr *list, const QString &keyField,
                               const QString &codeField, const QString &nameField,
                               const QStringList &listCaptions, QLineEdit **nameEditor);
    // The partner look-up over qryCustomer, filling lcbCustomerNo and lcbCustomerName.
    void addPartnerEditor(QGridLayout *grid, int row, int column, const QString &label);
    QCheckBox *addCheckEditor(QGridLayout *grid, int row, int column, const QString &caption,
                              const QString &field);
    // A fixed list of texts (items added by the window); the chosen text goes into `field`.
    QComboBox *addListEditor(QGridLayout *grid, int row, int column, const QString &label,
                             const QString &field);
    void refreshHeader();
    QVariant headerValue(const QString &field) const;     // null without a header row
    void setHeaderValue(const QString &field, const QVariant &value);
    void refreshLookup(LookupCombo *combo);

    bool eventFilter(QObject *watched, QEvent *event) override;

    const DocumentKind m_kind;

private:
    struct HeaderEditor
    {
        QWidget *widget;
        std::function<void()> refresh;
        std::function<void(bool)> setReadOnly;
        std::function<void()> read = {};    // a box's value read by the save, so that it refuses
    };

    void attachRecordsets();
    RecordsetPtr openSet(const QString &sql);
    void atNewNoteExecute() { StartDocument(); }
    void atNewExecute() { AddLine(); }
    void atDeleteExecute() { DeleteLine(); }
    void atSaveExecute();
    void atHangExecute() { Hang(); }
    void atExportExecute() { Export(); }
    void atPrintExecute() { Print(); }
    void atPrintReportExecute();
    void atDesignReportExecute();
    void atCloseExecute() { close(); }
    void lineEdited(int column, const QVariant &before);
    void lookUpTypedCode(const QVariant &before);
    void moveToNextCell();
    void storeTypedCell();
    void restoreKeptLine();
    void saved(bool post, const QString &renumberedFrom);
    void indexMaterials();
    void indexMaterial(int row);

    std::vector<HeaderEditor> m_headerEditors;
    QToolBar *m_toolBar = nullptr;
    bool m_refreshingHeader = false;
    Recordset::Bookmark m_keptLine = 0;
    bool m_hanging = false;
    SaveStep m_saveStep;
    QHash<QString, int> m_materialByNo;
    QHash<QString, int> m_materialById;
};
