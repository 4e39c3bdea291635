#pragma once

#include "platform/Recordset.h"
#include "platform/report/Report.h"

#include <QAction>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QWidget;

// One named dataset of a bill: the rows of one statement, under the name the style uses.
class TReportData
{
public:
    explicit TReportData(const QString &name) : UserName(name) {}

    RecordsetPtr Query;         // disconnected rows read through DataManage
    QString UserName;           // the dataset name the style refers to

    void Open(const QString &sql);
};

// A menu item carrying a report style: its kind (extension) and its file name without folder.
class TMenuItemEx : public QAction
{
    Q_OBJECT
public:
    explicit TMenuItemEx(const QString &caption, QObject *owner);
    ~TMenuItemEx() override;

    QString StyleExt;
    QString StyleFile;

    // Gives the item a sub-menu that it owns.
    QMenu *SubMenu();

public slots:
    // Copies the item's style over the default style of its kind; failures are ignored.
    void SetAsDefault();

private:
    QPointer<QMenu> m_subMenu;
};

// Bill printing: reads a document by its id into named datasets, loads the style file from the
// program folder and previews, prints or designs the bill. Preview and designer are modal.
//
// A window that prints bills: its print action calls the kind's printer with "default.<ext>";
// each time the drop-down menu of its print button opens it clears the menu and calls
// BuildStyleMenu(ext, menu, designAction, printAction). A style item triggers the window's
// action with the item's style file in the action's data(); the handler prints with it
// (print action: preview; design action: designer) and does nothing without a current document.
class TReport
{
public:
    TReport();

    ::Report Report;
    DesignerSettings Designer;

    void PrintOrder(const QString &OrderMstID, const QString &StyleFile, bool Preview);
    void PrintTradeBill(const QString &OperateMstID, const QString &StyleFile, bool Output, bool Preview);
    void PrintSaleOutGroup(const QString &OperateMstID, const QString &StyleFile, bool Preview);
    void PrintStoreBill(const QString &OperateMstID, const QString &StyleFile, bool Preview);
    void PrintCheckBill(const QString &OperateMstID, const QString &StyleFile, bool Preview);
    void PrintTransferIn(const QString &OperateMstID, const QString &StyleFile, bool Preview);
    void PrintTransferOut(const QString &OperateMstID, const QString &StyleFile, bool Preview);

    void BuildStyleMenu(const QString &Ext, QMenu *Menu, QAction *DesignAction, QAction *PrintAction);
    bool DesignerSaveReport(::Report &report, bool SaveAs);

    // The balance in capital digits, each followed by four blanks (at least nine digits).
    static QString CapitalText(double balance);
    // Appends blank detail rows until the last page holds LastPageRows lines.
    static void ApplyLastPageRule(const ::Report &report, Recordset &detail);

private:
    enum class Output { Preview, Design, Print };
    struct Statement { QString dataset; QString sql; };
    // A value the running operation gives a variable, and the style's own value of it.
    struct BillValue { QString name; QString value; std::optional<QString> styled; };

    void Run(const std::vector<Statement> &statements, const QString &StyleFile, bool trade, Output output);
    static Output OutputOf(bool Preview) { return Preview ? Output::Preview : Output::Design; }
    void SetBillValue(const QString &name, const QString &value);
    // Writes the designed layout as a style: without the bill's values nobody changed.
    void SaveStyle(const ::Report &report, const QString &path) const;

    QString m_stylePath;        // the style file of the running operation, also when it is missing
    std::vector<BillValue> m_billValues;
};

extern TReport *ReportObj;
