/*
 * Tests the dictionary dialogs for warehouses, salespersons and operation types, plus the
 * main-window actions that open them. Rows are added with btnAddClick and filled through the
 * cell-editor helpers. A save's refusal message is read with errorOf, and the stored rows are
 * checked with count. Confirmations are answered in advance through dialogs().answerYes or
 * answerNo.
 */
#include "MasterdataFixture.h"
#include "support/UiDriving.h"

#include "frame/ActionOpeners.h"
#include "frame/LoginFrm.h"
#include "frame/Public.h"
#include "masterdata/DepartmentFrm.h"
#include "masterdata/OperateTypeFrm.h"
#include "masterdata/OperatorFrm.h"
#include "platform/SqlLiteral.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

class DictionaryTest : public MasterdataTest
{
protected:
    // Inserts directly, bypassing the dialog, and returns the new Department_ID. flags is spliced
    // in raw as six booleans in the order ShowColor, BuyColor, SaleColor, ShowSpec, BuySpec,
    // SaleSpec.
    QString addDepartment(const QString &no, const QString &name, const QString &flags = QStringLiteral("false, false, false, false, false, false"))
    {
        exec(QStringLiteral("insert into Department(Department_No, Department_Name, Is_Deleted, Is_ShowColor, Is_BuyColor,"
                            " Is_SaleColor, Is_ShowSpec, Is_BuySpec, Is_SaleSpec) values(%1, %2, false, %3)")
                 .arg(Sql::quoted(no), Sql::quoted(name), flags));
        return scalar(QStringLiteral("select Department_ID from Department where Department_No=") + Sql::quoted(no)).toString();
    }

    // An empty letter keeps the default code. Otherwise the letter is picked in the code's combo
    // and committed before the name is typed. ASSERT failures end only this helper; the calling
    // test goes on.
    static void newWarehouse(TDepartmentFrm &frm, const QString &name, const QString &letter = {})
    {
        frm.btnAddClick();
        const int row = frm.qrySingle->recNo();
        if (!letter.isEmpty()) {
            auto *box = qobject_cast<QComboBox *>(OpenCellEditor(frm.cgdSingle, row, QStringLiteral("Department_No")));
            ASSERT_NE(box, nullptr);
            box->setCurrentText(letter);
            frm.cgdSingle->commitEditor();
        }
        ASSERT_TRUE(TypeIntoCell(frm.cgdSingle, row, QStringLiteral("Department_Name"), name));
    }

    static QStringList comboItems(const QComboBox *box)
    {
        QStringList all;
        for (int i = 0; i < box->count(); ++i)
            all << box->itemText(i);
        return all;
    }
};

} // namespace

// A warehouse entered in the dialog (code from the drop-down of the letters, flags off) is
// offered by the login at once, and logging in to it makes it the current warehouse.
TEST_F(DictionaryTest, NewWarehouseCanBeLoggedInTo)
{
    {
        // The inner scope destroys the dialog before the login reads the stored warehouse.
        TDepartmentFrm frm;
        frm.show();
        frm.btnAddClick();
        // With no warehouse stored, a new row's code defaults to "A".
        EXPECT_EQ(frm.qrySingle->text(QStringLiteral("Department_No")), QStringLiteral("A"));
        auto *box = qobject_cast<QComboBox *>(OpenCellEditor(frm.cgdSingle, 0, QStringLiteral("Department_No")));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isEditable());
        EXPECT_EQ(comboItems(box), TDepartmentFrm::DepartmentNumbers());
        // Codes are the single letters A to Z, and the combo offers exactly them.
        EXPECT_EQ(TDepartmentFrm::DepartmentNumbers().join(QString()), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        box->setCurrentText(QStringLiteral("C"));
        frm.cgdSingle->commitEditor();
        ASSERT_TRUE(TypeIntoCell(frm.cgdSingle, 0, QStringLiteral("Department_Name"), QStringLiteral("门市仓")));
        frm.btnSaveClick();
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("数据保存成功！"));
        EXPECT_FALSE(PublicObj->HasPendingChanges(frm.qrySingle.get()));
    }
    // The row is stored with every colour and size flag off and not voided.
    EXPECT_EQ(count(QStringLiteral("Department"),
                    QStringLiteral("Department_No='C' and Department_Name='门市仓' and Is_Deleted=false"
                                   " and not (Is_ShowColor or Is_BuyColor or Is_SaleColor or Is_ShowSpec or Is_BuySpec or Is_SaleSpec)")),
              1);

    TLoginFrm login;
    login.show();
    EXPECT_EQ(login.cmbDepartment->findText(QStringLiteral("门市仓")), 0);
    login.cmbUser->setCurrentText(QStringLiteral("管理员"));
    login.cmbDepartment->setCurrentText(QStringLiteral("门市仓"));
    QTest::mouseClick(login.btnLogin, Qt::LeftButton);
    ASSERT_EQ(login.result(), QDialog::Accepted) << dialogs().lastText().toStdString();
    // Only one warehouse exists, so the query needs no filter.
    EXPECT_EQ(PublicObj->DepartmentID, scalar(QStringLiteral("select Department_ID from Department")).toString());
    EXPECT_EQ(PublicObj->DepartmentName, QStringLiteral("门市仓"));
}

