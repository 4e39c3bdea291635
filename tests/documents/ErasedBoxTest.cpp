#include "DocumentTest.h"
#include "support/BoxDriving.h"
#include "support/UiDriving.h"

#include "documents/ChangePriceFrm.h"
#include "documents/PayInFrm.h"
#include "documents/PayOutFrm.h"
#include "documents/PurchaseInFrm.h"
#include "documents/PurchaseOrderFrm.h"
#include "documents/SaleOrderFrm.h"
#include "documents/SaleOutFrm.h"
#include "documents/StoreCheckExFrm.h"
#include "documents/StoreCheckFrm.h"
#include "documents/StoreInFrm.h"
#include "documents/StoreOutFrm.h"
#include "documents/TransferFrm.h"
#include "frame/ActionOpeners.h"
#include "frame/MdiChild.h"
#include "platform/DateBox.h"
#include "platform/GridView.h"
#include "platform/NumberBox.h"
#include "platform/SqlLiteral.h"
#include "searches/StoreSearchFrm.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>

#include <functional>

namespace {

// Cola: 3 on hand at a cost price of 2, to be re-priced; green tea on hand for the documents
// that take stock out; a second warehouse to transfer to, and a type of each direction.
class ErasedBoxTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        exec(QStringLiteral("insert into Store(Store_ID, Department_ID, Material_ID, Qty, Price, Amount)"
                            " values(%1,%2,%3,3,2,6), (default,%2,%4,1000,3,3000)")
                 .arg(Sql::quoted(Row), Sql::quoted(Dept), Sql::quoted(Cola), Sql::quoted(Tea)));
        exec(QStringLiteral("insert into Department(Department_ID, Department_No, Department_Name) values(%1,'B','分店')")
                 .arg(Sql::quoted(OtherDept)));
        exec("insert into OperateType(Operate_Type, Store_Dir) values('盘盈', 1), ('报损', -1)");
    }
    void TearDown() override
    {
        CloseAllMdiChildren();
        DocumentTest::TearDown();
    }

    // A window ready for its step, its box, and what the database holds of the box's value
    // (empty while nothing is stored).
    template <class Box>
    struct Opened
    {
        QWidget *window;
        Box *box;
        QString storedSql;
    };

    // A case of a table: how the window is opened, its key for the step, what it says when the
    // box is empty and when the step went through.
    template <class Box>
    struct Case
    {
        const char *what;
        std::function<Opened<Box>()> open;
        Qt::Key key;
        QString refusal;
        QString done;
    };

    static QString stored(const QString &expression, const QString &table, const QString &numberField,
                          const QString &number)
    {
        return QStringLiteral("select coalesce((select %1 from %2 where %3=%4), '')")
            .arg(expression, table, numberField, Sql::quoted(number));
    }
    static QString storedPayment(const TPayFrm *window, const QString &expression)
    {
        return stored(expression, QStringLiteral("Pay"), QStringLiteral("Pay_No"), window->ddePayNo->text());
    }
    // Of the header numbered as the document in `window`; "%1" in `expression` stands for
    // "Order" in an order, "Operate" in the other documents.
    static QString storedHeader(const TDocumentFrm *window, const QString &expression)
    {
        const bool order = window->qryMaster->fieldIndex(QStringLiteral("Order_No")) >= 0;
        const QString kind = order ? QStringLiteral("Order") : QStringLiteral("Operate");
        return stored(expression.arg(kind), kind + QStringLiteral("Mst"), kind + QStringLiteral("_No"),
                      window->dedtOrderNo->text());
    }

    // A new payment to or from `partner`, chosen with the keys.
    template <class T>
    static T *payment(const char *action, T *&instance, const QString &partner)
    {
        ActionOpeners::open(QString::fromLatin1(action));
        T *window = instance;
        BringToFront(window);
        window->atNew->trigger();
        ChooseByKeys(window->dlcbCustomerNo, window->dlcbCustomerNo->findData(partner));
        return window;
    }

    // A new document of the window of `action`; `fill` chooses its partner, type or destination
    // and types its lines.
    template <class T>
    static T *document(const char *action, T *&instance, const std::function<void(T *)> &fill)
    {
        ActionOpeners::open(QString::fromLatin1(action));
        T *window = instance;
        BringToFront(window);
        window->atNewNote->trigger();
        fill(window);
        return window;
    }

    // The document of a partner chosen with the keys, with a line of green teas.
    template <class T>
    static T *trade(const char *action, T *&instance, const QString &partner, const QString &quantity = QStringLiteral("2"))
    {
        return document<T>(action, instance, [partner, quantity](T *window) {
            ChooseByKeys(window->lcbCustomerNo, window->lcbCustomerNo->findData(partner));
            teaLine(window, QStringLiteral("Qty"), quantity);
        });
    }

    // A stock-in or stock-out of the type chosen with the keys, with a line of two green teas.
    template <class T>
    static T *stock(const char *action, T *&instance, const QString &type)
    {
        return document<T>(action, instance, [type](T *window) {
            ChooseByKeys(window->cmbOperateType, window->cmbOperateType->findText(type));
            teaLine(window, QStringLiteral("Qty"), QStringLiteral("2"));
        });
    }

    static void teaLine(TDocumentFrm *window, const QString &quantityField, const QString &quantity)
    {
        EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Material_No"), QStringLiteral("T100"));
        EnterIntoCell(window->cgdSingle, 0, quantityField, quantity);
    }

    static QString shownText(const NumberBox *box) { return box->cleanText(); }
    static QString shownText(const DateBox *box) { return box->text().trimmed(); }

    // The box erased (after `typed`, when given), and left by Tab where the window has a field
    // to go to: the window's own key refuses the empty box by its name and stores nothing, and
    // the box stays empty with the focus; `filling` typed into it then goes through and is
    // stored as `filled`.
    template <class Box>
    void expectRefusedUntilFilled(const Opened<Box> &opened, const QString &typed, Qt::Key key, const QString &refusal,
                                  const QString &done, const QString &filling, const QString &filled)
    {
        dialogs().clear();
        const QString before = scalar(opened.storedSql).toString();
        if (typed.isEmpty())
            EraseBox(opened.box);
        else
            TypeThenErase(opened.box, typed);
        QTest::keyClick(opened.box, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
        EXPECT_EQ(dialogs().texts(), QStringList{refusal});
        EXPECT_EQ(scalar(opened.storedSql).toString(), before);
        EXPECT_TRUE(opened.window->isVisible());
        EXPECT_EQ(shownText(opened.box), QString());
        EXPECT_EQ(QApplication::focusWidget(), opened.box);

        QTest::keyClicks(opened.box, filling);
        QTest::keyClick(opened.box, key, Qt::ControlModifier);
        EXPECT_EQ(dialogs().lastText(), done);
        EXPECT_EQ(scalar(opened.storedSql).toString(), filled);
    }

    static inline const QString Row = QStringLiteral("{50000000-0000-0000-0000-000000000001}");
};

} // namespace

