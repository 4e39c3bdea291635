#include "SalePosFixture.h"
#include "support/CutProxy.h"
#include "support/TestDatabase.h"

#include "checkout/FetchNoteFrm.h"
#include "checkout/GatheringFrm.h"
#include "frame/ActionOpeners.h"
#include "frame/LoginFrm.h"
#include "frame/MainFrm.h"
#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/PasswordHash.h"
#include "platform/SqlLiteral.h"
#include "platform/report/Report.h"

#include <QFile>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

class SalePosStoreTest : public SalePosTest
{
protected:
    void TearDown() override
    {
        Report::setPrintSink({});
        qunsetenv("POS_PROGRAM_DIR");
        SalePosTest::TearDown();
    }

    int stored(const QString &id, const QString &table)
    {
        return count(table, QStringLiteral("OperateMst_ID=") + Sql::quoted(id));
    }

    bool posted(const QString &id)
    {
        return scalar(QStringLiteral("select not Is_Hung from OperateMst where OperateMst_ID=") + Sql::quoted(id)).toBool();
    }

    // test_end_session_if_armed() ends the session that calls it until the kill is disarmed: the
    // statement calling it loses its connection as a till does when the server goes away.
    void armSessionKill()
    {
        exec(QStringLiteral("create table KillNext(x integer); insert into KillNext values(1);"
                            "create function test_end_session_if_armed() returns void language plpgsql as $$ begin"
                            "  if exists (select 1 from KillNext) then"
                            "    perform pg_terminate_backend(pg_backend_pid()); perform pg_sleep(5);"
                            "  end if;"
                            " end $$;"));
    }

    void disarmSessionKill() { exec(QStringLiteral("delete from KillNext")); }

    void fetchFirst()
    {
        WhenModal<TFetchNoteFrm>([](TFetchNoteFrm &list) { QTest::keyClick(list.cgdSingle->tableView(), Qt::Key_Return); });
        press(Qt::Key_PageDown);
    }

    // The cashier leaves the till (Esc, dropping the new sale) and the next one logs in to the
    // same warehouse and opens it.
    void nextCashierLogsIn()
    {
        exec(QStringLiteral("insert into UserList(User_Name, Password) values(%1, %2)")
                 .arg(Sql::quoted(NextCashier), Sql::quoted(PasswordHash::make(QStringLiteral("pw2")))));
        dialogs().answerYes();
        press(Qt::Key_Escape);
        ASSERT_FALSE(w().isVisible());
        closeWindow();
        {
            TLoginFrm login;
            login.show();
            login.cmbUser->setCurrentText(NextCashier);
            login.edtPassword->setText(QStringLiteral("pw2"));
            login.cmbDepartment->setCurrentText(QStringLiteral("总店"));
            QTest::mouseClick(login.btnLogin, Qt::LeftButton);
            ASSERT_EQ(login.result(), QDialog::Accepted);
        }
        ASSERT_EQ(PublicObj->UserName, NextCashier);
        openWindow();
    }

    static inline const QString NextCashier = QStringLiteral("李四");

    // A program folder with the ticket style of the test fixtures.
    void useTicketStyle()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMAR_TEST_STYLES_DIR "/default.xsf"), m_programDir.filePath("default.xsf")));
        qputenv("POS_PROGRAM_DIR", m_programDir.path().toLocal8Bit());
        setOption(QStringLiteral("Is_SupportTicket"), QStringLiteral("true"));
    }

    QTemporaryDir m_programDir;
};

