#include "support/CutProxy.h"
#include "support/DbTest.h"
#include "support/TestDatabase.h"
#include "support/UiDriving.h"

#include "checkout/CashInComeFrm.h"
#include "checkout/CashOutGoFrm.h"
#include "frame/Public.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

class CashTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        PublicObj->UserName = QStringLiteral("李四");
    }

    static std::unique_ptr<TCashFrm> dialog(int direction)
    {
        if (direction == 1)
            return std::make_unique<TCashInComeFrm>();
        return std::make_unique<TCashOutGoFrm>();
    }

    static void retype(QLineEdit *box, const QString &text)
    {
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        TypeText(box, text);
    }

    // 新增, then the three boxes typed as a person types them.
    static void enter(TCashFrm &w, const QString &summary, const QString &amount, const QString &remark = {})
    {
        w.atNew->trigger();
        retype(w.dcbSummary->lineEdit(), summary);
        retype(w.ddeAmount, amount);
        retype(w.ddeRemark, remark);
    }

    void writeCash(int direction, const QString &summary)
    {
        exec(QStringLiteral("insert into Cash(Direction, Operate_Date, Summary, Amount, Creator, Create_Time)"
                            " values(%1, current_date, %2, 1, '王五', localtimestamp(0))")
                 .arg(direction)
                 .arg(summary.isNull() ? QStringLiteral("null") : Sql::quoted(summary)));
    }
};

// One entry per 新增, written with the direction of its dialog, the server's date and time and the
// user; afterwards the editor is closed until the next 新增, which asks nothing.
TEST_F(CashTest, EachDialogStoresOneEntryOfItsDirection)
{
    for (const int direction : {1, -1}) {
        exec("delete from Cash");
        dialogs().clear();
        const std::unique_ptr<TCashFrm> w = dialog(direction);
        SCOPED_TRACE(w->windowTitle().toStdString());
        EXPECT_EQ(w->windowTitle(), direction == 1 ? "现金收入" : "现金支出");
        EXPECT_FALSE(w->atSave->isEnabled());
        EXPECT_FALSE(w->pnlEditor->isEnabled());
        w->atSave->trigger();
        EXPECT_TRUE(dialogs().texts().isEmpty());

        enter(*w, "备用金", "12.5", "早班");
        EXPECT_TRUE(w->pnlEditor->isEnabled());
        ASSERT_EQ(ErrorOf([&] { w->atSave->trigger(); }), "");
        EXPECT_EQ(dialogs().lastText(), "数据保存成功！");
        EXPECT_FALSE(w->atSave->isEnabled());
        EXPECT_FALSE(w->pnlEditor->isEnabled());
        EXPECT_EQ(count("Cash"), 1);
        EXPECT_EQ(count("Cash", QStringLiteral("Direction=%1 and Amount=12.5 and Summary='备用金' and Remark='早班'"
                                               " and Creator='李四' and Operate_Date=current_date"
                                               " and Create_Time between localtimestamp(0) - interval '1 minute'"
                                               " and localtimestamp(0)").arg(direction)),
                  1);

        // Saving again writes nothing; the next entry starts without a question.
        w->atSave->trigger();
        dialogs().clear();
        enter(*w, "零钱", "3");
        EXPECT_TRUE(dialogs().texts().isEmpty());
        EXPECT_EQ(w->ddeRemark->text(), "");
        ASSERT_EQ(ErrorOf([&] { w->atSave->trigger(); }), "");
        EXPECT_EQ(count("Cash"), 2);
        EXPECT_DOUBLE_EQ(scalar("select sum(Amount) from Cash").toDouble(), 15.5);
    }
}

