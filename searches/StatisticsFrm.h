#pragma once

#include "frame/MdiChild.h"
#include "platform/DateBox.h"
#include "platform/Recordset.h"

#include <QString>
#include <QStringList>

#include <vector>

class GridView;
class QAction;
class QComboBox;
class QRadioButton;
class TPendingStockLabel;

// What a statistics window shows: its procedure, the warehouse it sends, its fixed columns,
// sums and print settings.
struct StatisticsKind
{
    enum class Warehouse
    {
        None,       // the procedure takes no warehouse
        Choice,     // the current warehouse or all, by the radio buttons
        Current     // always the login warehouse
    };
    struct Column
    {
        QString field;
        QString caption;
    };

    QString caption;
    QString procedure;
    Warehouse warehouse = Warehouse::None;
    std::vector<Column> columns;
    QStringList footerSums;
    QStringList groupSums;          // none: no grouping offered
    QString printTitle;
    bool shrinkToPageWidth = false;
    bool landscape = false;
    bool maximized = true;
};

// A read-only grid filled by one statistics procedure over a date range, with export and print.
class TStatisticsFrm : public TMdiChildFrm
{
    Q_OBJECT
public:
    void atBrowseExecute();
    void atExportExecute();
    void atPrintExecute();

    // The statement Browse runs for the editors' dates and the chosen warehouse.
    QString BrowseSql(const QDate &from, const QDate &to) const;
    const StatisticsKind &kind() const { return m_kind; }

    RecordsetPtr adospSingle;
    GridView *cgdSingle = nullptr;
    DateBox *deFromDate = nullptr;
    DateBox *deToDate = nullptr;
    QRadioButton *rbCurrent = nullptr;      // warehouse choice only
    QRadioButton *rbAll = nullptr;
    QComboBox *cmbGroup = nullptr;          // with group sums only
    TPendingStockLabel *lblPending = nullptr;   // stock rows whose costs are still being booked again

    QAction *atBrowse = nullptr;
    QAction *atExport = nullptr;
    QAction *atPrint = nullptr;
    QAction *atFind = nullptr;              // no handler
    QAction *atDelete = nullptr;            // no handler

protected:
    TStatisticsFrm(StatisticsKind kind, QWidget *parent);
    bool opensMaximized() const override { return m_kind.maximized; }

private:
    void FormCreate();
    void buildWindow();
    void buildColumns();
    void buildGrouping();
    QString warehouseArgument() const;
    RecordsetPtr emptyRows() const;
    void showRows(RecordsetPtr rows);

    StatisticsKind m_kind;
};
