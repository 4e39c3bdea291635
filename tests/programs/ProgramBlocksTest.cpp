/*
 * Runs the back office and the checkout programs end to end against the test database through
 * runStore and runStoreCashier, which return only once the program has ended. A test first queues
 * steps that act when the login, the main window or the checkout shows, then calls the run
 * function, and afterwards checks the windows shown, the dialog texts recorded, the order in which
 * objects were freed and that the global pointers are null. ShownWindows records window classes
 * through an application-wide event filter. Watchdog ends a run stuck on input with exit code 99.
 * The fixture adds a company, two warehouses and one user whose password is "pw".
 */
#include "support/DbTest.h"
#include "support/TestKeys.h"
#include "support/UiDriving.h"

#include "checkout/CustomerDisplay.h"
#include "checkout/PtyPair.h"
#include "checkout/SalePOSFrm.h"
#include "frame/LoginFrm.h"
#include "frame/MainFrm.h"
#include "frame/MdiChild.h"
#include "frame/Public.h"
#include "frame/QueryFrm.h"
#include "frame/Report.h"
#include "masterdata/CustomerFrm.h"
#include "masterdata/ProviderFrm.h"
#include "platform/PasswordHash.h"
#include "platform/ProgramIcon.h"
#include "platform/Settings.h"
#include "platform/SqlLiteral.h"
#include "programs/ProgramBlocks.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

// These texts are compared exactly against window titles and dialog texts the programs show.
const QString StoreTitle = QStringLiteral("VelmarPOS后台管理");
const QString CashierTitle = QStringLiteral("VelmarPOS收银系统");
const QString ExitQuestion = QStringLiteral("真的要退出VelmarPOS后台管理吗？");
const QString NoRight = QStringLiteral("对不起，您没有使用权限！");
const QString ServerFailure = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");
const QString CloseQuestion = QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？");
const QString Company = QStringLiteral("维尔马超市");
const QString Cashier = QStringLiteral("张三");

// The name is used only in traces; run is the program's whole lifetime, from splash to shutdown.
struct Program
{
    const char *name;
    int (*run)();
};
const Program Programs[] = {{"Store", runStore}, {"StoreCashier", runStoreCashier}};

// The classes of the program's windows in the order they were first shown.
class ShownWindows : public QObject
{
public:
    // Every Show event in the application passes this filter for the object's lifetime, so each
    // loop pass declares its own to record only its own run.
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }

    QStringList classes;

    // The program's own windows, in order.
    std::string frames() const
    {
        // Only class names starting with T and ending in Frm are kept, so toolkit dialogs drop
        // out; each Show appends, so a window shown twice is listed twice.
        return classes.filter(QRegularExpression(QStringLiteral("^T.*Frm$"))).join(QLatin1Char(' ')).toStdString();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow())
            classes << QString::fromLatin1(widget->metaObject()->className());
        // Returning false passes the event on unchanged.
        return false;
    }
};

