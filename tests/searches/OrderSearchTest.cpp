/*
 * Tests the purchase and sale order search windows. The fixture writes orders and posted receipts
 * straight into the database, then drives the search through its actions. Each test follows the
 * same order: write the data, open the window, call browseToday, focus an order row, trigger a
 * conversion, modify or delete action, then read the target window's lines or the database. The
 * helpers flatten recordsets into strings so a whole result compares in one assertion. Conversions
 * reuse the single global target window, so a second conversion meets its unsaved data and asks
 * first.
 */
#include "SearchTest.h"

#include "documents/PurchaseInFrm.h"
#include "documents/PurchaseOrderFrm.h"
#include "documents/SaleOutFrm.h"
#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/SqlLiteral.h"
#include "searches/PurOrderSearchFrm.h"
#include "searches/SaleOrderSearchFrm.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

class OrderSearchTest : public SearchTest
{
protected:
    // One order line as written by writeOrder. Colour and spec take part in matching receipt lines
    // to the order.
    struct OrderLine
    {
        QString material;
        double qty;
        double price;
        QString color;
        QString spec;
    };

    // Adds the sale customer Client. It also sets every material's Wholesale2_Price to 99, so a
    // delivery price equal to the order price shows that it came from the order.
    void SetUp() override
    {
        SearchTest::SetUp();
        exec(QStringLiteral("insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type)"
                            " values(%1,'C01','西街超市','客户')").arg(Sql::quoted(Client)));
        exec("update Material set Wholesale2_Price=99");
    }

    // Writes an order header dated today and one OrderDtl row per line, with Amount = qty × price;
    // for example 2.5 × 3 = 7.5. An empty level writes a null Wholesale_Type. Returns the new
    // OrderMst_ID.
    QString writeOrder(const QString &type, const QString &number, const QString &partner, double discount,
                       const std::vector<OrderLine> &lines, const QString &level = QString())
    {
        const QString id = NewGuidText();
        exec(QStringLiteral("insert into OrderMst(OrderMst_ID, Order_No, Order_Type, Order_Date, Customer_ID, Discount,"
                            " Wholesale_Type, Creator, Create_Time)"
                            " values(%1,%2,%3,localtimestamp(0)::date,%4,%5,%6,'张三',localtimestamp(0))")
                 .arg(Sql::quoted(id), Sql::quoted(number), Sql::quoted(type), Sql::quoted(partner),
                      Sql::number(discount), level.isEmpty() ? QStringLiteral("null") : Sql::quoted(level)));
        for (const OrderLine &line : lines)
            exec(QStringLiteral("insert into OrderDtl(OrderMst_ID, Material_ID, Unit_ID, Color, Spec, Qty, Price, Amount)"
                                " values(%1,%2,%3,%4,%5,%6,%7,%8)")
                     .arg(Sql::quoted(id), Sql::quoted(line.material), Sql::quoted(Piece), Sql::quoted(line.color),
                          Sql::quoted(line.spec), Sql::number(line.qty), Sql::number(line.price),
                          Sql::number(line.qty * line.price)));
        // The key is returned so tests can find the order's row with focus().
        return id;
    }

    // A posted receipt of the order number with one line.
    void receive(const QString &orderNo, const QString &material, double qty, const QString &color = QString(),
                 const QString &spec = QString())
    {
        // The receipt line references the order only through its Order_No. Its Price is 1, so its
        // Amount equals the quantity (placeholder %6 is used twice).
        const QString id = writeReceipt({}, true);
        exec(QStringLiteral("insert into OperateDtl(OperateMst_ID, Material_ID, Unit_ID, Color, Spec, Qty, Price, Amount,"
                            " Order_No) values(%1,%2,%3,%4,%5,%6,1,%6,%7)")
                 .arg(Sql::quoted(id), Sql::quoted(material), Sql::quoted(Piece), Sql::quoted(color), Sql::quoted(spec),
                      Sql::number(qty), Sql::quoted(orderNo)));
        // The receipt is posted through the stored procedure. An empty result means the posting
        // raised nothing.
        EXPECT_EQ(runProcedure("usp_BaseOperate", id), "");
    }

