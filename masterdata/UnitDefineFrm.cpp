/*
 * Edits unit types and their units as master and detail recordsets. qryMaster holds the UnitType
 * rows and qryDetail the Unit rows. A row filter on qryDetail limits the grid to the units of one
 * type. Insert hooks give new rows GUID ids, and a new unit takes the current type's id. Save
 * posts both recordsets and checks every type and unit. It then writes both tables in one
 * transaction, which also runs database checks for duplicate names. Closing asks for confirmation
 * while either recordset has pending changes.
 */
#include "masterdata/UnitDefineFrm.h"

#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/KeyPreview.h"
#include "platform/SqlLiteral.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Global pointer to the window; it starts null and nothing in this file assigns it.
TUnitDefineFrm *UnitDefineFrm = nullptr;

namespace {

const QString ConnectFailed = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");

} // namespace

TUnitDefineFrm::TUnitDefineFrm(QWidget *parent) : TMdiChildFrm(parent)
{
    setWindowTitle(QStringLiteral("单位定义"));

    atSubNew = MakeWindowAction(this, QStringLiteral("新增(K)"), QStringLiteral("Ctrl+K"), &TUnitDefineFrm::atSubNewExecute);
    atSubExport = MakeWindowAction(this, QStringLiteral("导出(T)"), QStringLiteral("Ctrl+T"), &TUnitDefineFrm::atSubExportExecute);
    atSubPrint = MakeWindowAction(this, QStringLiteral("打印(Y)"), QStringLiteral("Ctrl+Y"), &TUnitDefineFrm::atSubPrintExecute);
    atSubDelete = MakeWindowAction(this, QStringLiteral("删除(L)"), QStringLiteral("Ctrl+L"), &TUnitDefineFrm::atSubDeleteExecute);
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), &TUnitDefineFrm::atSaveExecute);
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), &TUnitDefineFrm::atCloseExecute);

    auto *tools = new QHBoxLayout;
    // Buttons appear in this order, not in the order the actions were made.
    for (QAction *action : {atSubNew, atSubDelete, atSave, atSubExport, atSubPrint, atClose})
        tools->addWidget(ActionButton(action));
    tools->addStretch();

    cgdDetail = new GridView;
    auto *rule = new QLabel(QStringLiteral("相同类别的单位，其换算关系为：单位1×倍数1=单位2×倍数2=单位3×倍数3..."));
    rule->setStyleSheet(QStringLiteral("color: red;"));
    rule->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(cgdDetail, 1);
    layout->addWidget(rule);
    // Its size when it opens on its own; maximised, as when another window is, it fills the area.
    resize(460, 420);

    // Loading runs after the layout exists, because FormCreate fills cgdDetail.
    runGuarded([this] { FormCreate(); });
    InstallKeyPreview(this, this);
}

void TUnitDefineFrm::FormCreate()
{
    try {
        qryMaster = DataManage->OpenQuery(QStringLiteral(
            "select UnitType_ID, UnitType_Name, Remark, Is_Deleted from UnitType order by Record_Number"));
        qryDetail = DataManage->OpenQuery(QStringLiteral(
            "select Unit_ID, UnitType_ID, Unit_Name, Multiple, Remark, Is_Deleted from Unit order by Record_Number"));
        // The hooks are set before the seed append below, so the seeded type also gets an id and
        // Is_Deleted false.
        qryMaster->setOnNewRecord([this](Recordset &rs) { qryMasterAfterInsert(rs); });
        qryDetail->setOnNewRecord([this](Recordset &rs) { qryDetailAfterInsert(rs); });
        // An empty UnitType table gets one type named "数量". It is posted only locally and is
        // stored by the first save.
        if (qryMaster->isEmpty()) {
            qryMaster->append();
            qryMaster->setValue(QStringLiteral("UnitType_Name"), QStringLiteral("数量"));
            qryMaster->post();
        }
        // Moving to the first type before followType makes the grid open on that type's units.
        qryMaster->first();
    } catch (const std::exception &) {
        throw AppException(ConnectFailed);
    }
    followType();
    cgdDetail->setRecordset(qryDetail);
    // The columns are chosen after setRecordset, once the grid has the recordset's fields.
    cgdDetail->setColumns({QStringLiteral("Unit_Name"), QStringLiteral("Remark"), QStringLiteral("Is_Deleted")});
    cgdDetail->setCaption(QStringLiteral("Unit_Name"), QStringLiteral("单位名称"));
    cgdDetail->setCaption(QStringLiteral("Remark"), QStringLiteral("备注"));
    cgdDetail->setCaption(QStringLiteral("Is_Deleted"), QStringLiteral("已作废"));
    cgdDetail->bestFit();
}