// Amounts that are no positive amount are refused with a message and nothing is stored; the
// entry stays as typed, so it can be corrected and saved.
TEST_F(CashTest, AmountsAndSummariesAreCheckedBeforeAnythingIsStored)
{
    const struct
    {
        const char *summary;
        const char *amount;
        const char *error;
        double stored;
    } cases[] = {
        {"找零", "0", "金额必须大于零！", 0},
        {"找零", "-5", "金额必须大于零！", 0},
        {"找零", "", "金额必须大于零！", 0},
        {"找零", "abc", "金额必须是数字！", 0},
        {"找零", "12元", "金额必须是数字！", 0},
        {"找零", "1e400", "金额必须是数字！", 0},
        {"找零", "nan", "金额必须是数字！", 0},
        {"找零", "10000000000000", "金额太大，不能超过9999999999999.99！", 0},
        {"找零", "1e20", "金额太大，不能超过9999999999999.99！", 0},
        {"找零", "-1e20", "金额必须大于零！", 0},
        {"", "5", "摘要必须填写！", 0},
        {"   ", "5", "", 5},
        {"找零", "１２.５", "", 12.5},
        {"找零", "1,200.05", "", 1200.05},
        {"找零", "9999999999999.99", "", 9999999999999.99},
    };
    for (const int direction : {1, -1}) {
        for (const auto &c : cases) {
            exec("delete from Cash");
            const std::unique_ptr<TCashFrm> w = dialog(direction);
            SCOPED_TRACE(w->windowTitle().toStdString() + " " + c.summary + " " + c.amount);
            enter(*w, QString::fromUtf8(c.summary), QString::fromUtf8(c.amount));
            EXPECT_EQ(ErrorOf([&] { w->atSave->trigger(); }), QString::fromUtf8(c.error));
            if (*c.error) {
                EXPECT_EQ(count("Cash"), 0);
                EXPECT_TRUE(w->atSave->isEnabled());
                EXPECT_EQ(w->ddeAmount->text(), QString::fromUtf8(c.amount));
                retype(w->dcbSummary->lineEdit(), "找零");
                retype(w->ddeAmount, "7");
                EXPECT_EQ(ErrorOf([&] { w->atSave->trigger(); }), "");
                EXPECT_DOUBLE_EQ(scalar("select Amount from Cash").toDouble(), 7);
            } else {
                EXPECT_DOUBLE_EQ(scalar("select Amount from Cash").toDouble(), c.stored);
                EXPECT_EQ(scalar("select Direction from Cash").toInt(), direction);
            }
            EXPECT_EQ(count("Cash"), 1);
        }
    }
}

// A save whose commit fails stores nothing and leaves the entry pending on screen; saving again
// stores it once.
TEST_F(CashTest, AFailedCommitKeepsTheEntryForAnotherTry)
{
    exec("create function test_refuse() returns trigger language plpgsql as $$"
         " begin raise exception 'till closed'; end $$;"
         "create constraint trigger test_refuse after insert on Cash deferrable initially deferred"
         " for each row execute function test_refuse();");
    TCashInComeFrm w;
    enter(w, "营业款", "88");
    EXPECT_NE(ErrorOf([&] { w.atSave->trigger(); }), "");
    EXPECT_FALSE(dialogs().shown("数据保存成功！"));
    EXPECT_EQ(count("Cash"), 0);
    EXPECT_TRUE(PublicObj->HasPendingChanges(w.qrySingle.get()));
    EXPECT_TRUE(w.atSave->isEnabled());
    EXPECT_TRUE(w.pnlEditor->isEnabled());
    EXPECT_EQ(w.dcbSummary->currentText(), "营业款");

    exec("drop trigger test_refuse on Cash");
    ASSERT_EQ(ErrorOf([&] { w.atSave->trigger(); }), "");
    EXPECT_EQ(dialogs().lastText(), "数据保存成功！");
    EXPECT_EQ(count("Cash", "Summary='营业款' and Amount=88"), 1);
    EXPECT_FALSE(PublicObj->HasPendingChanges(w.qrySingle.get()));
}

// The line breaks during the commit and the server refuses new sessions: the dialog cannot
// tell whether the entry is stored, so it neither closes nor saves again until the server
// answers; then it reports the entry stored, once.
TEST_F(CashTest, ACommitLostWithTheServerIsLookedUpBeforeTheNextSaveOrClose)
{
    const QString unknown = QStringLiteral("提交时与服务器的连接中断，无法确定数据是否已保存！请在服务器恢复后查看。");
    CutProxy line(TestDatabase::params(databaseName()));
    db().setParams(line.params());
    {
        TCashInComeFrm w;
        w.show();
        enter(w, "营业款", "88");
        line.cutAfter("commit");
        allowSessions(false);
        EXPECT_EQ(ErrorOf([&] { w.atSave->trigger(); }), unknown);
        w.close();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(dialogs().lastText(), unknown);
        EXPECT_EQ(ErrorOf([&] { w.atSave->trigger(); }), unknown);

        allowSessions(true);
        EXPECT_EQ(ErrorOf([&] { w.atSave->trigger(); }), "");
        EXPECT_EQ(dialogs().lastText(), "数据保存成功！");
        EXPECT_FALSE(w.atSave->isEnabled());
        EXPECT_FALSE(PublicObj->HasPendingChanges(w.qrySingle.get()));
    }
    db().setParams(TestDatabase::params(databaseName()));
    EXPECT_EQ(count("Cash", "Summary='营业款' and Amount=88"), 1);
}

