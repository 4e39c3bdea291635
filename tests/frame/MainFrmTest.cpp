/*
 * Drives the back office's TMainFrm against the test database: captions and hints from
 * FunctionTree, rights by login warehouse, the steps run at creation, action openers, MDI
 * children, a new login, closing, the guide window and the about box. A test logs in by writing
 * the PublicObj fields directly and then builds the window, which reads them while it is built.
 * dialogs() records every message and supplies the answers, and ScopedOpener swaps an action's
 * opener for a counter or for the test child, so an action can be checked without its real window.
 */
#include "support/DbTest.h"
#include "support/TestDatabase.h"
#include "support/UiDriving.h"

#include "frame/ActionOpeners.h"
#include "frame/FlashFrm.h"
#include "frame/GuideFrm.h"
#include "frame/LoginFrm.h"
#include "frame/MainFrm.h"
#include "frame/Public.h"
#include "masterdata/ProviderFrm.h"
#include "masterdata/UnitDefineFrm.h"
#include "platform/GridView.h"
#include "platform/AppException.h"
#include "platform/Settings.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSysInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <memory>
#include <set>

namespace {

// The administrator is recognised by this user name; the exit question is the text asked when the
// whole window closes.
const QString Administrator = QStringLiteral("管理员");
const QString ExitQuestion = QStringLiteral("真的要退出VelmarPOS后台管理吗？");

// A document-like child with an edit box and an unsaved-changes answer of its own.
class TTestChildFrm : public TMdiChildFrm
{
public:
    // The edit box gives a test somewhere to type unsaved text.
    TTestChildFrm() { edit = new QLineEdit(this); }
    // Each call is counted in the static asked and answered with allowClose, so a test sees
    // whether and how often closing asked this child. Both are static because the child can be
    // freed and replaced; SetUp resets them.
    bool CanClose() override
    {
        ++asked;
        return allowClose;
    }

    QLineEdit *edit;
    static inline int asked = 0;
    static inline bool allowClose = true;
};

// ShowMdiChild fills this slot with the test child; tests expect it back to nullptr once the child
// is closed or freed.
TTestChildFrm *TestChildFrm = nullptr;

// Puts an opener in place for the length of a test and gives the previous one back.
class ScopedOpener
{
public:
    // ActionOpeners::add gives back the opener it replaced, and that one is kept in m_previous.
    ScopedOpener(const QString &action, ActionOpeners::Opener opener)
        : m_action(action), m_previous(ActionOpeners::add(action, std::move(opener))) {}
    // Puts the earlier opener back, so a replacement lasts only as long as this object.
    ~ScopedOpener() { ActionOpeners::add(m_action, m_previous); }

private:
    QString m_action;
    ActionOpeners::Opener m_previous;
};

// Runs `step` on the login window as soon as it is shown modally.
void whenLoginShown(std::function<void(TLoginFrm &)> step)
{
    // A zero-delay timer runs once the event loop turns, which happens inside the login's modal
    // loop. When the active modal widget is not yet the login, the lambda schedules itself again
    // and runs step on the first turn where it is.
    QTimer::singleShot(0, [step] {
        if (auto *login = qobject_cast<TLoginFrm *>(QApplication::activeModalWidget()))
            step(*login);
        else
            whenLoginShown(step);
    });
}

using Names = std::set<QString>;

class MainFrmTest : public DbTest
{
protected:
    // Each test starts with no CanClose calls counted and closing allowed.
    void SetUp() override
    {
        DbTest::SetUp();
        TTestChildFrm::asked = 0;
        TTestChildFrm::allowClose = true;
    }

    void TearDown() override
    {
        // The main window is destroyed before the base teardown runs.
        m_main.reset();
        DbTest::TearDown();
    }

    QString addUser(const QString &name)
    {
        // Returns the User_ID the database generates for the new row.
        return scalar(QStringLiteral("insert into UserList(User_Name) values(%1) returning User_ID")
                          .arg(Sql::quoted(name))).toString();
    }

    QString addDepartment(const QString &name)
    {
        return scalar(QStringLiteral("insert into Department(Department_Name) values(%1) returning Department_ID")
                          .arg(Sql::quoted(name))).toString();
    }

    // A right of `user` to the function of `action` in one warehouse, or in all with an empty one.
    void grant(const QString &user, const QString &action, const QString &department = {})
    {
        // Inserts one UserFunction row for each FunctionTree row with that action name, with a
        // null department when none is given; an unknown action name inserts nothing.
        exec(QStringLiteral("insert into UserFunction(User_ID, Function_ID, Department_ID)"
                            " select %1, Function_ID, %2 from FunctionTree where Action_Name = %3")
                 .arg(Sql::quoted(user), department.isEmpty() ? QStringLiteral("null") : Sql::quoted(department),
                      Sql::quoted(action)));
    }

