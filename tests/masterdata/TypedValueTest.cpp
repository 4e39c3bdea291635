#include "MasterdataFixture.h"
#include "support/UiDriving.h"

#include "admin/ChangePasswordFrm.h"
#include "admin/UserFrm.h"
#include "frame/Public.h"
#include "frame/MdiChild.h"
#include "masterdata/CustomerFrm.h"
#include "masterdata/DepartmentFrm.h"
#include "masterdata/MaterialFrm.h"
#include "masterdata/OperateTypeFrm.h"
#include "masterdata/OperatorFrm.h"
#include "masterdata/ProviderFrm.h"
#include "masterdata/TypeTreeFrm.h"
#include "masterdata/UnitDefineFrm.h"
#include "platform/DbTreeList.h"
#include "platform/PasswordHash.h"
#include "platform/SqlLiteral.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTableView>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

const QString Saved = QStringLiteral("数据保存成功！");
const QString CloseQuestion = QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？");

class TypedValueTest : public MasterdataTest
{
public:
    void run(const QString &sql) { exec(sql); }
    QString unit(const QString &name) { return addUnit(addUnitType(QStringLiteral("数量")), name); }
    QString category(const QString &name) { return addCategory(name); }
    void material(const QString &code, const QString &name, const QString &categoryId, const QString &unitId)
    {
        addMaterial(code, name, categoryId, unitId);
    }

protected:
    void TearDown() override
    {
        CloseAllMdiChildren();
        QList<QPointer<QDialog>> dialogs;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(window))
                dialogs << dialog;
        }
        for (const QPointer<QDialog> &dialog : dialogs)
            delete dialog.data();
        MasterdataTest::TearDown();
    }

    // A fresh database and no window for the next case of a table.
    void startAgain()
    {
        TearDown();
        SetUp();
    }
};

// How a person leaves a window: the 返回 shortcut in the cell, or the window's ×.
enum class Leave { CloseShortcut, CloseButton };

// A window with one stored row listed in its grid: where its text is typed and where the
// stored text is read back.
struct GridWindow
{
    const char *name;
    std::function<QWidget *(TypedValueTest &)> open;     // shown, the row listed
    QString field;
    QString storedSql;                                    // the row's stored text
    bool hasCloseShortcut = true;
};

GridView *gridOf(QWidget *window)
{
    if (auto *units = qobject_cast<TUnitDefineFrm *>(window))
        return units->cgdDetail;
    if (auto *materials = qobject_cast<TMaterialFrm *>(window))
        return materials->cgdMaterial;
    return window->findChild<GridView *>();
}

// The window as it stands on the screen: in front and active, so its shortcuts work.
QWidget *shown(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
    return window;
}

template <class T>
QWidget *dialog()
{
    return shown(new T);
}

const GridWindow Windows[] = {
    {"units",
     [](TypedValueTest &test) {
         test.unit(QStringLiteral("个"));
         return shown(ShowMdiChild(UnitDefineFrm));
     },
     QStringLiteral("Unit_Name"), QStringLiteral("select Unit_Name from Unit")},
    {"warehouses",
     [](TypedValueTest &test) {
         test.run(QStringLiteral("insert into Department(Department_No, Department_Name, Is_Deleted, Is_ShowColor, Is_BuyColor, Is_SaleColor,"
                                  " Is_ShowSpec, Is_BuySpec, Is_SaleSpec) values('A', '总店', false, false, false, false, false, false, false)"));
         return dialog<TDepartmentFrm>();
     },
     QStringLiteral("Department_Name"), QStringLiteral("select Department_Name from Department")},
    {"salespersons",
     [](TypedValueTest &test) {
         test.run(QStringLiteral("insert into Operator(Operator_Name) values('张三')"));
         return dialog<TOperatorFrm>();
     },
     QStringLiteral("Operator_Name"), QStringLiteral("select Operator_Name from Operator")},
    {"stock-in types",
     [](TypedValueTest &test) {
         test.run(QStringLiteral("insert into OperateType(Operate_Type, Store_Dir) values('赠品入库', 1)"));
         auto *window = new TOperateTypeFrm;
         window->OpenDirection(QStringLiteral("入库类别定义"), 1);
         return shown(window);
     },
     QStringLiteral("Operate_Type"), QStringLiteral("select Operate_Type from OperateType")},
    {"users",
     [](TypedValueTest &test) {
         test.run(QStringLiteral("insert into UserList(User_Name, Password, Remark) values('李四', '', '白班')"));
         return dialog<TUserFrm>();
     },
     QStringLiteral("Remark"), QStringLiteral("select Remark from UserList where User_Name='李四'")},
    {"materials",
     [](TypedValueTest &test) {
         test.material(QStringLiteral("C1"), QStringLiteral("可乐"), test.category(QStringLiteral("饮料")),
                       test.unit(QStringLiteral("瓶")));
         auto *window = new TMaterialFrm;
         window->OpenQuery(QStringLiteral("1=1"));
         return shown(window);
     },
     QStringLiteral("Material_Name"), QStringLiteral("select Material_Name from Material")},
    {"providers",
     [](TypedValueTest &test) {
         test.run(QStringLiteral("insert into Customer(Customer_No, Customer_Name, Customer_Type, Init_Amount, Is_Deleted)"
                                  " values('P1', '北方商行', '供应商', 0, false)"));
         TProviderFrm *window = ShowMdiChild(ProviderFrm);
         window->atValidExecute();
         return shown(window);
     },
     QStringLiteral("Customer_Name"), QStringLiteral("select Customer_Name from Customer where Customer_No='P1'"), false},
    {"customers",
     [](TypedValueTest &test) {
         test.run(QStringLiteral("insert into Customer(Customer_No, Customer_Name, Customer_Type, Init_Amount, Is_Deleted)"
                                  " values('K1', '南方超市', '客户', 0, false)"));
         TCustomerFrm *window = ShowMdiChild(CustomerFrm);
         window->atValidExecute();
         return shown(window);
     },
     QStringLiteral("Customer_Name"), QStringLiteral("select Customer_Name from Customer where Customer_No='K1'"), false},
};