// A program that waits for input the test never gives fails instead of hanging: its dialogs
// and loops are ended.
class Watchdog
{
public:
    Watchdog()
    {
        // Every 60 s, starting when the fixture is built: the failure is recorded, the modal
        // dialog is rejected, windows are closed and the event loop exits with 99, so the run's
        // own check for 0 fails too.
        m_timer.setInterval(60000);
        QObject::connect(&m_timer, &QTimer::timeout, [] {
            ADD_FAILURE() << "the program still runs";
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
            QApplication::closeAllWindows();
            QCoreApplication::exit(99);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

bool exists(const char *className)
{
    const auto windows = QApplication::topLevelWidgets();
    // inherits matches the class or any subclass.
    return std::any_of(windows.begin(), windows.end(), [className](QWidget *w) { return w->inherits(className); });
}

// Runs `step` once the main window is on screen.
void whenMainShown(std::function<void(TMainFrm &)> step)
{
    // Polls every 10 ms and reschedules itself until MainFrm exists and is visible; it must be
    // queued before the run starts the event loop.
    QTimer::singleShot(10, [step] {
        if (MainFrm && MainFrm->isVisible())
            step(*MainFrm);
        else
            whenMainShown(step);
    });
}

class ProgramBlocksTest : public DbTest, protected TestKeys
{
protected:
    bool startGlobalObjects() const override { return false; }

    void SetUp() override
    {
        DbTest::SetUp();
        // Dept and OtherDept get the names 总店 and 分店; the logins pick a warehouse by its name 总店.
        exec(QStringLiteral("insert into Company(Company_Name) values(%1)").arg(Sql::quoted(Company)));
        exec(QStringLiteral("insert into Department(Department_ID, Department_Name) values(%1,'总店'), (%2,'分店')")
                 .arg(Sql::quoted(Dept), Sql::quoted(OtherDept)));
        // The stored password is the hash of "pw", the password the logins type.
        userId = scalar(QStringLiteral("insert into UserList(User_Name, Password) values(%1, %2) returning User_ID")
                            .arg(Sql::quoted(Cashier), Sql::quoted(PasswordHash::make(QStringLiteral("pw")))))
                     .toString();
    }

    // The right to the checkout in one warehouse.
    void grantCheckout(const QString &department)
    {
        // Grants every FunctionTree entry with Action_Name 'atSalePos', in that one warehouse
        // only.
        exec(QStringLiteral("insert into UserFunction(User_ID, Function_ID, Department_ID)"
                            " select %1, Function_ID, %2 from FunctionTree where Action_Name = 'atSalePos'")
                 .arg(Sql::quoted(userId), Sql::quoted(department)));
    }

    // The login window, as soon as it is shown: the data module exists and the splash is gone.
    static void whenLoginShown(std::function<void(TLoginFrm &)> step)
    {
        // The data module must already exist and the splash must be gone by the time the login is
        // modal.
        WhenModal<TLoginFrm>([step](TLoginFrm &login) {
            EXPECT_NE(CommonDm, nullptr);
            EXPECT_FALSE(exists("TFlashFrm"));
            step(login);
        });
    }

    static void logInAs(const QString &user, const QString &password, const QString &department)
    {
        // Arguments are captured by value because the step runs after logInAs has returned.
        whenLoginShown([=](TLoginFrm &login) {
            login.cmbUser->setCurrentText(user);
            login.cmbDepartment->setCurrentText(department);
            login.edtPassword->setText(password);
            QTest::mouseClick(login.btnLogin, Qt::LeftButton);
        });
    }

    // Nothing of the program is left once it has ended.
    static void expectEnded()
    {
        // Every global the program sets is cleared again, and no modal dialog is left behind.
        EXPECT_EQ(MainFrm, nullptr);
        EXPECT_EQ(CommonDm, nullptr);
        EXPECT_EQ(PublicObj, nullptr);
        EXPECT_EQ(QueryFrm, nullptr);
        EXPECT_EQ(ReportObj, nullptr);
        EXPECT_EQ(CustomerDisplay, nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }

    QString userId;
    Watchdog watchdog;
};

// The program's objects go in the order of the shut-down: the global objects first, then the
// main window with its children, then the data module.
void watchShutdownOrder(QStringList &freed)
{
    // Each handler records its name and checks which globals are already null at that moment:
    // QueryFrm goes while PublicObj and MainFrm still exist, MainFrm goes after PublicObj and
    // before CommonDm. freed is captured by reference, so it has to outlive the run.
    QObject::connect(QueryFrm, &QObject::destroyed, [&freed] {
        freed << QStringLiteral("QueryFrm");
        EXPECT_EQ(ReportObj, nullptr);
        EXPECT_EQ(CustomerDisplay, nullptr);
        EXPECT_NE(PublicObj, nullptr);
        EXPECT_NE(MainFrm, nullptr);
    });
    QObject::connect(MainFrm, &QObject::destroyed, [&freed] {
        freed << QStringLiteral("MainFrm");
        EXPECT_EQ(PublicObj, nullptr);
        EXPECT_NE(CommonDm, nullptr);
    });
    QObject::connect(CommonDm, &QObject::destroyed, [&freed] {
        freed << QStringLiteral("CommonDm");
        EXPECT_EQ(MainFrm, nullptr);
    });
}

} // namespace

TEST_F(ProgramBlocksTest, StoreOpensTheMainWindowAfterTheLoginAndEndsAfterTheChildrenAndTheExitQuestion)
{
    ShownWindows shown;
    QStringList freed;
    logInAs(Cashier, QStringLiteral("pw"), QStringLiteral("总店"));
    whenMainShown([&](TMainFrm &main) {
        EXPECT_EQ(main.windowTitle(), StoreTitle);
        EXPECT_EQ(main.bsCustomer->text(), Company);
        EXPECT_EQ(main.bsUser->text(), Cashier);
        EXPECT_EQ(main.bsDepartment->text(), QStringLiteral("当前仓库【总店】"));
        watchShutdownOrder(freed);

        // Two children with unsaved rows, each asking before it may close.
        ShowMdiChild(CustomerFrm)->atNew->trigger();
        ShowMdiChild(ProviderFrm)->atNew->trigger();
        struct Attempt { std::vector<DialogService::Answer> answers; int questions; bool ends; };
        using A = DialogService::Answer;
        // Answers are used in the order asked: the child questions come first, then the exit
        // question.
        const Attempt attempts[] = {
            {{A::No}, 1, false},                    // the first child refuses: nobody else is asked
            {{A::Yes, A::Yes, A::No}, 3, false},    // both agree; the exit question is answered No
            {{A::Yes, A::Yes, A::Yes}, 3, true},
        };
        for (const Attempt &attempt : attempts) {
            // Clearing before each attempt makes the counts cover that attempt alone.
            dialogs().clear();
            for (A answer : attempt.answers)
                dialogs().answer(answer);
            main.close();
            ASSERT_EQ(dialogs().texts().size(), attempt.questions);
            EXPECT_EQ(dialogs().texts().first(), CloseQuestion);
            EXPECT_EQ(dialogs().texts().contains(ExitQuestion), attempt.questions == 3);
            EXPECT_EQ(main.isVisible(), !attempt.ends);
            // The children's pointers are still set after a close, even the accepted one; they are
            // cleared later in the shutdown.
            EXPECT_NE(CustomerFrm, nullptr);
            EXPECT_NE(ProviderFrm, nullptr);
        }
        EXPECT_EQ(dialogs().records().back().caption, QStringLiteral("退出系统"));
        // Cleared so the check after the run sees only what the shutdown itself shows.
        dialogs().clear();
    });

    EXPECT_EQ(runStore(), 0);
    // Splash, login and main window, each shown once.
    EXPECT_EQ(shown.frames(), "TFlashFrm TLoginFrm TMainFrm");
    EXPECT_EQ(freed.join(QLatin1Char(' ')).toStdString(), "QueryFrm MainFrm CommonDm");
    EXPECT_TRUE(dialogs().texts().isEmpty()) << dialogs().lastText().toStdString();
    expectEnded();
}

TEST_F(ProgramBlocksTest, LeavingTheLoginEndsEitherProgramWithoutAMainWindowOrMessage)
{
    struct Way { const char *name; std::function<void(TLoginFrm &)> leave; };
    const Way ways[] = {
        {"退出(Q)", [](TLoginFrm &login) { QTest::mouseClick(login.btnExit, Qt::LeftButton); }},
        {"closing the window", [](TLoginFrm &login) { login.close(); }},
    };
    for (const Program &program : Programs) {
        for (const Way &way : ways) {
            SCOPED_TRACE(std::string(program.name) + ", " + way.name);
            ShownWindows shown;
            whenLoginShown([&way](TLoginFrm &login) { way.leave(login); });
            // Leaving the login still returns 0, and neither a main window nor a message appears.
            EXPECT_EQ(program.run(), 0);
            EXPECT_EQ(shown.frames(), "TFlashFrm TLoginFrm");
            EXPECT_TRUE(dialogs().records().empty()) << dialogs().lastText().toStdString();
            expectEnded();
        }
    }
}

// The windows of either program carry the project's own icon, not the toolkit's.
TEST_F(ProgramBlocksTest, EitherProgramsWindowsCarryTheProjectsIcon)
{
    const QImage own = programIcon().pixmap(32).toImage();
    ASSERT_FALSE(own.isNull());
    for (const Program &program : Programs) {
        SCOPED_TRACE(program.name);
        // Clearing the application icon means the login cannot take it from an earlier run; the
        // icon has to come from the program itself.
        QApplication::setWindowIcon(QIcon());
        QImage shown;
        whenLoginShown([&shown](TLoginFrm &login) {
            shown = login.windowIcon().pixmap(32).toImage();
            login.close();
        });
        EXPECT_EQ(program.run(), 0);
        // Images are compared pixel by pixel at 32 pixels.
        EXPECT_TRUE(shown == own) << "the login window does not carry the project's icon";
    }
}

TEST_F(ProgramBlocksTest, WithoutTheServerEitherProgramSaysSoAndEndsFromTheEmptyLogin)
{
    // A server name under which the test expects no server to answer, so connecting fails.
    Settings::setValue(Settings::ServerNameKey, QStringLiteral("127.0.0.1\\1"));
    for (const Program &program : Programs) {
        SCOPED_TRACE(program.name);
        dialogs().clear();
        ShownWindows shown;
        whenLoginShown([](TLoginFrm &login) {
            // Nothing could be read from the server, so the user and warehouse lists stay empty.
            EXPECT_EQ(login.cmbUser->count(), 0);
            EXPECT_EQ(login.cmbDepartment->count(), 0);
            QTest::mouseClick(login.btnExit, Qt::LeftButton);
        });
        EXPECT_EQ(program.run(), 0);
        // The connection's own text first, then the login's.
        const QStringList texts = dialogs().texts();
        // Exactly two messages: the connection's own error, which is not empty and not the login's
        // text, then ServerFailure.
        ASSERT_EQ(texts.size(), 2);
        EXPECT_FALSE(texts[0].isEmpty());
        EXPECT_NE(texts[0], ServerFailure);
        EXPECT_EQ(texts[1], ServerFailure);
        EXPECT_EQ(shown.frames(), "TFlashFrm TLoginFrm");
        expectEnded();
    }
}

TEST_F(ProgramBlocksTest, CashierWithoutTheCheckoutRightIsRefusedAndTheProgramEnds)
{
    // The right is granted in OtherDept only, while the logins pick 总店.
    grantCheckout(OtherDept);
    struct Case { const char *who; QString user; QString password; const char *prepare; };
    const Case cases[] = {
        {"the right in another warehouse only", Cashier, QStringLiteral("pw"), ""},
        {"the first-run administrator without a warehouse", QStringLiteral("管理员"), QString(),
         "delete from UserFunction; delete from UserList; update Department set Is_Deleted = true"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.who);
        // An empty prepare text is skipped by testing its first character.
        if (*c.prepare)
            exec(QString::fromUtf8(c.prepare));
        dialogs().clear();
        ShownWindows shown;
        logInAs(c.user, c.password, QStringLiteral("总店"));
        EXPECT_EQ(runStoreCashier(), 0);
        // One refusal with the cashier's caption, and the login is the last window shown.
        ASSERT_EQ(dialogs().records().size(), 1u) << dialogs().lastText().toStdString();
        EXPECT_EQ(dialogs().records()[0].text, NoRight);
        EXPECT_EQ(dialogs().records()[0].caption, CashierTitle);
        EXPECT_EQ(shown.frames(), "TFlashFrm TLoginFrm");
        expectEnded();
    }
}

TEST_F(ProgramBlocksTest, CashierWithTheRightGetsTheCheckoutAtOnceAndTheProgramEndsWithIt)
{
    grantCheckout(Dept);
    PtyPair display;
    ASSERT_FALSE(display.slavePath().isEmpty());
    // The program's serial port 2 is the slave side of a pseudo-terminal, and Options points the
    // display at COM 2 with tickets off, so what is sent to the display can be read back.
    Settings::setValue(QStringLiteral("Devices/SerialPort2"), display.slavePath());
    exec(QStringLiteral("update Options set Is_SupportDisplay = true, Display_COM = 2, Is_SupportTicket = false"));

    ShownWindows shown;
    bool checkoutShown = false;
    logInAs(Cashier, QStringLiteral("pw"), QStringLiteral("总店"));
    WhenModal<TSalePOSFrm>([&](TSalePOSFrm &checkout) {
        checkoutShown = true;
        EXPECT_TRUE(checkout.isModal());
        EXPECT_EQ(PublicObj->DepartmentID, Dept);
        // While the checkout is shown the program holds the port open; reading here drops what was
        // sent at start-up, so the later read holds only what the shutdown sends.
        EXPECT_TRUE(processHoldsOpen(display.slavePath()));
        display.readAll();
        // Escape closes the checkout, and with it the whole program, without the exit question.
        QTest::keyClick(&checkout, Qt::Key_Escape);
    });
    EXPECT_EQ(runStoreCashier(), 0);

    EXPECT_TRUE(checkoutShown);
    EXPECT_EQ(shown.frames(), "TFlashFrm TLoginFrm TSalePOSFrm");
    EXPECT_FALSE(dialogs().shown(ExitQuestion));
    EXPECT_TRUE(dialogs().texts().isEmpty()) << dialogs().lastText().toStdString();
    // The display was left blank and let go.
    EXPECT_EQ(hex(display.readAll()), hex(bytes({0x0C, 0x1B, 0x73, 0x30})));
    // After the run no process still holds the port open.
    EXPECT_FALSE(processHoldsOpen(display.slavePath()));
    expectEnded();
}
