/*
 * Tests the user-rights editor TUserFunctionFrm against the database. SetUp adds a four-node
 * function tree and an administrator user. The tests tick tree items, switch the chosen user and
 * the warehouse scope, save, and then count UserFunction rows. One test logs in and builds
 * TMainFrm to see which actions are enabled. A tick's walk through the tree runs only after the
 * event loop turns, so every helper tick processes events before anything is read back.
 */
#include "AdminFixture.h"

#include "admin/UserFunctionFrm.h"
#include "frame/MainFrm.h"
#include "platform/GridView.h"

#include <QAction>
#include <QComboBox>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <set>

namespace {

using Keys = std::set<QString>;

// Added as a user in SetUp; the opening test adds two more users and expects the chooser to hold
// only those two.
const QString Administrator = QStringLiteral("管理员");
// A small tree of our own: group G, branch B under it, leaves L1 and L2 under B.
const QString G = QStringLiteral("{E0000000-0000-0000-0000-000000000001}");
const QString B = QStringLiteral("{E0000000-0000-0000-0000-000000000002}");
const QString L1 = QStringLiteral("{E0000000-0000-0000-0000-000000000003}");
const QString L2 = QStringLiteral("{E0000000-0000-0000-0000-000000000004}");

// Derives from AdminTest for the database helpers exec, count, scalar, addUser, addDepartment and
// logIn.
class UserRightTest : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // Parent_ID '-1' makes G a top-level item; the opening test still expects the first
        // top-level item, ordered by Number, to be the existing one and not G.
        exec(QStringLiteral("insert into FunctionTree(Function_ID, Parent_ID, Number, Function_Name) values"
                            " ('%1', '-1', 9000, '测试组'), ('%2', '%1', 9001, '测试分支'),"
                            " ('%3', '%2', 9002, '叶一'), ('%4', '%2', 9003, '叶二')")
                 .arg(G, B, L1, L2));
        addUser(Administrator);
    }

    void TearDown() override
    {
        // The main window is destroyed before the base fixture tears down, so it never outlives
        // the state the base releases.
        m_main.reset();
        AdminTest::TearDown();
    }

    // Ticks or unticks an option as a click on its check box does, and lets the walk run.
    static void tick(TUserFunctionFrm &frm, const QString &key, bool on)
    {
        // ASSERT_TRUE here returns only from this helper, so the calling test goes on after a
        // missing key.
        QTreeWidgetItem *item = frm.itemOf(key);
        ASSERT_TRUE(item) << key.toStdString();
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        // The check-state change only queues the walk; without this the ancestors and descendants
        // would not be updated yet.
        QApplication::processEvents();
    }

    // Dereferences itemOf for every key without a check, so every key in among must be a loaded
    // tree item.
    static Keys checked(TUserFunctionFrm &frm, const Keys &among)
    {
        Keys keys;
        for (const QString &key : among)
            if (frm.itemOf(key)->checkState(0) == Qt::Checked)
                keys.insert(key);
        return keys;
    }

    // Returns SQL text, not an ID, so it can be passed straight to links as the function fragment.
    static QString functionOf(const QString &action)
    {
        return QStringLiteral("(select Function_ID from FunctionTree where Action_Name='%1')").arg(action);
    }

    // function is a raw SQL fragment: callers pass Sql::quoted(key), a subquery, or the literal
    // '-1'. An empty department counts the every-warehouse rows, where Department_ID is null.
    int links(const QString &user, const QString &function, const QString &department = {})
    {
        return count(QStringLiteral("UserFunction"),
                     QStringLiteral("User_ID=%1 and Function_ID=%2 and ").arg(Sql::quoted(user), function)
                         + (department.isEmpty() ? QStringLiteral("Department_ID is null")
                                                 : QStringLiteral("Department_ID=") + Sql::quoted(department)));
    }

    // rbLimit is clicked first so the department combo applies. findData returns -1 for an unknown
    // ID, which leaves the combo with no selection.
    static void chooseDepartment(TUserFunctionFrm &frm, const QString &departmentID)
    {
        frm.rbLimit->click();
        frm.lcbDepartment->setCurrentIndex(frm.lcbDepartment->findData(departmentID));
    }

    // Each call logs in again and replaces m_main, so the previous main window is destroyed and
    // the new one reads the rights of this login.
    bool enabledAfterLogin(const QString &user, const QString &userName, const QString &department,
                           const QString &action)
    {
        logIn(user, userName, department, QStringLiteral("仓库"));
        m_main = std::make_unique<TMainFrm>();
        return m_main->action(action)->isEnabled();
    }

    std::unique_ptr<TMainFrm> m_main;
};

} // namespace

