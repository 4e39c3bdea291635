/*
 * Edits the material category tree in a dialog. All category rows from uv_TypeTree live in one
 * recordset, which a DbTreeList shows by linking TypeTree_ID to Parent_ID. The toolbar actions add
 * root, sibling or child rows, remove or void a row, and write all pending rows in one
 * transaction. In picker mode, Yes and No end the dialog instead of Return. A row filter hides
 * voided rows; save and the close check lift it and then, through scope guards, restore it
 * together with the current row and tree updates.
 */
#include "masterdata/TypeTreeFrm.h"

#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/Dialogs.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/DbTreeList.h"
#include "platform/GuidText.h"
#include "platform/SqlLiteral.h"
#include "platform/TypedInput.h"
#include "platform/WindowAction.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

const QString ConnectFailed = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");

// Row filter predicate: a row is kept while its Is_Deleted value converts to false.
bool isLive(const Recordset &rs, int rowIndex)
{
    return !rs.rawValue(rowIndex, rs.fieldIndex(QStringLiteral("Is_Deleted"))).toBool();
}

// A button that fires the action, labelled with the caption or else the action's text. With
// autoDefault off it never becomes the dialog's default button, so Enter pressed while editing the
// tree does not press it.
QPushButton *buttonFor(QAction *action, const QString &caption = {})
{
    auto *button = new QPushButton(caption.isEmpty() ? action->text() : caption);
    button->setToolTip(action->toolTip());
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}

} // namespace

TTypeTreeFrm::TTypeTreeFrm(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("商品类别定义"));
    resize(360, 480);

    // Each shortcut works anywhere in this dialog.
    atRootNode = MakeWindowAction(this, QStringLiteral("增加总分类(R)"), QStringLiteral("Ctrl+R"), &TTypeTreeFrm::atRootNodeExecute, Qt::WindowShortcut);
    atRootNode->setToolTip(QStringLiteral("增加总分类"));
    atNode = MakeWindowAction(this, QStringLiteral("增加分类(F)   "), QStringLiteral("Ctrl+F"), &TTypeTreeFrm::atNodeExecute, Qt::WindowShortcut);
    atNode->setToolTip(QStringLiteral("增加同级分类"));
    atSubNode = MakeWindowAction(this, QStringLiteral("增加子分类(G)"), QStringLiteral("Ctrl+G"), &TTypeTreeFrm::atSubNodeExecute, Qt::WindowShortcut);
    atSubNode->setToolTip(QStringLiteral("增加下一级分类"));
    atDelete = MakeWindowAction(this, QStringLiteral("删除(D)"), QStringLiteral("Ctrl+D"), &TTypeTreeFrm::atDeleteExecute, Qt::WindowShortcut);
    atSave = MakeWindowAction(this, QStringLiteral("保存(S)"), QStringLiteral("Ctrl+S"), &TTypeTreeFrm::atSaveExecute, Qt::WindowShortcut);
    atClose = MakeWindowAction(this, QStringLiteral("返回(Q)"), QStringLiteral("Ctrl+Q"), &TTypeTreeFrm::atCloseExecute, Qt::WindowShortcut);
    atYes = MakeWindowAction(this, QStringLiteral("确定(Y)"), QStringLiteral("Ctrl+Y"), &TTypeTreeFrm::atYesExecute, Qt::WindowShortcut);
    atNo = MakeWindowAction(this, QStringLiteral("取消(N)"), QStringLiteral("Ctrl+N"), &TTypeTreeFrm::atNoExecute, Qt::WindowShortcut);

    auto *tools = new QHBoxLayout;
    tools->addWidget(buttonFor(atRootNode));
    // This button gets its own caption instead of the action's text, which has different trailing
    // padding.
    tools->addWidget(buttonFor(atNode, QStringLiteral("增加分类(F) ")));
    tools->addWidget(buttonFor(atSubNode));
    tools->addWidget(buttonFor(atDelete));
    tools->addWidget(buttonFor(atSave));
    tools->addStretch();

    // Id field, parent field and the field shown as the node text.
    dtlType = new DbTreeList;
    dtlType->setFields(QStringLiteral("TypeTree_ID"), QStringLiteral("Parent_ID"), QStringLiteral("Type_Name"));
    dtlType->setHeaderLabels({QStringLiteral("商品类别")});
    dtlType->setEditable(true);
    dtlType->setToolTip(QStringLiteral("按回车键进入更改状态"));

    btnYes = buttonFor(atYes);
    btnNo = buttonFor(atNo);
    btnReturn = buttonFor(atClose);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btnYes);
    bottom->addWidget(btnNo);
    bottom->addWidget(btnReturn);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(dtlType, 1);
    layout->addLayout(bottom);

    // Non-picker buttons are the default; a caller that wants picking switches the mode after
    // construction.
    SetPickerMode(false);
    runGuarded([this] { FormCreate(); });
}

