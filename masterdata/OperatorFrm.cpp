/*
 * Dictionary dialog over the Operator table, with a single editable column for the salesperson's
 * name. The constructor places the grid and a column of buttons, then opens the whole table. New
 * rows get a GUID key, and saving requires a name and proves names unique across all operators.
 */
#include "masterdata/OperatorFrm.h"

#include "frame/PosApplication.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TOperatorFrm::TOperatorFrm(QWidget *owner) : TDictionaryDlg(owner, QStringLiteral("营业员资料"))
{
    atNew = MakeWindowAction(this, QStringLiteral("增加(N)"), QStringLiteral("Ctrl+N"), [this] { btnAddClick(); });
    atDelete = MakeWindowAction(this, QStringLiteral("删除(D)"), QStringLiteral("Ctrl+D"), [this] { btnDeleteClick(); });
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), [this] { btnSaveClick(); });
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), [this] { close(); });

    auto *buttons = new QVBoxLayout;
    for (QAction *action : {atNew, atDelete, atSave, atClose})
        buttons->addWidget(ActionButton(action));
    buttons->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(cgdUser, 1);
    layout->addLayout(buttons);
    resize(360, 320);

    // The list is opened only after the grid and buttons exist; the open goes through runGuarded.
    runGuarded([this] { FormCreate(); });
}

void TOperatorFrm::FormCreate()
{
    openList(QStringLiteral("select * from Operator"), {QStringLiteral("Operator_Name")},
             {QStringLiteral("营业员姓名")});
    // The hook is a static function because it needs no window state, only a new key.
    qryUser->setOnNewRecord(&TOperatorFrm::qryUserAfterInsert);
}

void TOperatorFrm::qryUserAfterInsert(Recordset &rs)
{
    rs.setValue(QStringLiteral("Operator_ID"), NewGuidText());
}

void TOperatorFrm::btnAddClick()
{
    // Operator_Name is the only visible column, so the new row's focus goes there.
    appendRowAndFocus(QStringLiteral("Operator_Name"));
}

void TOperatorFrm::btnDeleteClick()
{
    if (confirmDelete(QStringLiteral("真的要删该记录？")))
        qryUser->deleteRow();
}

void TOperatorFrm::checkRow(const Recordset &rs)
{
    RequireText(rs, QStringLiteral("Operator_Name"), QStringLiteral("营业员姓名不允许为空！"), false);
}

void TOperatorFrm::btnSaveClick()
{
    // The "1=1" filter makes the name check span every operator, unlike the per-direction filter
    // of the operation types.
    saveList({QStringLiteral("Operator"), &TOperatorFrm::checkRow,
              {{QStringLiteral("Operator"), QStringLiteral("营业员姓名"), QStringLiteral("Operator_Name"), QStringLiteral("1=1")}},
              CursorRule::BackUnlessCheckFails});
}
