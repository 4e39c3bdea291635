/*
 * Tests the search windows over payments and re-pricing records. The fixture writes Pay and
 * ChangePrice rows straight into the database, numbered from one shared per-test counter. It then
 * drives a TSingleSearchFrm through browse, find and delete, checking the listed keys, the grid
 * footer sums and the messages collected by dialogs(). Some tests also use a main window that
 * enables or disables actions, or stop and restart the database server between steps.
 */
#include "SearchTest.h"

#include "frame/MainFrm.h"
#include "frame/Public.h"
#include "frame/QueryFrm.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/SqlLiteral.h"
#include "searches/ChangePriceSearchFrm.h"
#include "searches/PayInSearchFrm.h"
#include "searches/PayOutSearchFrm.h"

#include <QAction>
#include <QDateEdit>
#include <QTimer>

#include <memory>

namespace {

class PaymentSearchTest : public SearchTest
{
protected:
    void SetUp() override
    {
        SearchTest::SetUp();
        // The customer starts with an Init_Amount of 50. The balance checks below count from that.
        exec(QStringLiteral("insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type, Init_Amount)"
                            " values(%1,'C01','西街超市','客户',50)").arg(Sql::quoted(Client)));
    }
    // The main window is released only after the base teardown has run.
    void TearDown() override
    {
        SearchTest::TearDown();
        m_main.reset();
    }

    // A payment dated `daysAgo` days before today, entered `minutesAgo` minutes ago.
    QString writePay(const QString &payType, const QString &partner, double amount, int daysAgo = 0, int minutesAgo = 0)
    {
        const QString id = NewGuidText();
        // The counter makes Pay_No P0001, P0002 and so on, and gives the matching Flow_No.
        const int number = ++m_pays;
        // The date is current_date minus daysAgo. The creation time is now minus minutesAgo, which
        // lets tests order two same-day payments.
        exec(QStringLiteral("insert into Pay(Pay_ID, Pay_No, Pay_Type, Pay_Date, Customer_ID, Amount, Flow_No, Creator, Create_Time)"
                            " values(%1,%2,%3,current_date - %4,%5,%6,%7,'张三',localtimestamp(0) - interval '%8 minutes')")
                 .arg(Sql::quoted(id), Sql::quoted(QStringLiteral("P%1").arg(number, 4, 10, QLatin1Char('0'))),
                      Sql::quoted(payType), QString::number(daysAgo), Sql::quoted(partner), Sql::number(amount),
                      QString::number(number), QString::number(minutesAgo)));
        return id;
    }
    QString payIn(double amount, int daysAgo = 0, int minutesAgo = 0)
    {
        return writePay(QStringLiteral("销售收款"), Client, amount, daysAgo, minutesAgo);
    }
    QString payOut(double amount, int daysAgo = 0) { return writePay(QStringLiteral("采购付款"), Provider, amount, daysAgo); }

    QString writeChangePrice(const QString &department, int daysAgo, double dif)
    {
        const QString id = NewGuidText();
        // Every re-pricing moves 10 pieces and has a 20 amount on both sides, so only Dif_Amount
        // and the warehouse differ between records.
        exec(QStringLiteral("insert into ChangePrice(ChangePrice_ID, Operate_No, Operate_Date, Department_ID, Material_ID,"
                            " Qty, From_Price, From_Amount, To_Price, To_Amount, Dif_Amount, Creator, Create_Time)"
                            " values(%1,%2,current_date - %3,%4,%5,10,2,20,2,20,%6,'张三',localtimestamp(0))")
                 .arg(Sql::quoted(id), Sql::quoted(QStringLiteral("TJ%1").arg(++m_pays)), QString::number(daysAgo),
                      Sql::quoted(department), Sql::quoted(Cola), Sql::number(dif)));
        return id;
    }

    // Returns the keys of the listed rows in sorted order, so comparisons do not depend on grid
    // order. An inactive query gives an empty list.
    static QStringList ids(TSingleSearchFrm *w, const QString &key)
    {
        QStringList result;
        if (!w->qrySingle.active())
            return result;
        const Recordset &rows = w->qrySingle.rs();
        for (int row = 0; row < rows.recordCount(); ++row)
            result << rows.valueAt(row, rows.fieldIndex(key)).toString();
        std::sort(result.begin(), result.end());
        return result;
    }
    static QStringList sorted(QStringList list)
    {
        std::sort(list.begin(), list.end());
        return list;
    }
    static QString browse(TSingleSearchFrm *w, const QDate &from, const QDate &to)
    {
        w->deFromDate->setDate(from);
        w->deToDate->setDate(to);
        return failure(w->atBrowse);
    }
    // Leaves the recordset cursor on the payment with the given Pay_ID. Delete acts on the row
    // under the cursor. Asserts the payment is listed.
    static void select(TSingleSearchFrm *w, const QString &id)
    {
        Recordset &rows = w->qrySingle.rs();
        for (rows.first(); !rows.eof() && rows.text("Pay_ID") != id; rows.next()) {}
        ASSERT_FALSE(rows.eof());
    }