    // Switches to the given page and sets both dates to today before browsing, so only today's
    // orders are listed.
    static void browseToday(TDocumentSearchFrm *window, int page)
    {
        window->pcView->setCurrentIndex(page);
        window->deFromDate->setDate(QDate::currentDate());
        window->deToDate->setDate(QDate::currentDate());
        ASSERT_EQ(failure(window->atBrowse), "");
    }

    static QStringList orderKeys(const RecordsetPtr &rows)
    {
        QStringList result;
        // The row loop is guarded on the pointer, so a null recordset gives an empty list instead
        // of a crash.
        for (int row = 0; rows && row < rows->recordCount(); ++row)
            result << rows->valueAt(row, rows->fieldIndex("OrderMst_ID")).toString();
        return result;
    }

    // Moves the master grid to the row of the order key. This assumes grid rows follow the
    // recordset's row order. The assert stops the test if the order is not listed.
    static void focus(TDocumentSearchFrm *window, const QString &id)
    {
        const int row = int(orderKeys(window->qryMaster.recordset()).indexOf(id));
        ASSERT_GE(row, 0);
        window->cgdMaster->setCurrentRow(row);
    }

    // The lines of a document window as "code qty x price = amount colour/spec order".
    static QString targetLines(TDocumentFrm *window)
    {
        QStringList result;
        Recordset &rows = *window->qryDetail;
        for (rows.first(); !rows.eof(); rows.next())
            result << QStringLiteral("%1 %2x%3=%4 %5/%6 %7")
                          .arg(rows.text("Material_No"))
                          .arg(rows.number("Qty"))
                          .arg(rows.number("Price"))
                          .arg(rows.number("Amount"))
                          .arg(rows.text("Color"), rows.text("Spec"), rows.text("Order_No"));
        return result.join(", ");
    }

    // Lists each detail row as material code and Dif_Qty, the quantity still open on that order
    // line.
    static QString openQuantities(TDocumentSearchFrm *window)
    {
        QStringList result;
        const RecordsetPtr rows = window->qryDetail.recordset();
        for (int row = 0; row < rows->recordCount(); ++row)
            result << rows->valueAt(row, rows->fieldIndex("Material_No")).toString() + " "
                    + QString::number(rows->valueAt(row, rows->fieldIndex("Dif_Qty")).toDouble());
        return result.join(", ");
    }
};

} // namespace