void TUnitDefineFrm::qryMasterAfterInsert(Recordset &rs)
{
    rs.setValue(QStringLiteral("UnitType_ID"), NewGuidText());
    rs.setValue(QStringLiteral("Is_Deleted"), false);
}

void TUnitDefineFrm::qryDetailAfterInsert(Recordset &rs)
{
    rs.setValue(QStringLiteral("Unit_ID"), NewGuidText());
    // Multiple starts at 1. UnitType_ID comes from the current type, so the new unit passes the
    // current filter; with no type, UnitType_ID stays unset.
    rs.setValue(QStringLiteral("Multiple"), 1);
    rs.setValue(QStringLiteral("Is_Deleted"), false);
    if (qryMaster && !qryMaster->isEmpty())
        rs.setValue(QStringLiteral("UnitType_ID"), qryMaster->text(QStringLiteral("UnitType_ID")));
}

// The units follow the current unit type.
void TUnitDefineFrm::followType()
{
    if (!qryDetail)
        return;
    // typeId is captured by value, so the filter keeps this type until followType runs again;
    // moving in qryMaster alone does not refilter. With no type, typeId is empty.
    const QString typeId = qryMaster && !qryMaster->isEmpty() ? qryMaster->text(QStringLiteral("UnitType_ID"))
                                                              : QString();
    qryDetail->setRowFilter([typeId](const Recordset &rs, int row) {
        return rs.rawValue(row, rs.fieldIndex(QStringLiteral("UnitType_ID"))).toString() == typeId;
    });
}

void TUnitDefineFrm::atSubNewExecute()
{
    if (!qryMaster || qryMaster->isEmpty() || !qryDetail)
        return;
    // The hook fills the new row. Posting it empties no field, and the focus then goes to its
    // Unit_Name cell for typing.
    qryDetail->append();
    qryDetail->post();
    QTableView *table = cgdDetail->tableView();
    table->setFocus();
    const int column = cgdDetail->columnOf(QStringLiteral("Unit_Name"));
    table->setCurrentIndex(table->model()->index(qryDetail->recNo(), column));
}

void TUnitDefineFrm::atSubExportExecute()
{
    PublicObj->ExportGridToExcel(cgdDetail);
}

void TUnitDefineFrm::atSubPrintExecute()
{
    PublicObj->PrintGrid(cgdDetail, QStringLiteral("单位"), false, false, false);
}

void TUnitDefineFrm::atSubDeleteExecute()
{
    if (!qryDetail || qryDetail->isEmpty()
        || !Dialogs::ask(QStringLiteral("真的要删除此单位吗？"), QStringLiteral("确认"), this))
        return;
    // This check runs before deleteRow, so if it throws the unit stays.
    PublicObj->CheckNotStored(QStringLiteral("Unit"), QStringLiteral("Unit_ID"),
                              qryDetail->text(QStringLiteral("Unit_ID")));
    qryDetail->deleteRow();
}

void TUnitDefineFrm::atSaveExecute()
{
    if (!bothOpen())
        return;
    // Posting both recordsets commits any in-grid edit before the checks read the rows.
    qryMaster->post();
    qryDetail->post();
    checkUnits();
    writeUnits();
    Dialogs::info(QStringLiteral("数据保存成功！"), this);
}