// A refused save writes nothing, keeps the rows pending and puts the cursor back on the row
// that was current when 保存 was pressed.
TEST_F(DictionaryTest, WarehouseChecksAndDuplicates)
{
    struct Case { QList<QPair<QString, QString>> rows; QString message; };
    // An empty code keeps the default. In case one, the second row's default "A" clashes with the
    // pending first row, not a stored one. The other cases cover a blank name and clashes with the
    // stored "Z" / "总仓" row.
    const Case cases[] = {
        {{{QStringLiteral("A"), QStringLiteral("一仓")}, {QString(), QStringLiteral("二仓")}},
         QStringLiteral("仓库代码\"A\"不允许重复！")},
        {{{QStringLiteral("B"), QStringLiteral("一仓")}, {QStringLiteral("C"), QStringLiteral("   ")}},
         QStringLiteral("仓库名称不允许为空！")},
        {{{QStringLiteral("B"), QStringLiteral("总仓")}}, QStringLiteral("仓库名称\"总仓\"不允许重复！")},
        {{{QStringLiteral("Z"), QStringLiteral("一仓")}}, QStringLiteral("仓库代码\"Z\"不允许重复！")},
    };
    addDepartment(QStringLiteral("Z"), QStringLiteral("总仓"));
    for (const Case &c : cases) {
        TDepartmentFrm frm;
        frm.show();
        for (const auto &row : c.rows)
            newWarehouse(frm, row.second, row.first);
        // The cursor is moved to row 0 before saving, and after the refusal it must be back there.
        frm.qrySingle->first();
        EXPECT_EQ(errorOf([&] { frm.btnSaveClick(); }), c.message);
        EXPECT_EQ(count(QStringLiteral("Department")), 1) << c.message.toStdString();
        EXPECT_EQ(frm.qrySingle->recNo(), 0);
        EXPECT_TRUE(PublicObj->HasPendingChanges(frm.qrySingle.get()));
        // Dropping the pending rows lets the dialog close without asking when it is destroyed.
        frm.qrySingle->cancelChanges();
    }
}

// Stored warehouses are voided, not deleted; a new row goes; the colour and size flags follow
// their "show" flag whenever a row is posted.
TEST_F(DictionaryTest, StoredWarehouseIsVoidedNotDeleted)
{
    // ShowColor is off and the other five flags are on. After the next post, BuyColor and
    // SaleColor follow ShowColor off, while the size flags stay on.
    addDepartment(QStringLiteral("A"), QStringLiteral("总仓"), QStringLiteral("false, true, true, true, true, true"));
    TDepartmentFrm frm;
    frm.show();
    // The confirmation is answered first; only after it does the dialog refuse to delete a stored
    // row.
    dialogs().answerYes();
    EXPECT_EQ(errorOf([&] { frm.atDeleteExecute(); }), QStringLiteral("此记录已保存至数据库，不允许删除，请标识为作废！"));
    EXPECT_TRUE(dialogs().shown(QStringLiteral("真的要删除此记录吗？")));
    EXPECT_EQ(frm.qrySingle->recordCount(), 1);

    // A row never saved is removed at once, so the count returns to 1.
    newWarehouse(frm, QStringLiteral("临时"), QStringLiteral("B"));
    dialogs().answerYes();
    frm.atDeleteExecute();
    EXPECT_EQ(frm.qrySingle->recordCount(), 1);

    frm.qrySingle->first();
    // Voiding is done by setting Is_Deleted and saving; the row stays in the table.
    frm.qrySingle->setValue(QStringLiteral("Is_Deleted"), true);
    frm.btnSaveClick();
    EXPECT_EQ(count(QStringLiteral("Department"),
                    QStringLiteral("Is_Deleted and not Is_BuyColor and not Is_SaleColor and Is_ShowSpec and Is_BuySpec and Is_SaleSpec")),
              1);
    EXPECT_EQ(count(QStringLiteral("Department")), 1);
}

// Closing with unsaved rows asks; "No" keeps the dialog and its rows.
TEST_F(DictionaryTest, ClosingWithPendingRowsAsks)
{
    TDepartmentFrm frm;
    frm.show();
    frm.btnAddClick();
    // The queued "No" makes the close keep the dialog and its pending row.
    dialogs().answerNo();
    frm.atClose->trigger();
    EXPECT_TRUE(frm.isVisible());
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？"));
    dialogs().answerYes();
    frm.atClose->trigger();
    EXPECT_FALSE(frm.isVisible());
}