// The order's open quantities become a new receipt; posting it leaves nothing open, and a
// second conversion gives the provider and discount with no line.
TEST_F(OrderSearchTest, ReceiptOfTheOpenQuantitiesClosesThePurchaseOrderOncePosted)
{
    // The two tea lines are separate order lines for the same material, so the test can show which
    // line a receipt serves first.
    const QString order = writeOrder("采购订单", "GD2612010001", Provider, 90,
                                     {{Cola, 10, 2, "红", "L"}, {Tea, 2.5, 3, "", ""}, {Tea, 1, 3, "", ""}});
    receive("GD2612010001", Cola, 4, "红", "L");
    receive("GD2612010001", Tea, 1);            // serves the first tea line first
    receive("GD2612010001", Cola, 50);          // colour and spec differ: not this order's goods
    receive("GD2612010002", Tea, 50);           // another order

    TPurOrderSearchFrm *search = ShowMdiChild(PurOrderSearchFrm);
    EXPECT_EQ(search->windowTitle(), "采购订单查询");
    browseToday(search, TDocumentSearchFrm::MasterDetailPage);
    focus(search, order);
    // Cola: 10 - 4 = 6. First tea line: 2.5 - 1 = 1.5. Second tea line: untouched at 1. The cola
    // receipt of 50 with no colour or spec, and the tea receipt of another order, change nothing.
    EXPECT_EQ(openQuantities(search), "C100 6, T100 1.5, T100 1");

    // The conversion copies the open quantities at the order price: 6 × 2 = 12, 1.5 × 3 = 4.5 and
    // 1 × 3 = 3. Each line keeps its colour/spec and the order number.
    ASSERT_EQ(failure(search->atPurchaseIn), "");
    TPurchaseInFrm *receipt = PurchaseInFrm;
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(receipt->qryMaster->text("Customer_ID"), Provider);
    EXPECT_DOUBLE_EQ(receipt->qryMaster->number("Discount"), 90);
    EXPECT_EQ(receipt->lcbCustomerName->text(), "东方食品");
    EXPECT_EQ(targetLines(receipt),
              "C100 6x2=12 红/L GD2612010001, T100 1.5x3=4.5 / GD2612010001, T100 1x3=3 / GD2612010001");
    EXPECT_EQ(scalar("select count(*) from OperateMst where Is_Hung").toInt(), 0);   // nothing written

    // Converting again asks first; No keeps the unsaved receipt.
    dialogs().answerNo();
    ASSERT_EQ(failure(search->atPurchaseIn), "");
    EXPECT_TRUE(dialogs().shown("已有的数据未保存，是否放弃已有数据的更改？"));
    EXPECT_EQ(receipt->qryDetail->recordCount(), 3);

    // Saving the receipt posts it. After that the order shows zero open on every line and in the
    // view's header total.
    ASSERT_EQ(failure(receipt->atSave), "");
    browseToday(search, TDocumentSearchFrm::MasterDetailPage);
    focus(search, order);
    EXPECT_EQ(openQuantities(search), "C100 0, T100 0, T100 0");
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select Dif_Qty from uv_PurchaseOrderMst where OrderMst_ID=%1")
                                .arg(Sql::quoted(order))).toDouble(), 0);

    // With nothing open, a third conversion fills only the header, with the provider and the 90
    // discount, and no detail line.
    ASSERT_EQ(failure(search->atPurchaseIn), "");
    EXPECT_EQ(PurchaseInFrm->qryMaster->text("Customer_ID"), Provider);
    EXPECT_DOUBLE_EQ(PurchaseInFrm->qryMaster->number("Discount"), 90);
    EXPECT_EQ(PurchaseInFrm->qryDetail->recordCount(), 0);
    search->grab().save("/tmp/order-search.png");
}

// On the detailed page only the focused order's rows are taken; the page lists every row again
// afterwards. Yes to the pending question discards the first conversion.
TEST_F(OrderSearchTest, DetailedPageConvertsOnlyTheFocusedOrder)
{
    writeOrder("采购订单", "GD2612010001", Provider, 100, {{Cola, 1, 2, "", ""}, {Tea, 2, 3, "", ""}});
    writeOrder("采购订单", "GD2612010002", Provider, 100, {{Tea, 7, 3.5, "", ""}});
    TPurOrderSearchFrm *search = ShowMdiChild(PurOrderSearchFrm);
    browseToday(search, TDocumentSearchFrm::SinglePage);
    // The single page has one row per order line: two lines of the first order plus one of the
    // second gives 3 rows.
    Recordset &rows = search->qrySingle.rs();
    ASSERT_EQ(rows.recordCount(), 3);
    EXPECT_EQ(rows.text("Order_No"), "GD2612010002");          // newest number first
    search->cgdSingle->setCurrentRow(0);

    ASSERT_EQ(failure(search->atPurchaseIn), "");
    EXPECT_EQ(targetLines(PurchaseInFrm), "T100 7x3.5=24.5 / GD2612010002");
    // The row count is read after conversion to show that the page still lists all three rows.
    EXPECT_EQ(rows.recordCount(), 3);

    dialogs().answerYes();
    // Row 2 is one line of order ...001, yet both of that order's lines are converted, so the
    // whole order of the focused row is taken.
    search->cgdSingle->setCurrentRow(2);
    ASSERT_EQ(failure(search->atPurchaseIn), "");
    EXPECT_TRUE(dialogs().shown("已有的数据未保存，是否放弃已有数据的更改？"));
    EXPECT_EQ(targetLines(PurchaseInFrm), "C100 1x2=2 / GD2612010001, T100 2x3=6 / GD2612010001");
    EXPECT_EQ(rows.recordCount(), 3);
}