void TTypeTreeFrm::FormCreate()
{
    LoadTypeTree();
}

void TTypeTreeFrm::LoadTypeTree()
{
    try {
        qryType = DataManage->OpenQuery(QStringLiteral("select * from uv_TypeTree order by Rec_No"));
    } catch (const std::exception &) {
        throw AppException(ConnectFailed);
    }
    // The hook and the filter are set before the tree receives the recordset, so voided rows are
    // never shown and every new row has an id.
    qryType->setOnNewRecord([this](Recordset &rs) { qryTypeAfterInsert(rs); });
    setLiveFilter(true);
    dtlType->setRecordset(qryType);
}

void TTypeTreeFrm::SetPickerMode(bool picker)
{
    btnYes->setVisible(picker);
    btnNo->setVisible(picker);
    btnReturn->setVisible(!picker);
}

// Empty when the recordset is missing or has no rows.
QString TTypeTreeFrm::CurrentTypeTreeId() const
{
    return hasRows() ? qryType->text(QStringLiteral("TypeTree_ID")) : QString();
}

QString TTypeTreeFrm::CurrentTypeName() const
{
    return hasRows() ? qryType->text(QStringLiteral("Type_Name")) : QString();
}

// The filter "Is_Deleted=0": voided nodes are hidden.
void TTypeTreeFrm::setLiveFilter(bool on)
{
    if (on)
        qryType->setRowFilter(isLive);
    else
        qryType->setRowFilter({});
}

// Every appended row gets a fresh GUID and starts live. Parent_ID is set only by addNode.
void TTypeTreeFrm::qryTypeAfterInsert(Recordset &rs)
{
    rs.setValue(QStringLiteral("TypeTree_ID"), NewGuidText());
    rs.setValue(QStringLiteral("Is_Deleted"), false);
}

// Append, set the parent, post, then start editing the new node in the tree. An empty parentId
// leaves Parent_ID unset, which makes a root node.
void TTypeTreeFrm::addNode(const QString &parentId)
{
    qryType->append();
    if (!parentId.isEmpty())
        qryType->setValue(QStringLiteral("Parent_ID"), parentId);
    qryType->post();
    dtlType->editCurrent();
}

// A root needs only an open recordset; a sibling or child also needs a current row.
void TTypeTreeFrm::atRootNodeExecute()
{
    if (qryType)
        addNode({});
}

// A sibling takes the current row's parent. For example, when the current node has Parent_ID "A",
// the new node also goes under "A".
void TTypeTreeFrm::atNodeExecute()
{
    if (hasRows())
        addNode(qryType->text(QStringLiteral("Parent_ID")));
}

void TTypeTreeFrm::atSubNodeExecute()
{
    if (hasRows())
        addNode(qryType->text(QStringLiteral("TypeTree_ID")));
}

void TTypeTreeFrm::atDeleteExecute()
{
    if (!hasRows() || !Dialogs::ask(QStringLiteral("真的要删除此记录吗？"), QStringLiteral("确认"), this))
        return;
    // The guard ends the tree update even when deleteCurrentNode throws.
    dtlType->beginUpdate();
    const auto resume = qScopeGuard([this] { dtlType->endUpdate(); });
    deleteCurrentNode();
}

