/*
 * Exercises the purchase and sale order windows end to end: order numbering, the save checks,
 * saving again after edits, wholesale pricing by level, the material filter and a clash of order
 * numbers. The fixture sets fixed wholesale prices, adds a retail customer and switches on the
 * wholesale and filter settings of the shared PublicObj, which TearDown switches off again. Each
 * test drives a window the way a person does, through its actions and through cell entry, and then
 * reads the stored rows back with SQL.
 */
#include "DocumentTest.h"
#include "support/UiDriving.h"

#include "documents/PurchaseOrderFrm.h"
#include "documents/SaleOrderFrm.h"
#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>

#include <functional>

namespace {

// Shared fixture: each test gets the document database of DocumentTest plus the wholesale and
// retail-customer setup below, and every window is closed afterwards.
class OrderTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Four wholesale levels above the standard price, so the expected prices are easy to
        // trace. T100 has a standard price of 3, so it costs 4 at 普通批发 and 3.2 at 二级批发; K200 has a
        // standard price of 8, so it costs 9 and 8.2.
        exec(QStringLiteral("update Material set Wholesale_Price=Std_Price+1, Wholesale1_Price=Std_Price+0.5,"
                            " Wholesale2_Price=Std_Price+0.2, Wholesale3_Price=Std_Price+0.1"));
        // A retail customer of type 客户 with code '0'; the sale order test expects the window's
        // customer list to leave it out.
        exec(QStringLiteral("insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type)"
                            " values(%1,'0','零售','客户')").arg(Sql::quoted(RetailCustomerKey)));
        // PublicObj is global state shared by every window and test, so each flag set here must be
        // put back in TearDown, or later tests would run with wholesale pricing or the filter
        // still on.
        PublicObj->RetailCustomerID = RetailCustomerKey;
        PublicObj->IsWholesaleClass = true;
        PublicObj->IsFilterMaterial = false;
    }
    void TearDown() override
    {
        CloseAllMdiChildren();
        PublicObj->IsWholesaleClass = false;
        PublicObj->IsFilterMaterial = false;
        DocumentTest::TearDown();
    }

    // Runs the action and returns the error text it raised; the result is empty when the action
    // succeeded.
    static QString failure(QAction *action)
    {
        return ErrorOf([action] { action->trigger(); });
    }

    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to run the
    // window's handler that copies the partner into the header.
    static void choosePartner(TOrderFrm *window, const QString &id)
    {
        const int index = window->lcbCustomerNo->findData(id);
        ASSERT_GE(index, 0);
        window->lcbCustomerNo->setCurrentIndex(index);
        emit window->lcbCustomerNo->activated(index);
    }

    // Lines typed as a person does: code, quantity, price; a new line for each after the first.
    static void typeLines(TOrderFrm *window, const std::vector<std::tuple<QString, QString, QString>> &lines)
    {
        // The first entry goes into the last line there already is, which on a fresh order is its
        // one blank line. Every later entry first adds a line with 增加.
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i > 0)
                window->atNew->trigger();
            // The last row is always the one just added, wherever the current row was.
            const int row = window->qryDetail->recordCount() - 1;
            EnterIntoCell(window->cgdSingle, row, "Material_No", std::get<0>(lines[i]));
            EnterIntoCell(window->cgdSingle, row, "Qty", std::get<1>(lines[i]));
            // An empty price leaves whatever price the code lookup put in.
            if (!std::get<2>(lines[i]).isEmpty())
                EnterIntoCell(window->cgdSingle, row, "Price", std::get<2>(lines[i]));
        }
    }

    // Uses the database's date, not the client's, because the server builds the numbers; today's
    // first order is GD plus YYMMDD plus 00001.
    QString today() { return scalar("select to_char(localtimestamp, 'YYMMDD')").toString(); }
};

} // namespace

