/*
 * The warehouse dialog builds on TDictionaryDlg. It creates its actions and layout, reads
 * uv_Department into the grid, installs the new-row and before-post hooks, and offers a letter
 * choice for the code column. Delete runs PublicObj->CheckNotStored before removing the row. Save
 * passes a row check and two whole-table duplicate checks to saveList with the AlwaysBack cursor
 * rule.
 */
#include "masterdata/DepartmentFrm.h"

#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "platform/ChoiceDelegate.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// These six flags are all set to false on every new row.
const QStringList ColorAndSpecFlags = {
    QStringLiteral("Is_ShowColor"), QStringLiteral("Is_BuyColor"), QStringLiteral("Is_SaleColor"),
    QStringLiteral("Is_ShowSpec"),  QStringLiteral("Is_BuySpec"),  QStringLiteral("Is_SaleSpec")};

} // namespace

TDepartmentFrm::TDepartmentFrm(QWidget *owner) : TDictionaryDlg(owner, QStringLiteral("仓库定义"))
{
    atNew = MakeWindowAction(this, QStringLiteral("增加(N)"), QStringLiteral("Ctrl+N"), [this] { btnAddClick(); });
    atDelete = MakeWindowAction(this, QStringLiteral("删除(D)"), QStringLiteral("Ctrl+D"), [this] { atDeleteExecute(); });
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), [this] { btnSaveClick(); });
    atExport = MakeWindowAction(this, QStringLiteral("导出(E)"), QStringLiteral("Ctrl+E"), [this] { atExportExecute(); });
    atPrint = MakeWindowAction(this, QStringLiteral("打印"), QStringLiteral("Ctrl+P"), [this] { atPrintExecute(); });
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), [this] { close(); });

    auto *tools = new QHBoxLayout;
    // The toolbar gets buttons for new, delete, save, export and close, in that order.
    for (QAction *action : {atNew, atDelete, atSave, atExport, atClose})
        tools->addWidget(ActionButton(action));
    tools->addStretch();

    auto *note = new QLabel(QStringLiteral("注意：仓库信息更改后需要重新登录才能生效！"));
    note->setStyleSheet(QStringLiteral("color: red;"));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(cgdSingle, 1);
    layout->addWidget(note);
    resize(520, 360);

    // FormCreate runs inside runGuarded, after the grid has been placed in the layout.
    runGuarded([this] { FormCreate(); });
}

QStringList TDepartmentFrm::DepartmentNumbers()
{
    QStringList letters;
    // This yields 26 one-letter strings, "A" through "Z", relying on the letters having
    // consecutive character codes.
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        letters << QString(QLatin1Char(letter));
    return letters;
}

void TDepartmentFrm::FormCreate()
{
    openList(QStringLiteral("select * from uv_Department order by Rec_No"),
             {QStringLiteral("Department_No"), QStringLiteral("Department_Name"), QStringLiteral("Remark"),
              QStringLiteral("Is_Deleted")},
             {QStringLiteral("仓库代码"), QStringLiteral("仓库名称"), QStringLiteral("备注"), QStringLiteral("是否作废")});
    // The hooks fill in defaults when a row is created and clear dependent flags each time a row
    // is posted.
    qrySingle->setOnNewRecord(&TDepartmentFrm::qrySingleAfterInsert);
    qrySingle->setBeforePost(&TDepartmentFrm::qrySingleBeforePost);
    // The Department_No column is edited through a ChoiceDelegate that offers the 26 letters.
    cgdSingle->tableView()->setItemDelegateForColumn(cgdSingle->columnOf(QStringLiteral("Department_No")),
                                                     new ChoiceDelegate(TDepartmentFrm::DepartmentNumbers(), cgdSingle, 13));
}

void TDepartmentFrm::qrySingleAfterInsert(Recordset &rs)
{
    rs.setValue(QStringLiteral("Department_ID"), NewGuidText());
    // Every new row starts with code "A", the first allowed letter; a clash with an existing
    // warehouse is caught by the duplicate check at save time.
    rs.setValue(QStringLiteral("Department_No"), QStringLiteral("A"));
    for (const QString &flag : ColorAndSpecFlags)
        rs.setValue(flag, false);
    rs.setValue(QStringLiteral("Is_Deleted"), false);
}

// Colours or sizes that are not shown are neither bought nor sold by them.
void TDepartmentFrm::qrySingleBeforePost(Recordset &rs)
{
    // Example: Is_ShowColor false with Is_BuyColor true posts with both Is_BuyColor and
    // Is_SaleColor false; the size flags follow the same rule through Is_ShowSpec.
    if (!rs.flag(QStringLiteral("Is_ShowColor"))) {
        rs.setValue(QStringLiteral("Is_BuyColor"), false);
        rs.setValue(QStringLiteral("Is_SaleColor"), false);
    }
    if (!rs.flag(QStringLiteral("Is_ShowSpec"))) {
        rs.setValue(QStringLiteral("Is_BuySpec"), false);
        rs.setValue(QStringLiteral("Is_SaleSpec"), false);
    }
}

void TDepartmentFrm::btnAddClick()
{
    appendRow();
}

void TDepartmentFrm::atDeleteExecute()
{
    // This returns without deleting when the list is empty or the user declines.
    if (!confirmDelete(QStringLiteral("真的要删除此记录吗？")))
        return;
    // The check runs before deleteRow, so if it raises, the row stays in the list.
    PublicObj->CheckNotStored(QStringLiteral("Department"), QStringLiteral("Department_ID"),
                              qrySingle->text(QStringLiteral("Department_ID")));
    qrySingle->deleteRow();
}

void TDepartmentFrm::checkRow(const Recordset &rs)
{
    // Passing true trims the text first, so a code made only of blanks is rejected just like an
    // empty one.
    RequireText(rs, QStringLiteral("Department_No"), QStringLiteral("仓库代码不允许为空！"), true);
    RequireText(rs, QStringLiteral("Department_Name"), QStringLiteral("仓库名称不允许为空！"), true);
}

void TDepartmentFrm::btnSaveClick()
{
    // Both duplicate checks use the where clause "1=1", covering the whole table. AlwaysBack
    // returns the cursor to the remembered row even after a row check fails.
    saveList({QStringLiteral("Department"), &TDepartmentFrm::checkRow,
              {{QStringLiteral("Department"), QStringLiteral("仓库代码"), QStringLiteral("Department_No"), QStringLiteral("1=1")},
               {QStringLiteral("Department"), QStringLiteral("仓库名称"), QStringLiteral("Department_Name"), QStringLiteral("1=1")}},
              CursorRule::AlwaysBack});
}

void TDepartmentFrm::atExportExecute()
{
    PublicObj->ExportGridToExcel(cgdSingle);
}

void TDepartmentFrm::atPrintExecute()
{
    PublicObj->PrintGrid(cgdSingle, QStringLiteral("仓库定义"), false, false, false);
}