// A deleted department is inserted so the department combo can be shown to skip it; only the one
// live department appears.
TEST_F(UserRightTest, ChoosersOptionsAndWarehousesOnOpening)
{
    addUser(QStringLiteral("张三"));
    addUser(QStringLiteral("李四"));
    addDepartment(QStringLiteral("门店"));
    exec(QStringLiteral("insert into Department(Department_Name, Is_Deleted) values('旧仓', true)"));
    TUserFunctionFrm frm;
    frm.show();
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("用户权限设置"));
    ASSERT_EQ(frm.qryChooser->recordCount(), 2);   // never the administrator
    EXPECT_EQ(frm.qryChooser->text(QStringLiteral("User_Name")), QStringLiteral("张三"));
    EXPECT_EQ(frm.grdChooser->rowCount(), 2);
    EXPECT_TRUE(frm.rbNone->isChecked());
    ASSERT_EQ(frm.lcbDepartment->count(), 1);
    EXPECT_EQ(frm.lcbDepartment->itemText(0), QStringLiteral("门店"));

    QTreeWidgetItem *group = frm.itemOf(G);
    ASSERT_TRUE(group);
    EXPECT_EQ(frm.dtlOption->indexOfTopLevelItem(group) >= 0, true);
    EXPECT_EQ(frm.itemOf(L2)->parent(), frm.itemOf(B));
    EXPECT_EQ(frm.dtlOption->topLevelItem(0)->text(1), QStringLiteral("系统管理"));   // in number order
    EXPECT_TRUE(frm.itemOf(L1)->parent()->isExpanded());
    EXPECT_TRUE(checked(frm, {G, B, L1, L2}).empty());
}

// Each step applies to the result of the one before it, so the table's order matters; for example,
// unticking B in the third step leaves only G.
TEST_F(UserRightTest, TickingWalksUpAndDownTheTree)
{
    const QString user = addUser(QStringLiteral("张三"));
    TUserFunctionFrm frm;
    frm.show();
    const struct
    {
        const char *step;
        QString key;
        bool on;
        Keys expected;
    } steps[] = {
        {"a leaf ticks every ancestor", L1, true, {G, B, L1}},
        {"unticking it keeps the ancestors", L1, false, {G, B}},
        {"a branch with no ticked child", B, false, {G}},
        {"a branch ticks its descendants", B, true, {G, B, L1, L2}},
        {"unticking it unticks all of them", B, false, {G}},
        {"the group off", G, false, {}},
        {"the group on", G, true, {G, B, L1, L2}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        tick(frm, s.key, s.on);
        EXPECT_EQ(checked(frm, {G, B, L1, L2}), s.expected);
    }
    // Saves every tick of the table at once for the one chosen user.
    frm.atSaveExecute();
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("数据保存成功！"));
    for (const QString &key : {G, B, L1, L2})
        EXPECT_EQ(links(user, Sql::quoted(key)), 1) << key.toStdString();
    // The walk above the top stops only at an empty key: the top's parent gets its row too.
    EXPECT_EQ(links(user, QStringLiteral("'-1'")), 1);
    EXPECT_FALSE(frm.qryLinker->hasPendingChanges());

    // Stored links are read back when the editor opens again, and unticking deletes them.
    TUserFunctionFrm again;
    again.show();
    EXPECT_EQ(checked(again, {G, B, L1, L2}), (Keys{G, B, L1, L2}));
    tick(again, B, false);
    again.atSaveExecute();
    EXPECT_EQ(links(user, Sql::quoted(G)), 1);
    // Unticking B unticks L1 and L2 too, so all three rows go while G's row stays.
    EXPECT_EQ(count(QStringLiteral("UserFunction"), QStringLiteral("Function_ID in ('%1','%2','%3')").arg(B, L1, L2)), 0);
}

