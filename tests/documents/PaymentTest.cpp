/*
 * Drives the pay-in and pay-out windows through their actions, shortcuts and key presses, then
 * checks what each save wrote to Pay. Every test gets a fresh retail customer row, and all windows
 * are closed before the base teardown. Each save draws a Pay_No from its series and a Flow_No, and
 * the tests follow both through refusals, failed writes and numbers taken by another session.
 * Messages and queued answers go through dialogs(), so a test can see which question was asked and
 * answer it in advance. The last test puts a proxy on the line to cut the connection during a
 * commit.
 */
#include "DocumentTest.h"
#include "support/CutProxy.h"
#include "support/TestDatabase.h"

#include "documents/PayInFrm.h"
#include "documents/PayOutFrm.h"
#include "frame/MdiChild.h"
#include "frame/Public.h"
#include "platform/SqlLiteral.h"
#include "support/UiDriving.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

class PaymentTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Added after the base setup. partnerCodes shows that this row, numbered '0', never
        // appears in the pay-in partner list.
        exec(QStringLiteral("insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type)"
                            " values('%1','0','零售','客户')").arg(RetailCustomerKey));
    }
    void TearDown() override
    {
        // Closes windows first, so none stays open into the next test.
        CloseAllMdiChildren();
        DocumentTest::TearDown();
    }

    TPayFrm *window(bool payIn)
    {
        // Both windows expose the TPayFrm members, so any test can drive either one through the
        // same fields and actions.
        return payIn ? static_cast<TPayFrm *>(ShowMdiChild(PayInFrm)) : ShowMdiChild(PayOutFrm);
    }

    // The partner chosen from the look-up's list as a person does: with the arrow keys.
    static void choosePartner(TPayFrm *w, const QString &code)
    {
        QComboBox *box = w->dlcbCustomerNo;
        const int target = box->findText(code);
        // A failed ASSERT only returns from this helper. The caller goes on with the partner
        // unchanged, and the later checks report the failure.
        ASSERT_GE(target, 0) << code.toStdString();
        // Moves one item per key press toward the target index, the same way a person scrolls the
        // list.
        while (box->currentIndex() != target)
            QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    }

    static void typeAmount(TPayFrm *w, const QString &text)
    {
        // Selecting and deleting first keeps the old value, such as 0, from merging with the typed
        // digits.
        w->ddeAmount->selectAll();
        QTest::keyClick(w->ddeAmount, Qt::Key_Delete);
        QTest::keyClicks(w->ddeAmount, text);
    }

    static QStringList partnerCodes(TPayFrm *w)
    {
        QStringList codes;
        for (int i = 0; i < w->dlcbCustomerNo->count(); ++i)
            codes << w->dlcbCustomerNo->itemText(i);
        return codes;
    }

    // Closes without asking; the window is freed at once.
    static void dispose(TPayFrm *w)
    {
        w->closeWithoutAsking();
        // Flushing deferred deletes destroys the window now, so the next case opens a fresh one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(PaymentTest, ASavedPaymentLowersTheBalanceAndEndsTheEditing)
{
    struct Case
    {
        bool payIn;
        QString partner;
        QString code;
        QString amount;
        QString series;
        QString payType;
        double balanceAfter;
    };
    // Opening balances: customer 50, provider 100; negative amounts raise what stays owed.
    const Case cases[] = {
        {true, Client, "C01", "30", "SS", "销售收款", 20},
        {false, Provider, "P01", "-200", "GF", "采购付款", 300},
    };
    // Balances after saving: the client goes 50 − 30 = 20, and the provider goes 100 − (−200) =
    // 300.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payType.toStdString());
        TPayFrm *w = window(c.payIn);
        EXPECT_EQ(w->windowTitle(), c.payType);
        EXPECT_FALSE(w->atSave->isEnabled());
        w->atNew->trigger();
        EXPECT_TRUE(w->atSave->isEnabled());
        EXPECT_TRUE(w->pnlEditor->isEnabled());
        // The number starts with the series letters and today's yyMMdd. Only the prefix is
        // checked, since the trailing counter depends on earlier draws.
        EXPECT_TRUE(w->ddePayNo->text().startsWith(c.series + QDate::currentDate().toString("yyMMdd")));
        EXPECT_EQ(w->ddePayDate->date(), QDate::currentDate());
        choosePartner(w, c.code);
        EXPECT_FALSE(w->dlcbCustomerName->text().isEmpty());
        typeAmount(w, c.amount);
        QTest::keyClicks(w->ddeRemark, "cash");
        // Cleared so that the next check sees only the message raised by this save.
        dialogs().clear();
        w->atSave->trigger();
        EXPECT_EQ(dialogs().texts(), QStringList{"数据保存成功！"});

        const QString where = "Customer_ID='" + c.partner + "'";
        ASSERT_EQ(count("Pay", where), 1);
        EXPECT_EQ(scalar("select Pay_No from Pay where " + where).toString(), w->ddePayNo->text());
        EXPECT_EQ(scalar("select Pay_Type from Pay where " + where).toString(), c.payType);
        EXPECT_EQ(scalar("select Remark from Pay where " + where).toString(), "cash");
        EXPECT_EQ(scalar("select Creator from Pay where " + where).toString(), "张三");
        // The date is compared on the server, so local date formatting cannot affect the result.
        EXPECT_EQ(scalar("select Pay_Date::date = current_date from Pay where " + where).toBool(), true);
        EXPECT_DOUBLE_EQ(balance(c.partner), c.balanceAfter);

        // Saved: the editors are off, Save does nothing, the next payment starts unasked.
        EXPECT_FALSE(w->atSave->isEnabled());
        EXPECT_FALSE(w->pnlEditor->isEnabled());
        EXPECT_EQ(w->dlcbCustomerNo->currentText(), c.code);
        // Save is disabled, so triggering it must not write a second row.
        w->atSave->trigger();
        EXPECT_EQ(count("Pay", where), 1);
        // If no queued answer is used up, New asked no question about unsaved data.
        const int asked = dialogs().pendingAnswers();
        w->atNew->trigger();
        EXPECT_EQ(dialogs().pendingAnswers(), asked);
        EXPECT_TRUE(w->atSave->isEnabled());
        EXPECT_EQ(w->dlcbCustomerNo->currentIndex(), -1);
        EXPECT_DOUBLE_EQ(w->ddeAmount->value(), 0);
        dispose(w);
    }
    // Each save drew its own flow number.
    EXPECT_EQ(scalar("select count(distinct Flow_No) from Pay where Flow_No is not null").toInt(), 2);
}

