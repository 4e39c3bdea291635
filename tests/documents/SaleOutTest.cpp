#include "DocumentTest.h"
#include "support/UiDriving.h"

#include "documents/SaleOrderFrm.h"
#include "documents/SaleOutFrm.h"
#include "frame/ActionOpeners.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <array>
#include <functional>

namespace {

class SaleOutTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        setPrices(Cola, {2.4, 2.3, 2.2, 2.1});
        setPrices(Tea, {3.4, 3.3, 3.2, 3.1});
        setPrices(Cake, {8.4, 8.3, 8.2, 8.1});
        exec(QStringLiteral("insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type)"
                            " values(%1,'0','零售','客户')").arg(Sql::quoted(RetailCustomerKey)));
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

    // Wholesale prices by level: 普通, 一级, 二级, 三级.
    void setPrices(const QString &material, const std::array<double, 4> &prices)
    {
        exec(QStringLiteral("update Material set Wholesale_Price=%1, Wholesale1_Price=%2, Wholesale2_Price=%3,"
                            " Wholesale3_Price=%4 where Material_ID=%5")
                 .arg(Sql::number(prices[0]), Sql::number(prices[1]), Sql::number(prices[2]), Sql::number(prices[3]),
                      Sql::quoted(material)));
    }

    void open()
    {
        ActionOpeners::open("atSaleOut");
        window = SaleOutFrm;
        ASSERT_NE(window, nullptr);
    }

    QString failure(QAction *action)
    {
        return ErrorOf([action] { action->trigger(); });
    }

    void typeCell(int row, const QString &field, const QString &text)
    {
        EnterIntoCell(window->cgdSingle, row, field, text);
    }

    // Picks an item of a header list as a user does; answers the failure's message.
    QString pick(QComboBox *combo, int index)
    {
        combo->setCurrentIndex(index);
        try {
            emit combo->activated(index);
        } catch (const AppException &e) {
            return e.message();
        }
        return {};
    }

    void chooseClient()
    {
        const int index = window->lcbCustomerNo->findData(Client);
        ASSERT_GE(index, 0);
        pick(window->lcbCustomerNo, index);
    }

    // A new delivery to the customer with a line per material code, quantity 2 each.
    void fillDelivery(const QStringList &codes)
    {
        ASSERT_EQ(failure(window->atNewNote), "");
        chooseClient();
        for (int row = 0; row < codes.size(); ++row) {
            if (row > 0)
                window->atNew->trigger();
            typeCell(row, "Material_No", codes.at(row));
            typeCell(row, "Qty", "2");
        }
    }

    double priceAt(int row) { return window->qryDetail->valueAt(row, window->qryDetail->fieldIndex("Price")).toDouble(); }
    double amountAt(int row) { return window->qryDetail->valueAt(row, window->qryDetail->fieldIndex("Amount")).toDouble(); }

    TSaleOutFrm *window = nullptr;
};

} // namespace

TEST_F(SaleOutTest, NewDeliveryIsAnXfDocumentOfTheFirstLevelForCustomersOnly)
{
    open();
    EXPECT_EQ(window->windowTitle(), "批发出货");
    ASSERT_EQ(failure(window->atNewNote), "");
    Recordset &master = *window->qryMaster;
    const QString day = scalar("select to_char(localtimestamp, 'YYMMDD')").toString();
    EXPECT_EQ(master.text("Operate_No"), "XFA" + day + "00001");
    EXPECT_EQ(master.text("Operate_Type"), "销售发货");
    EXPECT_EQ(master.value("Store_Dir").toInt(), -1);
    EXPECT_EQ(master.text("Wholesale_Type"), "普通批发");
    EXPECT_EQ(window->dcmbWholesale_Type->currentText(), "普通批发");
    EXPECT_DOUBLE_EQ(master.number("Discount"), 100);

    // Customers only, and never the retail customer.
    ASSERT_EQ(window->lcbCustomerNo->count(), 1);
    EXPECT_EQ(window->lcbCustomerNo->itemData(0).toString(), Client);
    EXPECT_EQ(window->lcbCustomerNo->findData(RetailCustomerKey), -1);
    window->grab().save("/tmp/sale-out.png");
}

