/*
 * Checks that each document window refuses to save or hang a document whose date box was erased:
 * it shows one message naming the date, stores nothing and keeps the focus on the empty box. Once
 * a date is typed, the window stores exactly that date. The fixture seeds tea stock, a second
 * department and two operate types. Helpers open a window through its action, start a new
 * document, fill it, and return the window, its date box and a query that reads back the stored
 * date by the document's number. A second test shows the sale order's delivery date may be emptied
 * and is stored as null.
 */
#include "DocumentTest.h"
#include "support/BoxDriving.h"
#include "support/UiDriving.h"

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
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>

#include <functional>

namespace {

// Green tea on hand in the login warehouse, a second warehouse to transfer to, and a type of
// each direction.
class ErasedDateTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A quantity of 1000 at price 3 gives amount 3000, so the outgoing documents of two teas
        // have stock to draw from.
        exec(QStringLiteral("insert into Store(Department_ID, Material_ID, Qty, Price, Amount) values(%1,%2,1000,3,3000)")
                 .arg(Sql::quoted(Dept), Sql::quoted(Tea)));
        // OtherDept is the destination that the transfer case picks.
        exec(QStringLiteral("insert into Department(Department_ID, Department_No, Department_Name) values(%1,'B','分店')")
                 .arg(Sql::quoted(OtherDept)));
        // A Store_Dir of 1 makes 盘盈 an incoming type for the store-in cases, and -1 makes 报损 an
        // outgoing type for the store-out cases.
        exec("insert into OperateType(Operate_Type, Store_Dir) values('盘盈', 1), ('报损', -1)");
    }
    void TearDown() override
    {
        // Open windows are closed before the base fixture tears down.
        CloseAllMdiChildren();
        DocumentTest::TearDown();
    }

    // A window ready to be saved, its date box, and the date stored under its number (empty
    // while nothing is stored).
    struct Opened
    {
        QWidget *window;
        DateBox *box;
        // This holds a query, not a date; a test runs it with scalar before and after the key is
        // pressed.
        QString storedSql;
    };

    static QString storedDate(const QString &table, const QString &dateField, const QString &numberField,
                              const QString &number)
    {
        // coalesce over the scalar subquery yields '' while no row has this number, and never
        // null. to_char gives the same YYYY-MM-DD form as Qt::ISODate.
        return QStringLiteral("select coalesce((select to_char(%1, 'YYYY-MM-DD') from %2 where %3=%4), '')")
            .arg(dateField, table, numberField, Sql::quoted(number));
    }

    // A new payment of 12345.67 to or from `partner`, chosen with the keys.
    template <class T>
    Opened payment(const char *action, T *&instance, const QString &partner)
    {
        ActionOpeners::open(QString::fromLatin1(action));
        // Both payment windows are driven through their TPayFrm base, so one code path serves
        // payments out and in.
        TPayFrm *window = instance;
        BringToFront(window);
        window->atNew->trigger();
        // findData gives the index of the item whose data is the partner's id.
        ChooseByKeys(window->dlcbCustomerNo, window->dlcbCustomerNo->findData(partner));
        window->ddeAmount->setFocus();
        // Ctrl+A selects whatever the box already holds, so the typed amount replaces it instead
        // of being appended.
        QTest::keyClick(window->ddeAmount, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(window->ddeAmount, QStringLiteral("12345.67"));
        // The number is read after atNew, so the query looks for the new payment rather than a
        // previous one.
        return {window, window->ddePayDate,
                storedDate(QStringLiteral("Pay"), QStringLiteral("Pay_Date"), QStringLiteral("Pay_No"),
                           window->ddePayNo->text())};
    }

    // A new document of the window of `action`; `fill` chooses its partner, type or destination
    // and types its lines.
    template <class T>
    Opened document(const char *action, T *&instance, const std::function<void(T *)> &fill)
    {
        ActionOpeners::open(QString::fromLatin1(action));
        T *window = instance;
        BringToFront(window);
        window->atNewNote->trigger();
        fill(window);
        // Windows whose master query has an Order_No column store to OrderMst; all others store to
        // OperateMst.
        const bool order = window->qryMaster->fieldIndex(QStringLiteral("Order_No")) >= 0;
        // The number is read after fill, once the document is fully set up.
        const QString number = window->dedtOrderNo->text();
        return {window, window->ddeOrderDate,
                order ? storedDate(QStringLiteral("OrderMst"), QStringLiteral("Order_Date"), QStringLiteral("Order_No"), number)
                      : storedDate(QStringLiteral("OperateMst"), QStringLiteral("Operate_Date"),
                                   QStringLiteral("Operate_No"), number)};
    }

    // The document of a partner chosen with the keys, with a line of green teas.
    template <class T>
    Opened trade(const char *action, T *&instance, const QString &partner, const QString &quantity = QStringLiteral("2"))
    {
        // The lambda captures by value; document calls it before returning.
        return document<T>(action, instance, [partner, quantity](T *window) {
            ChooseByKeys(window->lcbCustomerNo, window->lcbCustomerNo->findData(partner));
            teaLine(window, QStringLiteral("Qty"), quantity);
        });
    }

    // A stock-in or stock-out of the type chosen with the keys, with a line of two green teas.
    template <class T>
    Opened stock(const char *action, T *&instance, const QString &type)
    {
        return document<T>(action, instance, [type](T *window) {
            // Operate types are chosen by their shown text, not by data.
            ChooseByKeys(window->cmbOperateType, window->cmbOperateType->findText(type));
            teaLine(window, QStringLiteral("Qty"), QStringLiteral("2"));
        });
    }

    static void teaLine(TDocumentFrm *window, const QString &quantityField, const QString &quantity)
    {
        EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Material_No"), QStringLiteral("T100"));
        EnterIntoCell(window->cgdSingle, 0, quantityField, quantity);
    }

    // This is evaluated once, when the class's statics are initialized.
    static inline const QDate Yesterday = QDate::currentDate().addDays(-1);
};

} // namespace