// 采购付款 and 销售收款 have no field enabled when just opened and after a save: their shortcuts
// reach them all the same, as the keys reach them.
TEST_F(PaymentTest, ShortcutsWorkWithNoFieldEnabled)
{
    for (bool payIn : {true, false}) {
        SCOPED_TRACE(payIn ? "销售收款" : "采购付款");
        // The window is made active so that shortcut key presses reach it while its editor panel
        // is still disabled.
        const auto open = [&] {
            QPointer<TPayFrm> w = window(payIn);
            QApplication::setActiveWindow(w);
            EXPECT_FALSE(w->pnlEditor->isEnabled());
            return w;
        };
        const auto pay = [&](TPayFrm *w, const QString &amount) {
            // Ctrl+N starts a payment, Ctrl+S saves it, and Ctrl+Q closes the window, all sent as
            // key presses rather than action triggers.
            PressKey(Qt::Key_N, Qt::ControlModifier);
            ASSERT_TRUE(w->pnlEditor->isEnabled());
            choosePartner(w, payIn ? "C01" : "P01");
            typeAmount(w, amount);
            PressKey(Qt::Key_S, Qt::ControlModifier);
            ASSERT_EQ(dialogs().lastText(), "数据保存成功！");
            ASSERT_FALSE(w->pnlEditor->isEnabled());
        };
        // The QPointer clears when the window is destroyed. Flushing deferred deletes lets closing
        // be judged by whether the pointer is null.
        const auto closed = [](const QPointer<TPayFrm> &w) {
            PressKey(Qt::Key_Q, Qt::ControlModifier);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return w.isNull();
        };

        EXPECT_TRUE(closed(open())) << "just opened";
        const QPointer<TPayFrm> w = open();
        pay(w, "12345.67");
        pay(w, "1234.5");
        EXPECT_TRUE(closed(w)) << "after a save";
        // The window's confirmation questions contain 真的, so finding none means closing asked
        // nothing.
        EXPECT_TRUE(dialogs().texts().filter("真的").isEmpty()) << "a question was asked";
    }
    // Two payments in each of the two windows.
    EXPECT_EQ(count("Pay"), 4);
}

TEST_F(PaymentTest, FlowNumbersOfSuccessiveSavesAreUnique)
{
    TPayFrm *w = window(true);
    for (int i = 0; i < 3; ++i) {
        w->atNew->trigger();
        choosePartner(w, "C01");
        typeAmount(w, "10");
        w->atSave->trigger();
    }
    EXPECT_EQ(count("Pay"), 3);
    EXPECT_EQ(scalar("select count(distinct Flow_No) from Pay").toInt(), 3);
    EXPECT_EQ(scalar("select count(distinct Pay_No) from Pay").toInt(), 3);
    // Three payments of 10 against the client's opening 50 leave 20.
    EXPECT_DOUBLE_EQ(balance(Client), 20);
}