TEST_F(SalePosStoreTest, CheckoutStoresAndPostsTheSaleThenStartsTheNext)
{
    openWindow();
    startSaleWith({ColaCode, TeaCode});
    enterValue(Qt::Key_F6, QStringLiteral("90"));
    const QString id = w().qryMaster->text("OperateMst_ID");
    const QString number = w().qryMaster->text("Operate_No");
    checkout(QStringLiteral("30"));
    EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("单据已保存！")});
    EXPECT_TRUE(posted(id));
    EXPECT_EQ(scalar(QStringLiteral("select Gathering from OperateMst where OperateMst_ID=") + Sql::quoted(id)).toDouble(), 30);
    EXPECT_EQ(scalar(QStringLiteral("select Discount from OperateMst where OperateMst_ID=") + Sql::quoted(id)).toDouble(), 90);
    EXPECT_EQ(stored(id, QStringLiteral("OperateDtl")), 2);
    EXPECT_EQ(stockQty(Cola), -1);
    EXPECT_EQ(stockQty(Tea), -1);
    EXPECT_EQ(w().lblAmount->text(), QStringLiteral("0"));
    // the next sale is open, with a new number, and counts as pending
    EXPECT_NE(w().qryMaster->text("Operate_No"), number);
    EXPECT_TRUE(w().qryDetail->isEmpty());
    activate();
    EXPECT_EQ(QApplication::focusWidget(), w().edtBarcode);
    // F9 prints from the stored rows: the new sale has none
    press(Qt::Key_F9);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("没有需要打印的数据！"));
}

TEST_F(SalePosStoreTest, CancelledTenderStoresNothing)
{
    openWindow();
    startSaleWith({ColaCode});
    const QString id = w().qryMaster->text("OperateMst_ID");
    WhenModal<TGatheringFrm>([](TGatheringFrm &tender) { QTest::keyClick(tender.ceGatheringAmount, Qt::Key_Escape); });
    press(Qt::Key_F12);
    EXPECT_EQ(stored(id, QStringLiteral("OperateMst")), 0);
    EXPECT_EQ(w().qryMaster->text("OperateMst_ID"), id);
    EXPECT_EQ(w().qryDetail->recordCount(), 1);
    EXPECT_TRUE(dialogs().texts().isEmpty());
}

TEST_F(SalePosStoreTest, ChecksRefuseALineWithoutPriceOnCheckoutAndHang)
{
    openWindow();
    startSaleWith({ColaCode, CakeCode});
    for (int key : {Qt::Key_F12, Qt::Key_PageUp}) {
        press(key);
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("价格必须大于零！")) << key;
        EXPECT_EQ(w().qryDetail->recNo(), 1);
    }
    EXPECT_EQ(count(QStringLiteral("OperateMst")), 0);
    enterValue(Qt::Key_F4, QStringLiteral("6"));
    checkout();
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
    EXPECT_EQ(stockQty(Cake), -1);
}

// A refused posting rolls back the lines with it; the sale stays editable and goes through
// once the cause is mended.
TEST_F(SalePosStoreTest, RefusedPostingLeavesTheSaleEditableForARetry)
{
    openWindow();
    startSaleWith({ColaCode});
    const QString id = w().qryMaster->text("OperateMst_ID");
    exec(QStringLiteral("update Department set Department_ID='{GONE}' where Department_ID=") + Sql::quoted(Dept));
    checkout(QStringLiteral("20"));
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据的仓库不存在，无法结算！"));
    EXPECT_FALSE(dialogs().shown(QStringLiteral("单据已保存！")));
    EXPECT_EQ(stored(id, QStringLiteral("OperateMst")), 0);
    EXPECT_EQ(stored(id, QStringLiteral("OperateDtl")), 0);
    EXPECT_EQ(w().qryMaster->text("OperateMst_ID"), id);
    EXPECT_EQ(w().qryMaster->number("Gathering"), 0);
    EXPECT_EQ(w().lblAmount->text(), QStringLiteral("0"));
    EXPECT_TRUE(w().atSave->isEnabled());
    EXPECT_TRUE(w().edtBarcode->isEnabled());
    exec(QStringLiteral("update Department set Department_ID=%1 where Department_ID='{GONE}'").arg(Sql::quoted(Dept)));
    scan(TeaCode);
    checkout();
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
    EXPECT_TRUE(posted(id));
    EXPECT_EQ(stored(id, QStringLiteral("OperateDtl")), 2);
}