// The level editor follows the document state only with wholesale classes on; the choice is
// made when the window is created.
TEST_F(SaleOutTest, LevelEditorNeedsWholesaleClasses)
{
    for (bool classes : {true, false}) {
        SCOPED_TRACE(classes);
        PublicObj->IsWholesaleClass = classes;
        open();
        EXPECT_FALSE(window->dcmbWholesale_Type->isEnabled());
        fillDelivery({"T100"});
        EXPECT_EQ(window->dcmbWholesale_Type->isEnabled(), classes);
        EXPECT_TRUE(window->lcbCustomerNo->isEnabled());
        EXPECT_DOUBLE_EQ(priceAt(0), 3.4);          // 普通批发
        PublicObj->IsWholesaleClass = !classes;     // too late for this window
        window->atHang->trigger();
        EXPECT_EQ(dialogs().lastText(), "单据已挂起！");
        EXPECT_FALSE(window->dcmbWholesale_Type->isEnabled());    // read-only state
        window->OpenDocument(window->qryMaster->text("OperateMst_ID"));
        EXPECT_EQ(window->dcmbWholesale_Type->isEnabled(), classes);
        CloseAllMdiChildren();
    }
}

// The look-up takes the price column of the header's level from the material list; a header
// level outside the list leaves the price as it was.
TEST_F(SaleOutTest, MaterialLookUpPricesByTheHeadersLevel)
{
    open();
    struct Case { const char *level; double price; };
    for (const Case &c : {Case{"普通批发", 8.4}, Case{"一级批发", 8.3}, Case{"二级批发", 8.2}, Case{"三级批发", 8.1},
                          Case{"特价批发", 5}}) {
        SCOPED_TRACE(c.level);
        fillDelivery({});
        window->qryMaster->setValue("Wholesale_Type", QString::fromUtf8(c.level));
        typeCell(0, "Price", "5");
        typeCell(0, "Material_No", "K200");
        EXPECT_EQ(window->qryDetail->text("Material_ID"), Cake);
        EXPECT_DOUBLE_EQ(priceAt(0), c.price);
        typeCell(0, "Qty", "3");
        EXPECT_DOUBLE_EQ(amountAt(0), 3 * c.price);
        window->qryMaster->cancelChanges();
        window->qryDetail->cancelChanges();
    }
    // An unknown code clears the line as in every document window.
    fillDelivery({});
    typeCell(0, "Material_No", "T100");
    typeCell(0, "Material_No", "NOPE");
    EXPECT_TRUE(window->qryDetail->text("Material_ID").isEmpty());
    EXPECT_DOUBLE_EQ(priceAt(0), 0);
}

// Finished products and raw materials are both sold, whatever the material filter says.
TEST_F(SaleOutTest, EveryMaterialIsOfferedWithTheMaterialFilterOn)
{
    PublicObj->IsFilterMaterial = true;
    open();
    fillDelivery({"K200", "T100"});
    EXPECT_EQ(window->qryDetail->valueAt(0, window->qryDetail->fieldIndex("Material_ID")).toString(), Cake);
    EXPECT_EQ(window->qryDetail->valueAt(1, window->qryDetail->fieldIndex("Material_ID")).toString(), Tea);
}