// A number the window drew before a clearing is drawn again by another workstation after it;
// both payments are stored, whichever first, each under a number of its own, and the window
// names the fresh number when its own was taken.
TEST_F(PaymentTest, ANumberDrawnBeforeAClearingIsNeverStoredTwice)
{
    struct Case
    {
        const char *what;
        bool otherFirst;
    };
    const Case cases[] = {{"the other workstation stores first", true}, {"the window stores first", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing both before opening and after the window draws its number makes the next
        // usp_CreateCustCode('SS') call return the same number the window holds.
        exec("select usp_ClearApart()");
        TPayFrm *w = window(true);
        w->atNew->trigger();
        const QString held = w->ddePayNo->text();
        exec("select usp_ClearApart()");
        const QString other = scalar("select CustCode from usp_CreateCustCode('SS')").toString();
        ASSERT_EQ(other, held);
        auto storeOther = [&] {
            // The other session stores its row through udf_FreeCustCode. Whichever side stores
            // second must end up with a different number.
            exec(QStringLiteral("insert into Pay(Pay_ID, Pay_No, Pay_Type, Pay_Date, Customer_ID, Amount)"
                                " values('{OTHER}', udf_FreeCustCode(%1), '销售收款', current_date, %2, 5)")
                     .arg(Sql::quoted(other), Sql::quoted(Client)));
        };
        if (c.otherFirst)
            storeOther();
        choosePartner(w, "C01");
        typeAmount(w, "8");
        dialogs().clear();
        ASSERT_EQ(ErrorOf([&] { w->atSave->trigger(); }), "");
        if (!c.otherFirst)
            storeOther();

        const QString mine = scalar("select Pay_No from Pay where Amount=8").toString();
        EXPECT_EQ(w->ddePayNo->text(), mine);
        // Only when the other row came first does the window name both its held number and the new
        // one it stored under.
        EXPECT_EQ(dialogs().lastText(), c.otherFirst
                                            ? QStringLiteral("数据保存成功！单号%1已被占用，已改为%2。").arg(held, mine)
                                            : QStringLiteral("数据保存成功！"));
        EXPECT_EQ(count("Pay"), 2);
        EXPECT_EQ(scalar("select count(distinct Pay_No) from Pay").toInt(), 2);
        // Whatever the order, the held number is stored exactly once.
        EXPECT_EQ(count("Pay", "Pay_No=" + Sql::quoted(held)), 1);
        dispose(w);
    }
}

// A number stored by another workstation between the window's check and its insert breaks the
// unique index: the window says so in the words of its other duplicates, keeps the payment and
// stores it under a fresh number on the next try.
TEST_F(PaymentTest, ANumberStoredBetweenCheckAndInsertIsToldAsADuplicate)
{
    TPayFrm *w = window(true);
    w->atNew->trigger();
    const QString held = w->ddePayNo->text();
    exec(QStringLiteral("insert into Pay(Pay_ID, Pay_No, Pay_Type, Pay_Date, Customer_ID, Amount)"
                        " values('{OTHER}', %1, '销售收款', current_date, %2, 5)").arg(Sql::quoted(held), Sql::quoted(Client)));
    // The check ran before the other row was there.
    exec("alter function udf_FreeCustCode(varchar) rename to udf_FreeCustCode_real");
    exec("create function udf_FreeCustCode(p varchar) returns varchar language sql as 'select p'");
    choosePartner(w, "C01");
    typeAmount(w, "8");
    EXPECT_EQ(ErrorOf([&] { w->atSave->trigger(); }), QStringLiteral("单号\"%1\"不允许重复！").arg(held));
    // Only the other row is stored. The refused payment stays in the window for the retry.
    EXPECT_EQ(count("Pay"), 1);

    exec("drop function udf_FreeCustCode(varchar)");
    exec("alter function udf_FreeCustCode_real(varchar) rename to udf_FreeCustCode");
    // With the real function back, the retry picks a fresh number and stores the payment.
    ASSERT_EQ(ErrorOf([&] { w->atSave->trigger(); }), "");
    EXPECT_EQ(count("Pay"), 2);
    EXPECT_EQ(scalar("select count(distinct Pay_No) from Pay").toInt(), 2);
}

TEST_F(PaymentTest, ChecksRefuseAndWriteNothing)
{
    struct Case
    {
        bool payIn;
        bool partner;
        bool date;
        QString amount;
        QString message;
    };
    const Case cases[] = {
        {true, false, true, "5", "客户不允许为空！"},
        {false, false, true, "5", "供应商不允许为空！"},
        {true, true, false, "5", "收款日期不允许为空！"},
        {false, true, false, "5", "付款日期不允许为空！"},
        {true, true, true, "0", "金额不能等于零！"},
        {false, true, true, "0", "金额不能等于零！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        TPayFrm *w = window(c.payIn);
        w->atNew->trigger();
        if (c.partner)
            choosePartner(w, c.payIn ? "C01" : "P01");
        if (!c.date)
            w->ddePayDate->setDate(w->ddePayDate->minimumDate());
        typeAmount(w, c.amount);
        EXPECT_EQ(ErrorOf([&] { w->atSave->trigger(); }), c.message);
        EXPECT_EQ(count("Pay"), 0);
        EXPECT_TRUE(w->atSave->isEnabled());
        // A refused save must not draw a flow number, because the checks run before any number is
        // taken.
        EXPECT_TRUE(w->qrySingle->isNull("Flow_No"));
        dispose(w);
    }
    // No flow number was drawn by the refused saves.
    EXPECT_EQ(scalar("select FlowCode from usp_CreateFlowCode()").toInt(), 1);
}

TEST_F(PaymentTest, NumberFailuresRefuseWithTheirMessages)
{
    TPayFrm *w = window(true);
    w->atNew->trigger();
    choosePartner(w, "C01");
    typeAmount(w, "8");
    // With the flow-number procedure gone, the save is refused before anything is written, and
    // Save stays available.
    exec("drop function usp_CreateFlowCode()");
    EXPECT_EQ(ErrorOf([&] { w->atSave->trigger(); }), "生成流水号失败！");
    EXPECT_EQ(count("Pay"), 0);
    EXPECT_TRUE(w->atSave->isEnabled());

    exec("drop function usp_CreateCustCode(varchar)");
    // New asks because a payment is pending, so a yes is queued. The failure then comes from
    // drawing the Pay_No.
    dialogs().answerYes();
    EXPECT_EQ(ErrorOf([&] { w->atNew->trigger(); }), "连接服务器失败，请检查服务器是否已启动！");
    EXPECT_TRUE(w->qrySingle->isEmpty());
    EXPECT_EQ(count("Pay"), 0);
}

TEST_F(PaymentTest, AnUnreadablePartnerListIsShownAndTheWindowStillOpens)
{
    // Dropping the view behind the pay-out partner list makes the window's query fail while it
    // opens.
    exec("drop view uv_ProviderCp cascade");
    TPayFrm *w = window(false);
    EXPECT_EQ(dialogs().texts(), QStringList{"查询数据失败，请检查服务器是否已启动！"});
    // The window opens with no query object and an empty list. Save is disabled, and triggering it
    // writes nothing.
    EXPECT_EQ(w->qrySingle, nullptr);
    EXPECT_EQ(w->dlcbCustomerNo->count(), 0);
    EXPECT_FALSE(w->atSave->isEnabled());
    w->atSave->trigger();
    EXPECT_EQ(count("Pay"), 0);
}

TEST_F(PaymentTest, AFailedWriteKeepsThePaymentPendingAndTheNextSaveDrawsANewFlowNumber)
{
    // This constraint makes the insert itself fail, after the flow number has already been drawn.
    exec("alter table Pay add constraint no_test_remark check (Remark is distinct from 'bad')");
    TPayFrm *w = window(false);
    w->atNew->trigger();
    choosePartner(w, "P01");
    typeAmount(w, "40");
    QTest::keyClicks(w->ddeRemark, "bad");
    EXPECT_FALSE(ErrorOf([&] { w->atSave->trigger(); }).isEmpty());
    EXPECT_EQ(count("Pay"), 0);
    // The failed save keeps its drawn flow number in the query, and the payment stays pending.
    const int firstFlow = w->qrySingle->value("Flow_No").toInt();
    EXPECT_GT(firstFlow, 0);
    EXPECT_TRUE(PublicObj->HasPendingChanges(w->qrySingle.get()));
    EXPECT_TRUE(w->atSave->isEnabled());
    EXPECT_TRUE(w->pnlEditor->isEnabled());

    w->ddeRemark->clear();
    QTest::keyClicks(w->ddeRemark, "ok");
    EXPECT_EQ(ErrorOf([&] { w->atSave->trigger(); }), "");
    EXPECT_EQ(count("Pay"), 1);
    // The retry draws a new, larger flow number rather than reusing the first. 100 − 40 leaves 60.
    EXPECT_GT(scalar("select Flow_No from Pay").toInt(), firstFlow);
    EXPECT_DOUBLE_EQ(balance(Provider), 60);
}

TEST_F(PaymentTest, PartnerListsHoldTheRightPartners)
{
    exec("insert into Customer(Customer_No, Customer_Name, Customer_Type) values('P02','南方饮料','供应商')");
    EXPECT_EQ(partnerCodes(window(true)), QStringList{"C01"});
    // The extra parentheses keep the comma in the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(partnerCodes(window(false)), (QStringList{"P01", "P02"}));
}

TEST_F(PaymentTest, ClosingAndRestartingAskWhileThePaymentIsUnsaved)
{
    TPayFrm *w = window(true);
    w->atNew->trigger();
    const QString first = w->ddePayNo->text();

    // A new payment is pending even untouched: restarting and closing ask.
    dialogs().answerNo();
    // Declining keeps the pending payment and its number, while accepting draws a new one.
    w->atNew->trigger();
    EXPECT_EQ(dialogs().lastText(), "当前单据未保存，真的要重新开单吗？");
    EXPECT_EQ(w->ddePayNo->text(), first);
    dialogs().answerYes();
    w->atNew->trigger();
    EXPECT_NE(w->ddePayNo->text(), first);

    dialogs().answerNo();
    // Declining the close keeps the window open, and the global PayInFrm still points at it.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(dialogs().lastText(), "更改后的数据未保存，真的要关闭窗口吗？");
    EXPECT_EQ(PayInFrm, w);

    choosePartner(w, "C01");
    typeAmount(w, "12");
    w->atSave->trigger();
    dialogs().clear();
    // After a save nothing is pending, so closing asks nothing. Once the window is deleted,
    // PayInFrm is null.
    EXPECT_TRUE(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialogs().texts().isEmpty());
    EXPECT_EQ(PayInFrm, nullptr);
}

TEST_F(PaymentTest, EnterMovesOnLikeTabButNotInTheRemark)
{
    TPayFrm *w = window(true);
    w->atNew->trigger();
    const std::pair<QWidget *, QWidget *> steps[] = {
        {w->ddePayNo, w->ddePayDate}, {w->ddePayDate, w->dlcbCustomerNo}, {w->ddeAmount, w->ddeRemark}};
    // Return moves focus to the next field in each pair, from the number through to the remark.
    for (const auto &[from, to] : steps) {
        from->setFocus();
        QTest::keyClick(from, Qt::Key_Return);
        EXPECT_EQ(w->focusWidget(), to) << from->metaObject()->className();
    }
    // In the remark, Return does not move focus.
    QTest::keyClick(w->ddeRemark, Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), w->ddeRemark);
    w->grab().save("/tmp/pay/payin.png");
}

} // namespace