// A number typed and then erased is no value: the window's own key for the step refuses the
// empty box by its name and stores nothing; the value filled in then goes through.
TEST_F(ErasedBoxTest, AnErasedNumberIsRefusedByNameAndNothingIsStored)
{
    auto amount = [](TPayFrm *window) {
        return Opened<NumberBox>{window, window->ddeAmount, storedPayment(window, QStringLiteral("Amount::float8::text"))};
    };
    auto discount = [](auto *window) {
        return Opened<NumberBox>{window, window->dceDiscount, storedHeader(window, QStringLiteral("Discount::float8::text"))};
    };
    const QString emptyDiscount = QStringLiteral("整单折扣不允许为空！");
    const Case<NumberBox> cases[] = {
        {"采购付款 金额, 保存", [&] { return amount(payment("atPayOut", PayOutFrm, Provider)); }, Qt::Key_S,
         QStringLiteral("金额不允许为空！"), QStringLiteral("数据保存成功！")},
        {"销售收款 金额, 保存", [&] { return amount(payment("atPayIn", PayInFrm, Client)); }, Qt::Key_S,
         QStringLiteral("金额不允许为空！"), QStringLiteral("数据保存成功！")},
        {"采购订单 整单折扣, 保存", [&] { return discount(trade("atPurchaseOrder", PurchaseOrderFrm, Provider)); },
         Qt::Key_S, emptyDiscount, QStringLiteral("单据已保存！")},
        {"批发订单 整单折扣, 保存", [&] { return discount(trade("atSaleOrder", SaleOrderFrm, Client)); },
         Qt::Key_S, emptyDiscount, QStringLiteral("单据已保存！")},
        {"采购收货 整单折扣, 保存", [&] { return discount(trade("atPurchaseIn", PurchaseInFrm, Provider)); },
         Qt::Key_S, emptyDiscount, QStringLiteral("单据已保存！")},
        {"批发出货 整单折扣, 挂单", [&] { return discount(trade("atSaleOut", SaleOutFrm, Client)); },
         Qt::Key_H, emptyDiscount, QStringLiteral("单据已挂起！")},
    };
    for (const Case<NumberBox> &c : cases) {
        SCOPED_TRACE(c.what);
        expectRefusedUntilFilled(c.open(), QStringLiteral("95"), c.key, c.refusal, c.done, QStringLiteral("7"),
                                 QStringLiteral("7"));
    }
}

