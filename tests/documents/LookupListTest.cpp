#include "DocumentTest.h"

#include "documents/PayOutFrm.h"
#include "documents/PurchaseInFrm.h"
#include "documents/TransferFrm.h"
#include "frame/MdiChild.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

const QString LongCode = QStringLiteral("GYS-HUADONG-2025-0001");
const QString LongName = QStringLiteral("华东区域食品饮料日用百货批发配送中心上海市浦东新区第一分公司采购结算事务中心总部");
const QString WarehouseCode = QStringLiteral("CK-PUDONG-ZHANGJIANG-03");
const QString WarehouseName = QStringLiteral("浦东新区张江高科技园区食品饮料日用百货冷链配送中心第三号常温仓库二楼东侧甲区乙室");

class LookupListTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        exec(QStringLiteral("insert into Customer(Customer_No, Customer_Name, Customer_Type, Init_Amount)"
                            " values(%1, %2, '供应商', 0)").arg(Sql::quoted(LongCode), Sql::quoted(LongName)));
        exec(QStringLiteral("insert into Department(Department_ID, Department_No, Department_Name) values(%1, %2, %3)")
                 .arg(Sql::quoted(OtherDept), Sql::quoted(WarehouseCode), Sql::quoted(WarehouseName)));
    }
    void TearDown() override
    {
        CloseAllMdiChildren();
        DocumentTest::TearDown();
    }
};

} // namespace

// Opened with F4 as a person opens it, a partner's or warehouse's list shows the longest code
// and a 40-character name whole; chosen in the list, the name box beside shows the name from its
// start. The lists were as narrow as their box, and the name box showed the last characters.
TEST_F(LookupListTest, TheListShowsLongCodesAndNamesWholeAndTheNameBoxItsStart)
{
    struct Case
    {
        const char *window;
        std::function<LookupCombo *()> open;
        QString code;
        QString name;
    };
    const Case cases[] = {
        {"采购付款", [] {
             TPayFrm *window = ShowMdiChild(PayOutFrm);
             window->atNew->trigger();
             return window->dlcbCustomerNo;
         }, LongCode, LongName},
        {"采购收货", [] {
             TPurchaseInFrm *window = ShowMdiChild(PurchaseInFrm);
             window->atNewNote->trigger();
             return window->lcbCustomerNo;
         }, LongCode, LongName},
        {"库存调拨", [] {
             TTransferFrm *window = ShowMdiChild(TransferFrm);
             window->atNewNote->trigger();
             return window->dlcbDepartment;
         }, WarehouseCode, WarehouseName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        LookupCombo *box = c.open();
        ASSERT_TRUE(box->isEnabled());
        box->setFocus();
        QTest::keyClick(box, Qt::Key_F4);
        auto *list = static_cast<QTableView *>(box->view());
        ASSERT_TRUE(list->isVisible());
        const int row = box->findText(c.code);
        ASSERT_GE(row, 0);
        // A cell's text is drawn inside a margin on either side; what needs more is cut short.
        const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        for (const QString &text : {c.code, c.name}) {
            const QModelIndex cell = list->model()->index(row, text == c.code ? 0 : 1);
            const QRect shown = list->visualRect(cell);
            EXPECT_TRUE(list->viewport()->rect().contains(shown)) << text.toStdString();
            EXPECT_GE(shown.width(), list->fontMetrics().horizontalAdvance(text) + margins) << text.toStdString();
        }
        while (list->currentIndex().row() != row)
            QTest::keyClick(list, list->currentIndex().row() < row ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(box->currentText(), c.code);
        EXPECT_EQ(box->nameBox()->text(), c.name);
        EXPECT_EQ(box->nameBox()->cursorPosition(), 0);
        CloseAllMdiChildren();
    }
}