// An amount is checked as the dialog shows it, in cents: what shows as 0.00 is no amount. A stored
// entry shows its cents, a half cent at the even cent.
TEST_F(CashTest, AnAmountIsCheckedAsItIsShown)
{
    struct Case
    {
        const char *typed;
        const char *error;
        const char *shown;
    };
    const Case cases[] = {
        {"0.004", "金额必须大于零！", "0.004"},
        {"0.005", "", "0.01"},      // stored just above the half cent
        {"0.01", "", "0.01"},
        {"0.125", "", "0.12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TCashInComeFrm w;
        enter(w, "零钱", c.typed);
        EXPECT_EQ(ErrorOf([&] { w.atSave->trigger(); }), QString::fromUtf8(c.error));
        EXPECT_EQ(w.ddeAmount->text(), QLatin1String(c.shown));
    }
    EXPECT_EQ(count("Cash"), 3);
}

// The summary box offers each earlier summary of the dialog's own direction once, in the order read.
TEST_F(CashTest, TheSummaryListHoldsTheEarlierSummariesOfItsDirection)
{
    writeCash(1, "备用金");
    writeCash(-1, "买菜");
    writeCash(1, "营业款");
    writeCash(1, "备用金");
    writeCash(1, "");
    writeCash(1, QString());
    TCashInComeFrm income;
    EXPECT_EQ(income.SummaryList, (QStringList{"备用金", "营业款"}));
    EXPECT_EQ(income.dcbSummary->count(), 2);
    EXPECT_EQ(income.dcbSummary->currentText(), "");
    TCashOutGoFrm outgo;
    EXPECT_EQ(outgo.SummaryList, QStringList{"买菜"});

    // A summary chosen from the list is the entry's.
    outgo.atNew->trigger();
    outgo.dcbSummary->setCurrentIndex(0);
    retype(outgo.ddeAmount, "20");
    ASSERT_EQ(ErrorOf([&] { outgo.atSave->trigger(); }), "");
    EXPECT_EQ(count("Cash", "Direction=-1 and Summary='买菜' and Amount=20"), 1);
}

// An unsaved entry makes 新增 and closing ask; a saved one asks nothing.
TEST_F(CashTest, RestartingAndClosingAskWhileTheEntryIsUnsaved)
{
    TCashOutGoFrm w;
    w.show();
    enter(w, "买菜", "30");
    dialogs().answerNo();
    w.atNew->trigger();
    EXPECT_EQ(dialogs().records().back().text, "当前单据未保存，真的要重新开单吗？");
    EXPECT_EQ(dialogs().records().back().caption, "提示");
    EXPECT_EQ(w.dcbSummary->currentText(), "买菜");

    dialogs().answerNo();
    w.atClose->trigger();
    EXPECT_EQ(dialogs().records().back().text, "更改后的数据未保存，真的要关闭窗口吗？");
    EXPECT_EQ(dialogs().records().back().caption, "现金支出");
    EXPECT_TRUE(w.isVisible());

    dialogs().answerYes();
    w.atNew->trigger();
    EXPECT_EQ(w.dcbSummary->currentText(), "");
    EXPECT_EQ(w.ddeAmount->text(), "0.00");
    retype(w.dcbSummary->lineEdit(), "房租");
    retype(w.ddeAmount, "500");
    ASSERT_EQ(ErrorOf([&] { w.atSave->trigger(); }), "");
    EXPECT_EQ(count("Cash"), 1);
    dialogs().clear();
    w.atClose->trigger();
    EXPECT_TRUE(dialogs().texts().isEmpty());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(CashTest, EnterMovesOnFromTheSummaryAndTheAmount)
{
    TCashInComeFrm w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.atNew->trigger();
    EXPECT_EQ(w.focusWidget(), w.dcbSummary);
    TypeText(w.dcbSummary->lineEdit(), "备用金");
    QTest::keyClick(w.dcbSummary->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.ddeAmount);
    EXPECT_EQ(w.ddeAmount->selectedText(), "0.00");
    QTest::keyClicks(w.ddeAmount, "50");
    QTest::keyClick(w.ddeAmount, Qt::Key_Return);
    EXPECT_EQ(w.focusWidget(), w.ddeRemark);
    EXPECT_EQ(w.dcbSummary->count(), 0);
    ASSERT_EQ(ErrorOf([&] { w.atSave->trigger(); }), "");
    EXPECT_EQ(count("Cash", "Summary='备用金' and Amount=50"), 1);
    w.grab().save("/tmp/cash-income.png");
}

} // namespace