// The connection dies between the change sets and the posting: nothing of the sale is in the
// database, the cashier is told so in the system's words, and the sale can be stored again.
TEST_F(SalePosStoreTest, KilledConnectionDuringCheckoutLeavesNothingAndAllowsARetry)
{
    armSessionKill();
    exec(QStringLiteral("alter function usp_BaseOperate(varchar) rename to usp_BaseOperate_Real;"
                        "create function usp_BaseOperate(p_OperateMstID varchar) returns table (Status text)"
                        " language plpgsql as $$ begin"
                        "  perform test_end_session_if_armed();"
                        "  return query select * from usp_BaseOperate_Real(p_OperateMstID);"
                        " end $$;"));
    openWindow();
    startSaleWith({ColaCode, TeaCode});
    const QString id = w().qryMaster->text("OperateMst_ID");
    checkout(QStringLiteral("50"));
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    EXPECT_FALSE(dialogs().shown(QStringLiteral("单据已保存！")));
    EXPECT_EQ(stored(id, QStringLiteral("OperateMst")), 0);
    EXPECT_EQ(stored(id, QStringLiteral("OperateDtl")), 0);
    EXPECT_EQ(count(QStringLiteral("Store")), 0);
    EXPECT_EQ(w().qryDetail->recordCount(), 2);
    EXPECT_TRUE(PublicObj->HasPendingChanges(w().qryMaster.get()));
    EXPECT_TRUE(PublicObj->HasPendingChanges(w().qryDetail.get()));
    EXPECT_TRUE(w().atSave->isEnabled());

    disarmSessionKill();
    checkout(QStringLiteral("50"));
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
    EXPECT_TRUE(posted(id));
    EXPECT_EQ(stored(id, QStringLiteral("OperateDtl")), 2);
    EXPECT_EQ(stockQty(Cola), -1);
}

// The connection dies while the lines are written: the cashier is told the connection was
// lost rather than that the input is wrong; nothing is stored, and the sale goes through later.
TEST_F(SalePosStoreTest, ConnectionLostWhileTheLinesAreWrittenSaysSo)
{
    armSessionKill();
    exec(QStringLiteral("create function test_end_session() returns trigger language plpgsql as $$ begin"
                        "  perform test_end_session_if_armed();"
                        "  return new; end $$;"
                        "create trigger tr_end_session before insert on OperateDtl"
                        " for each row execute function test_end_session()"));
    openWindow();
    startSaleWith({ColaCode, TeaCode});
    const QString id = w().qryMaster->text("OperateMst_ID");
    checkout(QStringLiteral("50"));
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("连接服务器失败，请检查服务器是否已启动！"));
    EXPECT_EQ(stored(id, QStringLiteral("OperateMst")), 0);
    EXPECT_TRUE(w().atSave->isEnabled());

    disarmSessionKill();
    checkout(QStringLiteral("50"));
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
    EXPECT_EQ(stored(id, QStringLiteral("OperateDtl")), 2);
}