TEST_F(OrderSearchTest, SaleDeliveryTakesTheOrdersLevelAndPrices)
{
    // With wholesale classes on, the modify menu offers a single wholesale delivery action.
    PublicObj->IsWholesaleClass = true;
    const QString order = writeOrder("销售订单", "XD2612010001", Client, 95, {{Tea, 3, 4.25, "绿", "M"}}, "二级批发");
    writeOrder("采购订单", "GD2612010001", Provider, 100, {{Cola, 1, 2, "", ""}});
    TSaleOrderSearchFrm *search = ShowMdiChild(SaleOrderSearchFrm);
    EXPECT_EQ(search->windowTitle(), "销售订单查询");
    browseToday(search, TDocumentSearchFrm::MasterDetailPage);
    // The purchase order written next to it is left out of the sale order search.
    EXPECT_EQ(orderKeys(search->qryMaster.recordset()), QStringList{order});    // sale orders only
    ASSERT_EQ(search->pmModify->actions().size(), 1);
    EXPECT_EQ(search->pmModify->actions().first()->text(), "批发出货(未发数量)");
    EXPECT_EQ(search->atSaleOut->text(), "销售发货(未发数量)");

    search->pmModify->actions().first()->trigger();
    TSaleOutFrm *delivery = SaleOutFrm;
    ASSERT_NE(delivery, nullptr);
    EXPECT_EQ(delivery->qryMaster->text("Customer_ID"), Client);
    // The level comes from the order's Wholesale_Type into both the field and the combo box.
    EXPECT_EQ(delivery->qryMaster->text("Wholesale_Type"), "二级批发");
    EXPECT_EQ(delivery->dcmbWholesale_Type->currentText(), "二级批发");
    EXPECT_DOUBLE_EQ(delivery->qryMaster->number("Discount"), 95);
    // The price stays at the order's 4.25, not the Wholesale2_Price of 99 set in SetUp. So 3 ×
    // 4.25 = 12.75.
    EXPECT_EQ(targetLines(delivery), "T100 3x4.25=12.75 绿/M XD2612010001");
    PublicObj->IsWholesaleClass = false;
}

// Modify reopens the order editable; delete removes it whole even when goods came against it;
// the list is the same from any warehouse.
TEST_F(OrderSearchTest, ModifyDeleteAndEveryWarehouse)
{
    const QString order = writeOrder("采购订单", "GD2612010001", Provider, 100, {{Cola, 5, 2, "", ""}});
    receive("GD2612010001", Cola, 2);
    // The login warehouse is switched to another department, yet the order is still listed.
    PublicObj->DepartmentID = OtherDept;
    TPurOrderSearchFrm *search = ShowMdiChild(PurOrderSearchFrm);
    browseToday(search, TDocumentSearchFrm::MasterDetailPage);
    EXPECT_EQ(orderKeys(search->qryMaster.recordset()), QStringList{order});

    ASSERT_EQ(failure(search->atModify), "");
    ASSERT_NE(PurchaseOrderFrm, nullptr);
    EXPECT_EQ(PurchaseOrderFrm->qryMaster->text("Order_No"), "GD2612010001");
    EXPECT_EQ(PurchaseOrderFrm->qryDetail->recordCount(), 1);
    EXPECT_TRUE(PurchaseOrderFrm->atSave->isEnabled());

    // The search window is activated again, since modify opened the order window on top of it.
    search->activateWindow();
    dialogs().answerYes();
    ASSERT_EQ(failure(search->atDelete), "");
    EXPECT_TRUE(dialogs().shown("单据删除成功！"));
    // Both the header and the detail rows are gone, although a posted receipt referenced the order
    // number.
    EXPECT_EQ(scalar("select count(*) from OrderMst").toInt() + scalar("select count(*) from OrderDtl").toInt(), 0);
    EXPECT_TRUE(search->qryMaster.rs().isEmpty());
    // The login warehouse is restored, since PublicObj is shared across tests.
    PublicObj->DepartmentID = Dept;
}