    static void logIn(const QString &userID, const QString &userName, const QString &departmentID = {},
                      const QString &departmentName = {})
    {
        // Sets the login fields directly instead of going through the login window; an empty
        // department means no warehouse.
        PublicObj->UserID = userID;
        PublicObj->UserName = userName;
        PublicObj->DepartmentID = departmentID;
        PublicObj->DepartmentName = departmentName;
    }

    TMainFrm &createMain()
    {
        // The new window is built before the assignment destroys the previous one.
        m_main = std::make_unique<TMainFrm>();
        return *m_main;
    }

    TMainFrm &showMain()
    {
        // Processing events lets the work done on showing, such as the guide and the queue run,
        // finish before the test goes on.
        createMain().show();
        QApplication::processEvents();
        return *m_main;
    }

    Names enabledActions() const
    {
        Names names;
        // Actions are compared by objectName, which the captions replace only in text.
        for (QAction *act : m_main->ActionList())
            if (act->isEnabled())
                names.insert(act->objectName());
        return names;
    }

    Names allActions() const
    {
        Names names;
        for (QAction *act : m_main->ActionList())
            names.insert(act->objectName());
        return names;
    }

    TTestChildFrm *openTestChild()
    {
        // atUnit is redirected by m_testChild, so this opens or activates the test child and
        // returns the slot ShowMdiChild filled.
        m_main->action(QStringLiteral("atUnit"))->trigger();
        return TestChildFrm;
    }

    int subWindows() const { return int(m_main->mdiArea->subWindowList().size()); }