TEST_F(SalePosStoreTest, HungSaleIsFetchedEditedAndPosted)
{
    openWindow();
    startSaleWith({ColaCode});
    const QString id = w().qryMaster->text("OperateMst_ID");
    const QString number = w().qryMaster->text("Operate_No");
    press(Qt::Key_PageUp);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已挂起！"));
    EXPECT_EQ(stored(id, QStringLiteral("OperateDtl")), 1);
    EXPECT_FALSE(posted(id));
    EXPECT_EQ(stockQty(Cola), 0);
    EXPECT_NE(w().qryMaster->text("OperateMst_ID"), id);

    fetchFirst();
    EXPECT_EQ(w().qryMaster->text("OperateMst_ID"), id);
    EXPECT_EQ(w().qryMaster->text("Operate_No"), number);
    // a fetched sale without changes closes without a question
    EXPECT_FALSE(PublicObj->HasPendingChanges(w().qryMaster.get()) || PublicObj->HasPendingChanges(w().qryDetail.get()));
    scan(TeaCode);
    checkout();
    EXPECT_TRUE(posted(id));
    EXPECT_EQ(stored(id, QStringLiteral("OperateDtl")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select Operate_No from OperateMst where OperateMst_ID=") + Sql::quoted(id)).toString(), number);
    dialogs().clear();
    press(Qt::Key_PageDown);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("没有挂起的单据！"));
}

// A hung sale taken up (PageDown, Enter) and finished at once, nothing changed, by the cashier
// who hung it and by the next one at the till: F12 stores and posts it as it stands.
TEST_F(SalePosStoreTest, ATakenUpSaleIsCheckedOutAsItStands)
{
    openWindow();
    for (const bool next : {false, true}) {
        SCOPED_TRACE(next ? "the next cashier" : "the cashier who hung it");
        if (!w().hasSale())
            press(Qt::Key_F1);
        scan(ColaCode);
        const QString id = w().qryMaster->text("OperateMst_ID");
        const double stock = stockQty(Cola);
        press(Qt::Key_PageUp);
        ASSERT_EQ(dialogs().lastText(), QStringLiteral("单据已挂起！"));
        if (next)
            nextCashierLogsIn();
        fetchFirst();
        ASSERT_EQ(w().qryMaster->text("OperateMst_ID"), id);
        EXPECT_EQ(w().dceQty->text(), QStringLiteral("1.00000"));

        dialogs().clear();
        checkout();
        EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("单据已保存！")});
        EXPECT_TRUE(posted(id));
        EXPECT_EQ(stored(id, QStringLiteral("OperateDtl")), 1);
        EXPECT_EQ(scalar(QStringLiteral("select Gathering from OperateMst where OperateMst_ID=") + Sql::quoted(id)).toDouble(), 10);
        EXPECT_EQ(scalar(QStringLiteral("select Creator from OperateMst where OperateMst_ID=") + Sql::quoted(id)).toString(),
                  PublicObj->UserName);
        EXPECT_EQ(stockQty(Cola), stock - 1);
        EXPECT_NE(w().qryMaster->text("OperateMst_ID"), id);
        EXPECT_EQ(count(QStringLiteral("OperateMst"), QStringLiteral("Is_Hung")), 0);
    }
}

// A taken-up sale hung again as it stands stays one hung sale, with its lines, for whoever
// takes it up next.
TEST_F(SalePosStoreTest, ATakenUpSaleIsHungAgainAsItStands)
{
    openWindow();
    startSaleWith({ColaCode, TeaCode});
    const QString id = w().qryMaster->text("OperateMst_ID");
    const QString number = w().qryMaster->text("Operate_No");
    press(Qt::Key_PageUp);
    for (const bool next : {false, true}) {
        SCOPED_TRACE(next ? "the next cashier" : "the cashier who hung it");
        if (next)
            nextCashierLogsIn();
        fetchFirst();
        ASSERT_EQ(w().qryMaster->text("OperateMst_ID"), id);
        dialogs().clear();
        press(Qt::Key_PageUp);
        EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("单据已挂起！")});
        EXPECT_FALSE(posted(id));
        EXPECT_EQ(count(QStringLiteral("OperateMst"), QStringLiteral("Is_Hung")), 1);
        EXPECT_EQ(stored(id, QStringLiteral("OperateDtl")), 2);
        EXPECT_EQ(scalar(QStringLiteral("select Operate_No from OperateMst where OperateMst_ID=") + Sql::quoted(id)).toString(),
                  number);
        EXPECT_EQ(stockQty(Cola), 0);
        EXPECT_NE(w().qryMaster->text("OperateMst_ID"), id);
    }
}

