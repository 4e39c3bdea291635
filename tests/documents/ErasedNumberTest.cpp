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
#include "frame/ActionOpeners.h"
#include "frame/MdiChild.h"
#include "platform/NumberBox.h"
#include "platform/SqlLiteral.h"
#include "searches/StoreSearchFrm.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include <functional>

namespace {

// Cola: 3 on hand at a cost price of 2 in the login warehouse, to be re-priced.
class ErasedNumberTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        exec(QStringLiteral("insert into Store(Store_ID, Department_ID, Material_ID, Qty, Price, Amount)"
                            " values(%1,%2,%3,3,2,6)")
                 .arg(Sql::quoted(Row), Sql::quoted(Dept), Sql::quoted(Cola)));
    }
    void TearDown() override
    {
        CloseAllMdiChildren();
        DocumentTest::TearDown();
    }

    // A window ready for its number, the box, and what the database holds of the value.
    struct Opened
    {
        QWidget *window;
        NumberBox *box;
        QString storedSql;
    };

    // A new payment to or from `partner`, chosen with the keys.
    template <class T>
    Opened openPayment(const char *action, T *&instance, const QString &partner)
    {
        ActionOpeners::open(QString::fromLatin1(action));
        TPayFrm *window = instance;
        BringToFront(window);
        window->atNew->trigger();
        ChooseByKeys(window->dlcbCustomerNo, window->dlcbCustomerNo->findData(partner));
        return {window, window->ddeAmount, storedOf(QStringLiteral("Amount"), QStringLiteral("Pay"),
                                                    QStringLiteral("Pay_No"), window->ddePayNo->text())};
    }

    // A new document of `partner`, chosen with the keys, with one line of two green teas.
    template <class T>
    Opened openDocument(const char *action, T *&instance, const QString &partner, const QString &table,
                        const QString &numberField)
    {
        ActionOpeners::open(QString::fromLatin1(action));
        T *window = instance;
        BringToFront(window);
        window->atNewNote->trigger();
        ChooseByKeys(window->lcbCustomerNo, window->lcbCustomerNo->findData(partner));
        EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Material_No"), QStringLiteral("T100"));
        EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Qty"), QStringLiteral("2"));
        return {window, window->dceDiscount, storedOf(QStringLiteral("Discount"), table, numberField, window->dedtOrderNo->text())};
    }

    // The stored value of the row numbered `number`; empty while it is not stored.
    static QString storedOf(const QString &field, const QString &table, const QString &numberField, const QString &number)
    {
        return QStringLiteral("select coalesce((select %1::float8::text from %2 where %3=%4), '')")
            .arg(field, table, numberField, Sql::quoted(number));
    }

    // A number typed and then erased, the box left by Tab where the window has a next field:
    // the window's own key for the step refuses the empty box by its name and stores nothing,
    // and the box stays empty, focused, to be filled; the value filled in then goes through.
    void expectRefusedUntilFilled(const Opened &opened, const char *typed, Qt::Key key, const QString &refusal,
                                  const QString &done)
    {
        dialogs().clear();
        const QString before = scalar(opened.storedSql).toString();
        TypeThenErase(opened.box, QString::fromLatin1(typed));
        QTest::keyClick(opened.box, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
        EXPECT_EQ(dialogs().texts(), QStringList{refusal});
        EXPECT_EQ(scalar(opened.storedSql).toString(), before);
        EXPECT_TRUE(opened.window->isVisible());
        EXPECT_EQ(opened.box->cleanText(), QString());
        EXPECT_EQ(QApplication::focusWidget(), opened.box);

        QTest::keyClicks(opened.box, QStringLiteral("7"));
        QTest::keyClick(opened.box, key, Qt::ControlModifier);
        EXPECT_EQ(dialogs().lastText(), done);
        EXPECT_EQ(scalar(opened.storedSql).toString(), QStringLiteral("7"));
    }

    static inline const QString Row = QStringLiteral("{50000000-0000-0000-0000-000000000001}");
};

} // namespace

TEST_F(ErasedNumberTest, AnErasedBoxIsRefusedByNameAndNothingIsStored)
{
    struct Case
    {
        const char *what;
        std::function<Opened()> open;
        Qt::Key key;
        QString refusal;
        QString done;
    };
    const QString emptyDiscount = QStringLiteral("整单折扣不允许为空！");
    const Case cases[] = {
        {"采购付款 金额, 保存", [this] { return openPayment("atPayOut", PayOutFrm, Provider); }, Qt::Key_S,
         QStringLiteral("金额不允许为空！"), QStringLiteral("数据保存成功！")},
        {"销售收款 金额, 保存", [this] { return openPayment("atPayIn", PayInFrm, Client); }, Qt::Key_S,
         QStringLiteral("金额不允许为空！"), QStringLiteral("数据保存成功！")},
        {"采购订单 整单折扣, 保存",
         [this] { return openDocument("atPurchaseOrder", PurchaseOrderFrm, Provider, QStringLiteral("OrderMst"), QStringLiteral("Order_No")); },
         Qt::Key_S, emptyDiscount, QStringLiteral("单据已保存！")},
        {"批发订单 整单折扣, 保存",
         [this] { return openDocument("atSaleOrder", SaleOrderFrm, Client, QStringLiteral("OrderMst"), QStringLiteral("Order_No")); },
         Qt::Key_S, emptyDiscount, QStringLiteral("单据已保存！")},
        {"采购收货 整单折扣, 保存",
         [this] { return openDocument("atPurchaseIn", PurchaseInFrm, Provider, QStringLiteral("OperateMst"), QStringLiteral("Operate_No")); },
         Qt::Key_S, emptyDiscount, QStringLiteral("单据已保存！")},
        {"批发出货 整单折扣, 挂单",
         [this] { return openDocument("atSaleOut", SaleOutFrm, Client, QStringLiteral("OperateMst"), QStringLiteral("Operate_No")); },
         Qt::Key_H, emptyDiscount, QStringLiteral("单据已挂起！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expectRefusedUntilFilled(c.open(), "95", c.key, c.refusal, c.done);
    }
}

// 存货调价, opened from the stock list with its key, refuses an erased new price the same way.
TEST_F(ErasedNumberTest, AnErasedNewPriceIsRefusedByName)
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
        expectRefusedUntilFilled({&dialog, dialog.ceNewPrice,
                                  QStringLiteral("select Price::float8::text from Store where Store_ID=") + Sql::quoted(Row)},
                                 "5", Qt::Key_T, QStringLiteral("现价格不允许为空！"), QStringLiteral("更改价格成功！"));
        dialog.atClose->trigger();
    });
    stock->atChangePrice->trigger();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(QApplication::activeModalWidget());
}