// An erased date is no date: the window's own key for the save (and for the hang) refuses it
// by name and stores nothing, also after the box was left, and the box stays empty with the
// focus; a date typed in then is the date stored.
TEST_F(ErasedDateTest, AnErasedDateIsRefusedByNameAndNothingIsStored)
{
    // what labels the trace, open builds a filled window, key is used with Ctrl (S saves, H
    // hangs), refusal is the only message expected while the date is empty, and done is the last
    // message after success.
    struct Case
    {
        const char *what;
        std::function<Opened()> open;
        Qt::Key key;
        QString refusal;
        QString done;
    };
    const QString saved = QStringLiteral("单据已保存！");
    const QString hung = QStringLiteral("单据已挂起！");
    // Payments confirm with 数据保存成功！ rather than 单据已保存！. The purchase cases use a quantity of
    // 1234567.89. Receipt, shipment, store-in and store-out are each run once for saving and once
    // for hanging.
    const Case cases[] = {
        {"采购付款", [this] { return payment("atPayOut", PayOutFrm, Provider); }, Qt::Key_S,
         QStringLiteral("付款日期不允许为空！"), QStringLiteral("数据保存成功！")},
        {"销售收款", [this] { return payment("atPayIn", PayInFrm, Client); }, Qt::Key_S,
         QStringLiteral("收款日期不允许为空！"), QStringLiteral("数据保存成功！")},
        {"采购订单", [this] { return trade("atPurchaseOrder", PurchaseOrderFrm, Provider, QStringLiteral("1234567.89")); }, Qt::Key_S,
         QStringLiteral("订购日期不允许为空！"), saved},
        {"批发订单", [this] { return trade("atSaleOrder", SaleOrderFrm, Client); }, Qt::Key_S,
         QStringLiteral("订购日期不允许为空！"), saved},
        {"采购收货, 保存", [this] { return trade("atPurchaseIn", PurchaseInFrm, Provider, QStringLiteral("1234567.89")); }, Qt::Key_S,
         QStringLiteral("收货日期不允许为空！"), saved},
        {"采购收货, 挂单", [this] { return trade("atPurchaseIn", PurchaseInFrm, Provider, QStringLiteral("1234567.89")); }, Qt::Key_H,
         QStringLiteral("收货日期不允许为空！"), hung},
        {"批发出货, 保存", [this] { return trade("atSaleOut", SaleOutFrm, Client); }, Qt::Key_S,
         QStringLiteral("发货日期不允许为空！"), saved},
        {"批发出货, 挂单", [this] { return trade("atSaleOut", SaleOutFrm, Client); }, Qt::Key_H,
         QStringLiteral("发货日期不允许为空！"), hung},
        {"商品入库, 保存", [this] { return stock("atStoreIn", StoreInFrm, QStringLiteral("盘盈")); }, Qt::Key_S,
         QStringLiteral("入库日期不允许为空！"), saved},
        {"商品入库, 挂单", [this] { return stock("atStoreIn", StoreInFrm, QStringLiteral("盘盈")); }, Qt::Key_H,
         QStringLiteral("入库日期不允许为空！"), hung},
        {"商品出库, 保存", [this] { return stock("atStoreOut", StoreOutFrm, QStringLiteral("报损")); }, Qt::Key_S,
         QStringLiteral("出库日期不允许为空！"), saved},
        {"商品出库, 挂单", [this] { return stock("atStoreOut", StoreOutFrm, QStringLiteral("报损")); }, Qt::Key_H,
         QStringLiteral("出库日期不允许为空！"), hung},
        {"库存调拨",
         [this] {
             return document<TTransferFrm>("atTransfer", TransferFrm, [](TTransferFrm *window) {
                 ChooseByKeys(window->dlcbDepartment, window->dlcbDepartment->findData(OtherDept));
                 teaLine(window, QStringLiteral("Qty"), QStringLiteral("2"));
             });
         },
         Qt::Key_S, QStringLiteral("调拨日期不允许为空！"), saved},
        {"商品盘点",
         [this] {
             return document<TStoreCheckExFrm>("atStoreCheck", StoreCheckExFrm, [](TStoreCheckExFrm *window) {
                 teaLine(window, QStringLiteral("Check_Qty"), QStringLiteral("998"));
             });
         },
         Qt::Key_S, QStringLiteral("盘点日期不允许为空！"), saved},
        {"商品全面盘点",
         [this] { return document<TStoreCheckFrm>("atStoreFullCheck", StoreCheckFrm, [](TStoreCheckFrm *) {}); },
         Qt::Key_S, QStringLiteral("盘点日期不允许为空！"), saved},
    };
    // Each case starts with no windows open and no dialogs recorded, so texts() holds only this
    // case's messages.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CloseAllMdiChildren();
        dialogs().clear();
        const Opened opened = c.open();
        // The new document must come with a date; otherwise erasing it would prove nothing.
        ASSERT_FALSE(opened.box->isEmpty());

        EraseBox(opened.box);
        // Tab leaves the box first, so the refusal is tested after the box lost the focus; the
        // assert below confirms it left.
        QTest::keyClick(opened.box, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), opened.box);
        // The shortcut is sent to the widget that now has the focus, so the window's key must work
        // away from the date box.
        QTest::keyClick(QApplication::focusWidget(), c.key, Qt::ControlModifier);
        // Exactly one message is expected, the one naming the date.
        EXPECT_EQ(dialogs().texts(), QStringList{c.refusal});
        // An empty string means no row under this number, since coalesce turned the missing row
        // into ''.
        EXPECT_EQ(scalar(opened.storedSql).toString(), QString());
        EXPECT_TRUE(opened.box->isEmpty());
        EXPECT_EQ(opened.box->text().trimmed(), QString());
        EXPECT_EQ(QApplication::focusWidget(), opened.box);

        // The same box then takes yesterday's date, and the key is pressed inside it.
        TypeDate(opened.box, Yesterday);
        QTest::keyClick(opened.box, c.key, Qt::ControlModifier);
        EXPECT_EQ(dialogs().lastText(), c.done);
        // The ISO form matches the to_char pattern of the stored query.
        EXPECT_EQ(scalar(opened.storedSql).toString(), Yesterday.toString(Qt::ISODate));
    }
}

