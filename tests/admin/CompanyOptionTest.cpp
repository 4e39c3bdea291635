/*
 * Tests the company-information and options dialogs against the database and the shared PublicObj.
 * The company dialog is opened either modally through the main window's atCompany action, with a
 * callback driving it while it shows, or directly. Its one-column grid is edited by typing into
 * each row's editor. The tests check the unsaved-changes question on close, insertion of a first
 * row, in-place update of an existing one, and that a failed write keeps the edit pending. The
 * options tests click each check box, save, and compare both the Options row and PublicObj's
 * loaded fields. Failures come from renaming a table, and renaming it back undoes them.
 */
#include "AdminFixture.h"
#include "support/UiDriving.h"

#include "admin/CompanyFrm.h"
#include "admin/OptionFrm.h"
#include "frame/MainFrm.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString Administrator = QStringLiteral("管理员");
const QString CloseQuestion = QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？");

class CompanyOptionTest : public AdminTest
{
protected:
    void TearDown() override
    {
        m_main.reset();
        AdminTest::TearDown();
    }

    TMainFrm &createMain()
    {
        // Adds a fresh administrator and department and logs them in before the main window is
        // built; TearDown releases m_main before the base fixture.
        logIn(addUser(Administrator), Administrator, addDepartment(QStringLiteral("门店")), QStringLiteral("门店"));
        m_main = std::make_unique<TMainFrm>();
        return *m_main;
    }

    // Types into the grid row's editor and leaves it with Enter, as a user would.
    static QWidget *typeIntoRow(TCompanyFrm &frm, int row, const QString &text)
    {
        // Only column 0 holds values; each row is one field.
        QTableWidget *grid = frm.dvgCompany;
        grid->setCurrentCell(row, 0);
        const QModelIndex cell = grid->model()->index(row, 0);
        // An editor is opened only when the cell has none, so one left open by an earlier call is
        // reused.
        if (!grid->indexWidget(cell))
            grid->editItem(grid->item(row, 0));
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(cell));
        // Returns null when no line-edit editor appeared, which is why callers wrap the call in
        // ASSERT_TRUE.
        if (!editor)
            return nullptr;
        // Select-all plus Delete removes the old value before typing; Return commits it and, as
        // the first test checks, moves on to the next row.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        TypeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        return editor;
    }

    std::unique_ptr<TMainFrm> m_main;
};

} // namespace

// The empty table gives a blank row; 保存 inserts it and the name reaches the status bar and
// the program at once, through the main window's action.
TEST_F(CompanyOptionTest, FirstCompanyRowIsInsertedBySaveAndTheNameIsTheProgramsAtOnce)
{
    TMainFrm &main = createMain();
    ASSERT_EQ(count(QStringLiteral("Company")), 0);
    bool stepped = false;
    // The callback runs while the dialog is modal inside ExecuteAction; stepped proves it actually
    // ran.
    WhenModalShown<TCompanyFrm>([&](TCompanyFrm &frm) {
        stepped = true;
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("公司信息"));
        EXPECT_EQ(frm.dvgCompany->verticalHeaderItem(0)->text(), QStringLiteral("公司信息"));
        EXPECT_EQ(frm.dvgCompany->verticalHeaderItem(1)->text(), QStringLiteral("公司名称"));
        EXPECT_EQ(frm.dvgCompany->verticalHeaderItem(12)->text(), QStringLiteral("备注"));
        // On an empty table, the current row starts at 1 (the name), below header row 0.
        EXPECT_EQ(frm.dvgCompany->currentRow(), 1);

        // What is typed into the blank row is pending: closing asks, and No keeps the dialog open.
        ASSERT_TRUE(typeIntoRow(frm, 1, QStringLiteral("维码超市")));
        EXPECT_EQ(frm.dvgCompany->currentRow(), 2);   // Enter went on to the address
        dialogs().answerNo();
        frm.btnCloseClick();
        EXPECT_EQ(dialogs().lastText(), CloseQuestion);
        EXPECT_EQ(dialogs().records().back().caption, QStringLiteral("公司信息"));
        EXPECT_TRUE(frm.isVisible());
        ASSERT_TRUE(typeIntoRow(frm, 2, QStringLiteral("南京路1号")));
        ASSERT_TRUE(typeIntoRow(frm, 10, QStringLiteral("工商银行 6222")));
        // ErrorOf yields the error text raised by the call, so an empty string means the save
        // raised none.
        EXPECT_EQ(ErrorOf([&] { frm.btnSaveClick(); }), QString());
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("数据保存成功！"));
        EXPECT_EQ(dialogs().records().back().icon, DialogService::Icon::Information);
        dialogs().clear();
        frm.btnCloseClick();   // nothing pending: no question
    });
    main.ExecuteAction(QStringLiteral("atCompany"));
    EXPECT_TRUE(stepped);
    // Nothing further was recorded after the clear, so the final close asked nothing.
    EXPECT_TRUE(dialogs().texts().isEmpty());
    EXPECT_EQ(count(QStringLiteral("Company")), 1);
    EXPECT_EQ(count(QStringLiteral("Company"), QStringLiteral("Company_Name='维码超市' and Address='南京路1号'"
                                                              " and Bank1='工商银行 6222'")),
              1);
    // The saved name reaches PublicObj and the main window's bsCustomer without anything being
    // reloaded.
    EXPECT_EQ(PublicObj->CompanyName, QStringLiteral("维码超市"));
    EXPECT_EQ(main.bsCustomer->text(), QStringLiteral("维码超市"));
}

