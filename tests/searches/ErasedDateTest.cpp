/*
 * Runs one scenario over ten date-range search windows. Each window is opened through its action
 * opener and its two DateBox children are found. Each box in turn is erased, left with Tab and
 * browsed with Ctrl+B. The test then checks the refusal through the messages collected by
 * dialogs(), the box's text and the focused widget. Finally it types today back in, browses again,
 * and closes the window before opening the next.
 */
#include "SearchTest.h"
#include "support/BoxDriving.h"

#include "checkout/CashSearchFrm.h"
#include "checkout/SellerTotalFrm.h"
#include "frame/ActionOpeners.h"
#include "platform/DateBox.h"
#include "searches/CheckSearchFrm.h"
#include "searches/IOSReportFrm.h"
#include "searches/PayOutSearchFrm.h"
#include "searches/PurOrderSearchFrm.h"
#include "searches/PurchaseInXSearchFrm.h"
#include "searches/PurchaseProviderTotalFrm.h"
#include "searches/SaleProductTotalFrm.h"
#include "searches/StoreOutTotalFrm.h"

#include <functional>

namespace {

using ErasedDateTest = SearchTest;

// The window of an action, made by its opener.
template <class T>
std::function<QWidget *()> opener(const char *action, T *&instance)
{
    // The pointer is captured by reference, so it is read only after the opener has run and holds
    // the window just made.
    return [action, &instance]() -> QWidget * {
        ActionOpeners::open(QString::fromLatin1(action));
        return instance;
    };
}

} // namespace

// An erased 从 or 到 is no date: 浏览 refuses it by name instead of listing with the date the
// box held before, and the box stays empty with the focus; a date typed in then lists.
TEST_F(ErasedDateTest, AnErasedDateOfTheRangeIsRefusedByName)
{
    // Each entry pairs a window title, used in the trace, with a function that opens that window
    // and returns it.
    const struct
    {
        const char *what;
        std::function<QWidget *()> open;
    } windows[] = {
        {"采购订单查询", opener("atPurchaseOrderSearch", PurOrderSearchFrm)},
        {"采购收货挂单查询", opener("atPurchaseInHangSearch", PurchaseInXSearchFrm)},
        {"盘点查询", opener("atStoreCheckSearch", CheckSearchFrm)},
        {"采购付款查询", opener("atPayOutSearch", PayOutSearchFrm)},
        {"收支查询", opener("atCashSearch", CashSearchFrm)},
        {"收银员业绩查询", opener("atSellerTotal", SellerTotalFrm)},
        {"采购供应商统计", opener("atTotalByProvider", PurchaseProviderTotalFrm)},
        {"销售商品统计", opener("atTotalByProduct", SaleProductTotalFrm)},
        {"进销存统计", opener("atIOSReport", IOSReportFrm)},
        {"商品出库统计", opener("atStoreOutTotal", StoreOutTotalFrm)},
    };
    // The refusals are indexed by box: 0 is the start box and 1 is the end box.
    const QString refusals[] = {QStringLiteral("起始日期不允许为空!"), QStringLiteral("结束日期不允许为空!")};
    const QDate today = QDate::currentDate();
    for (const auto &w : windows) {
        SCOPED_TRACE(w.what);
        QWidget *window = w.open();
        // A null pointer here means the opener did not set the global that the entry names.
        ASSERT_NE(window, nullptr);
        BringToFront(window);
        const QList<DateBox *> range = window->findChildren<DateBox *>();
        // The test relies on findChildren returning exactly the start box and then the end box.
        ASSERT_EQ(range.size(), 2);
        for (int end = 0; end < 2; ++end) {
            SCOPED_TRACE(end == 0 ? "从" : "到");
            DateBox *box = range.at(end);
            // Both boxes open on today's date, so any later difference comes from the erase.
            EXPECT_EQ(box->date(), today);
            // The message list is cleared for each box, so it holds only this box's refusal.
            dialogs().clear();
            EraseBox(box);
            // Tab takes the focus away, so the erased box is left as the user would leave it. The
            // assert checks that the focus really moved.
            QTest::keyClick(box, Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), box);
            // Ctrl+B is sent to whatever widget now has the focus, not to the box.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_B, Qt::ControlModifier);
            EXPECT_EQ(dialogs().texts(), QStringList{refusals[end]});
            EXPECT_TRUE(box->isEmpty());
            EXPECT_EQ(box->text().trimmed(), QString());
            // After the refusal the focus is back on the offending box.
            EXPECT_EQ(QApplication::focusWidget(), box);

            TypeDate(box, today);
            QTest::keyClick(box, Qt::Key_B, Qt::ControlModifier);
            // The message list is not cleared after typing the date. An unchanged list therefore
            // shows that the second browse raised no further message.
            EXPECT_EQ(dialogs().texts(), QStringList{refusals[end]});
            EXPECT_EQ(box->date(), today);
        }
        window->close();
    }
}
