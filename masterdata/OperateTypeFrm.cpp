/*
 * Dictionary dialog over the OperateType rows of one stock direction. The constructor builds the
 * actions and the layout. OpenDirection must come next: it sets the caption and the direction,
 * loads that direction's rows in Record_Number order and hooks the new-row defaults. Saving
 * requires a type name and proves names unique within the same direction only.
 */
#include "masterdata/OperateTypeFrm.h"

#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The caption is left empty here; OpenDirection sets it.
TOperateTypeFrm::TOperateTypeFrm(QWidget *owner) : TDictionaryDlg(owner, QString())
{
    atNew = MakeWindowAction(this, QStringLiteral("增加(N)"), QStringLiteral("Ctrl+N"), [this] { btnAddClick(); });
    atDelete = MakeWindowAction(this, QStringLiteral("删除(D)"), QStringLiteral("Ctrl+D"), [this] { atDeleteExecute(); });
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), [this] { btnSaveClick(); });
    atExport = MakeWindowAction(this, QStringLiteral("导出"), QStringLiteral("Ctrl+E"), [this] { atExportExecute(); });
    atPrint = MakeWindowAction(this, QStringLiteral("打印"), QStringLiteral("Ctrl+P"), [this] { atPrintExecute(); });
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), [this] { close(); });

    auto *tools = new QHBoxLayout;
    for (QAction *action : {atNew, atDelete, atSave, atClose})
        tools->addWidget(ActionButton(action));
    tools->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(cgdSingle, 1);
    resize(420, 340);
}

void TOperateTypeFrm::OpenDirection(const QString &caption, int storeDir)
{
    setWindowTitle(caption);
    // The direction is kept because both the new-row defaults and the uniqueness filter in
    // btnSaveClick read it later.
    FStoreDir = storeDir;
    // storeDir is formatted as a number, so -1 gives "where Store_Dir=-1".
    openList(QStringLiteral("select OperateType_ID, Operate_Type, Store_Dir, Remark from OperateType where Store_Dir=")
                 + QString::number(storeDir) + QStringLiteral(" order by Record_Number"),
             {QStringLiteral("Operate_Type"), QStringLiteral("Remark")},
             {QStringLiteral("类别名称"), QStringLiteral("备注")});
    // The hook goes on the set that openList has just produced, so it has to be installed again on
    // every OpenDirection.
    qrySingle->setOnNewRecord([this](Recordset &rs) { qrySingleAfterInsert(rs); });
}

void TOperateTypeFrm::qrySingleAfterInsert(Recordset &rs)
{
    rs.setValue(QStringLiteral("OperateType_ID"), NewGuidText());
    // A new row takes the window's direction, so the next open of this direction lists it again.
    rs.setValue(QStringLiteral("Store_Dir"), FStoreDir);
}

void TOperateTypeFrm::btnAddClick()
{
    appendRow();
}

void TOperateTypeFrm::atDeleteExecute()
{
    if (confirmDelete(QStringLiteral("真的要删除此类别吗？")))
        qrySingle->deleteRow();
}

void TOperateTypeFrm::checkRow(const Recordset &rs)
{
    RequireText(rs, QStringLiteral("Operate_Type"), QStringLiteral("类别名称不允许为空！"), true);
}

void TOperateTypeFrm::btnSaveClick()
{
    // The uniqueness check is filtered by "Store_Dir=" plus the direction, so the same type name
    // can exist once for stock-in and once for stock-out.
    saveList({QStringLiteral("OperateType"), &TOperateTypeFrm::checkRow,
              {{QStringLiteral("OperateType"), QStringLiteral("类别名称"), QStringLiteral("Operate_Type"),
                QStringLiteral("Store_Dir=") + QString::number(FStoreDir)}},
              CursorRule::NotRemembered});
}

void TOperateTypeFrm::atExportExecute()
{
    PublicObj->ExportGridToExcel(cgdSingle);
}

void TOperateTypeFrm::atPrintExecute()
{
    PublicObj->PrintGrid(cgdSingle, windowTitle(), false, false, false);
}