// A new purchase order gets a GD number and the fields it starts with; once saved, it is stored
// with its lines and stays open to editing.
TEST_F(OrderTest, NewPurchaseOrderIsAGdOrderOfProvidersThatStaysEditableAfterSaving)
{
    TPurchaseOrderFrm *window = ShowMdiChild(PurchaseOrderFrm);
    EXPECT_EQ(window->windowTitle(), "采购订单");
    EXPECT_FALSE(window->atHang->isVisible());
    ASSERT_EQ(failure(window->atNewNote), "");
    Recordset &master = *window->qryMaster;
    EXPECT_EQ(master.text("Order_No"), "GD" + today() + "00001");
    EXPECT_EQ(window->dedtOrderNo->text(), master.text("Order_No"));
    EXPECT_TRUE(window->dedtOrderNo->isReadOnly());
    EXPECT_EQ(master.text("Order_Type"), "采购订单");
    EXPECT_EQ(master.value("Order_Date").toDate(), QDate::currentDate());
    EXPECT_DOUBLE_EQ(master.number("Discount"), 100);
    EXPECT_EQ(master.text("Creator"), "张三");
    EXPECT_EQ(master.text("OrderMst_ID").size(), 38);
    ASSERT_EQ(window->qryDetail->recordCount(), 1);
    EXPECT_EQ(window->qryDetail->text("OrderMst_ID"), master.text("OrderMst_ID"));
    EXPECT_EQ(window->lcbCustomerNo->count(), 1);       // the provider only
    EXPECT_FALSE(window->cgdSingle->hasColumn("Order_No"));

    choosePartner(window, Provider);
    window->dceDiscount->setValue(95);
    typeLines(window, {{"T100", "4", ""}, {"K200", "2", "7.5"}});
    // The current line is the cake: 2 × 7.5 = 15. The footer adds the tea's 4 × 3 = 12 for 27.00.
    // The 95 discount does not change the line amounts.
    EXPECT_DOUBLE_EQ(window->qryDetail->number("Amount"), 15);
    EXPECT_EQ(window->cgdSingle->footerText(window->cgdSingle->columnOf("Amount")), "27.00");
    ASSERT_EQ(failure(window->atSave), "");
    EXPECT_TRUE(dialogs().shown("单据已保存！"));
    const QString id = master.text("OrderMst_ID");
    EXPECT_EQ(scalar(QStringLiteral("select Order_No || '/' || Order_Type || '/' || Customer_ID || '/' || Discount::float8"
                                    " from OrderMst where OrderMst_ID=%1").arg(Sql::quoted(id))).toString(),
              "GD" + today() + "00001/采购订单/" + Provider + "/95");
    EXPECT_EQ(scalar(QStringLiteral("select string_agg(Material_ID || ' ' || Qty::float8 || 'x' || Price::float8"
                                    " || '=' || Amount::float8, ', ' order by Record_Number) from OrderDtl"
                                    " where OrderMst_ID=%1").arg(Sql::quoted(id))).toString(),
              Tea + " 4x3=12, " + Cake + " 2x7.5=15");
    // An order moves no stock, so Store stays empty.
    EXPECT_EQ(scalar("select count(*) from Store").toInt(), 0);     // no stock moves
    EXPECT_TRUE(window->atSave->isEnabled());
    EXPECT_FALSE(window->ddeRemark->isReadOnly());

    // The next order takes the next number of the day.
    ASSERT_EQ(failure(window->atNewNote), "");
    EXPECT_EQ(window->qryMaster->text("Order_No"), "GD" + today() + "00002");
    // Saves a picture of the window for a person to look over; nothing checks it.
    window->grab().save("/tmp/purchase-order.png");
}