void pressCtrl(QWidget *widget, Qt::Key key)
{
    QTest::keyClick(widget, key, Qt::ControlModifier);
    QCoreApplication::processEvents();
}

void leave(QWidget *window, QWidget *editor, Leave how)
{
    if (how == Leave::CloseShortcut) {
        pressCtrl(editor, Qt::Key_Q);
        return;
    }
    auto *child = qobject_cast<TMdiChildFrm *>(window);
    QWidget *frame = child && child->subWindow() ? static_cast<QWidget *>(child->subWindow()) : window;
    frame->close();
    QCoreApplication::processEvents();
}

} // namespace

// 保存's shortcut pressed in a cell that still holds what was typed saves what was typed.
TEST_F(TypedValueTest, SaveShortcutInAnOpenCellSavesTheTypedText)
{
    for (const GridWindow &window : Windows) {
        SCOPED_TRACE(window.name);
        dialogs().clear();
        QWidget *frm = window.open(*this);
        QLineEdit *editor = TypeWithoutLeaving(gridOf(frm), 0, window.field, QStringLiteral("新名称"));
        ASSERT_NE(editor, nullptr);
        pressCtrl(editor, Qt::Key_S);
        EXPECT_EQ(dialogs().texts(), QStringList{Saved});
        EXPECT_EQ(scalar(window.storedSql).toString(), QStringLiteral("新名称"));
        startAgain();
    }
}

// Closing with a typed text still in its cell asks; No keeps the window and the text, Yes
// closes without storing it.
TEST_F(TypedValueTest, ClosingWithAnOpenCellAsksAndNoKeepsTheTypedText)
{
    for (const GridWindow &window : Windows) {
        for (const Leave how : {Leave::CloseShortcut, Leave::CloseButton}) {
            if (how == Leave::CloseShortcut && !window.hasCloseShortcut)
                continue;
            SCOPED_TRACE(std::string(window.name) + (how == Leave::CloseShortcut ? " Ctrl+Q" : " ×"));
            dialogs().clear();
            QPointer<QWidget> frm = window.open(*this);
            const QString before = scalar(window.storedSql).toString();
            GridView *grid = gridOf(frm);
            QLineEdit *editor = TypeWithoutLeaving(grid, 0, window.field, QStringLiteral("未存"));
            ASSERT_NE(editor, nullptr);

            dialogs().answerNo();
            leave(frm, editor, how);
            EXPECT_EQ(dialogs().texts(), QStringList{CloseQuestion});
            EXPECT_TRUE(frm->isVisible());
            EXPECT_EQ(grid->cellText(0, grid->columnOf(window.field)), QStringLiteral("未存"));

            dialogs().answerYes();
            leave(frm, grid->tableView(), Leave::CloseButton);
            EXPECT_TRUE(!frm || !frm->isVisible());
            EXPECT_EQ(scalar(window.storedSql).toString(), before);
            startAgain();
        }
    }
}