    std::unique_ptr<TMainFrm> m_main;
    // For every test of this fixture atUnit opens TTestChildFrm instead of its real window.
    ScopedOpener m_testChild{QStringLiteral("atUnit"), [] { ShowMdiChild(TestChildFrm); }};
};

// ---------------------------------------------------------------- captions and rights

TEST_F(MainFrmTest, EveryActionTakesItsChineseCaptionAndHintFromTheFunctionTable)
{
    // The administrator with no user id and no warehouse is enough to build the window.
    logIn({}, Administrator);
    TMainFrm &main = createMain();
    // 59 actions, each with a caption and a hint that are not its object name.
    ASSERT_EQ(main.ActionList().size(), 59);
    for (QAction *act : main.ActionList()) {
        SCOPED_TRACE(act->objectName().toStdString());
        EXPECT_NE(act->text(), act->objectName());
        EXPECT_FALSE(act->toolTip().isEmpty());
    }
    EXPECT_EQ(main.action(QStringLiteral("atCompany"))->text(), QStringLiteral("公司信息"));
    EXPECT_EQ(main.action(QStringLiteral("atPurchaseIn"))->toolTip(), QStringLiteral("填写采购收货单"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("VelmarPOS后台管理"));
}

TEST_F(MainFrmTest, CaptionsComeFromTheFirstRowByNumberAndMissingRowsKeepTheBuiltInCaption)
{
    // With its row gone, atOption keeps a built-in caption while atCompany shows only its object
    // name. The two atUnit rows differ in letter case and Number: the one with Number 1 wins, and
    // ATUNIT still matches atUnit.
    exec(QStringLiteral("delete from FunctionTree where Action_Name in ('atOption', 'atCompany')"));
    exec(QStringLiteral("insert into FunctionTree(Parent_ID, Number, Function_Name, Hint, Action_Name) values"
                        " ('-1', 1, '较早的行', '提示一', 'ATUNIT'), ('-1', 9999, '较晚的行', '提示二', 'atUnit')"));
    logIn({}, Administrator);
    TMainFrm &main = createMain();
    EXPECT_EQ(main.action(QStringLiteral("atOption"))->text(), QStringLiteral("系统参数..."));
    EXPECT_EQ(main.action(QStringLiteral("atCompany"))->text(), QStringLiteral("atCompany"));
    EXPECT_EQ(main.action(QStringLiteral("atUnit"))->text(), QStringLiteral("较早的行"));
    EXPECT_EQ(main.action(QStringLiteral("atUnit"))->toolTip(), QStringLiteral("提示一"));
}

TEST_F(MainFrmTest, RightsFollowTheLoginWarehouse)
{
    const QString user = addUser(QStringLiteral("张三"));
    const QString other = addUser(QStringLiteral("李四"));
    const QString shop = addDepartment(QStringLiteral("门店"));
    const QString depot = addDepartment(QStringLiteral("总仓"));
    // A right with no department counts in every warehouse; the others count only in their own.
    grant(user, QStringLiteral("atPurchaseIn"));             // every warehouse
    grant(user, QStringLiteral("atStoreIn"), shop);
    grant(user, QStringLiteral("atSaleOut"), depot);
    grant(other, QStringLiteral("atCashIncome"));            // someone else's right
    // A function whose action name is written in other letter case.
    exec(QStringLiteral("insert into FunctionTree(Function_ID, Parent_ID, Number, Function_Name, Action_Name)"
                        " values ('{A0000000-0000-0000-0000-000000000001}', '-1', 5000, '客户', 'ATCUSTOMER')"));
    exec(QStringLiteral("insert into UserFunction(User_ID, Function_ID) values (%1, '{A0000000-0000-0000-0000-000000000001}')")
             .arg(Sql::quoted(user)));

    const struct
    {
        QString department;
        QString departmentName;
        Names expected;
    } cases[] = {
        {shop, QStringLiteral("门店"), {"atPurchaseIn", "atStoreIn", "atCustomer"}},
        {depot, QStringLiteral("总仓"), {"atPurchaseIn", "atSaleOut", "atCustomer"}},
        {{}, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.departmentName.toStdString());
        logIn(user, QStringLiteral("张三"), c.department, c.departmentName);
        createMain();
        EXPECT_EQ(enabledActions(), c.expected);
    }
}

TEST_F(MainFrmTest, TheAdministratorIsKnownByNameAndNeedsAWarehouseForBusinessActions)
{
    const QString admin = addUser(Administrator);
    const QString shop = addDepartment(QStringLiteral("门店"));
    // The administrator's rows in UserFunction are ignored; the name alone gives the rights.
    grant(admin, QStringLiteral("atCompany"));   // rows of the administrator are not read
    const Names administration = {"atUserList", "atUserRight", "atClearData", "atBackup", "atDepartment", "atOption"};

    // With a warehouse every action is enabled; without one only the six administration actions
    // are, and the status bar shows no warehouse.
    logIn(admin, Administrator, shop, QStringLiteral("门店"));
    createMain();
    EXPECT_EQ(enabledActions(), allActions());

    logIn(admin, Administrator);
    TMainFrm &main = createMain();
    EXPECT_EQ(enabledActions(), administration);
    EXPECT_EQ(main.bsDepartment->text(), QStringLiteral("当前仓库【无】"));
    EXPECT_TRUE(main.bsUser->text() == Administrator);
}

TEST_F(MainFrmTest, AFailingCaptionOrRightsQueryEndsTheProgramWithoutTheExitQuestion)
{
    const QString user = addUser(QStringLiteral("张三"));
    const QString shop = addDepartment(QStringLiteral("门店"));
    const struct
    {
        const char *name;
        QString breakIt;
        QString userName;
    } cases[] = {
        {"captions", QStringLiteral("alter table FunctionTree rename to FunctionTreeGone"), Administrator},
        {"rights", QStringLiteral("drop view uv_UserFunction"), QStringLiteral("张三")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(c.breakIt);
        dialogs().clear();
        logIn(user, c.userName, shop, QStringLiteral("门店"));
        TMainFrm &main = createMain();
        // Building the window marks it terminated and shows one error with the database message,
        // after which closing succeeds without the exit question.
        EXPECT_TRUE(main.terminated());
        ASSERT_EQ(dialogs().texts(), QStringList{QStringLiteral("连接数据库失败！")});
        EXPECT_EQ(dialogs().records().back().caption, QStringLiteral("错误"));
        EXPECT_TRUE(main.close());
        EXPECT_FALSE(dialogs().shown(ExitQuestion));
        // Renames the table back; for the rights case the table was never renamed and this does
        // nothing.
        exec(QStringLiteral("alter table if exists FunctionTreeGone rename to FunctionTree"));
    }
}

TEST_F(MainFrmTest, StatusBarShowsCompanyUserAndWarehouse)
{
    // The status bar shows CompanyName, the user name and the warehouse name in its bracket text.
    PublicObj->CompanyName = QStringLiteral("维码超市");
    logIn(addUser(Administrator), Administrator, addDepartment(QStringLiteral("门店")), QStringLiteral("门店"));
    TMainFrm &main = createMain();
    EXPECT_EQ(main.bsCustomer->text(), QStringLiteral("维码超市"));
    EXPECT_EQ(main.bsUser->text(), Administrator);
    EXPECT_EQ(main.bsDepartment->text(), QStringLiteral("当前仓库【门店】"));
}

// ---------------------------------------------------------------- creation steps

TEST_F(MainFrmTest, TheRetailCustomerIsAddedOnceAndAnExistingOneIsKept)
{
    // Two constructions leave one retail customer with its fixed name, number and type, and a
    // later rename of it survives the next construction.
    const QString retail = Sql::quoted(RetailCustomerKey);
    logIn({}, Administrator);
    createMain();
    createMain();
    ASSERT_EQ(count(QStringLiteral("Customer"), QStringLiteral("Customer_ID=") + retail), 1);
    EXPECT_EQ(scalar(QStringLiteral("select Customer_Name || '/' || Customer_No || '/' || Customer_Type"
                                    " from Customer where Customer_ID=") + retail).toString(),
              QStringLiteral("零售/0/客户"));

    exec(QStringLiteral("update Customer set Customer_Name='门市' where Customer_ID=") + retail);
    createMain();
    EXPECT_EQ(scalar(QStringLiteral("select Customer_Name from Customer where Customer_ID=") + retail).toString(),
              QStringLiteral("门市"));
}

TEST_F(MainFrmTest, TheBackgroundPictureSettingIsLoadedOrResetWhenBroken)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(good));
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    // A readable picture is loaded and its setting kept; an empty, unreadable or missing file
    // gives no picture and leaves the setting empty.
    const struct
    {
        QString setting;
        bool hasPicture;
        QString settingAfter;
    } cases[] = {
        {{}, false, {}},
        {good, true, good},
        {broken, false, {}},
        {dir.filePath(QStringLiteral("missing.png")), false, {}},
    };
    logIn({}, Administrator);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        TMainFrm::SaveBackground(c.setting);
        TMainFrm &main = createMain();
        EXPECT_EQ(!main.imgBackGround().isNull(), c.hasPicture);
        EXPECT_EQ(TMainFrm::LoadBackground(), c.settingAfter);
    }
}

