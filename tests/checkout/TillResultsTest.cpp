#include "SalePosFixture.h"

#include "checkout/CashInComeFrm.h"
#include "checkout/SellerTotalFrm.h"
#include "frame/MdiChild.h"
#include "frame/Public.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

class TillResultsTest : public SalePosTest
{
protected:
    void TearDown() override
    {
        CloseAllMdiChildren();
        SalePosTest::TearDown();
    }
};

// The cashier results count what the till itself stores: a sale checked out counts at its
// amount after the sale's discount, a hung one does not, and the cash entered is added.
TEST_F(TillResultsTest, TheTillsSalesAndCashCountInTheCashiersResults)
{
    openWindow();
    startSaleWith({ColaCode, TeaCode});
    enterValue(Qt::Key_F6, QStringLiteral("90"));
    checkout(QStringLiteral("30"));
    ASSERT_EQ(dialogs().texts(), QStringList{QStringLiteral("单据已保存！")});
    // The next sale is open at once.
    scan(TeaCode);
    scan(TeaCode);
    press(Qt::Key_PageUp);
    ASSERT_EQ(dialogs().lastText(), QStringLiteral("单据已挂起！"));
    closeWindow();

    TCashInComeFrm cash;
    cash.atNew->trigger();
    cash.dcbSummary->setEditText(QStringLiteral("备用金"));
    cash.ddeAmount->setText(QStringLiteral("100"));
    ASSERT_EQ(ErrorOf([&] { cash.atSave->trigger(); }), "");

    TSellerTotalFrm *w = ShowMdiChild(SellerTotalFrm);
    ASSERT_EQ(ErrorOf([w] { w->atBrowse->trigger(); }), "");
    const Recordset &rows = w->qrySingle.rs();
    ASSERT_EQ(rows.recordCount(), 1);
    auto at = [&](const char *field) { return rows.valueAt(0, rows.fieldIndex(QLatin1String(field))); };
    EXPECT_EQ(at("Creator").toString(), QStringLiteral("张三"));
    EXPECT_EQ(at("Operate_Date").toDate(), QDate::currentDate());
    EXPECT_DOUBLE_EQ(at("Sum_Qty").toDouble(), 2);
    EXPECT_DOUBLE_EQ(at("Sum_Amount").toDouble(), (10 + 20) * 0.9);
    EXPECT_DOUBLE_EQ(at("InCome").toDouble(), 100);
    EXPECT_DOUBLE_EQ(at("OutGo").toDouble(), 0);
    EXPECT_DOUBLE_EQ(at("Final_Amount").toDouble(), 127);
}

} // namespace