// On a shop without company data the dialog opens on a blank row; closed at once, by its key or
// its button, it asks nothing and stores nothing.
TEST_F(CompanyOptionTest, TheBlankRowClosedAsOpenedAsksNothing)
{
    TMainFrm &main = createMain();
    // Each way closes the freshly opened dialog, and the loop repeats the whole action for each
    // way.
    struct Way { const char *name; std::function<void(TCompanyFrm &)> close; };
    const Way ways[] = {
        {"Ctrl+Q", [](TCompanyFrm &) { PressKey(Qt::Key_Q, Qt::ControlModifier); }},
        {"返回(Q)", [](TCompanyFrm &frm) {
             // Every button whose text matches is clicked.
             for (QPushButton *button : frm.findChildren<QPushButton *>()) {
                 if (button->text() == QStringLiteral("返回(Q)"))
                     QTest::mouseClick(button, Qt::LeftButton);
             }
         }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        bool stepped = false;
        WhenModal<TCompanyFrm>([&](TCompanyFrm &frm) {
            stepped = true;
            way.close(frm);
            // A dialog still open is rejected so that ExecuteAction returns and the next way can
            // run.
            if (frm.isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                frm.QDialog::done(QDialog::Rejected);
            }
        });
        main.ExecuteAction(QStringLiteral("atCompany"));
        EXPECT_TRUE(stepped);
        EXPECT_TRUE(dialogs().texts().isEmpty()) << dialogs().lastText().toStdString();
        EXPECT_EQ(count(QStringLiteral("Company")), 0);
    }
}

// An existing row is edited in place; a failed write keeps the edit pending and the old name,
// and the next 保存 writes it.
TEST_F(CompanyOptionTest, AFailedSaveKeepsTheEditForTheNextSave)
{
    // The row and PublicObj's name are set directly, so the dialog opens on existing data with
    // Telephone in row 5.
    exec(QStringLiteral("insert into Company(Company_Name, Telephone) values('旧名', '123')"));
    PublicObj->CompanyName = QStringLiteral("旧名");
    TCompanyFrm frm;
    frm.show();
    EXPECT_EQ(frm.dvgCompany->item(5, 0)->text(), QStringLiteral("123"));
    ASSERT_TRUE(typeIntoRow(frm, 1, QStringLiteral("新名")));

    // With Company renamed, the save's write fails.
    exec(QStringLiteral("alter table Company rename to CompanyGone"));
    EXPECT_EQ(ErrorOf([&] { frm.btnSaveClick(); }), QStringLiteral("数据保存失败！"));
    EXPECT_EQ(PublicObj->CompanyName, QStringLiteral("旧名"));
    EXPECT_TRUE(frm.qryCompany->hasPendingChanges());

    exec(QStringLiteral("alter table CompanyGone rename to Company"));
    frm.btnSaveClick();
    EXPECT_EQ(count(QStringLiteral("Company")), 1);
    // One row that keeps Telephone 123 shows the pending edit updated the existing row instead of
    // adding one.
    EXPECT_EQ(count(QStringLiteral("Company"), QStringLiteral("Company_Name='新名' and Telephone='123'")), 1);
    EXPECT_EQ(PublicObj->CompanyName, QStringLiteral("新名"));
}

// Both tables are renamed before construction, so each dialog's read fails in its constructor and
// shows the connection message once.
TEST_F(CompanyOptionTest, AFailedReadIsShownAndTheDialogsOpenWithNothingToEdit)
{
    exec(QStringLiteral("alter table Company rename to CompanyGone"));
    exec(QStringLiteral("alter table Options rename to OptionsGone"));
    const QString failure = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");
    {
        TCompanyFrm frm;
        EXPECT_EQ(dialogs().texts(), QStringList{failure});
        EXPECT_FALSE(frm.qryCompany);
        // With no query, save must neither throw nor ask, and close must go through without a
        // question.
        frm.btnSaveClick();
        EXPECT_TRUE(frm.close());
    }
    dialogs().clear();
    {
        TOptionFrm frm;
        EXPECT_EQ(dialogs().texts(), QStringList{failure});
        // After the failed read, the check boxes are disabled.
        EXPECT_FALSE(frm.checkBoxOf(QStringLiteral("Is_ShowAlarm"))->isEnabled());
        EXPECT_TRUE(frm.close());
    }
}

// Every check box writes its column and, after 保存, its field of the program's options.
TEST_F(CompanyOptionTest, SavedOptionsAreWrittenAndReadAgainIntoTheProgram)
{
    // All nine boxes start false so that one click makes each true; Is_FilterMaterial starts true
    // and has no control.
    exec(QStringLiteral("update Options set Is_CancelinOrder=false, Is_ShowAlarm=false, Is_AutoBarcode=false,"
                        " Is_ModifyBarcode=false, Is_WholesaleClass=false, Is_Promotion=false, Is_SupportTicket=false,"
                        " Is_SupportDisplay=false, Is_SupportBox=false, Display_COM=1, Is_FilterMaterial=true"));
    // LoadOptions brings PublicObj in line with the row, so the dialog and the program start from
    // the same values.
    PublicObj->LoadOptions();
    // Each case pairs a column with its box caption and the TPublic member compared after the
    // save.
    const struct
    {
        const char *field;
        const char *caption;
        bool TPublic::*loaded;   // null: read by the database only
    } cases[] = {
        {"Is_CancelinOrder", "往来单据按业务发生的顺序取消", nullptr},
        {"Is_ShowAlarm", "显示库存报警", &TPublic::IsShowAlarm},
        {"Is_AutoBarcode", "自动生成条码", &TPublic::IsAutoBarcode},
        {"Is_ModifyBarcode", "允许更改条码", &TPublic::IsModifyBarcode},
        {"Is_WholesaleClass", "支持多级批发价", &TPublic::IsWholesaleClass},
        {"Is_Promotion", "支持促销价", &TPublic::IsPromotion},
        {"Is_SupportTicket", "支持小票打印机", &TPublic::IsSupportTicket},
        {"Is_SupportDisplay", "支持顾客显示屏", &TPublic::IsSupportDisplay},
        {"Is_SupportBox", "支持钱箱(通过小票打印机驱动)", &TPublic::IsSupportBox},
    };
    TOptionFrm frm;
    frm.show();
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("系统参数"));
    EXPECT_EQ(frm.speDisplayCOM->minimum(), 1);
    EXPECT_EQ(frm.speDisplayCOM->maximum(), 8);
    for (const auto &c : cases) {
        QCheckBox *box = frm.checkBoxOf(QString::fromLatin1(c.field));
        ASSERT_TRUE(box) << c.field;
        EXPECT_EQ(box->text(), QString::fromUtf8(c.caption));
        EXPECT_FALSE(box->isChecked());
        box->click();
    }
    // QSpinBox clamps setValue to its range of 1 to 8, so 12 becomes 8, which the save then
    // writes.
    frm.speDisplayCOM->setValue(12);   // beyond the last port
    EXPECT_EQ(frm.speDisplayCOM->value(), 8);

    frm.atSaveExecute();
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("数据保存成功！"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        // Exactly one Options row must match the column set to true.
        EXPECT_EQ(count(QStringLiteral("Options"), QString::fromLatin1(c.field) + QStringLiteral("=true")), 1);
        if (c.loaded) {
            EXPECT_TRUE(PublicObj->*c.loaded);
        }
    }
    EXPECT_EQ(scalar(QStringLiteral("select Display_COM from Options")).toInt(), 8);
    EXPECT_EQ(PublicObj->DisplayCOM, 8);
    EXPECT_TRUE(PublicObj->IsFilterMaterial);   // no control, kept as stored
    dialogs().clear();
    // Once everything is saved, closing must not ask.
    EXPECT_TRUE(frm.close());
    EXPECT_TRUE(dialogs().texts().isEmpty());
}