// ---------------------------------------------------------------- openers

TEST_F(MainFrmTest, OpenersRefuseWithTheirMessages)
{
    logIn({}, Administrator);
    TMainFrm &main = createMain();
    // Runs an action and returns the AppException text, or empty when it opens without one.
    const auto messageOf = [&](const QString &action) -> QString {
        try {
            main.ExecuteAction(action);
        } catch (const AppException &error) {
            return error.message();
        }
        return {};
    };
    // A business action refuses without a warehouse, an unknown action says it is not provided,
    // and the two totals open without either.
    EXPECT_EQ(messageOf(QStringLiteral("atPurchaseIn")), QStringLiteral("未登录到仓库，无法进行此操作！"));
    EXPECT_EQ(messageOf(QStringLiteral("atNoSuchWindow")), QStringLiteral("该功能尚未提供！"));
    EXPECT_EQ(messageOf(QStringLiteral("atTotalByMaterialAll")), QString());
    EXPECT_EQ(messageOf(QStringLiteral("atTotalByProductAll")), QString());
}

TEST_F(MainFrmTest, BackupOnlyWithTheDatabaseOnThisComputerAndAfterTheChildrenMayClose)
{
    int opened = 0;
    ScopedOpener backup(QStringLiteral("atBackup"), [&opened] { ++opened; });
    const QString host = QSysInfo::machineHostName();
    const struct
    {
        QString serverName;
        bool passes;
    } cases[] = {
        {host.toLower() + QStringLiteral("\\SQLEXPRESS"), true},
        {host.toUpper(), true},
        {QStringLiteral("server-elsewhere\\") + host, false},
    };
    logIn({}, Administrator, addDepartment(QStringLiteral("门店")), QStringLiteral("门店"));
    TMainFrm &main = createMain();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serverName.toStdString());
        Settings::setValue(Settings::ServerNameKey, c.serverName);
        opened = 0;
        // Each round opens the test child and types into it, so the backup must deal with a child
        // that has unsaved text.
        openTestChild()->edit->setText(QStringLiteral("未保存"));
        if (c.passes) {
            // The child with unsaved changes is asked first; refusing keeps it and opens nothing.
            TTestChildFrm::asked = 0;
            TTestChildFrm::allowClose = false;
            main.ExecuteAction(QStringLiteral("atBackup"));
            EXPECT_EQ(TTestChildFrm::asked, 1);
            EXPECT_EQ(opened, 0);
            EXPECT_NE(TestChildFrm, nullptr);
            TTestChildFrm::allowClose = true;
            // Once the child may close it is freed before the opener runs, and CanClose has been
            // asked twice in all.
            main.ExecuteAction(QStringLiteral("atBackup"));
            EXPECT_EQ(opened, 1);
            EXPECT_EQ(TestChildFrm, nullptr);
            EXPECT_EQ(TTestChildFrm::asked, 2);
        } else {
            // A remote database throws before any child is asked, leaving the child open and the
            // opener unused.
            try {
                main.ExecuteAction(QStringLiteral("atBackup"));
                ADD_FAILURE() << "no error";
            } catch (const AppException &error) {
                EXPECT_EQ(error.message(), QStringLiteral("数据库不在本机上，无法进行备份与恢复！"));
            }
            EXPECT_EQ(opened, 0);
            EXPECT_NE(TestChildFrm, nullptr);
        }
    }
}