// Re-pricing reads each price from the database now; lines without an existing material get 0;
// the current line stays current; picking a level again without changing it does nothing.
TEST_F(SaleOutTest, PickingAnotherLevelRepricesEveryLineFromTheDatabase)
{
    open();
    fillDelivery({"6901234567892", "T100", "K200", "T100"});
    window->qryDetail->moveTo(3);
    window->qryDetail->setValue("Material_ID", QVariant());           // a line without material
    window->qryDetail->post();
    setPrices(Tea, {3.4, 3.3, 3.25, 3.1});                             // changed since the window was opened
    window->qryDetail->moveTo(1);
    const Recordset::Bookmark current = window->qryDetail->bookmark();

    ASSERT_EQ(pick(window->dcmbWholesale_Type, 2), "");
    EXPECT_EQ(window->qryMaster->text("Wholesale_Type"), "二级批发");
    const double expected[] = {2.2, 3.25, 8.2, 0};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_DOUBLE_EQ(priceAt(row), expected[row]);
        EXPECT_DOUBLE_EQ(amountAt(row), 2 * expected[row]);
    }
    EXPECT_EQ(window->qryDetail->bookmark(), current);

    // The same level picked again reads nothing.
    setPrices(Cola, {9, 9, 9, 9});
    ASSERT_EQ(pick(window->dcmbWholesale_Type, 2), "");
    EXPECT_DOUBLE_EQ(priceAt(0), 2.2);
    // A material removed meanwhile prices its line at 0.
    exec(QStringLiteral("delete from Material where Material_ID=%1").arg(Sql::quoted(Cake)));
    ASSERT_EQ(pick(window->dcmbWholesale_Type, 0), "");
    const double levelZero[] = {9, 3.4, 0, 0};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_DOUBLE_EQ(priceAt(row), levelZero[row]);
        EXPECT_DOUBLE_EQ(amountAt(row), 2 * levelZero[row]);
    }
}

TEST_F(SaleOutTest, HangReopenAndPostMoveStockOutAndRaiseTheCustomersBalance)
{
    const QString receipt = writeDocument("GS", 1, Provider, {{Cola, 20, 2}, {Tea, 10, 3}});
    ASSERT_EQ(postStatus("usp_BaseOperate", receipt), "");
    open();
    fillDelivery({"6901234567892", "T100"});
    ASSERT_EQ(pick(window->dcmbWholesale_Type, 1), "");                   // 一级批发: 2.3 and 3.3
    window->dceDiscount->setValue(90);
    const QString id = window->qryMaster->text("OperateMst_ID");

    ASSERT_EQ(failure(window->atHang), "");
    EXPECT_EQ(dialogs().lastText(), "单据已挂起！");
    EXPECT_EQ(scalar(QStringLiteral("select Wholesale_Type from OperateMst where OperateMst_ID=%1").arg(Sql::quoted(id))).toString(),
              "一级批发");
    EXPECT_DOUBLE_EQ(stockQty(Cola), 20);
    EXPECT_DOUBLE_EQ(balance(Client), 50);

    CloseAllMdiChildren();
    open();
    window->OpenDocument(id);
    EXPECT_EQ(window->dcmbWholesale_Type->currentText(), "一级批发");
    EXPECT_EQ(window->lcbCustomerName->text(), "西街超市");
    ASSERT_EQ(window->qryDetail->recordCount(), 2);
    typeCell(1, "Qty", "4");
    window->grab().save("/tmp/sale-out-lines.png");
    ASSERT_EQ(failure(window->atSave), "");
    EXPECT_EQ(dialogs().lastText(), "单据已保存！");
    EXPECT_DOUBLE_EQ(stockQty(Cola), 18);
    EXPECT_DOUBLE_EQ(stockQty(Tea), 6);
    EXPECT_DOUBLE_EQ(balance(Client), 50 + (2 * 2.3 + 4 * 3.3) * 0.9);
    EXPECT_EQ(scalar(QStringLiteral("select Code_Type from OperateMst where OperateMst_ID=%1").arg(Sql::quoted(id))).toString(), "XF");

    // Read-only now: a second save is refused by state, the level cannot be picked.
    EXPECT_FALSE(window->atSave->isEnabled());
    EXPECT_FALSE(window->dcmbWholesale_Type->isEnabled());
}

TEST_F(SaleOutTest, SaveChecksNameTheDeliveryDateAndTheCustomer)
{
    open();
    struct Case { const char *field; const char *message; };
    for (const Case &c : {Case{"Operate_Date", "发货日期不允许为空！"}, Case{"Customer_ID", "客户不允许为空！"},
                          Case{"Discount", "折扣值必须在0与100之间！"}}) {
        SCOPED_TRACE(c.field);
        fillDelivery({"T100"});
        window->qryMaster->setValue(QString::fromUtf8(c.field), QString(c.field) == "Discount" ? QVariant(101) : QVariant());
        EXPECT_EQ(failure(window->atSave), QString::fromUtf8(c.message));
        EXPECT_EQ(failure(window->atHang), QString::fromUtf8(c.message));
        window->qryMaster->cancelChanges();
        window->qryDetail->cancelChanges();
    }
    EXPECT_EQ(scalar("select count(*) from OperateMst").toInt(), 0);
}

