#pragma once

#include <QDateTime>
#include <QString>

class GridView;
class Recordset;
struct FieldDef;
class QWidget;

// The program's shared state: who is logged in to which warehouse, the company name, the
// built-in retail customer and the system options; also home of the shared routines.
class TPublic
{
public:
    QString CompanyName;
    QString DepartmentID;
    QString DepartmentName;
    bool ShowColor = false;
    bool BuyColor = false;
    bool SaleColor = false;
    bool ShowSpec = false;
    bool BuySpec = false;
    bool SaleSpec = false;
    QString UserID;
    QString UserName;
    QString RetailCustomerID;
    bool IsShowAlarm = false;
    bool IsFilterMaterial = false;
    bool IsAutoBarcode = false;
    bool IsModifyBarcode = false;
    bool IsSupportTicket = false;
    bool IsSupportDisplay = false;
    int DisplayCOM = 0;
    bool IsSupportBox = false;
    bool IsWholesaleClass = false;
    bool IsPromotion = false;

    void LoadOptions();

    // Grids
    void ExportGridToExcel(GridView *grid);
    void ExportMasterDetailToExcel(GridView *masterGrid, GridView *detailGrid);
    void PrintGrid(GridView *grid, const QString &title, bool shrinkToPageWidth, bool landscape,
                   bool showFooters);
    void ApplyColumnCaptions(const Recordset *translateQuery, Recordset *dataQuery);
    void BuildGridColumns(GridView *view);
    void AddFooterSum(GridView *view, const QString &fieldName);
    void AddGroupSum(GridView *view, const QString &fieldName);
    // A null dataset counts as closed.
    bool HasPendingChanges(Recordset *dataSet);
    bool ConfirmClose(QWidget *owner, const QString &caption, Recordset *dataSet);
    void CheckDuplicate(const QString &tableName, const QString &caption, const QString &fieldName,
                        const QString &where);
    // Refuses the delete of a row already stored in a master-data table: such rows are voided.
    void CheckNotStored(const QString &tableName, const QString &keyField, const QString &keyValue);
    bool LocateText(Recordset &dataSet, const QString &fieldName, const QString &value);
    // Columns that grids built from data and the condition dialog leave out.
    bool IsLeftOutColumn(const QString &fieldName) const;
    // A GUID key: a text column whose name ends in _ID; left out of grids and the condition dialog.
    static bool IsKeyColumn(const FieldDef &field);

    // Look-ups and devices
    double GetMaterialPrice(const QString &materialID, unsigned priceClass);
    double GetStockQty(const QString &materialID, const QString &color, const QString &spec);
    QDateTime GetServerTime();
    void OpenCashBox();
    QString DigitToCapital(QChar digit) const;
    QString SplitLines(const QString &text) const;
    QString GetAppVersion() const;
};

// The version of a program file: the compiled-in version for the running program, empty text
// for a file without version information, "-1" when the file cannot be read.
QString GetFileVersionText(const QString &fileName);

extern TPublic *PublicObj;

// The key of the built-in retail customer, the same on every installation.
inline const QString RetailCustomerKey = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