TEST_F(CompanyOptionTest, AFailedOptionSaveKeepsTheOldOptionsAndAsksOnClose)
{
    exec(QStringLiteral("update Options set Is_ShowAlarm=true"));
    PublicObj->LoadOptions();
    TOptionFrm frm;
    frm.show();
    QCheckBox *alarm = frm.checkBoxOf(QStringLiteral("Is_ShowAlarm"));
    ASSERT_TRUE(alarm->isChecked());
    // This click unchecks the alarm box, a change that is now pending.
    alarm->click();

    exec(QStringLiteral("alter table Options rename to OptionsGone"));
    // The failed save leaves both PublicObj and the stored row at true.
    EXPECT_EQ(ErrorOf([&] { frm.atSaveExecute(); }), QStringLiteral("数据保存失败！"));
    exec(QStringLiteral("alter table OptionsGone rename to Options"));
    EXPECT_TRUE(PublicObj->IsShowAlarm);
    EXPECT_EQ(count(QStringLiteral("Options"), QStringLiteral("Is_ShowAlarm=true")), 1);

    // The change is still unsaved, so close asks, and No keeps the dialog open.
    dialogs().answerNo();
    EXPECT_FALSE(frm.close());
    EXPECT_EQ(dialogs().lastText(), CloseQuestion);
    EXPECT_EQ(dialogs().records().back().caption, QStringLiteral("系统参数"));
    // With the table restored, saving writes false and PublicObj reads it back.
    frm.atSaveExecute();
    EXPECT_FALSE(PublicObj->IsShowAlarm);
    EXPECT_EQ(count(QStringLiteral("Options"), QStringLiteral("Is_ShowAlarm=false")), 1);
}