// Each case spoils one header field or the middle of three lines, then makes the last line
// current. This shows the checks walk every line, not just the current one.
TEST_F(OrderTest, SaveChecksRefuseWithTheirMessageAndSaveNothing)
{
    TPurchaseOrderFrm *window = ShowMdiChild(PurchaseOrderFrm);
    struct Case
    {
        const char *name;
        std::function<void(Recordset &master, Recordset &line)> spoil;
        QString message;
    };
    const std::vector<Case> cases{
        {"no date", [](Recordset &m, Recordset &) { m.setValue("Order_Date", QVariant()); }, "订购日期不允许为空！"},
        {"no provider", [](Recordset &m, Recordset &) { m.setValue("Customer_ID", QVariant()); }, "供应商不允许为空！"},
        {"discount above", [](Recordset &m, Recordset &) { m.setValue("Discount", 100.001); }, "折扣值必须在0与100之间！"},
        {"discount below", [](Recordset &m, Recordset &) { m.setValue("Discount", -1); }, "折扣值必须在0与100之间！"},
        {"no material", [](Recordset &, Recordset &l) { l.setValue("Material_ID", QVariant()); }, "商品名称不允许为空！"},
        {"no unit", [](Recordset &, Recordset &l) { l.setValue("Unit_ID", QVariant()); }, "单位不允许为空！"},
        {"quantity 0", [](Recordset &, Recordset &l) { l.setValue("Qty", 0.0); }, "数量必须大于零！"},
        {"quantity -1", [](Recordset &, Recordset &l) { l.setValue("Qty", -1.0); }, "数量必须大于零！"},
        {"price -0.01", [](Recordset &, Recordset &l) { l.setValue("Price", -0.01); }, "价格不能小于零！"},
        {"price 0", [](Recordset &, Recordset &l) { l.setValue("Price", 0.0); }, ""},
        {"discount 0", [](Recordset &m, Recordset &) { m.setValue("Discount", 0.0); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears stored orders so the count below sees only this case's save.
        exec("delete from OrderDtl; delete from OrderMst");
        window->qryMaster.reset();       // start afresh without the pending-changes question
        ASSERT_EQ(failure(window->atNewNote), "");
        choosePartner(window, Provider);
        typeLines(window, {{"T100", "1", ""}, {"K200", "2", ""}, {"6901234567892", "3", ""}});
        window->qryDetail->moveTo(1);
        window->qryDetail->edit();
        c.spoil(*window->qryMaster, *window->qryDetail);
        window->qryDetail->post();
        window->qryDetail->moveTo(2);
        // The two accepted cases mark the bounds: a price of 0 and a discount of 0 pass, while
        // 100.001 and -1 are refused.
        EXPECT_EQ(failure(window->atSave), c.message);
        // A refused save stores nothing; an accepted one stores exactly one order.
        EXPECT_EQ(scalar("select count(*) from OrderMst").toInt(), c.message.isEmpty() ? 1 : 0);
        EXPECT_TRUE(window->atSave->isEnabled());
    }
    // A failing line is left current.
    window->qryMaster.reset();
    ASSERT_EQ(failure(window->atNewNote), "");
    choosePartner(window, Provider);
    typeLines(window, {{"T100", "1", ""}, {"K200", "0", ""}, {"6901234567892", "3", ""}});
    EXPECT_EQ(failure(window->atSave), "数量必须大于零！");
    EXPECT_EQ(window->qryDetail->recNo(), 1);
}

// A second save writes only the rows changed since the first: the untouched line keeps its row
// version in the database.
TEST_F(OrderTest, SavingAgainWritesOnlyWhatChanged)
{
    // Three lines saved once, then one deleted and one edited before saving again.
    TPurchaseOrderFrm *window = ShowMdiChild(PurchaseOrderFrm);
    ASSERT_EQ(failure(window->atNewNote), "");
    choosePartner(window, Provider);
    typeLines(window, {{"T100", "1", ""}, {"K200", "2", ""}, {"6901234567892", "3", ""}});
    ASSERT_EQ(failure(window->atSave), "");
    const QString id = window->qryMaster->text("OrderMst_ID");
    auto version = [&](const QString &material) {
        // xmin is PostgreSQL's id of the transaction that last wrote the row; if it is unchanged,
        // the second save did not rewrite that line.
        return scalar(QStringLiteral("select xmin::text from OrderDtl where OrderMst_ID=%1 and Material_ID=%2")
                          .arg(Sql::quoted(id), Sql::quoted(material))).toString();
    };
    const QString colaVersion = version(Cola);
    auto headerVersion = [&] {
        return scalar(QStringLiteral("select Row_Version from OrderMst where OrderMst_ID=%1").arg(Sql::quoted(id))).toInt();
    };
    const int savedVersion = headerVersion();

    dialogs().clear();
    window->qryDetail->moveTo(0);
    // Answers yes to the confirmation that deleting a line asks for.
    dialogs().answerYes();
    window->atDelete->trigger();
    EnterIntoCell(window->cgdSingle, 0, "Qty", "5");     // now the cake line
    ASSERT_EQ(failure(window->atSave), "");
    EXPECT_TRUE(dialogs().shown("单据已保存！"));
    // The cake now counts 5 at 8 each, making 40. The cola is untouched at 3 × 2.5 = 7.5, and the
    // tea line is gone.
    EXPECT_EQ(scalar(QStringLiteral("select string_agg(Material_ID || ' ' || Qty::float8 || '=' || Amount::float8, ', '"
                                    " order by Record_Number) from OrderDtl where OrderMst_ID=%1").arg(Sql::quoted(id)))
                  .toString(),
              Cake + " 5=40, " + Cola + " 3=7.5");
    EXPECT_EQ(version(Cola), colaVersion);
    // The unchanged header is not written again: the save only claims its next version.
    EXPECT_EQ(headerVersion(), savedVersion + 1);
    // After the save, the lines have no edits left waiting to be written.
    EXPECT_FALSE(PublicObj->HasPendingChanges(window->qryDetail.get()));

    // Reopened, the order is editable with its lines in their order of entry.
    CloseAllMdiChildren();
    // Loaded fresh from the database by its id, so these checks see what was stored, not the old
    // window's state.
    window = ShowMdiChild(PurchaseOrderFrm);
    window->OpenDocument(id);
    EXPECT_EQ(window->qryDetail->recordCount(), 2);
    EXPECT_EQ(window->qryDetail->text("Material_Name"), "蛋糕");
    EXPECT_EQ(window->lcbCustomerName->text(), "东方食品");
    EXPECT_TRUE(window->atSave->isEnabled());
    EXPECT_TRUE(window->lcbCustomerNo->isEnabled());
}

// A sale order gets an XD number and offers only customers. Its line prices follow the wholesale
// level chosen in the header.
TEST_F(OrderTest, SaleOrderIsAnXdOrderOfCustomersPricedByItsLevel)
{
    TSaleOrderFrm *window = ShowMdiChild(SaleOrderFrm);
    EXPECT_EQ(window->windowTitle(), "批发订单");
    EXPECT_EQ(window->lcbCustomerNo->findData(RetailCustomerKey), -1);
    EXPECT_GE(window->lcbCustomerNo->findData(Client), 0);
    ASSERT_EQ(failure(window->atNewNote), "");
    Recordset &master = *window->qryMaster;
    EXPECT_EQ(master.text("Order_No"), "XD" + today() + "00001");
    EXPECT_EQ(master.text("Order_Type"), "销售订单");
    EXPECT_EQ(master.text("Wholesale_Type"), "普通批发");
    EXPECT_TRUE(master.isNull("Delivery_Date"));

    // The header is checked before the lines: first the missing customer, then the blank line.
    EXPECT_EQ(failure(window->atSave), "客户不允许为空！");
    choosePartner(window, Client);
    EXPECT_EQ(failure(window->atSave), "商品名称不允许为空！");
    typeLines(window, {{"T100", "2", ""}});
    EXPECT_DOUBLE_EQ(window->qryDetail->number("Price"), 4);        // 普通批发

    // Another level re-prices the lines; a new line takes the level's price.
    window->dcmbWholesale_Type->setCurrentIndex(2);
    emit window->dcmbWholesale_Type->activated(2);
    EXPECT_EQ(master.text("Wholesale_Type"), "二级批发");
    EXPECT_DOUBLE_EQ(window->qryDetail->number("Price"), 3.2);
    // The first entry retypes T100 into the existing line and only K200 gets a new one, so the
    // order ends with two lines: 3.2 × 2 + 8.2.
    typeLines(window, {{"T100", "2", ""}, {"K200", "1", ""}});
    EXPECT_DOUBLE_EQ(window->qryDetail->number("Price"), 8.2);

    window->ddeDeliveryDate->setDate(QDate(2030, 5, 6));
    window->ddeDeliveryPlace->setText("西街");
    // setText does not emit textEdited, so the signal is emitted by hand to pass the place on to
    // the header.
    emit window->ddeDeliveryPlace->textEdited("西街");
    ASSERT_EQ(failure(window->atSave), "");
    EXPECT_EQ(scalar(QStringLiteral("select Wholesale_Type || '/' || to_char(Delivery_Date, 'YYYY-MM-DD') || '/'"
                                    " || Delivery_Place || '/' || Customer_ID from OrderMst")).toString(),
              "二级批发/2030-05-06/西街/" + Client);
    EXPECT_DOUBLE_EQ(scalar("select sum(Amount) from OrderDtl").toDouble(), 3.2 * 2 + 8.2);
    window->grab().save("/tmp/sale-order.png");
}

// With the filter on, a purchase order accepts T100 and turns down K200, and a sale order does the
// reverse. A refused code leaves the line with no material.
TEST_F(OrderTest, MaterialFilterOffersEachOrderItsKindOfMaterial)
{
    PublicObj->IsFilterMaterial = true;
    struct Case { const char *name; std::function<TOrderFrm *()> open; QString found; QString refused; };
    const Case cases[] = {
        {"purchase", [] { return static_cast<TOrderFrm *>(ShowMdiChild(PurchaseOrderFrm)); }, "T100", "K200"},
        {"sale", [] { return static_cast<TOrderFrm *>(ShowMdiChild(SaleOrderFrm)); }, "K200", "T100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOrderFrm *window = c.open();
        ASSERT_EQ(failure(window->atNewNote), "");
        EnterIntoCell(window->cgdSingle, 0, "Material_No", c.found);
        EXPECT_FALSE(window->qryDetail->text("Material_ID").isEmpty());
        EnterIntoCell(window->cgdSingle, 0, "Material_No", c.refused);
        EXPECT_TRUE(window->qryDetail->text("Material_ID").isEmpty());
    }
}

// An order number drawn before a clearing set the series back is drawn again and stored by
// another workstation first: the order is stored under a fresh number, which the window shows.
TEST_F(OrderTest, AnOrderNumberTakenMeanwhileGivesTheOrderAFreshOne)
{
    TPurchaseOrderFrm *window = ShowMdiChild(PurchaseOrderFrm);
    ASSERT_EQ(failure(window->atNewNote), "");
    const QString held = window->qryMaster->text("Order_No");
    choosePartner(window, Provider);
    typeLines(window, {{"T100", "4", ""}});
    // Clearing sets the GD series back, so the next code drawn is the same number this window
    // already holds.
    exec("select usp_ClearApart()");
    const QString other = scalar("select CustCode from usp_CreateCustCode('GD')").toString();
    ASSERT_EQ(other, held);
    // A second order stored under that number takes it before this window saves.
    exec(QStringLiteral("insert into OrderMst(OrderMst_ID, Order_No, Order_Type, Order_Date, Customer_ID)"
                        " values('{OTHER}', %1, '采购订单', current_date, %2)").arg(Sql::quoted(other), Sql::quoted(Provider)));

    ASSERT_EQ(failure(window->atSave), "");
    const QString id = window->qryMaster->text("OrderMst_ID");
    const QString number = scalar("select Order_No from OrderMst where OrderMst_ID=" + Sql::quoted(id)).toString();
    // The save finds the number taken and stores the order under the next one, 00002. The window
    // and the save message both show the change.
    EXPECT_EQ(number, "GD" + today() + "00002");
    EXPECT_EQ(window->dedtOrderNo->text(), number);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！单号%1已被占用，已改为%2。").arg(held, number));
    EXPECT_EQ(count("OrderMst"), 2);
    // saved again, it keeps its number
    window->qryMaster->setValue("Remark", "again");
    // A later save keeps the new number instead of drawing another.
    ASSERT_EQ(failure(window->atSave), "");
    EXPECT_EQ(scalar("select Order_No from OrderMst where OrderMst_ID=" + Sql::quoted(id)).toString(), number);
}
