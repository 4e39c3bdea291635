/*
 * Drives the category tree window through its action methods, with rows made by the fixture's
 * addCategory and addMaterial. New nodes, names and deletions stay in qryType until atSaveExecute
 * writes them. Each test therefore checks the window and the TypeTree table both before and after
 * a save. errorOf captures the message an action refuses with, and dialogs() answers and records
 * questions.
 */
#include "MasterdataFixture.h"

#include "frame/Public.h"
#include "masterdata/TypeTreeFrm.h"
#include "platform/DbTreeList.h"
#include "platform/SqlLiteral.h"

#include <QPushButton>

namespace {

void select(TTypeTreeFrm &window, const QString &id)
{
    // Moves qryType's current record to the row with this TypeTree_ID; both stored and unsaved
    // nodes can be found this way.
    ASSERT_TRUE(PublicObj->LocateText(*window.qryType, QStringLiteral("TypeTree_ID"), id));
}

} // namespace

class TypeTreeFrmTest : public MasterdataTest {};

// Delete refuses a category with a live child (stored or new) or a live material; a voided
// child or a voided material does not block.
TEST_F(TypeTreeFrmTest, DeleteGuards)
{
    const QString withChild = addCategory(QStringLiteral("饮料"));
    addCategory(QStringLiteral("果汁"), withChild);
    const QString withVoidedChild = addCategory(QStringLiteral("零食"));
    // The trailing true makes the child voided.
    addCategory(QStringLiteral("旧零食"), withVoidedChild, true);
    const QString inUse = addCategory(QStringLiteral("日用品"));
    addMaterial(QStringLiteral("A1"), QStringLiteral("牙刷"), inUse);
    const QString voidedUse = addCategory(QStringLiteral("文具"));
    addMaterial(QStringLiteral("A2"), QStringLiteral("铅笔"), voidedUse, {}, true);
    const QString getsNewChild = addCategory(QStringLiteral("烟酒"));

    TTypeTreeFrm window;
    select(window, getsNewChild);
    // This unsaved child blocks deleting getsNewChild, although the table holds no child row for
    // it.
    window.atSubNodeExecute();
    window.qryType->setValue(QStringLiteral("Type_Name"), QStringLiteral("白酒"));

    struct Case { QString id; QString message; };
    const Case cases[] = {
        {withChild, QStringLiteral("此类别下面还有子类别，不允许删除！")},
        {getsNewChild, QStringLiteral("此类别下面还有子类别，不允许删除！")},
        {inUse, QStringLiteral("此类别正在使用中，不允许删除！")},
        {withVoidedChild, {}},
        {voidedUse, {}},
    };
    for (const Case &c : cases) {
        select(window, c.id);
        // Answers Yes to the delete confirmation, in case one is asked.
        dialogs().answerYes();
        EXPECT_EQ(errorOf([&] { window.atDeleteExecute(); }), c.message) << c.id.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(window.CurrentTypeTreeId(), c.id) << "the refused node stays current";
        }
    }
    // Deletion sets Is_Deleted only on save, so only 旧零食, voided by the fixture, has it set so
    // far.
    EXPECT_EQ(count(QStringLiteral("TypeTree"), QStringLiteral("Is_Deleted")), 1) << "nothing before the save";

    window.atSaveExecute();
    // The one voided row plus the two allowed deletions, withVoidedChild and voidedUse, gives 3;
    // the refused nodes stay live.
    EXPECT_EQ(count(QStringLiteral("TypeTree"), QStringLiteral("Is_Deleted")), 3);
    EXPECT_TRUE(scalar(QStringLiteral("select Is_Deleted from TypeTree where TypeTree_ID='%1'").arg(withVoidedChild)).toBool());
    EXPECT_TRUE(scalar(QStringLiteral("select Is_Deleted from TypeTree where TypeTree_ID='%1'").arg(voidedUse)).toBool());
    EXPECT_FALSE(scalar(QStringLiteral("select Is_Deleted from TypeTree where TypeTree_ID='%1'").arg(inUse)).toBool());
    EXPECT_TRUE(dialogs().shown(QStringLiteral("数据保存成功！")));
}