// Two tills hold the same hung sale; the other one posts it first.
TEST_F(SalePosStoreTest, SaleAlreadyPostedByAnotherTillIsRefusedAndLeftAsItIs)
{
    openWindow();
    startSaleWith({ColaCode});
    const QString id = w().qryMaster->text("OperateMst_ID");
    press(Qt::Key_PageUp);
    fetchFirst();
    ASSERT_EQ(w().qryMaster->text("OperateMst_ID"), id);
    exec(QStringLiteral("begin; update OperateMst set Gathering=10 where OperateMst_ID=%1;"
                        " select * from usp_BaseOperate(%1); commit;").arg(Sql::quoted(id)));
    ASSERT_TRUE(posted(id));
    scan(TeaCode);
    checkout(QStringLiteral("99"));
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("操作失败，此单据已结算！"));
    press(Qt::Key_PageUp);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("操作失败，此单据已结算！"));
    EXPECT_EQ(stored(id, QStringLiteral("OperateDtl")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select Gathering from OperateMst where OperateMst_ID=") + Sql::quoted(id)).toDouble(), 10);
    EXPECT_EQ(stockQty(Cola), -1);
    EXPECT_EQ(stockQty(Tea), 0);
    EXPECT_EQ(w().qryMaster->text("OperateMst_ID"), id);
}

TEST_F(SalePosStoreTest, TicketIsPrintedFromTheStoredSale)
{
    useTicketStyle();
    const QString pdf = m_programDir.filePath("ticket.pdf");
    PrintOptions options;
    Report::setPrintSink([&](const Report &report) {
        options = report.printOptions();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        QPdfWriter writer(pdf);
        ReportPainter::paintAll(writer, report.prepared());
    });
    openWindow();
    startSaleWith({ColaCode, TeaCode});
    checkout();
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
    EXPECT_FALSE(options.showDialog);
    EXPECT_EQ(options.printer, QStringLiteral("Default"));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished());
    const QString content = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(content.contains(QStringLiteral("可乐"))) << content.toStdString();
    EXPECT_TRUE(content.contains(QStringLiteral("绿茶"))) << content.toStdString();
}

// The sale is stored before the ticket prints: a failed ticket says so and the next sale starts.
TEST_F(SalePosStoreTest, FailedTicketSaysTheSaleIsStoredAndGoesOn)
{
    struct Case
    {
        const char *what;
        bool style;
        QString reason;
    };
    const Case cases[] = {
        {"no style", false, QStringLiteral("打印风格文件default.xsf不存在，无法打印！")},
        {"no printer", true, QStringLiteral("找不到打印机，无法打印！")},
    };
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setOption(QStringLiteral("Is_SupportTicket"), QStringLiteral("true"));
        qputenv("POS_PROGRAM_DIR", m_programDir.path().toLocal8Bit());
        QFile::remove(m_programDir.filePath("default.xsf"));
        if (c.style)
            useTicketStyle();
        openWindow();
        startSaleWith({ColaCode});
        const QString id = w().qryMaster->text("OperateMst_ID");
        checkout();
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存，但小票打印失败：") + c.reason);
        EXPECT_TRUE(posted(id));
        EXPECT_NE(w().qryMaster->text("OperateMst_ID"), id);
        EXPECT_TRUE(w().atSave->isEnabled());
        dialogs().answerYes();
        closeWindow();
    }
}