// The bookmark is taken first because LocateText moves the current row.
void TTypeTreeFrm::deleteCurrentNode()
{
    const Recordset::Bookmark node = qryType->bookmark();
    const QString id = qryType->text(QStringLiteral("TypeTree_ID"));

    Query &query = CommonDm->qryPublic;
    query.close();
    // Only materials that are not deleted block the delete.
    query.setSql(QStringLiteral("select * from Material where Is_Deleted=false and TypeTree_ID=") + Sql::quoted(id));
    query.open();
    if (!query.rs().isEmpty())
        throw AppException(QStringLiteral("此类别正在使用中，不允许删除！"));

    // The scan sees only live rows, unsaved ones included: a voided child does not block.
    if (PublicObj->LocateText(*qryType, QStringLiteral("Parent_ID"), id)) {
        // The current row is restored before the throw, so the user stays on the node they chose.
        qryType->gotoBookmark(node);
        throw AppException(QStringLiteral("此类别下面还有子类别，不允许删除！"));
    }
    qryType->gotoBookmark(node);

    // A node with no row in TypeTree was never saved, so it is simply dropped. A stored node is
    // marked voided and posted so the save writes it, and the filter is reapplied so the node
    // disappears.
    query.close();
    query.setSql(QStringLiteral("select * from TypeTree where TypeTree_ID=") + Sql::quoted(id));
    query.open();
    if (query.rs().isEmpty()) {
        qryType->deleteRow();
    } else {
        qryType->setValue(QStringLiteral("Is_Deleted"), true);
        qryType->post();
        setLiveFilter(true);
    }
    qryType->first();
}

void TTypeTreeFrm::atSaveExecute()
{
    if (!qryType)
        return;
    // Post commits a pending in-tree edit before the bookmark and the checks.
    qryType->post();
    const Recordset::Bookmark node = qryType->bookmark();
    dtlType->beginUpdate();
    // With the filter off, the name check and the save see voided rows too. The guard restores the
    // filter, the current row and tree updates, whether the save succeeds or throws.
    setLiveFilter(false);
    const auto restore = qScopeGuard([this, node] {
        setLiveFilter(true);
        qryType->gotoBookmark(node);
        dtlType->endUpdate();
    });
    checkNames();
    writeTree();
    Dialogs::info(QStringLiteral("数据保存成功！"), this);
}

// Every row, voided ones too: a name may be blanks, never empty.
void TTypeTreeFrm::checkNames()
{
    for (qryType->first(); !qryType->eof(); qryType->next()) {
        if (qryType->text(QStringLiteral("Type_Name")).isEmpty())
            throw AppException(QStringLiteral("类别名称不允许为空！"));
    }
}

// The rows stay pending until the commit has succeeded, so a failed save can be repeated.
void TTypeTreeFrm::writeTree()
{
    // The whole change set of TypeTree is written inside one transaction on the common connection.
    CommonDm->ADOCnt.runInTransaction([this] { DataManage->SaveDataSet(QStringLiteral("TypeTree"), *qryType); });
}

void TTypeTreeFrm::atCloseExecute()
{
    close();
}

void TTypeTreeFrm::atYesExecute()
{
    // A node that was never saved does not exist for the materials that would take it.
    if (hasRows() && qryType->status() == UpdateStatus::Inserted)
        throw AppException(QStringLiteral("所选类别尚未保存，请先保存后再选择！"));
    done(QDialog::Accepted);
}

void TTypeTreeFrm::atNoExecute()
{
    done(QDialog::Rejected);
}

// Both Yes and No end here, and so does a Esc or close, through QDialog's reject. The dialog stays
// open when the typed value cannot be stored or the user declines to lose changes.
void TTypeTreeFrm::done(int result)
{
    if (!TypedInput::Store(this) || !FormCloseQuery())
        return;
    QDialog::done(result);
}

bool TTypeTreeFrm::FormCloseQuery()
{
    // Without a recordset there is nothing to lose.
    if (!qryType)
        return true;
    const Recordset::Bookmark node = qryType->bookmark();
    dtlType->beginUpdate();
    // The filter is lifted so that ConfirmClose also sees voided rows. The guard restores the view
    // afterwards.
    setLiveFilter(false);
    const auto restore = qScopeGuard([this, node] {
        setLiveFilter(true);
        qryType->gotoBookmark(node);
        dtlType->endUpdate();
    });
    return PublicObj->ConfirmClose(this, windowTitle(), qryType.get());
}
