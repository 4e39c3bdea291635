#pragma once

#include <utility>

#include "frame/MdiChild.h"
#include "platform/DateBox.h"
#include "platform/Query.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

class GridView;
class QAction;
class QComboBox;
class QMenu;
class QTabWidget;
class TDocumentFrm;

// The window that lists the documents of one kind of the login warehouse: a layered page
// (documents above, the focused document's lines below) and a detailed page (one row per
// line), filled by a date range or by a condition of the condition dialog. It reopens, deletes,
// hangs again, prints and exports documents. Each search sets its kind; the steps below are
// shared by name.
class TDocumentSearchFrm : public TMdiChildFrm
{
    Q_OBJECT
public:
    struct SearchKind
    {
        QString caption;
        QString masterViewName;             // FMasterViewName: one row per document
        QString detailViewName;             // FDetailViewName: the lines of a document
        QString singleViewName;             // FSingleViewName: one row per line with its header
        QString keyFieldName = QStringLiteral("OperateMst_ID");
        QString translateObject;            // ColumnTranslate.object_name of the captions
        QString selectHead = QStringLiteral(" select * from ");
        QString masterOrder = QStringLiteral(" order by Customer_No, Flow_No desc");
        QString singleOrder = QStringLiteral(" order by Customer_No, Flow_No desc, Record_Number");
        QString dateFieldName = QStringLiteral("Operate_Date");     // the column of Browse
        QStringList deleteTables{QStringLiteral("OperateMst"), QStringLiteral("OperateDtl")};   // SQL delete, in order
        bool hung = true;                   // hung documents (Modify, SQL delete) or posted ones
                                            // (Hang again, Procedure delete)
        bool everyState = false;            // hung and posted documents alike: no hung term
        bool writes = true;                 // false: a read-only search without Modify, Hang again
                                            // and delete
        QString rightsAction;               // main-window action whose enabled state the write actions copy
        QString reportKind;                 // style kind of the bills
    };

    enum Page { MasterDetailPage = 0, SinglePage = 1 };

    // Init
    void InitForm();
    // Init's reads and the grids' columns and sums.
    void SetUpGrids();
    // Open page: queries the page in front; an empty condition does nothing.
    void OpenQuery(const QString &condition);
    // Detail refresh: the lines of the focused document.
    void dsMasterDataChange();
    // Refresh: reruns the last query of the page in front and moves to the document, if listed.
    void RefreshQuery(const QString &documentId);
    // Existence check: raises "单据已不存在！" (after a refresh) when the document is no longer listed.
    void CheckDocumentExists(const QString &documentId);
    // The key of the focused row of the page in front; empty when that page holds no row.
    QString FocusedDocumentID() const;

    Query qryMaster;
    Query qryDetail;
    Query qrySingle;
    Query qryTranslate;

    DateBox *deFromDate = nullptr;
    DateBox *deToDate = nullptr;
    QTabWidget *pcView = nullptr;
    QWidget *tsMasterDtl = nullptr;
    QWidget *tsSingle = nullptr;
    GridView *cgdMaster = nullptr;
    GridView *cgdDetail = nullptr;
    GridView *cgdSingle = nullptr;
    QComboBox *cmbSingleGroup = nullptr;    // the grouping box of the detailed page

    QAction *atBrowse = nullptr;
    QAction *atFind = nullptr;
    QAction *atModify = nullptr;            // hung searches only
    QAction *atHang = nullptr;              // posted searches only
    QAction *atDelete = nullptr;            // null in a read-only search
    QAction *atExport = nullptr;
    QAction *atPrint = nullptr;
    QAction *atPrintReport = nullptr;
    QAction *atDesignReport = nullptr;
    QMenu *pmPrint = nullptr;

    // The "从" and "到" boxes of a search, empty at first; emptied, they refuse with the searches'
    // own texts.
    static std::pair<DateBox *, DateBox *> MakeDateRange(QWidget *parent);
    // The range of the two date boxes; an empty or reversed range raises its message.
    static std::pair<QDate, QDate> CheckedDateRange(DateBox *fromBox, DateBox *toBox);
    // "field>='from' and field<='to'" of a checked range.
    static QString DateRangeCondition(const QString &field, DateBox *fromBox, DateBox *toBox);

protected:
    TDocumentSearchFrm(const SearchKind &kind, QWidget *parent);
    bool opensMaximized() const override { return true; }

    // Window, Rights and Init; called by the constructor of each search.
    void FormCreate();
    // Runs before Browse or Find lists documents.
    virtual void BeforeQuery() {}
    // The statement of a page for a condition, and the Existence check's statement.
    virtual QString PageText(Page page, const QString &condition) const;
    virtual QString ExistenceText(const QString &documentId) const;
    // Whether Modify stops silently on the focused row, before the existence check.
    virtual bool ModifyRefused() const { return false; }
    // The document window of Modify, shown (made first when needed).
    virtual TDocumentFrm *ShowDocumentWindow();
    // Prints the bill of a document with a style file: a preview (output) or the designer.
    virtual void PrintBill(const QString &documentId, const QString &styleFile, bool output);
    // The document that Print and the style items print; empty: they do nothing.
    virtual QString PrintDocumentID() const { return FocusedDocumentID(); }

    // Steps
    void Rights();
    void Browse();
    void Find();
    void Modify();
    void SqlDelete();
    void HangAgain();
    void ProcedureDelete();
    void Print();
    void StyleMenu();
    void Export();

    const SearchKind m_kind;

private:
    void buildWindow();
    void ensureGridsBuilt();
    void listDocuments(const QString &condition);
    QWidget *buildGridPage(GridView *top, GridView *bottom);
    Page currentPage() const;
    void setCurrentPage(Page page);
    Query &pageQuery(Page page);
    GridView *pageGrid(Page page) const;
    void reopenPage(Page page, const QString &documentId, bool bestFit);
    void detachDetail();
    void attachDetail();
    void showPage(Page page);
    // Hang again and Procedure delete: asks, runs the procedure, shows its result, refreshes.
    void runDocumentProcedure(const QString &question, const QString &procedure, const QString &notice);
    void bookLaterEventsAgain();
    void atDeleteExecute();
    void atPrintReportExecute();
    void atDesignReportExecute();

    QMetaObject::Connection m_detailConnection;
    bool m_gridsBuilt = false;
};