// A value the cell refuses stops the save with the true reason; the cell keeps the text to
// put right, and nothing is written.
TEST_F(TypedValueTest, ARefusedTypedValueStopsTheSaveAndStaysInItsCell)
{
    run(QStringLiteral("insert into Customer(Customer_No, Customer_Name, Customer_Type, Init_Amount, Credit_Amount, Is_Deleted)"
                       " values('K1', '南方超市', '客户', 0, 100, false)"));
    TCustomerFrm *window = ShowMdiChild(CustomerFrm);
    window->atValidExecute();
    shown(window);
    GridView *grid = window->cgdSingle;
    const QString credit = QStringLiteral("select Credit_Amount from Customer");
    QLineEdit *editor = TypeWithoutLeaving(grid, 0, QStringLiteral("Credit_Amount"), QStringLiteral("x2"));
    ASSERT_NE(editor, nullptr);
    pressCtrl(editor, Qt::Key_S);
    ASSERT_EQ(dialogs().texts().size(), 1);
    EXPECT_TRUE(dialogs().texts().first().contains(QStringLiteral("“x2”不是有效的数字")))
        << dialogs().texts().first().toStdString();
    EXPECT_TRUE(grid->isEditing());
    EXPECT_EQ(editor->text(), QStringLiteral("x2"));
    EXPECT_EQ(scalar(credit).toDouble(), 100.0);

    editor->setText(QStringLiteral("12"));
    dialogs().clear();
    pressCtrl(editor, Qt::Key_S);
    EXPECT_EQ(dialogs().texts(), QStringList{Saved});
    EXPECT_EQ(scalar(credit).toDouble(), 12.0);
}

// "abc" in 信用额度 is refused whichever way its cell is left: the refusal is shown once, the
// text stays in its cell to be put right, and the row keeps its amount; put right, it is stored.
TEST_F(TypedValueTest, ARefusedValueStaysInItsCellWhicheverWayTheCellIsLeft)
{
    for (const LeaveCell how : WaysOfLeaving) {
        SCOPED_TRACE(WayName(how));
        dialogs().clear();
        run(QStringLiteral("insert into Customer(Customer_No, Customer_Name, Customer_Type, Init_Amount, Credit_Amount, Is_Deleted)"
                           " values('K1', '南方超市', '客户', 0, 100, false), ('K2', '北方超市', '客户', 0, 100, false)"));
        TCustomerFrm *window = ShowMdiChild(CustomerFrm);
        window->atValidExecute();
        shown(window);
        GridView *grid = window->cgdSingle;
        const int credit = grid->columnOf(QStringLiteral("Credit_Amount"));
        const int row = RowToLeave(how);
        const QPointer<QLineEdit> editor = TypeWithoutLeaving(grid, row, QStringLiteral("Credit_Amount"), QStringLiteral("abc"));
        ASSERT_TRUE(editor);
        const QModelIndex cell = grid->tableView()->currentIndex();
        LeaveCellBy(grid, editor, how, QStringLiteral("Customer_Name"));
        ASSERT_EQ(dialogs().texts().size(), 1);
        EXPECT_TRUE(dialogs().texts().first().contains(QStringLiteral("“abc”不是有效的数字"))) << dialogs().texts().first().toStdString();
        ExpectKeptInItsCell(grid, editor, cell, QStringLiteral("abc"));
        EXPECT_DOUBLE_EQ(grid->cellValue(row, credit).toDouble(), 100);
        EXPECT_FALSE(window->qrySingle->hasPendingChanges());

        editor->selectAll();
        TypeText(editor, QStringLiteral("12"));
        LeaveCellBy(grid, editor, how, QStringLiteral("Customer_Name"));
        EXPECT_EQ(dialogs().texts().size(), 1);
        EXPECT_DOUBLE_EQ(grid->cellValue(row, credit).toDouble(), 12);
        EXPECT_FALSE(editor && grid->tableView()->indexWidget(cell) == editor);
        startAgain();
    }
}