// 存货调价, opened from the stock list with its key, refuses an erased new price the same way.
TEST_F(ErasedBoxTest, AnErasedNewPriceIsRefusedByName)
{
    ActionOpeners::open(QStringLiteral("atChangePrice"));
    TStoreSearchFrm *stock = StoreSearchFrm;
    ASSERT_NE(stock, nullptr);
    BringToFront(stock);
    stock->atAll->trigger();
    ASSERT_EQ(stock->qrySingle->text(QStringLiteral("Store_ID")), Row);

    bool shown = false;
    WhenModal<TChangePriceFrm>([&](TChangePriceFrm &dialog) {
        shown = true;
        const QString price = QStringLiteral("select Price::float8::text from Store where Store_ID=") + Sql::quoted(Row);
        expectRefusedUntilFilled(Opened<NumberBox>{&dialog, dialog.ceNewPrice, price}, QStringLiteral("5"), Qt::Key_T,
                                 QStringLiteral("现价格不允许为空！"), QStringLiteral("更改价格成功！"),
                                 QStringLiteral("7"), QStringLiteral("7"));
        dialog.atClose->trigger();
    });
    stock->atChangePrice->trigger();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(QApplication::activeModalWidget());
}

// An erased date is no date: the window's own key for the save (and for the hang) refuses it
// by name and stores nothing, also after the box was left, and the box stays empty with the
// focus; a date typed in then is the date stored.
TEST_F(ErasedBoxTest, AnErasedDateIsRefusedByNameAndNothingIsStored)
{
    // A payment of 12345.67.
    auto payDate = [](TPayFrm *window) {
        window->ddeAmount->setFocus();
        QTest::keyClick(window->ddeAmount, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(window->ddeAmount, QStringLiteral("12345.67"));
        return Opened<DateBox>{window, window->ddePayDate,
                               storedPayment(window, QStringLiteral("to_char(Pay_Date, 'YYYY-MM-DD')"))};
    };
    auto date = [](TDocumentFrm *window) {
        return Opened<DateBox>{window, window->ddeOrderDate,
                               storedHeader(window, QStringLiteral("to_char(%1_Date, 'YYYY-MM-DD')"))};
    };
    const QString saved = QStringLiteral("单据已保存！");
    const QString hung = QStringLiteral("单据已挂起！");
    const QString large = QStringLiteral("1234567.89");
    const Case<DateBox> cases[] = {
        {"采购付款", [&] { return payDate(payment("atPayOut", PayOutFrm, Provider)); }, Qt::Key_S,
         QStringLiteral("付款日期不允许为空！"), QStringLiteral("数据保存成功！")},
        {"销售收款", [&] { return payDate(payment("atPayIn", PayInFrm, Client)); }, Qt::Key_S,
         QStringLiteral("收款日期不允许为空！"), QStringLiteral("数据保存成功！")},
        {"采购订单", [&] { return date(trade("atPurchaseOrder", PurchaseOrderFrm, Provider, large)); }, Qt::Key_S,
         QStringLiteral("订购日期不允许为空！"), saved},
        {"批发订单", [&] { return date(trade("atSaleOrder", SaleOrderFrm, Client)); }, Qt::Key_S,
         QStringLiteral("订购日期不允许为空！"), saved},
        {"采购收货, 保存", [&] { return date(trade("atPurchaseIn", PurchaseInFrm, Provider, large)); }, Qt::Key_S,
         QStringLiteral("收货日期不允许为空！"), saved},
        {"采购收货, 挂单", [&] { return date(trade("atPurchaseIn", PurchaseInFrm, Provider, large)); }, Qt::Key_H,
         QStringLiteral("收货日期不允许为空！"), hung},
        {"批发出货, 保存", [&] { return date(trade("atSaleOut", SaleOutFrm, Client)); }, Qt::Key_S,
         QStringLiteral("发货日期不允许为空！"), saved},
        {"批发出货, 挂单", [&] { return date(trade("atSaleOut", SaleOutFrm, Client)); }, Qt::Key_H,
         QStringLiteral("发货日期不允许为空！"), hung},
        {"商品入库, 保存", [&] { return date(stock("atStoreIn", StoreInFrm, QStringLiteral("盘盈"))); }, Qt::Key_S,
         QStringLiteral("入库日期不允许为空！"), saved},
        {"商品入库, 挂单", [&] { return date(stock("atStoreIn", StoreInFrm, QStringLiteral("盘盈"))); }, Qt::Key_H,
         QStringLiteral("入库日期不允许为空！"), hung},
        {"商品出库, 保存", [&] { return date(stock("atStoreOut", StoreOutFrm, QStringLiteral("报损"))); }, Qt::Key_S,
         QStringLiteral("出库日期不允许为空！"), saved},
        {"商品出库, 挂单", [&] { return date(stock("atStoreOut", StoreOutFrm, QStringLiteral("报损"))); }, Qt::Key_H,
         QStringLiteral("出库日期不允许为空！"), hung},
        {"库存调拨",
         [&] {
             return date(document<TTransferFrm>("atTransfer", TransferFrm, [](TTransferFrm *window) {
                 ChooseByKeys(window->dlcbDepartment, window->dlcbDepartment->findData(OtherDept));
                 teaLine(window, QStringLiteral("Qty"), QStringLiteral("2"));
             }));
         },
         Qt::Key_S, QStringLiteral("调拨日期不允许为空！"), saved},
        {"商品盘点",
         [&] {
             return date(document<TStoreCheckExFrm>("atStoreCheck", StoreCheckExFrm, [](TStoreCheckExFrm *window) {
                 teaLine(window, QStringLiteral("Check_Qty"), QStringLiteral("998"));
             }));
         },
         Qt::Key_S, QStringLiteral("盘点日期不允许为空！"), saved},
        {"商品全面盘点",
         [&] { return date(document<TStoreCheckFrm>("atStoreFullCheck", StoreCheckFrm, [](TStoreCheckFrm *) {})); },
         Qt::Key_S, QStringLiteral("盘点日期不允许为空！"), saved},
    };
    const QDate yesterday = QDate::currentDate().addDays(-1);
    for (const Case<DateBox> &c : cases) {
        SCOPED_TRACE(c.what);
        CloseAllMdiChildren();
        const Opened<DateBox> opened = c.open();
        ASSERT_FALSE(opened.box->isEmpty());
        expectRefusedUntilFilled(opened, QString(), c.key, c.refusal, c.done, yesterday.toString(QStringLiteral("yyyyMMdd")),
                                 yesterday.toString(Qt::ISODate));
    }
}

// 交期 may be left empty: its calendar opens on today, a date picked there can be erased again,
// and the order is stored without one.
TEST_F(ErasedBoxTest, TheDeliveryDateCanBeEmptiedAgainAndIsStoredEmpty)
{
    TSaleOrderFrm *window = trade("atSaleOrder", SaleOrderFrm, Client);
    DateBox *delivery = window->ddeDeliveryDate;
    ASSERT_TRUE(delivery->isEmpty());

    QTest::mouseClick(delivery, Qt::LeftButton, {}, QPoint(delivery->width() - 5, delivery->height() / 2));
    QCalendarWidget *calendar = delivery->calendarWidget();
    ASSERT_TRUE(calendar->isVisible());
    const QDate today = QDate::currentDate();
    EXPECT_EQ(calendar->yearShown(), today.year());
    EXPECT_EQ(calendar->monthShown(), today.month());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(delivery->date(), today);
    EXPECT_EQ(window->qryMaster->value(QStringLiteral("Delivery_Date")).toDate(), today);

    EraseBox(delivery);
    EXPECT_TRUE(delivery->isEmpty());
    QTest::keyClick(delivery, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
    EXPECT_EQ(count(QStringLiteral("OrderMst"), QStringLiteral("Delivery_Date is null and Order_Date is not null and Order_No=")
                                                    + Sql::quoted(window->dedtOrderNo->text())),
              1);
    EXPECT_TRUE(delivery->isEmpty());
}
