/*
 * Declares the unit definition MDI child. It has two shared recordsets for the UnitType and Unit
 * tables, a grid over the units, and the actions with their handlers. CanClose and eventFilter
 * override hooks of the base window. The private helpers split the work into loading, row
 * filtering, checking and writing, which atSaveExecute runs in that order.
 */
#pragma once

#include "frame/MdiChild.h"
#include "platform/Recordset.h"

class GridView;
class QAction;

// "单位定义": the units of the first unit type, kept in tables UnitType and Unit.
class TUnitDefineFrm : public TMdiChildFrm
{
    Q_OBJECT
public:
    explicit TUnitDefineFrm(QWidget *parent = nullptr);

    bool CanClose() override;
    // Runs inside the save transaction and throws on the first duplicate name it finds.
    void CheckUnitNames();

    RecordsetPtr qryMaster;
    RecordsetPtr qryDetail;
    GridView *cgdDetail = nullptr;
    QAction *atSubNew = nullptr;
    QAction *atSubExport = nullptr;
    QAction *atSubPrint = nullptr;
    QAction *atSubDelete = nullptr;
    QAction *atSave = nullptr;
    QAction *atClose = nullptr;

    // Action handlers; errors are raised to the caller.
    void atSubNewExecute();
    void atSubExportExecute();
    void atSubPrintExecute();
    void atSubDeleteExecute();
    void atSaveExecute();
    void atCloseExecute();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void qryMasterAfterInsert(Recordset &rs);
    void qryDetailAfterInsert(Recordset &rs);
    void followType();
    // Save returns without doing anything unless both recordsets exist.
    bool bothOpen() const { return qryMaster && qryDetail; }

    void checkUnits();
    void writeUnits();
    bool hasAnyPendingChanges();
};

extern TUnitDefineFrm *UnitDefineFrm;