// Rights given for one warehouse enable the action only for that user logged in there; rights
// given for every warehouse enable it everywhere. One save writes what several users got.
TEST_F(UserRightTest, RightsOfAWarehouseApplyOnlyThereAfterLogin)
{
    const QString zhang = addUser(QStringLiteral("张三"));
    const QString li = addUser(QStringLiteral("李四"));
    const QString shop = addDepartment(QStringLiteral("门店"));
    const QString depot = addDepartment(QStringLiteral("总仓"));
    const QString unit = QStringLiteral("atUnit");
    const QString company = QStringLiteral("atCompany");
    // Functions are found by Action_Name because their IDs belong to the existing tree, not to the
    // four test nodes.
    const QString unitID = scalar(QStringLiteral("select Function_ID from FunctionTree where Action_Name='atUnit'")).toString();
    const QString companyID =
        scalar(QStringLiteral("select Function_ID from FunctionTree where Action_Name='atCompany'")).toString();
    {
        TUserFunctionFrm frm;
        frm.show();
        // The scope is still every warehouse (rbNone), so this row is stored with a null
        // department.
        tick(frm, unitID, true);                       // 张三, every warehouse
        frm.grdChooser->setCurrentRow(1);              // 李四
        EXPECT_FALSE(frm.itemOf(unitID)->checkState(0) == Qt::Checked);
        chooseDepartment(frm, depot);
        // Ticked after choosing the depot, so the row carries depot's ID.
        tick(frm, companyID, true);                    // 李四, only 总仓
        chooseDepartment(frm, shop);
        EXPECT_FALSE(frm.itemOf(companyID)->checkState(0) == Qt::Checked);
        // Back to the every-warehouse scope, where 李四 has no company right.
        frm.rbNone->click();
        EXPECT_FALSE(frm.itemOf(companyID)->checkState(0) == Qt::Checked);
        frm.grdChooser->setCurrentRow(0);              // 张三's unsaved tick is still there
        EXPECT_TRUE(frm.itemOf(unitID)->checkState(0) == Qt::Checked);
        frm.atSaveExecute();
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("数据保存成功！"));
    }
    EXPECT_EQ(links(zhang, functionOf(unit)), 1);
    EXPECT_EQ(links(li, functionOf(company), depot), 1);
    // Shows that 李四's depot tick did not also produce an every-warehouse row.
    EXPECT_EQ(count(QStringLiteral("UserFunction"), QStringLiteral("User_ID=") + Sql::quoted(li)
                                                        + QStringLiteral(" and Department_ID is null")),
              0);

    const struct
    {
        QString user;
        QString userName;
        QString department;
        QString action;
        bool enabled;
    } cases[] = {
        {li, QStringLiteral("李四"), depot, company, true},
        {li, QStringLiteral("李四"), shop, company, false},
        {zhang, QStringLiteral("张三"), depot, company, false},
        {zhang, QStringLiteral("张三"), shop, unit, true},
        {zhang, QStringLiteral("张三"), depot, unit, true},
        {li, QStringLiteral("李四"), depot, unit, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.userName + c.action + c.department).toStdString());
        EXPECT_EQ(enabledAfterLogin(c.user, c.userName, c.department, c.action), c.enabled);
    }
}

// A row that the database refuses leaves none of the save in the database and every link
// pending, so the same save can be made again.
TEST_F(UserRightTest, ARefusedRowLeavesNoHalfWrittenRights)
{
    const QString user = addUser(QStringLiteral("张三"));
    // The check constraint refuses only L2's row, so saving the whole branch fails after other
    // rows may already be sent.
    exec(QStringLiteral("alter table UserFunction add constraint refuse_leaf check (Function_ID <> '%1')").arg(L2));
    TUserFunctionFrm frm;
    frm.show();
    tick(frm, B, true);
    // ErrorOf returns the error text the save raised; a non-empty text means the save failed.
    EXPECT_FALSE(ErrorOf([&] { frm.atSaveExecute(); }).isEmpty());
    EXPECT_EQ(count(QStringLiteral("UserFunction")), 0);
    EXPECT_TRUE(frm.qryLinker->hasPendingChanges());
    // After the failure every tick still shows for the chosen user, so the same links can be saved
    // again.
    EXPECT_EQ(checked(frm, {G, B, L1, L2}), (Keys{G, B, L1, L2}));   // the filter is back on

    exec(QStringLiteral("alter table UserFunction drop constraint refuse_leaf"));
    frm.atSaveExecute();
    for (const QString &key : {G, B, L1, L2})
        EXPECT_EQ(links(user, Sql::quoted(key)), 1) << key.toStdString();
}

// A click on another user that is handled before the tick's own message: the tick still lands
// on the user it was made for, and the other user keeps what was shown for them.
TEST_F(UserRightTest, ATickLandsOnItsUserWhenAnotherUserIsClickedBeforeItIsHandled)
{
    const QString zhang = addUser(QStringLiteral("张三"));
    const QString li = addUser(QStringLiteral("李四"));
    TUserFunctionFrm frm;
    frm.show();
    ASSERT_EQ(frm.qryChooser->text(QStringLiteral("User_ID")), zhang);
    frm.itemOf(L1)->setCheckState(0, Qt::Checked);       // queued: the walk has not run yet
    QTableView *users = frm.grdChooser->tableView();
    // Clicks the centre of row 1 so the user changes before the queued walk is handled.
    QTest::mouseClick(users->viewport(), Qt::LeftButton, {}, users->visualRect(users->model()->index(1, 0)).center());
    QApplication::processEvents();

    EXPECT_EQ(frm.qryChooser->text(QStringLiteral("User_ID")), li);
    // The walk's ticks landed on 张三, so 李四 shows none.
    EXPECT_TRUE(checked(frm, {G, B, L1, L2}).empty());
    frm.atSaveExecute();
    // L2 is absent because ticking a leaf ticks only its ancestors.
    for (const QString &key : {G, B, L1})
        EXPECT_EQ(links(zhang, Sql::quoted(key)), 1) << key.toStdString();
    EXPECT_EQ(count(QStringLiteral("UserFunction"), QStringLiteral("User_ID=") + Sql::quoted(li)), 0);
}