namespace {

// A level chosen as a person chooses it: a click opens the list, the arrow keys and Enter pick.
void chooseLevel(QComboBox *levels, int index)
{
    QTest::mouseClick(levels, Qt::LeftButton);
    QAbstractItemView *list = levels->view();
    if (!list->isVisible())
        return;
    while (list->currentIndex().row() != index)
        QTest::keyClick(list, list->currentIndex().row() < index ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
}

// A wholesale window as the main window opens it, with its level box.
struct LevelWindow
{
    const char *caption;
    std::function<std::pair<TDocumentFrm *, QComboBox *>()> open;
};

const LevelWindow LevelWindows[] = {
    {"批发出货", [] {
         ActionOpeners::open("atSaleOut");
         return std::pair<TDocumentFrm *, QComboBox *>(SaleOutFrm, SaleOutFrm->dcmbWholesale_Type);
     }},
    {"批发订单", [] {
         ActionOpeners::open("atSaleOrder");
         return std::pair<TDocumentFrm *, QComboBox *>(SaleOrderFrm, SaleOrderFrm->dcmbWholesale_Type);
     }},
};

} // namespace

// A level chosen while a refused quantity is still open in its line: the refusal is shown once,
// the typed text stays in its cell with the focus, and level and prices stay as they were. Put
// right, the quantity is stored and the level chosen then re-prices the line.
TEST_F(SaleOutTest, ALevelChosenWhileARefusedQuantityIsOpenLeavesTheQuantityInItsCell)
{
    const QString refusal = QStringLiteral("“abc”不是有效的数字，“数量”只能输入数字！");
    for (const LevelWindow &level : LevelWindows) {
        SCOPED_TRACE(level.caption);
        const auto [document, levels] = level.open();
        ASSERT_NE(document, nullptr);
        QApplication::setActiveWindow(document->window());
        ASSERT_EQ(failure(document->atNewNote), "");
        pick(document->lcbCustomerNo, document->lcbCustomerNo->findData(Client));
        EnterIntoCell(document->cgdSingle, 0, "Material_No", "T100");
        EnterIntoCell(document->cgdSingle, 0, "Qty", "2");
        GridView *grid = document->cgdSingle;
        QLineEdit *editor = TypeWithoutLeaving(grid, 0, "Qty", "abc");
        ASSERT_NE(editor, nullptr);
        const QModelIndex cell = grid->tableView()->currentIndex();
        dialogs().clear();

        chooseLevel(levels, 2);
        EXPECT_EQ(dialogs().texts(), QStringList{refusal});
        ExpectKeptInItsCell(grid, editor, cell, "abc");
        EXPECT_EQ(levels->currentText(), "普通批发");
        EXPECT_EQ(document->qryMaster->text("Wholesale_Type"), "普通批发");
        EXPECT_DOUBLE_EQ(document->qryDetail->number("Price"), 3.4);
        EXPECT_DOUBLE_EQ(document->qryDetail->number("Qty"), 2);

        // Put right, the quantity goes into its line before the level re-prices it.
        editor->selectAll();
        TypeText(editor, "3");
        dialogs().clear();
        chooseLevel(levels, 2);
        EXPECT_TRUE(dialogs().texts().isEmpty()) << dialogs().lastText().toStdString();
        EXPECT_FALSE(grid->isEditing());
        EXPECT_EQ(document->qryMaster->text("Wholesale_Type"), "二级批发");
        EXPECT_DOUBLE_EQ(document->qryDetail->number("Qty"), 3);
        EXPECT_DOUBLE_EQ(document->qryDetail->number("Price"), 3.2);
        EXPECT_DOUBLE_EQ(document->qryDetail->number("Amount"), 3 * 3.2);
    }
}