    // Created only by tests that need the main window's action rights. TearDown releases it.
    std::unique_ptr<TMainFrm> m_main;

private:
    // Shared by writePay and writeChangePrice, so numbers never repeat within one test.
    int m_pays = 0;
};

TEST_F(PaymentSearchTest, BrowseListsThePaymentsOfItsKindInTheDateRange)
{
    const QDate today = QDate::currentDate();
    const QString inToday = payIn(30);
    const QString inOld = payIn(5, 3);
    const QString outToday = payOut(70);
    const QString outOld = payOut(-20, 10);

    struct Case
    {
        bool payIn;
        QDate from;
        QDate to;
        QString error;
        QStringList listed;
        double sum;
    };
    // Payments are dated 0, 3, 0 and 10 days ago. Pay-out over 30 days sums 70 + (-20) = 50. The
    // range from 9 days to 1 day ago catches neither pay-out, giving an empty list and a sum of 0.
    const Case cases[] = {
        {true, today, today, "", {inToday}, 30},
        {true, today.addDays(-5), today, "", {inToday, inOld}, 35},
        {true, today.addDays(-3), today.addDays(-3), "", {inOld}, 5},
        {false, today.addDays(-30), today, "", {outToday, outOld}, 50},
        {false, today.addDays(-9), today.addDays(-1), "", {}, 0},
    };
    for (const Case &c : cases) {
        // The cast gives both window kinds the common type that the case loop uses.
        TSingleSearchFrm *w = c.payIn ? static_cast<TSingleSearchFrm *>(ShowMdiChild(PayInSearchFrm))
                                      : ShowMdiChild(PayOutSearchFrm);
        SCOPED_TRACE(w->windowTitle().toStdString() + " " + c.from.toString().toStdString());
        ASSERT_EQ(browse(w, c.from, c.to), c.error);
        EXPECT_EQ(ids(w, "Pay_ID"), sorted(c.listed));
        EXPECT_EQ(w->cgdSingle->rowCount(), c.listed.size());
        EXPECT_DOUBLE_EQ(w->cgdSingle->footerValue("Amount").toDouble(), c.sum);
    }

    // A refused range leaves the grid as it was.
    TSingleSearchFrm *w = ShowMdiChild(PayInSearchFrm);
    ASSERT_EQ(browse(w, today, today), "");
    // A start date after the end date is refused by message, and the grid keeps what the previous
    // browse listed.
    EXPECT_EQ(browse(w, today, today.addDays(-1)), "起始日期不能大于结束日期!");
    EXPECT_EQ(ids(w, "Pay_ID"), QStringList{inToday});
    EXPECT_GE(w->cgdSingle->columnOf("Customer_Name"), 0);
    // The key column is in the data but not shown in the grid.
    EXPECT_EQ(w->cgdSingle->columnOf("Pay_ID"), -1);
    w->grab().save("/tmp/pay/payin_search.png");
}

TEST_F(PaymentSearchTest, DeleteRemovesThePaymentOrShowsTheRefusalAndKeepsItSelected)
{
    const QString older = payIn(10, 0, 30);
    const QString newer = payIn(15, 0, 5);
    TSingleSearchFrm *w = ShowMdiChild(PayInSearchFrm);
    ASSERT_EQ(browse(w, QDate::currentDate(), QDate::currentDate()), "");
    // Balance is 50 - 10 - 15 = 25.
    EXPECT_DOUBLE_EQ(scalar("select udf_CustomerBalance('" + Client + "')").toDouble(), 25);

    // Answered No: nothing happens.
    select(w, older);
    dialogs().answerNo();
    EXPECT_EQ(failure(w->atDelete), "");
    EXPECT_EQ(count("Pay"), 2);

    // Taken back in order: the older payment is refused while a newer one exists.
    exec("update Options set Is_CancelinOrder=true");
    dialogs().answerYes();
    EXPECT_EQ(failure(w->atDelete), "请按业务发生的顺序取消单据！");
    EXPECT_EQ(count("Pay"), 2);
    // After the refusal the cursor is still on the refused payment.
    EXPECT_EQ(w->qrySingle.rs().text("Pay_ID"), older);

    select(w, newer);
    dialogs().answerYes();
    // The message list is cleared after queuing the answer, so it then holds just the question and
    // the confirmation.
    dialogs().clear();
    EXPECT_EQ(failure(w->atDelete), "");
    EXPECT_EQ(dialogs().texts(), (QStringList{"真的要删除此单据吗？", "单据已删除"}));
    EXPECT_EQ(ids(w, "Pay_ID"), QStringList{older});
    EXPECT_EQ(count("Pay", "Pay_ID='" + newer + "'"), 0);
    // With the newer 15 gone, the balance is 50 - 10 = 40.
    EXPECT_DOUBLE_EQ(scalar("select udf_CustomerBalance('" + Client + "')").toDouble(), 40);

    dialogs().answerYes();
    EXPECT_EQ(failure(w->atDelete), "");
    EXPECT_EQ(count("Pay"), 0);
    EXPECT_EQ(w->cgdSingle->rowCount(), 0);
    // An empty grid asks nothing.
    EXPECT_EQ(failure(w->atDelete), "");
}

TEST_F(PaymentSearchTest, DeleteFollowsTheRightToThePaymentWindow)
{
    const QString id = payIn(10);
    m_main = std::make_unique<TMainFrm>();
    // The rights to the two payment windows are set on the main window's actions. Each search
    // window's Delete follows them.
    m_main->action("atPayIn")->setEnabled(false);
    m_main->action("atPayOut")->setEnabled(true);
    TSingleSearchFrm *in = ShowMdiChild(PayInSearchFrm);
    TSingleSearchFrm *out = ShowMdiChild(PayOutSearchFrm);
    EXPECT_FALSE(in->atDelete->isEnabled());
    EXPECT_TRUE(out->atDelete->isEnabled());
    for (QAction *action : {in->atBrowse, in->atFind, in->atExport, in->atPrint})
        EXPECT_TRUE(action->isEnabled());
    ASSERT_EQ(browse(in, QDate::currentDate(), QDate::currentDate()), "");
    // Triggering a disabled action does nothing, so the payment stays.
    in->atDelete->trigger();
    EXPECT_EQ(count("Pay", "Pay_ID='" + id + "'"), 1);
}

TEST_F(PaymentSearchTest, FindReplacesTheRangeAndACancelledDialogKeepsTheGrid)
{
    const QString today = payIn(30);
    // Dated 40 days ago, outside the default range, so only the filter can list it.
    const QString old = payIn(5, 40);
    TSingleSearchFrm *w = ShowMdiChild(PayInSearchFrm);
    // The filter replaces the date range instead of adding to it.
    ASSERT_EQ(failure([&] { w->OpenQuery("Amount<10"); }), "");
    EXPECT_EQ(ids(w, "Pay_ID"), QStringList{old});

    // The reject is queued with a zero timer so it runs inside the dialog's own event loop once
    // the dialog is shown.
    QTimer::singleShot(0, [] { QueryFrm->reject(); });
    ASSERT_EQ(failure(w->atFind), "");
    EXPECT_EQ(ids(w, "Pay_ID"), QStringList{old});

    // A filter on an unknown column fails. The cancelled find after it leaves the query active
    // with no rows.
    EXPECT_NE(failure([&] { w->OpenQuery("No_Such_Column=1"); }), "");
    QTimer::singleShot(0, [] { QueryFrm->reject(); });
    ASSERT_EQ(failure(w->atFind), "");
    EXPECT_TRUE(w->qrySingle.active());
    EXPECT_EQ(w->cgdSingle->rowCount(), 0);
    EXPECT_NE(today, old);
}

TEST_F(PaymentSearchTest, RePricingRecordsStayInTheLoginWarehouse)
{
    const QString here = writeChangePrice(Dept, 0, 12);
    const QString earlier = writeChangePrice(Dept, 2, -4);
    // This record is in another warehouse. It is never listed, though it stays in the table.
    writeChangePrice(OtherDept, 0, 99);
    TSingleSearchFrm *w = ShowMdiChild(ChangePriceSearchFrm);
    EXPECT_EQ(w->windowTitle(), "存货调价查询");
    EXPECT_EQ(w->cmbGroup, nullptr);

    const QDate today = QDate::currentDate();
    ASSERT_EQ(browse(w, today, today), "");
    EXPECT_EQ(ids(w, "ChangePrice_ID"), QStringList{here});
    ASSERT_EQ(browse(w, today.addDays(-7), today), "");
    EXPECT_EQ(ids(w, "ChangePrice_ID"), sorted({here, earlier}));
    // The footer sums are 12 + (-4) = 8 and 10 + 10 = 20.
    EXPECT_DOUBLE_EQ(w->cgdSingle->footerValue("Dif_Amount").toDouble(), 8);
    EXPECT_DOUBLE_EQ(w->cgdSingle->footerValue("Qty").toDouble(), 20);

    // An always-true filter still lists only the login warehouse's records, so the warehouse limit
    // applies on top of the filter.
    ASSERT_EQ(failure([&] { w->OpenQuery("1=1 or 1=1"); }), "");
    EXPECT_EQ(ids(w, "ChangePrice_ID"), sorted({here, earlier}));

    // Delete has no effect here.
    dialogs().clear();
    // On this window Delete shows no message and deletes no record of the three.
    EXPECT_EQ(failure(w->atDelete), "");
    EXPECT_TRUE(dialogs().texts().isEmpty());
    EXPECT_EQ(count("ChangePrice"), 3);
    w->grab().save("/tmp/pay/changeprice_search.png");
}

} // namespace