// Each unit type from the first, then each of its units; the failing row stays current.
void TUnitDefineFrm::checkUnits()
{
    // Names are trimmed, so a name of blanks only is refused. A Multiple of 0 or -2 is refused;
    // 0.5 passes. After a throw, the failing type stays current with its units filtered in and the
    // failing unit current. On success, the first type is shown again.
    for (qryMaster->first(); !qryMaster->eof(); qryMaster->next()) {
        if (qryMaster->text(QStringLiteral("UnitType_Name")).trimmed().isEmpty())
            throw AppException(QStringLiteral("单位类别不允许为空！"));
        followType();
        for (qryDetail->first(); !qryDetail->eof(); qryDetail->next()) {
            if (qryDetail->text(QStringLiteral("Unit_Name")).trimmed().isEmpty())
                throw AppException(QStringLiteral("单位名称不允许为空！"));
            if (qryDetail->number(QStringLiteral("Multiple")) <= 0)
                throw AppException(QStringLiteral("换算倍数必须大于零！"));
        }
    }
    qryMaster->first();
    followType();
}

// Both change sets in one transaction; the rows stay pending until the commit has succeeded.
void TUnitDefineFrm::writeUnits()
{
    // Types are saved first, then units, and only then are the duplicate checks run on the saved
    // data. A duplicate therefore throws before the transaction ends.
    CommonDm->ADOCnt.runInTransaction([this] {
        DataManage->SaveDataSet(QStringLiteral("UnitType"), *qryMaster);
        DataManage->SaveDataSet(QStringLiteral("Unit"), *qryDetail);
        PublicObj->CheckDuplicate(QStringLiteral("UnitType"), QStringLiteral("单位类别"),
                                  QStringLiteral("UnitType_Name"), QStringLiteral("Is_Deleted=false"));
        CheckUnitNames();
    });
}

void TUnitDefineFrm::CheckUnitNames()
{
    Query &query = CommonDm->qryPublic;
    try {
        query.close();
        // Groups the units by type and name. For example, two units named "box" in one type give
        // Rec_Count 2. Only the first such group is reported.
        query.setSql(QStringLiteral(" select UnitType_ID,UnitType_Name,Unit_Name,count(*) as Rec_Count from uv_UnitFull"
                                    " group by UnitType_ID,UnitType_Name,Unit_Name having count(*)>1"));
        query.open();
    } catch (const std::exception &) {
        // A failed check query gets its own message, not the connection-failed one.
        throw AppException(QStringLiteral("连接数据库失败！"));
    }
    const Recordset &rs = query.rs();
    if (rs.isEmpty())
        return;
    throw AppException(QStringLiteral("单位类别") + rs.text(QStringLiteral("UnitType_Name"))
                       + QStringLiteral("中不能出现相同的单位名称") + QLatin1Char('"')
                       + rs.text(QStringLiteral("Unit_Name")) + QLatin1Char('"') + QStringLiteral("！"));
}

void TUnitDefineFrm::atCloseExecute()
{
    close();
}

bool TUnitDefineFrm::hasAnyPendingChanges()
{
    // The check covers both recordsets.
    return PublicObj->HasPendingChanges(qryMaster.get()) || PublicObj->HasPendingChanges(qryDetail.get());
}

// The change sets and the pending-change test cover the units of every type, shown or not.
bool TUnitDefineFrm::CanClose()
{
    if (!hasAnyPendingChanges())
        return true;
    return Dialogs::ask(QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？"), windowTitle(), this);
}

// Enter on the flag cell of the last unit adds a unit, wherever the focus is.
bool TUnitDefineFrm::eventFilter(QObject *watched, QEvent *event)
{
    // The event is consumed when it adds a unit; every other event goes to the base filter.
    if (IsEnterKey(event) && cgdDetail->isAtLastRowOf(QStringLiteral("Is_Deleted"))) {
        atSubNew->trigger();
        return true;
    }
    return TMdiChildFrm::eventFilter(watched, event);
}