TEST_F(MainFrmTest, TheUserGuideOpensTheHelpFileOfTheProgramFolder)
{
    QTemporaryDir dir;
    // The program folder is taken from this variable; with no help file inside it the click
    // throws.
    qputenv("POS_PROGRAM_DIR", dir.path().toLocal8Bit());
    logIn({}, Administrator);
    TMainFrm &main = createMain();
    try {
        main.btnHelpClick();
        ADD_FAILURE() << "no error";
    } catch (const AppException &error) {
        EXPECT_EQ(error.message(), QStringLiteral("找不到帮助文件！"));
    }
    QFile help(dir.filePath(QStringLiteral("StoreHelp.chm")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    main.btnHelpClick();
    // The variable is cleared before the assertions that can end the test early.
    qunsetenv("POS_PROGRAM_DIR");
    ASSERT_FALSE(dialogs().records().empty());
    EXPECT_EQ(dialogs().records().back().kind, QStringLiteral("url"));
    // The help file is opened as a local file URL, recorded instead of launched.
    EXPECT_EQ(dialogs().records().back().text, QUrl::fromLocalFile(help.fileName()).toString());
}

// ---------------------------------------------------------------- children

TEST_F(MainFrmTest, AChildIsOpenedOnceKeepsItsEditsAndIsFreshAfterClosing)
{
    logIn({}, Administrator, addDepartment(QStringLiteral("门店")), QStringLiteral("门店"));
    showMain();
    TTestChildFrm *first = openTestChild();
    ASSERT_NE(first, nullptr);
    first->edit->setText(QStringLiteral("未保存的修改"));
    const int windows = subWindows();

    // Asking again returns the same child with its text, adds no sub window and activates it.
    EXPECT_EQ(openTestChild(), first);
    EXPECT_EQ(first->edit->text(), QStringLiteral("未保存的修改"));
    EXPECT_EQ(subWindows(), windows);
    EXPECT_EQ(m_main->mdiArea->activeSubWindow(), first->subWindow());

    // Closing the sub window frees the child, so the next request builds an empty one.
    ASSERT_TRUE(first->subWindow()->close());
    QApplication::processEvents();
    EXPECT_EQ(TestChildFrm, nullptr);
    EXPECT_EQ(subWindows(), windows - 1);
    TTestChildFrm *fresh = openTestChild();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->edit->text().isEmpty());
}

TEST_F(MainFrmTest, ANewLoginFreesTheChildrenWithoutAskingAndAppliesTheNewRights)
{
    const QString admin = addUser(Administrator);
    const QString shop = addDepartment(QStringLiteral("门店"));
    logIn(admin, Administrator, shop, QStringLiteral("门店"));
    TMainFrm &main = showMain();
    openTestChild()->edit->setText(QStringLiteral("未保存"));
    // From here the child would refuse if asked, so only a path that skips CanClose can free it.
    TTestChildFrm::allowClose = false;

    // Cancelling changes nothing.
    whenLoginShown([](TLoginFrm &login) { login.btnExitClick(); });
    main.btnReloginClick();
    EXPECT_NE(TestChildFrm, nullptr);
    EXPECT_EQ(PublicObj->DepartmentID, shop);

    // The administrator again, now without a warehouse.
    exec(QStringLiteral("update Department set Is_Deleted=true"));
    whenLoginShown([](TLoginFrm &login) {
        login.cmbUser->setCurrentText(Administrator);
        login.btnLoginClick();
    });
    main.btnReloginClick();
    // The new login frees the child without asking it, shows no dialog, applies the
    // administrator's rights without a warehouse and opens the guide at the top left.
    EXPECT_EQ(TestChildFrm, nullptr);
    EXPECT_EQ(TTestChildFrm::asked, 0);
    EXPECT_TRUE(dialogs().texts().isEmpty());
    EXPECT_EQ(main.bsDepartment->text(), QStringLiteral("当前仓库【无】"));
    EXPECT_FALSE(main.action(QStringLiteral("atCompany"))->isEnabled());
    EXPECT_TRUE(main.action(QStringLiteral("atUserList"))->isEnabled());
    ASSERT_NE(GuideFrm, nullptr);
    EXPECT_EQ(GuideFrm->subWindow()->pos(), QPoint(0, 0));
}

// A database replaced meanwhile by one of another version is refused at the new login too; the
// user stays logged in as before with the windows open.
TEST_F(MainFrmTest, ANewLoginRefusesADatabaseOfAnotherVersion)
{
    const QString admin = addUser(Administrator);
    const QString shop = addDepartment(QStringLiteral("门店"));
    logIn(admin, Administrator, shop, QStringLiteral("门店"));
    TMainFrm &main = showMain();
    openTestChild();
    // Replaces the stored schema stamp while the window is open.
    exec(QStringLiteral("update SchemaStamp set Stamp = repeat('0', 64)"));

    whenLoginShown([](TLoginFrm &login) {
        login.cmbUser->setCurrentText(Administrator);
        // A real click on the login button; if the login is still shown after the refusal it is
        // left through its exit button.
        QTest::mouseClick(login.btnLogin, Qt::LeftButton);
        if (login.isVisible())
            login.btnExitClick();
    });
    main.btnReloginClick();
    // Both recorded messages name the database; the child stays open and the user is unchanged.
    ASSERT_EQ(dialogs().texts().size(), 2);
    for (const QString &text : dialogs().texts())
        EXPECT_TRUE(text.startsWith(QStringLiteral("数据库") + databaseName() + QStringLiteral("是由另一版本的程序建立的")))
            << text.toStdString();
    EXPECT_NE(TestChildFrm, nullptr);
    EXPECT_EQ(PublicObj->UserID, admin);
}

// ---------------------------------------------------------------- closing

TEST_F(MainFrmTest, AnsweringNoToTheExitQuestionKeepsEverythingOpen)
{
    logIn({}, Administrator, addDepartment(QStringLiteral("门店")), QStringLiteral("门店"));
    TMainFrm &main = showMain();
    openTestChild()->edit->setText(QStringLiteral("未保存"));

    // Children are asked before the exit question, and No leaves the window, the child and its
    // text as they were; Yes then lets it close.
    dialogs().answerNo();
    EXPECT_FALSE(main.close());
    EXPECT_EQ(TTestChildFrm::asked, 1);
    ASSERT_EQ(dialogs().texts(), QStringList{ExitQuestion});
    EXPECT_EQ(dialogs().records().back().caption, QStringLiteral("退出系统"));
    EXPECT_EQ(dialogs().records().back().icon, DialogService::Icon::Question);
    EXPECT_TRUE(main.isVisible());
    ASSERT_NE(TestChildFrm, nullptr);
    EXPECT_EQ(TestChildFrm->edit->text(), QStringLiteral("未保存"));
    EXPECT_NE(GuideFrm, nullptr);

    dialogs().answerYes();
    EXPECT_TRUE(main.close());
}

TEST_F(MainFrmTest, AChildThatRefusesToCloseStopsTheExitBeforeTheQuestion)
{
    logIn({}, Administrator, addDepartment(QStringLiteral("门店")), QStringLiteral("门店"));
    TMainFrm &main = showMain();
    openTestChild();
    TTestChildFrm::allowClose = false;

    // A refusing child stops the exit before any question is shown.
    EXPECT_FALSE(main.close());
    EXPECT_EQ(TTestChildFrm::asked, 1);
    EXPECT_TRUE(dialogs().texts().isEmpty());
    EXPECT_TRUE(main.isVisible());
    EXPECT_NE(TestChildFrm, nullptr);
}

// A name still in its cell in 单位定义 or 供应商资料 is a change: closing the back office asks
// about it first, and No keeps the program, the window and the typed name.
TEST_F(MainFrmTest, ANameStillInItsCellStopsTheExitWithTheWindowsQuestion)
{
    logIn({}, Administrator, addDepartment(QStringLiteral("门店")), QStringLiteral("门店"));
    exec(QStringLiteral("insert into UnitType(UnitType_ID, UnitType_Name, Is_Deleted) values('{T1}', '数量', false);"
                        "insert into Unit(Unit_ID, UnitType_ID, Unit_Name, Multiple, Is_Deleted) values('{U1}', '{T1}', '个', 1, false);"
                        "insert into Customer(Customer_No, Customer_Name, Customer_Type, Init_Amount, Is_Deleted)"
                        " values('P1', '北方商行', '供应商', 0, false)"));
    struct Case { std::function<GridView *()> open; QString field; };
    const Case cases[] = {
        {[] { return ShowMdiChild(UnitDefineFrm)->cgdDetail; }, QStringLiteral("Unit_Name")},
        {[] {
             TProviderFrm *window = ShowMdiChild(ProviderFrm);
             window->atValidExecute();
             return window->cgdSingle;
         },
         QStringLiteral("Customer_Name")},
    };
    for (const Case &c : cases) {
        TMainFrm &main = showMain();
        GridView *grid = c.open();
        // Types a name into row 0 without leaving the cell, so the edit is still pending when the
        // window closes.
        ASSERT_NE(TypeWithoutLeaving(grid, 0, c.field, QStringLiteral("新")), nullptr);
        dialogs().clear();
        dialogs().answerNo();
        EXPECT_FALSE(main.close());
        // Only the window's own question is shown; with No the exit stops before the exit question
        // and the typed name stays in its cell.
        EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？")});
        EXPECT_TRUE(main.isVisible());
        EXPECT_EQ(grid->cellText(0, grid->columnOf(c.field)), QStringLiteral("新"));
        // Each case frees the children and the window before the next one builds its own.
        CloseAllMdiChildren();
        m_main.reset();
    }
}

// ---------------------------------------------------------------- guide

// A back office closed in the middle of the queue left a stock row pending: the next showing of
// the back office's main window books it to its end, before any window is opened. The till
// makes the main window but never shows it, and so never waits for the queue.
// The login books what take-backs left queued. It leaves every commit mark, however old: a till
// whose line has been down for weeks still asks about its save, and a stored save must not be
// answered "not stored".
TEST_F(MainFrmTest, TheBackOfficeRunsTheQueueOfTakeBacksAtLoginAndLeavesEveryCommitMark)
{
    const QString dept = addDepartment(QStringLiteral("门店"));
    logIn({}, Administrator, dept, QStringLiteral("门店"));
    // A Store row with an amount but no quantity, with a pending StoreReplay row for it.
    exec(QStringLiteral("insert into Store(Department_ID, Material_ID, Qty, Price, Amount)"
                        " values(%1, '{M0000000-0000-0000-0000-000000000001}', 0, 4, 7)").arg(Sql::quoted(dept)));
    exec(QStringLiteral("insert into StoreReplay(Store_ID, From_No) select Store_ID, 1 from Store"));
    // A second connection plays the till: in its own transaction it adds an operator and records
    // commit mark AWAY.
    Connection till;
    till.setParams(TestDatabase::params(databaseName()));
    till.beginTrans();
    till.execute(QStringLiteral("insert into Operator(Operator_ID, Operator_Name) values('{OP}', '收银员')"));
    till.query(QStringLiteral("select udf_MarkCommit('{AWAY}', array[]::varchar[])"));
    till.commitTrans();
    // Both marks are made old, one a year and one thirty days, to show age never removes them.
    exec(QStringLiteral("insert into CommitMark(CommitMark_ID, Mark_Time) values ('{YEAR}', now() - interval '1 year')"));
    exec(QStringLiteral("update CommitMark set Mark_Time = now() - interval '30 days' where CommitMark_ID = '{AWAY}'"));
    createMain();
    // Creating the window alone leaves the queue untouched; only showing it runs the pending row.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from StoreReplay")).toInt(), 1);
    m_main->show();
    QApplication::processEvents();
    // After the run the queue is empty, the amount is 0, no stock fault shows and both marks
    // remain, so the till still learns its transaction committed.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from StoreReplay")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select Amount from Store")).toDouble(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from uv_StockFault")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select string_agg(CommitMark_ID, ',' order by CommitMark_ID) from CommitMark"
                                    " where CommitMark_ID in ('{AWAY}', '{YEAR}')")).toString(),
              QStringLiteral("{AWAY},{YEAR}"));
    EXPECT_EQ(till.outcomeOf(QStringLiteral("{AWAY}")), Connection::Outcome::Committed);
}