// Opened while the server is down, the window shows the error and stays empty; once the server
// is back, the first Browse builds its columns and sums as an opening would have.
TEST_F(PaymentSearchTest, AWindowOpenedWhileTheServerIsDownGetsItsOwnLayoutOnceItIsBack)
{
    const QString paid = payIn(30);
    takeServerAway();
    TSingleSearchFrm *w = ShowMdiChild(PayInSearchFrm);
    // The failed opening is reported through the recorded dialogs, and the grid gets no columns.
    EXPECT_FALSE(dialogs().records().empty());
    EXPECT_EQ(w->cgdSingle->columnCount(), 0);

    bringServerBack();
    const QDate today = QDate::currentDate();
    ASSERT_EQ(browse(w, today, today), "");
    EXPECT_EQ(ids(w, "Pay_ID"), QStringList{paid});
    // Describes the grid as field=caption for each column, plus the number of footer sums, so two
    // layouts compare in one assertion.
    const auto layout = [&w] {
        QStringList shown;
        for (int column = 0; column < w->cgdSingle->columnCount(); ++column)
            shown << w->cgdSingle->columnField(column) + QLatin1Char('=') + w->cgdSingle->caption(column);
        return shown << QStringLiteral("footer %1").arg(w->cgdSingle->footerSummaries().size());
    };
    EXPECT_EQ(w->cgdSingle->columnOf("Pay_ID"), -1);
    // The caption differs from the field name, so a real caption was applied, not just the raw
    // field.
    EXPECT_NE(w->cgdSingle->caption(w->cgdSingle->columnOf("Customer_Name")), "Customer_Name");
    EXPECT_DOUBLE_EQ(w->cgdSingle->footerValue("Amount").toDouble(), 30);
    const QStringList repaired = layout();

    // The same layout as a window opened with the server up, built once only.
    w->close();
    // Deferred deletes are flushed so the closed window is destroyed and the next call makes a
    // fresh one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w = ShowMdiChild(PayInSearchFrm);
    EXPECT_EQ(layout(), repaired);
    ASSERT_EQ(browse(w, today, today), "");
    // A second browse leaves the layout unchanged, so columns and sums are not added twice.
    EXPECT_EQ(layout(), repaired);
}

// A refusal of the delete procedure followed by a failing reread of the list: the refusal is
// what the user reads.
TEST_F(PaymentSearchTest, ARefusalIsShownWhenTheFollowingRereadFailsToo)
{
    const QString older = payIn(10, 0, 30);
    payIn(15, 0, 5);
    TSingleSearchFrm *w = ShowMdiChild(PayInSearchFrm);
    ASSERT_EQ(browse(w, QDate::currentDate(), QDate::currentDate()), "");
    select(w, older);
    exec("update Options set Is_CancelinOrder=true");
    // Renaming the view makes any reread of the list fail after the delete procedure has refused.
    exec("alter view uv_PayIn rename to uv_PayIn_Gone");
    dialogs().answerYes();
    // The refusal, not the failed reread, is the message returned.
    EXPECT_EQ(failure(w->atDelete), "请按业务发生的顺序取消单据！");
    EXPECT_EQ(count("Pay"), 2);
}

