#pragma once

#include "frame/MdiChild.h"
#include "platform/DateBox.h"
#include "platform/GridView.h"
#include "platform/Query.h"

#include <QStringList>

class QAction;
class QComboBox;

// A search that shows the rows of one view in one read-only grid, by a date range or by a
// condition of the condition dialog, and exports or prints that grid. Payment searches also
// delete the selected payment through a procedure. Each search sets its kind; the steps
// below are shared by name.
class TSingleSearchFrm : public TMdiChildFrm
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString caption;
    };

    struct SearchKind
    {
        QString caption;
        QString translateObject;        // ColumnTranslate.object_name of the captions
        QString dateFieldName;          // the column of Browse
        QStringList footerSums;
        QStringList groupSums;
        bool grouping = false;          // the group-by box is shown
        QString deleteProcedure;        // empty: no delete
        QString rightsAction;           // main-window action whose enabled state Delete copies
        QString keyFieldName;           // the row Reopen returns to
        QString printTitle;
        bool shrinkToPageWidth = false;
        bool landscape = false;
        bool printFooters = false;
        QString exportKey = QStringLiteral("T");   // letter of the export action's caption and shortcut
        QList<Column> columns = {};                 // fixed in the window; empty: one per field of the view
        QList<GridView::Summary> footer = {};       // the footer of fixed columns
    };

    // Query: opens the window's statement for a condition; an empty condition does nothing.
    void OpenQuery(const QString &condition);

    Query qrySingle;
    Query qryTranslate;

    DateBox *deFromDate = nullptr;
    DateBox *deToDate = nullptr;
    GridView *cgdSingle = nullptr;
    QComboBox *cmbGroup = nullptr;      // the group-by box; null when hidden

    QAction *atBrowse = nullptr;
    QAction *atFind = nullptr;
    QAction *atExport = nullptr;
    QAction *atPrint = nullptr;
    QAction *atDelete = nullptr;

protected:
    TSingleSearchFrm(const SearchKind &kind, QWidget *parent);
    bool opensMaximized() const override { return true; }

    // Opening; called by the constructor of each search.
    void FormCreate();
    // The window's statement for a condition.
    virtual QString StatementText(const QString &condition) const = 0;
    // The actions of the top panel, in order.
    virtual QList<QAction *> ToolbarActions() const;
    // The delete action; by default the procedure of the kind, if it has one.
    virtual void DeleteRow();
    // Runs before Browse or Find lists rows.
    virtual void BeforeQuery() {}

    // Steps
    void Browse();
    void Find();
    void Export();
    void Print();
    void Delete();
    void Reopen(const QString &keyValue);

    const SearchKind m_kind;

private:
    void buildWindow();
    void Opening();
    // Opening's reads and the grid's columns and sums.
    void SetUpGrid();
    void ensureGridBuilt();
    // Columns and sums made from the list's fields (Opening), unless the window fixes them.
    void BuildColumns();
    void Rights();
    void listRows(const QString &condition);

    bool m_gridBuilt = false;
};
