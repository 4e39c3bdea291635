#pragma once

#include "frame/MdiChild.h"
#include "platform/Query.h"
#include "platform/report/Report.h"

#include <QString>

class GridView;
class QAction;
class QComboBox;
class QMenu;
class TPendingStockLabel;

// "库存查询": the stock rows of the login warehouse, with their re-pricing, the alarm levels
// of every row, export and the printed stock list. Every listing runs the queue of take-backs
// first, and the notice names the rows still pending.
class TStoreSearchFrm : public TMdiChildFrm
{
    Q_OBJECT
public:
    explicit TStoreSearchFrm(QWidget *parent = nullptr);

    // Reads the captions and an empty listing before building the grid's columns and sums, so a
    // read that fails (server down) leaves the grid unbuilt for the next listing to build.
    void InitForm();
    // Runs the queue of take-backs, then lists the rows of the login warehouse that satisfy the
    // condition; an empty condition does nothing, and without a login warehouse nothing is listed.
    void OpenQuery(const QString &condition);
    // The level-editing mode: the level columns are shown.
    bool EditingLevels() const;
    bool CanClose() override;

    void atAllExecute();
    void atFindExecute();
    void atChangePriceExecute();
    void atAlarmExecute();
    void atExportExecute();
    void atPrintExecute();
    void atDesignExecute();
    void atExpandExecute();
    void atCollapseExecute();

    QString FLastSql;
    RecordsetPtr qrySingle;
    Query qryTranslate;
    GridView *cgdSingle = nullptr;
    QComboBox *cmbGroup = nullptr;     // the grouping column
    TPendingStockLabel *lblPending = nullptr;   // costs and values still being booked again
    Report frPrint;

    QAction *atAll = nullptr;
    QAction *atFind = nullptr;
    QAction *atChangePrice = nullptr;
    QAction *atAlarm = nullptr;
    QAction *atExport = nullptr;
    QAction *atPrint = nullptr;
    QAction *atDesign = nullptr;
    QAction *atExpand = nullptr;
    QAction *atCollapse = nullptr;
    QMenu *pmPrint = nullptr;

    static QString LayoutFileName();

protected:
    bool opensMaximized() const override { return true; }

private:
    void FormCreate();
    void buildWindow();
    void showListing(RecordsetPtr rows);
    void listRows(const QString &condition);
    void setLevelColumnsVisible(bool visible);
    void saveLevels();
    void ShowChangePrice(const QString &storeId);
    void rereadAt(const QString &storeId);
    void prepareReport(bool design);
    void ensureGridBuilt();

    bool m_gridBuilt = false;
};

extern TStoreSearchFrm *StoreSearchFrm;