// An editor opened and left as it was is no change: the row stays as it was read, and closing
// asks nothing (F2 on a warehouse's name then 返回 asked about unsaved data).
TEST_F(TypedValueTest, AnEditorLeftAsItWasOpenedIsNoChange)
{
    for (const GridWindow &window : Windows) {
        SCOPED_TRACE(window.name);
        dialogs().clear();
        QPointer<QWidget> frm = window.open(*this);
        GridView *grid = gridOf(frm);
        QTableView *table = grid->tableView();
        const QModelIndex cell = table->model()->index(0, grid->columnOf(window.field));
        table->setFocus();
        table->setCurrentIndex(cell);
        QTest::keyClick(table, Qt::Key_F2);
        ASSERT_TRUE(grid->isEditing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_FALSE(grid->isEditing());
        EXPECT_EQ(grid->recordset()->statusAt(0), UpdateStatus::Unchanged);
        EXPECT_FALSE(grid->recordset()->hasPendingChanges());

        table->setCurrentIndex(cell);
        QTest::keyClick(table, Qt::Key_F2);
        ASSERT_TRUE(grid->isEditing());
        leave(frm, QApplication::focusWidget(), window.hasCloseShortcut ? Leave::CloseShortcut : Leave::CloseButton);
        EXPECT_TRUE(dialogs().texts().isEmpty()) << dialogs().lastText().toStdString();
        EXPECT_TRUE(!frm || !frm->isVisible());
        startAgain();
    }
}

// A password typed into a new user's cell, still open there, outlives a save that 用户管理
// refuses by its own checks: the refusal put right, the next save sets it.
TEST_F(TypedValueTest, APasswordTypedBeforeARefusedSaveIsSetByTheNextSave)
{
    struct Case
    {
        const char *name;       // typed first into the new user's code
        const char *refusal;
    };
    const Case cases[] = {
        {"", "用户编号不允许为空！"},
        {"李四", "用户编号\"李四\"不允许重复！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusal);
        run(QStringLiteral("insert into UserList(User_Name, Password) values('李四', '')"));
        QWidget *frm = dialog<TUserFrm>();
        GridView *grid = gridOf(frm);
        pressCtrl(grid->tableView(), Qt::Key_N);
        const int row = grid->currentRow();
        if (*c.name) {
            ASSERT_TRUE(TypeIntoCell(grid, row, QStringLiteral("User_Name"), QString::fromUtf8(c.name)));
        }
        QLineEdit *editor = TypeWithoutLeaving(grid, row, QStringLiteral("Password"), QStringLiteral("wangwu2026"));
        ASSERT_NE(editor, nullptr);
        pressCtrl(editor, Qt::Key_S);
        EXPECT_EQ(dialogs().texts(), QStringList{QString::fromUtf8(c.refusal)});

        dialogs().clear();
        ASSERT_TRUE(TypeIntoCell(grid, row, QStringLiteral("User_Name"), QStringLiteral("王五")));
        pressCtrl(grid->tableView(), Qt::Key_S);
        EXPECT_EQ(dialogs().texts(), QStringList{Saved});
        EXPECT_TRUE(PasswordHash::verify(QStringLiteral("wangwu2026"),
                                         scalar(QStringLiteral("select Password from UserList where User_Name='王五'")).toString()));
        startAgain();
    }
}

// A password typed into 用户管理's cell is a change before it is left: 返回 asks about it, and
// 保存's shortcut sets it as the user's password.
TEST_F(TypedValueTest, APasswordStillInItsCellIsAskedAboutAndSetByTheSaveShortcut)
{
    run(QStringLiteral("insert into UserList(User_Name, Password) values('李四', '')"));
    QWidget *frm = dialog<TUserFrm>();
    QLineEdit *editor = TypeWithoutLeaving(gridOf(frm), 0, QStringLiteral("Password"), QStringLiteral("lisi2026"));
    ASSERT_NE(editor, nullptr);
    dialogs().answerNo();
    pressCtrl(editor, Qt::Key_Q);
    EXPECT_EQ(dialogs().texts(), QStringList{CloseQuestion});
    EXPECT_TRUE(frm->isVisible());

    dialogs().clear();
    pressCtrl(gridOf(frm)->tableView(), Qt::Key_S);
    EXPECT_EQ(dialogs().texts(), QStringList{Saved});
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("lisi2026"),
                                     scalar(QStringLiteral("select Password from UserList where User_Name='李四'")).toString()));
}