// The line breaks during the commit and the server refuses new sessions: the window can tell
// neither way, so it neither starts the next payment nor closes until the server answers; then
// it reports the payment stored, once.
TEST_F(PaymentTest, ACommitLostWithTheServerIsLookedUpBeforeTheNextPaymentOrClose)
{
    const QString unknown = QStringLiteral("提交时与服务器的连接中断，无法确定数据是否已保存！请在服务器恢复后查看。");
    // The application's connection is routed through the proxy, so the line can be cut right after
    // the commit is sent.
    CutProxy line(TestDatabase::params(databaseName()));
    db().setParams(line.params());
    TPayFrm *w = window(true);
    w->atNew->trigger();
    choosePartner(w, "C01");
    typeAmount(w, "8");
    line.cutAfter("commit");
    // Refusing new sessions keeps the window from reconnecting to find out whether the commit
    // landed.
    allowSessions(false);
    // While the outcome is unknown, Save, New and closing all report the same message and refuse
    // to go on.
    EXPECT_EQ(ErrorOf([&] { w->atSave->trigger(); }), unknown);
    EXPECT_EQ(ErrorOf([&] { w->atNew->trigger(); }), unknown);
    EXPECT_FALSE(w->CanClose());
    EXPECT_EQ(dialogs().lastText(), unknown);

    allowSessions(true);
    // Once sessions are allowed, New looks the payment up, reports it saved once, and then lets
    // the window close.
    EXPECT_EQ(ErrorOf([&] { w->atNew->trigger(); }), "");
    EXPECT_EQ(dialogs().lastText(), "数据保存成功！");
    EXPECT_FALSE(w->atSave->isEnabled());
    EXPECT_TRUE(w->CanClose());
    // The direct connection is restored before counting, and the count shows the payment stored
    // exactly once.
    db().setParams(TestDatabase::params(databaseName()));
    EXPECT_EQ(count("Pay", "Amount=8"), 1);
}