// Salesperson names must not be empty (blanks pass) and are unique; stored rows are deleted
// by the next save.
TEST_F(DictionaryTest, SalespersonsChecksAndDelete)
{
    exec(QStringLiteral("insert into Operator(Operator_Name) values('张三')"));
    struct Case { QString name; QString message; };
    // An empty name is refused and a duplicate is refused. Blanks are stored, which raises the
    // count to 2.
    const Case cases[] = {
        {QString(), QStringLiteral("营业员姓名不允许为空！")},
        {QStringLiteral("张三"), QStringLiteral("营业员姓名\"张三\"不允许重复！")},
        {QStringLiteral("  "), QString()},
    };
    for (const Case &c : cases) {
        TOperatorFrm frm;
        frm.show();
        frm.btnAddClick();
        // With an empty name, the cell is left unedited, so the new row's name stays unset.
        if (!c.name.isEmpty()) {
            ASSERT_TRUE(TypeIntoCell(frm.cgdUser, frm.qryUser->recNo(), QStringLiteral("Operator_Name"), c.name));
        }
        EXPECT_EQ(errorOf([&] { frm.btnSaveClick(); }), c.message);
        EXPECT_EQ(count(QStringLiteral("Operator")), c.message.isEmpty() ? 2 : 1);
    }

    TOperatorFrm frm;
    frm.show();
    frm.qryUser->first();
    dialogs().answerYes();
    // Deletion is only pending; the table keeps both rows until the save.
    frm.btnDeleteClick();
    EXPECT_TRUE(dialogs().shown(QStringLiteral("真的要删该记录？")));
    EXPECT_EQ(count(QStringLiteral("Operator")), 2);
    frm.btnSaveClick();
    EXPECT_EQ(count(QStringLiteral("Operator")), 1);
}

// Each direction has its own types: one name may exist once per direction.
TEST_F(DictionaryTest, OperationTypesPerDirection)
{
    // One type per direction, so each dialog opened on one direction starts with one row.
    exec(QStringLiteral("insert into OperateType(Operate_Type, Store_Dir) values('盘盈', 1), ('报损', -1)"));
    struct Case { int dir; QString name; QString message; };
    const Case cases[] = {
        {-1, QStringLiteral("盘盈"), QString()},
        {1, QStringLiteral("盘盈"), QStringLiteral("类别名称\"盘盈\"不允许重复！")},
        {1, QStringLiteral("  "), QStringLiteral("类别名称不允许为空！")},
    };
    for (const Case &c : cases) {
        TOperateTypeFrm frm;
        // OpenDirection loads only the rows of that direction, and new rows take its Store_Dir.
        frm.OpenDirection(QStringLiteral("类别"), c.dir);
        frm.show();
        EXPECT_EQ(frm.qrySingle->recordCount(), 1);
        frm.btnAddClick();
        EXPECT_EQ(frm.qrySingle->value(QStringLiteral("Store_Dir")).toInt(), c.dir);
        // Row 1 is the new row, after the one stored row of that direction.
        ASSERT_TRUE(TypeIntoCell(frm.cgdSingle, 1, QStringLiteral("Operate_Type"), c.name));
        EXPECT_EQ(errorOf([&] { frm.btnSaveClick(); }), c.message);
        if (c.message == QStringLiteral("类别名称不允许为空！")) {
            EXPECT_EQ(frm.qrySingle->recNo(), 1);   // the offending row
        }
        frm.qrySingle->cancelChanges();
    }
    EXPECT_EQ(count(QStringLiteral("OperateType"), QStringLiteral("Operate_Type='盘盈' and Store_Dir=-1")), 1);
    // The two seeded rows plus "盘盈" saved for direction -1.
    EXPECT_EQ(count(QStringLiteral("OperateType")), 3);

    TOperateTypeFrm frm;
    // Deleting and saving the first row of direction -1 leaves one of its two rows.
    frm.OpenDirection(QStringLiteral("类别"), -1);
    frm.qrySingle->first();
    dialogs().answerYes();
    frm.atDeleteExecute();
    frm.btnSaveClick();
    EXPECT_EQ(count(QStringLiteral("OperateType"), QStringLiteral("Store_Dir=-1")), 1);
}

// The main window's actions open the dialogs modally with their captions.
TEST_F(DictionaryTest, ActionsOpenTheDialogs)
{
    struct Case { const char *action; QString caption; };
    const Case cases[] = {
        {"atDepartment", QStringLiteral("仓库定义")},
        {"atUserList", QStringLiteral("用户管理")},
        {"atOperator", QStringLiteral("营业员资料")},
        {"atInType", QStringLiteral("入库类别定义")},
        {"atOutType", QStringLiteral("出库类别定义")},
    };
    for (const Case &c : cases) {
        QString shown;
        // Fires inside the modal loop that open starts, records the dialog's title and closes it.
        // With no modal widget, shown stays empty and the check fails.
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            shown = modal->windowTitle();
            modal->close();
        });
        ActionOpeners::open(QString::fromLatin1(c.action));
        EXPECT_EQ(shown, c.caption);
    }
}