TEST_F(SalePosStoreTest, BackOfficeOpensTheCheckoutModally)
{
    bool modal = false;
    WhenModal<TSalePOSFrm>([&](TSalePOSFrm &window) {
        modal = window.isModal();
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    ActionOpeners::open(QStringLiteral("atSalePos"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(SalePOSFrm, nullptr);
}

} // namespace

namespace {

// The line to the server breaks during the commit of F12 and the server refuses new sessions,
// so the till cannot learn whether the sale was stored.
class SalePosLostCommitTest : public SalePosStoreTest
{
protected:
    void TearDown() override
    {
        allowSessions(true);
        db().setParams(TestDatabase::params(databaseName()));
        SalePosStoreTest::TearDown();
    }

    std::unique_ptr<CutProxy> m_line;
};

} // namespace

// Whether the lost commit stored the sale or not, the sale is stored once: stored, the next
// key reports it stored and starts the next sale; not stored, it stays for another try.
TEST_F(SalePosLostCommitTest, TheNextKeyLooksTheLostCommitUpAndNeverDoublesTheSale)
{
    const QString unknown = QStringLiteral("提交时与服务器的连接中断，无法确定数据是否已保存！请在服务器恢复后查看。");
    struct Case
    {
        const char *what;
        bool stored;
        int key;
    };
    const Case cases[] = {
        {"stored, then F12", true, Qt::Key_F12},
        {"stored, then F1", true, Qt::Key_F1},
        {"stored, then PageUp", true, Qt::Key_PageUp},
        {"not stored, then F12", false, Qt::Key_F12},
    };
    exec(QStringLiteral("create function test_end_session() returns trigger language plpgsql as $$"
                        " begin perform pg_terminate_backend(pg_backend_pid()); perform pg_sleep(1); return null; end $$"));
    m_line = std::make_unique<CutProxy>(TestDatabase::params(databaseName()));
    db().setParams(m_line->params());
    openWindow();
    int sales = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!w().hasSale())
            press(Qt::Key_F1);
        scan(ColaCode);
        const QString id = w().qryMaster->text("OperateMst_ID");
        if (c.stored)
            m_line->cutAfter("commit");
        else
            exec("create constraint trigger tr_end_session after insert on OperateMst deferrable initially deferred"
                 " for each row execute function test_end_session()");
        allowSessions(false);
        checkout(QStringLiteral("10"));
        EXPECT_EQ(dialogs().lastText(), unknown);
        EXPECT_EQ(w().qryMaster->text("OperateMst_ID"), id);
        press(c.key);
        EXPECT_EQ(dialogs().lastText(), unknown);

        allowSessions(true);
        if (!c.stored)
            exec("drop trigger tr_end_session on OperateMst");
        EXPECT_EQ(stored(id, QStringLiteral("OperateMst")), c.stored ? 1 : 0);
        if (c.stored) {
            press(c.key);
            EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
            EXPECT_NE(w().qryMaster->text("OperateMst_ID"), id);
            EXPECT_TRUE(w().qryDetail->isEmpty());
        } else {
            checkout(QStringLiteral("10"));
            EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
        }
        ++sales;
        EXPECT_TRUE(posted(id));
        EXPECT_EQ(stored(id, QStringLiteral("OperateDtl")), 1);
        EXPECT_EQ(count(QStringLiteral("OperateMst")), sales);
        EXPECT_EQ(stockQty(Cola), -sales);
    }
}

// The answer of the first look-up is lost as well: the next F12 asks again and gets the same
// answer, so a sale the server refused at its commit is never taken off the screen as stored.
TEST_F(SalePosLostCommitTest, ALookUpWhoseAnswerWasLostGetsTheSameAnswerAgain)
{
    const QString unknown = QStringLiteral("提交时与服务器的连接中断，无法确定数据是否已保存！请在服务器恢复后查看。");
    exec(QStringLiteral("create function test_refuse_sale() returns trigger language plpgsql as $$"
                        " begin raise exception 'refused'; end $$"));
    m_line = std::make_unique<CutProxy>(TestDatabase::params(databaseName()));
    db().setParams(m_line->params());
    openWindow();
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused at its commit" : "stored");
        if (!w().hasSale())
            press(Qt::Key_F1);
        scan(ColaCode);
        const QString id = w().qryMaster->text("OperateMst_ID");
        if (refused)
            exec("create constraint trigger tr_refuse_sale after insert on OperateMst deferrable initially deferred"
                 " for each row execute function test_refuse_sale()");
        m_line->cutAfter("commit");
        m_line->cutAfter("select udf_CommitMarked(");
        checkout(QStringLiteral("10"));
        EXPECT_EQ(dialogs().lastText(), unknown);
        EXPECT_EQ(w().qryMaster->text("OperateMst_ID"), id);
        for (int i = 0; i < 500 && !m_line->hasCut(); ++i)
            QTest::qWait(10);
        ASSERT_TRUE(m_line->hasCut());
        if (refused) {
            exec("drop trigger tr_refuse_sale on OperateMst");
            checkout(QStringLiteral("10"));
        } else {
            press(Qt::Key_F12);
        }
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
        EXPECT_NE(w().qryMaster->text("OperateMst_ID"), id);
        EXPECT_EQ(stored(id, QStringLiteral("OperateMst")), 1);
        EXPECT_TRUE(posted(id));
    }
    EXPECT_EQ(stockQty(Cola), -2);
}