TEST_F(MainFrmTest, TheGuideOpensAtTheTopLeftOnItsFirstPage)
{
    logIn({}, Administrator, addDepartment(QStringLiteral("门店")), QStringLiteral("门店"));
    TMainFrm &main = showMain();
    ASSERT_NE(GuideFrm, nullptr);
    EXPECT_EQ(GuideFrm->windowTitle(), QStringLiteral("快速导航"));
    // The guide opens at 650 by 440 at the top left on page 0.
    EXPECT_EQ(GuideFrm->size(), QSize(650, 440));
    EXPECT_EQ(GuideFrm->subWindow()->pos(), QPoint(0, 0));
    EXPECT_EQ(GuideFrm->pcGuide->currentIndex(), 0);

    // The page button switches to page 3 and takes the highlight colour while the others turn
    // white; changing the page directly moves the highlight too.
    GuideFrm->btnStoreOut->click();
    EXPECT_EQ(GuideFrm->pcGuide->currentIndex(), 3);
    EXPECT_TRUE(GuideFrm->btnStoreOut->styleSheet().contains(QStringLiteral("166, 202, 240")));
    EXPECT_TRUE(GuideFrm->btnPurchase->styleSheet().contains(QStringLiteral("white")));
    GuideFrm->pcGuide->setCurrentIndex(1);
    EXPECT_TRUE(GuideFrm->btnSale->styleSheet().contains(QStringLiteral("166, 202, 240")));
    EXPECT_TRUE(GuideFrm->btnStoreOut->styleSheet().contains(QStringLiteral("white")));

    // Closed and asked for again: a fresh guide on page 0.
    GuideFrm->subWindow()->close();
    QApplication::processEvents();
    EXPECT_EQ(GuideFrm, nullptr);
    main.bbtnGuide->trigger();
    QApplication::processEvents();
    ASSERT_NE(GuideFrm, nullptr);
    EXPECT_EQ(GuideFrm->pcGuide->currentIndex(), 0);
    EXPECT_EQ(GuideFrm->subWindow()->pos(), QPoint(0, 0));
}