// A node never saved is removed without any database change; its voided sibling is not touched.
TEST_F(TypeTreeFrmTest, UnsavedNodeIsRemovedWithoutDatabaseChange)
{
    addCategory(QStringLiteral("饮料"));
    TTypeTreeFrm window;
    window.atRootNodeExecute();
    window.qryType->setValue(QStringLiteral("Type_Name"), QStringLiteral("新类别"));
    window.qryType->post();
    ASSERT_EQ(window.dtlType->topLevelItemCount(), 2);

    dialogs().answerYes();
    // The node has no stored row, so deleting it only drops it from the tree and the pending
    // changes; the later save leaves the single stored row.
    window.atDeleteExecute();
    EXPECT_EQ(window.dtlType->topLevelItemCount(), 1);
    EXPECT_FALSE(window.qryType->hasPendingChanges());
    window.atSaveExecute();
    EXPECT_EQ(count(QStringLiteral("TypeTree")), 1);
}

// Root, sibling and child nodes, a child of an unsaved node, and the empty-name check.
TEST_F(TypeTreeFrmTest, AddNodesAndSave)
{
    TTypeTreeFrm window;
    window.atRootNodeExecute();
    window.qryType->setValue(QStringLiteral("Type_Name"), QStringLiteral("食品"));
    const QString root = window.CurrentTypeTreeId();
    window.atSubNodeExecute();
    window.qryType->setValue(QStringLiteral("Type_Name"), QStringLiteral("糖果"));
    // Adds an unnamed sibling of 糖果 under 食品.
    window.atNodeExecute();
    // The empty name stops the whole save, so none of the three new nodes reaches the table.
    EXPECT_EQ(errorOf([&] { window.atSaveExecute(); }), QStringLiteral("类别名称不允许为空！"));
    EXPECT_EQ(count(QStringLiteral("TypeTree")), 0);

    window.qryType->setValue(QStringLiteral("Type_Name"), QStringLiteral("饼干"));
    // The root is still unsaved yet can be selected; the next atNodeExecute makes a top-level
    // sibling of it.
    select(window, root);
    window.atNodeExecute();
    window.qryType->setValue(QStringLiteral("Type_Name"), QStringLiteral("饮品"));
    window.atSaveExecute();

    // 糖果 and 饼干 sit under 食品, while 食品 and 饮品 are top level; the children keep the id the root got
    // before it was stored.
    EXPECT_EQ(count(QStringLiteral("TypeTree"), QStringLiteral("Parent_ID=") + Sql::quoted(root)), 2);
    EXPECT_EQ(count(QStringLiteral("TypeTree"), QStringLiteral("Parent_ID is null")), 2);
    EXPECT_FALSE(window.qryType->hasPendingChanges());
}

// The picker refuses a category that was never saved; a stored one is chosen after the
// unsaved-changes question.
TEST_F(TypeTreeFrmTest, PickerChoosesOnlyStoredCategories)
{
    const QString stored = addCategory(QStringLiteral("饮料"));
    TTypeTreeFrm window;
    // Picker mode shows the confirm button and hides the return button.
    window.SetPickerMode(true);
    EXPECT_TRUE(window.btnYes->isVisibleTo(&window));
    EXPECT_FALSE(window.btnReturn->isVisibleTo(&window));

    window.atRootNodeExecute();
    window.qryType->setValue(QStringLiteral("Type_Name"), QStringLiteral("新类别"));
    EXPECT_EQ(errorOf([&] { window.atYesExecute(); }), QStringLiteral("所选类别尚未保存，请先保存后再选择！"));

    select(window, stored);
    dialogs().answerYes();
    // The unsaved new root is still pending, so confirming asks the close question; once it is
    // answered Yes, the dialog is accepted and reports the stored category.
    window.atYesExecute();
    EXPECT_TRUE(dialogs().shown(QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？")));
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.CurrentTypeTreeId(), stored);
    EXPECT_EQ(window.CurrentTypeName(), QStringLiteral("饮料"));
}