// A till whose line went down after it stored a sale comes back weeks later, the back office
// having logged in meanwhile: the next F12 learns that the sale was stored and starts the next
// one, so the sale is never rung up, nor its stock taken, a second time.
TEST_F(SalePosLostCommitTest, AStoredSaleIsToldStoredHoweverLongTheTillWasAway)
{
    m_line = std::make_unique<CutProxy>(TestDatabase::params(databaseName()));
    db().setParams(m_line->params());
    openWindow();
    if (!w().hasSale())
        press(Qt::Key_F1);
    scan(ColaCode);
    const QString id = w().qryMaster->text("OperateMst_ID");
    m_line->cutAfter("commit");
    m_line->cutAfter("select udf_CommitMarked(");
    checkout(QStringLiteral("10"));
    for (int i = 0; i < 500 && !m_line->hasCut(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(m_line->hasCut());
    EXPECT_EQ(w().qryMaster->text("OperateMst_ID"), id);
    exec("update CommitMark set Mark_Time = Mark_Time - interval '30 days'");
    {
        TMainFrm backOffice;
        backOffice.show();
        QApplication::processEvents();
    }
    activate();

    // Were it told "not stored", the tender would be taken again.
    checkout(QStringLiteral("10"));
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
    EXPECT_NE(w().qryMaster->text("OperateMst_ID"), id);
    EXPECT_TRUE(posted(id));
    EXPECT_EQ(count(QStringLiteral("OperateMst")), 1);
    EXPECT_EQ(stockQty(Cola), -1);
}

// A number the till drew before a clearing or a restore set the series back is drawn again
// by another workstation and stored first: the till stores its sale under a fresh number,
// says so, shows it in its band and its ticket prints it.
TEST_F(SalePosStoreTest, ANumberTakenMeanwhileGivesTheSaleAFreshOne)
{
    struct Case
    {
        const char *what;
        QString setBack;
    };
    const Case cases[] = {
        {"clearing", QStringLiteral("select usp_ClearApart()")},
        {"restore of a backup taken before the draw", QStringLiteral("update Code_Counter set Last_No=Last_No-1")},
    };
    openWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!w().hasSale())
            press(Qt::Key_F1);
        scan(ColaCode);
        const QString id = w().qryMaster->text("OperateMst_ID");
        const QString held = w().qryMaster->text("Operate_No");
        exec(c.setBack);
        const QString other = scalar(QStringLiteral("select StoreCode from usp_CreateStoreCode(%1,'XF')")
                                         .arg(Sql::quoted(Dept))).toString();
        ASSERT_EQ(other, held);
        exec(QStringLiteral("insert into OperateMst(OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date,"
                            " Customer_ID, Department_ID) values('{OTHER}', %1, '销售发货', -1, current_date, %2, %3)")
                 .arg(Sql::quoted(other), Sql::quoted(RetailCustomerKey), Sql::quoted(Dept)));

        QString shownNumber;
        dialogs().whileShown([&](const QString &) { shownNumber = w().lblOperateNo->text(); });
        checkout(QStringLiteral("10"));
        dialogs().whileShown({});
        const QString number = scalar(QStringLiteral("select Operate_No from OperateMst where OperateMst_ID=")
                                      + Sql::quoted(id)).toString();
        EXPECT_NE(number, held);
        EXPECT_TRUE(number.startsWith(held.left(9)));
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！单号%1已被占用，已改为%2。").arg(held, number));
        EXPECT_EQ(shownNumber, number);
        EXPECT_TRUE(posted(id));
        EXPECT_EQ(count(QStringLiteral("OperateMst"), QStringLiteral("Operate_No=") + Sql::quoted(held)), 1);
        exec("delete from OperateMst where OperateMst_ID='{OTHER}'");
    }
}
