#include "DocumentTest.h"
#include "support/NumberBoxDriving.h"
#include "support/UiDriving.h"

#include "documents/ChangePriceFrm.h"
#include "documents/PayInFrm.h"
#include "documents/PayOutFrm.h"
#include "documents/PurchaseInFrm.h"
#include "documents/PurchaseOrderFrm.h"
#include "documents/SaleOrderFrm.h"
#include "documents/SaleOutFrm.h"
#include "frame/MdiChild.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>

#include <functional>
#include <memory>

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
        MessagesTakeTheFocus(dialogs());
    }
    void TearDown() override
    {
        changePrice.reset();
        CloseAllMdiChildren();
        DocumentTest::TearDown();
    }

    // A window ready for its number, the box, and what the database holds of the value.
    struct Opened
    {
        QWidget *window;
        QDoubleSpinBox *box;
        QString storedSql;
    };

    Opened openChangePrice()
    {
        changePrice = std::make_unique<TChangePriceFrm>();
        changePrice->LoadStore(Row);
        return {changePrice.get(), changePrice->ceNewPrice,
                QStringLiteral("select Price::float8::text from Store where Store_ID=") + Sql::quoted(Row)};
    }

    // A new payment to or from `partner`.
    template <class T>
    Opened openPayment(T *&instance, const QString &partner)
    {
        TPayFrm *window = ShowMdiChild(instance);
        window->atNew->trigger();
        choose(window->dlcbCustomerNo, partner);
        return {window, window->ddeAmount, storedOf(QStringLiteral("Amount"), QStringLiteral("Pay"),
                                                    QStringLiteral("Pay_No"), window->ddePayNo->text())};
    }

    // A new document of `partner` with one line of two green teas.
    template <class T>
    Opened openDocument(T *&instance, const QString &partner, const QString &table, const QString &numberField)
    {
        T *window = ShowMdiChild(instance);
        window->atNewNote->trigger();
        choose(window->lcbCustomerNo, partner);
        EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Material_No"), QStringLiteral("T100"));
        EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Qty"), QStringLiteral("2"));
        return {window, window->dceDiscount, storedOf(QStringLiteral("Discount"), table, numberField, window->dedtOrderNo->text())};
    }

    static void choose(QComboBox *partners, const QString &partner)
    {
        const int index = partners->findData(partner);
        ASSERT_GE(index, 0);
        partners->setCurrentIndex(index);
        emit partners->activated(index);
    }

    // The stored value of the row numbered `number`; empty while it is not stored.
    static QString storedOf(const QString &field, const QString &table, const QString &numberField, const QString &number)
    {
        return QStringLiteral("select coalesce((select %1::float8::text from %2 where %3=%4), '')")
            .arg(field, table, numberField, Sql::quoted(number));
    }

    static inline const QString Row = QStringLiteral("{50000000-0000-0000-0000-000000000001}");
    std::unique_ptr<TChangePriceFrm> changePrice;
};

} // namespace

// A number typed and then erased is no value: the window's own key for the step refuses the
// empty box by its name and stores nothing, and the box stays empty, focused, to be filled;
// the value filled in then goes through.
TEST_F(ErasedNumberTest, AnErasedBoxIsRefusedByNameAndNothingIsStored)
{
    struct Case
    {
        const char *what;
        std::function<Opened()> open;
        const char *typed;
        Qt::Key key;
        QString refusal;
        QString done;
    };
    const QString emptyDiscount = QStringLiteral("整单折扣不允许为空！");
    const Case cases[] = {
        {"存货调价 现价格, 调价", [this] { return openChangePrice(); }, "5", Qt::Key_T,
         QStringLiteral("现价格不允许为空！"), QStringLiteral("更改价格成功！")},
        {"采购付款 金额, 保存", [this] { return openPayment(PayOutFrm, Provider); }, "30", Qt::Key_S,
         QStringLiteral("金额不允许为空！"), QStringLiteral("数据保存成功！")},
        {"销售收款 金额, 保存", [this] { return openPayment(PayInFrm, Client); }, "30", Qt::Key_S,
         QStringLiteral("金额不允许为空！"), QStringLiteral("数据保存成功！")},
        {"采购订单 整单折扣, 保存",
         [this] { return openDocument(PurchaseOrderFrm, Provider, QStringLiteral("OrderMst"), QStringLiteral("Order_No")); },
         "95", Qt::Key_S, emptyDiscount, QStringLiteral("单据已保存！")},
        {"批发订单 整单折扣, 保存",
         [this] { return openDocument(SaleOrderFrm, Client, QStringLiteral("OrderMst"), QStringLiteral("Order_No")); },
         "95", Qt::Key_S, emptyDiscount, QStringLiteral("单据已保存！")},
        {"采购收货 整单折扣, 保存",
         [this] { return openDocument(PurchaseInFrm, Provider, QStringLiteral("OperateMst"), QStringLiteral("Operate_No")); },
         "95", Qt::Key_S, emptyDiscount, QStringLiteral("单据已保存！")},
        {"批发出货 整单折扣, 挂单",
         [this] { return openDocument(SaleOutFrm, Client, QStringLiteral("OperateMst"), QStringLiteral("Operate_No")); },
         "95", Qt::Key_H, emptyDiscount, QStringLiteral("单据已挂起！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs().clear();
        const Opened opened = c.open();
        BringToFront(opened.window);
        const QString before = scalar(opened.storedSql).toString();

        TypeThenErase(opened.box, QString::fromLatin1(c.typed));
        QTest::keyClick(opened.box, c.key, Qt::ControlModifier);
        EXPECT_EQ(dialogs().texts(), QStringList{c.refusal});
        EXPECT_EQ(scalar(opened.storedSql).toString(), before);
        EXPECT_TRUE(opened.window->isVisible());
        EXPECT_EQ(opened.box->cleanText(), QString());
        EXPECT_EQ(opened.window->focusWidget(), opened.box);

        BringToFront(opened.window);
        QTest::keyClicks(opened.box, QStringLiteral("7"));
        QTest::keyClick(opened.box, c.key, Qt::ControlModifier);
        EXPECT_EQ(dialogs().lastText(), c.done);
        EXPECT_EQ(scalar(opened.storedSql).toString(), QStringLiteral("7"));
    }
}