TEST_F(MainFrmTest, GuideButtonsFollowTheirActions)
{
    const QString user = addUser(QStringLiteral("张三"));
    const QString shop = addDepartment(QStringLiteral("门店"));
    // Rights for two actions only, one of which has a button on two pages.
    grant(user, QStringLiteral("atPurchaseInHangSearch"));
    grant(user, QStringLiteral("atUnit"));
    logIn(user, QStringLiteral("张三"), shop, QStringLiteral("门店"));
    TMainFrm &main = showMain();
    ASSERT_NE(GuideFrm, nullptr);

    const struct
    {
        int page;
        const char *action;
        bool enabled;
    } cases[] = {
        {0, "atPurchaseInHangSearch", true}, {0, "atPurchaseOrder", false}, {0, "atUnit", true},
        {2, "atUnit", true}, {4, "atStoreSearch", false}, {4, "atDepartment", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.action);
        const QList<QToolButton *> buttons = GuideFrm->actionButtons(c.page, QLatin1String(c.action));
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons.first()->isEnabled(), c.enabled);
    }
    // Flow captions in lines of five Chinese characters; the group keeps the caption whole.
    QToolButton *hang = GuideFrm->actionButtons(0, QStringLiteral("atPurchaseInHangSearch")).first();
    // The caption is wrapped after five characters; the hint comes from the action.
    EXPECT_EQ(hang->text(), QStringLiteral("采购收货挂\n单查询"));
    EXPECT_EQ(hang->toolTip(), QStringLiteral("查询未过账的采购收货单"));
    EXPECT_EQ(GuideFrm->actionButtons(0, QStringLiteral("atUnit")).first()->text(), QStringLiteral("单位定义"));
    EXPECT_EQ(GuideFrm->flowButtons(4).size(), 8);

    // The buttons change with their action and run it.
    QAction *purchaseOrder = main.action(QStringLiteral("atPurchaseOrder"));
    QToolButton *orderButton = GuideFrm->actionButtons(0, QStringLiteral("atPurchaseOrder")).first();
    // Enabling or disabling the action changes its button at once, and clicking the button runs
    // the action's opener.
    purchaseOrder->setEnabled(true);
    EXPECT_TRUE(orderButton->isEnabled());
    int opened = 0;
    ScopedOpener opener(QStringLiteral("atPurchaseOrder"), [&opened] { ++opened; });
    orderButton->click();
    EXPECT_EQ(opened, 1);
    purchaseOrder->setEnabled(false);
    EXPECT_FALSE(orderButton->isEnabled());
}