// 交期 may be left empty: its calendar opens on today, a date picked there can be erased again,
// and the order is stored without one.
TEST_F(ErasedDateTest, TheDeliveryDateCanBeEmptiedAgainAndIsStoredEmpty)
{
    // A sale order of two teas to Client.
    const Opened opened = trade("atSaleOrder", SaleOrderFrm, Client);
    DateBox *delivery = SaleOrderFrm->ddeDeliveryDate;
    ASSERT_TRUE(delivery->isEmpty());

    // The click lands 5 pixels inside the right edge at mid-height, where the box opens its
    // calendar.
    QTest::mouseClick(delivery, Qt::LeftButton, {}, QPoint(delivery->width() - 5, delivery->height() / 2));
    QCalendarWidget *calendar = delivery->calendarWidget();
    ASSERT_TRUE(calendar->isVisible());
    const QDate today = QDate::currentDate();
    EXPECT_EQ(calendar->yearShown(), today.year());
    EXPECT_EQ(calendar->monthShown(), today.month());
    // Return in the calendar picks its current date, which is today because the calendar opened on
    // today.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_EQ(delivery->date(), today);
    // Picking a date writes it straight into the master query's Delivery_Date field.
    EXPECT_EQ(SaleOrderFrm->qryMaster->value(QStringLiteral("Delivery_Date")).toDate(), today);

    // Erasing after a pick is the case under test: the box must go back to empty.
    EraseBox(delivery);
    EXPECT_TRUE(delivery->isEmpty());
    // Ctrl+S is pressed inside the emptied delivery box itself; no refusal is expected, unlike the
    // order date.
    QTest::keyClick(delivery, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
    // The order date, left as the window set it, is stored as today.
    EXPECT_EQ(scalar(opened.storedSql).toString(), today.toString(Qt::ISODate));
    // Exactly one order under this number has a null delivery date.
    EXPECT_EQ(count(QStringLiteral("OrderMst"), QStringLiteral("Delivery_Date is null and Order_No=")
                                                    + Sql::quoted(SaleOrderFrm->dedtOrderNo->text())),
              1);
    // Saving does not put a date back into the box.
    EXPECT_TRUE(delivery->isEmpty());
}