// The category tree: a name still being typed is saved by 保存's shortcut, kept by 增加子分类,
// and asked about on closing.
TEST_F(TypedValueTest, ACategoryNameStillBeingTypedCountsAsTyped)
{
    addCategory(QStringLiteral("饮料"));
    auto *frm = static_cast<TTypeTreeFrm *>(dialog<TTypeTreeFrm>());
    DbTreeList *tree = frm->dtlType;
    auto rename = [&](const QString &text) {
        tree->setCurrentItem(tree->topLevelItem(0));
        tree->editCurrent();
        auto *editor = qobject_cast<QLineEdit *>(tree->indexWidget(tree->currentIndex()));
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return static_cast<QLineEdit *>(nullptr);
        editor->setFocus();
        editor->selectAll();
        TypeText(editor, text);
        return editor;
    };
    const QString name = QStringLiteral("select Type_Name from TypeTree where Parent_ID is null");

    pressCtrl(rename(QStringLiteral("酒水")), Qt::Key_S);
    EXPECT_EQ(dialogs().texts(), QStringList{Saved});
    EXPECT_EQ(scalar(name).toString(), QStringLiteral("酒水"));

    dialogs().clear();
    pressCtrl(rename(QStringLiteral("饮品")), Qt::Key_G);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("饮品"));
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);

    dialogs().answerNo();
    frm->close();
    EXPECT_EQ(dialogs().texts(), QStringList{CloseQuestion});
    EXPECT_TRUE(frm->isVisible());
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("饮品"));
}

// A window's shortcut runs its action from within a field, whose own meaning of the key (Ctrl+U
// deletes the line in a line edit) gives way: 更改(U) changes the password typed, 无效商品(U)
// lists the voided materials.
TEST_F(TypedValueTest, TheWindowsShortcutsRunTheirActionsFromWithinAField)
{
    PublicObj->UserID = scalar(QStringLiteral("insert into UserList(User_Name, Password) values('王五', '') returning User_ID")).toString();
    auto *password = static_cast<TChangePasswordFrm *>(dialog<TChangePasswordFrm>());
    for (QLineEdit *edit : {password->edtNewPassword, password->edtNewConfirm}) {
        edit->setFocus();
        TypeText(edit, QStringLiteral("wangwu1"));
    }
    pressCtrl(password->edtNewConfirm, Qt::Key_U);
    EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("密码更改成功！")});
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("wangwu1"),
                                     scalar(QStringLiteral("select Password from UserList where User_Name='王五'")).toString()));

    const QString category = addCategory(QStringLiteral("饮料"));
    addMaterial(QStringLiteral("V1"), QStringLiteral("旧可乐"), category, {}, true);
    auto *materials = static_cast<TMaterialFrm *>(dialog<TMaterialFrm>());
    QLineEdit *find = materials->edtMaterialName;
    find->setFocus();
    TypeText(find, QStringLiteral("abc"));
    pressCtrl(find, Qt::Key_U);
    ASSERT_EQ(materials->qrySingle->recordCount(), 1);
    EXPECT_EQ(materials->qrySingle->text(QStringLiteral("Material_No")), QStringLiteral("V1"));
    EXPECT_EQ(find->text(), QStringLiteral("abc"));
}

// 商品资料's columns with editors of their own (code, unit, prices, promotion dates) stored what
// their editor held however it was left: F2 and Enter on a price marked the material changed, and
// 返回 asked about unsaved data. An editor left as it was opened is no change there either.
TEST_F(TypedValueTest, AMaterialsOwnEditorsLeftAsOpenedAreNoChange)
{
    for (const QString &field : {QStringLiteral("Material_No"), QStringLiteral("Unit_Name"),
                                 QStringLiteral("Retail_Price"), QStringLiteral("Start_Date")}) {
        SCOPED_TRACE(field.toStdString());
        PublicObj->IsModifyBarcode = true;
        material(QStringLiteral("C1"), QStringLiteral("可乐"), category(QStringLiteral("饮料")), unit(QStringLiteral("瓶")));
        run(QStringLiteral("update Material set Retail_Price = 12345.67, Start_Date = '2026-1-1', Finish_Date = '2026-1-31'"));
        dialogs().clear();
        auto *window = new TMaterialFrm;
        window->OpenQuery(QStringLiteral("1=1"));
        QPointer<QWidget> frm = shown(window);
        QTableView *table = window->cgdMaterial->tableView();
        table->setFocus();
        table->setCurrentIndex(table->model()->index(0, window->cgdMaterial->columnOf(field)));
        QTest::keyClick(table, Qt::Key_F2);
        ASSERT_TRUE(window->cgdMaterial->isEditing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->qrySingle->hasPendingChanges());
        leave(frm, table, Leave::CloseButton);
        EXPECT_TRUE(dialogs().texts().isEmpty()) << dialogs().lastText().toStdString();
        EXPECT_TRUE(!frm || !frm->isVisible());
        PublicObj->IsModifyBarcode = false;
        startAgain();
    }
}