TEST_F(MainFrmTest, WithoutRightsEveryGuideButtonIsDisabledButThePagesStillSwitch)
{
    const QString user = addUser(QStringLiteral("张三"));
    logIn(user, QStringLiteral("张三"), addDepartment(QStringLiteral("门店")), QStringLiteral("门店"));
    showMain();
    ASSERT_NE(GuideFrm, nullptr);
    // With no rights every button inside the five pages is disabled, yet btnStoreManage still
    // switches to page 4.
    for (int page = 0; page < 5; ++page)
        for (QToolButton *button : GuideFrm->pcGuide->widget(page)->findChildren<QToolButton *>())
            EXPECT_FALSE(button->isEnabled()) << page << " " << button->text().toStdString();
    GuideFrm->btnStoreManage->click();
    EXPECT_EQ(GuideFrm->pcGuide->currentIndex(), 4);
}

// ---------------------------------------------------------------- about box

TEST_F(MainFrmTest, TheAboutBoxShowsTheVersionAndAnyKeyOrClickClosesIt)
{
    const struct
    {
        const char *name;
        // Each case dismisses the box one way: a key press on the box or a click on its picture.
        std::function<void(TFlashFrm &)> dismiss;
    } cases[] = {
        {"key", [](TFlashFrm &about) { QTest::keyClick(&about, Qt::Key_A); }},
        {"click", [](TFlashFrm &about) { QTest::mouseClick(about.imgFlash, Qt::LeftButton); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFlashFrm about;
        // The box shows the build version and has a fixed size of 400 by 250.
        EXPECT_EQ(about.lblVersion->text(), QStringLiteral("Build 3.0.0.1"));
        EXPECT_EQ(about.size(), QSize(400, 250));
        about.show();
        c.dismiss(about);
        EXPECT_FALSE(about.isVisible());
    }
}

} // namespace
