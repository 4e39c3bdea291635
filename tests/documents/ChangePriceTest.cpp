#include "DocumentTest.h"
#include "support/UiDriving.h"

#include "documents/ChangePriceFrm.h"
#include "frame/ActionOpeners.h"
#include "frame/MdiChild.h"
#include "frame/Public.h"
#include "platform/SqlLiteral.h"
#include "searches/StoreSearchFrm.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <memory>

namespace {

// Cola: 3 on hand at a cost price of 2 (amount 6) in the login warehouse.
class ChangePriceTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        exec(QStringLiteral("insert into Store(Store_ID, Department_ID, Material_ID, Color, Spec, Qty, Price, Amount)"
                            " values(%1,%2,%3,'红','大',3,2,6)")
                 .arg(Sql::quoted(Row), Sql::quoted(Dept), Sql::quoted(Cola)));
        dialog = std::make_unique<TChangePriceFrm>();
    }
    void TearDown() override
    {
        dialog.reset();
        CloseAllMdiChildren();
        PublicObj->ShowColor = false;
        PublicObj->ShowSpec = false;
        DocumentTest::TearDown();
    }

    QString failure(const std::function<void()> &step) { return ErrorOf(step); }

    // Types over the new price as a person does, keystroke by keystroke.
    void typeNewPrice(const char *typed)
    {
        QLineEdit *editor = dialog->ceNewPrice->findChild<QLineEdit *>();
        editor->selectAll();
        TypeText(editor, QString::fromLatin1(typed));
    }

    static inline const QString Row = QStringLiteral("{50000000-0000-0000-0000-000000000001}");
    std::unique_ptr<TChangePriceFrm> dialog;
};

} // namespace

// The dialog shows the stock row; the new amount and the difference follow the typed price in
// cents. Colour and spec show only when the warehouse shows them.
TEST_F(ChangePriceTest, LoadShowsTheRowAndTheAmountsFollowThePrice)
{
    for (const bool shown : {false, true}) {
        PublicObj->ShowColor = shown;
        PublicObj->ShowSpec = shown;
        dialog->LoadStore(Row);
        EXPECT_EQ(dialog->lblColor->isVisibleTo(dialog.get()), shown);
        EXPECT_EQ(dialog->dedtColor->isVisibleTo(dialog.get()), shown);
        EXPECT_EQ(dialog->lblSpec->isVisibleTo(dialog.get()), shown);
        EXPECT_EQ(dialog->dedtSpec->isVisibleTo(dialog.get()), shown);
    }
    EXPECT_EQ(dialog->windowTitle(), "存货调价");
    EXPECT_EQ(dialog->dedtMaterialNo->text(), "6901234567892");
    EXPECT_EQ(dialog->dedtMaterialName->text(), "可乐");
    EXPECT_EQ(dialog->dedtColor->text(), "红");
    EXPECT_EQ(dialog->dedtSpec->text(), "大");
    EXPECT_DOUBLE_EQ(dialog->dceQty->value(), 3);
    EXPECT_DOUBLE_EQ(dialog->dcePastPrice->value(), 2);
    EXPECT_DOUBLE_EQ(dialog->dcePastAmount->value(), 6);
    EXPECT_DOUBLE_EQ(dialog->ceNewPrice->value(), 2);
    EXPECT_DOUBLE_EQ(dialog->ceNewAmount->value(), 6);
    EXPECT_DOUBLE_EQ(dialog->ceDifAmount->value(), 0);
    EXPECT_FALSE(dialog->ceNewPrice->isReadOnly());
    EXPECT_TRUE(dialog->ceNewAmount->isReadOnly());

    struct Case { const char *typed; double amount; double difference; };
    const Case cases[] = {
        {"2.5", 7.5, 1.5},
        {"0.3333", 1, -5},          // 0.9999 in cents
        {"0", 0, -6},
        {"1.99999", 6, 0},          // 5.99997 in cents
        {"0.00166", 0, -6},         // 0.00498
        {"0.00167", 0.01, -5.99},   // 0.00501
    };
    dialog->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        typeNewPrice(c.typed);
        EXPECT_DOUBLE_EQ(dialog->ceNewAmount->value(), c.amount);
        EXPECT_DOUBLE_EQ(dialog->ceDifAmount->value(), c.difference);
    }
    QWidget *focus = dialog->focusWidget();
    EXPECT_TRUE(focus == dialog->ceNewPrice || dialog->ceNewPrice->isAncestorOf(focus));
    dialog->grab().save("/tmp/changeprice.png");
}

// A row worth a half cent shows its even cent; a new price whose amount falls on a half cent
// rounds the same way, and the difference is that of the two amounts as shown.
TEST_F(ChangePriceTest, HalfCentAmountsShowTheEvenCent)
{
    exec(QStringLiteral("update Store set Qty=0.5, Price=2.75, Amount=1.375 where Store_ID=") + Sql::quoted(Row));
    dialog->LoadStore(Row);
    EXPECT_EQ(dialog->dcePastAmount->text(), "1.38");
    EXPECT_EQ(dialog->ceNewAmount->text(), "1.38");

    struct Case { const char *typed; const char *amount; const char *difference; };
    const Case cases[] = {
        {"0.75", "0.38", "-1.00"},      // 0.375
        {"2.25", "1.12", "-0.26"},      // 1.125
        {"2.75", "1.38", "0.00"},       // the row's own 1.375
        {"5.35", "2.67", "1.29"},       // 2.67499…, below the half
    };
    dialog->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        typeNewPrice(c.typed);
        EXPECT_EQ(dialog->ceNewAmount->text(), QLatin1String(c.amount));
        EXPECT_EQ(dialog->ceDifAmount->text(), QLatin1String(c.difference));
        EXPECT_DOUBLE_EQ(dialog->ceNewAmount->value(), QString::fromLatin1(c.amount).toDouble());
    }
}

// Re-pricing from the stock window: the row gets the new price and amount, the change is
// recorded under the user, the dialog shows the stored row again and the list is read again.
TEST_F(ChangePriceTest, RepricingFromTheStockWindowChangesTheRowAndRecordsIt)
{
    ActionOpeners::open(QStringLiteral("atChangePrice"));
    TStoreSearchFrm *window = StoreSearchFrm;
    ASSERT_NE(window, nullptr);
    window->atAll->trigger();
    ASSERT_EQ(window->qrySingle->text("Store_ID"), Row);

    struct Seen { double price = -1; double amount = -1; double difference = -1; bool done = false; };
    auto seen = std::make_shared<Seen>();
    QTimer::singleShot(0, [seen] {
        auto *modal = qobject_cast<TChangePriceFrm *>(QApplication::activeModalWidget());
        if (!modal)
            return;
        modal->ceNewPrice->setValue(2.5);
        modal->atChange->trigger();
        seen->price = modal->dcePastPrice->value();
        seen->amount = modal->dcePastAmount->value();
        seen->difference = modal->ceDifAmount->value();
        seen->done = true;
        modal->atClose->trigger();
    });
    EXPECT_EQ(failure([window] { window->atChangePrice->trigger(); }), "");
    ASSERT_TRUE(seen->done);
    EXPECT_EQ(dialogs().lastText(), "更改价格成功！");
    EXPECT_DOUBLE_EQ(seen->price, 2.5);
    EXPECT_DOUBLE_EQ(seen->amount, 7.5);
    EXPECT_DOUBLE_EQ(seen->difference, 0);

    EXPECT_DOUBLE_EQ(stockQty(Cola), 3);
    EXPECT_DOUBLE_EQ(stockPrice(Cola), 2.5);
    EXPECT_DOUBLE_EQ(stockAmount(Cola), 7.5);
    EXPECT_DOUBLE_EQ(window->qrySingle->number("Price"), 2.5);

    const QString day = scalar("select to_char(localtimestamp, 'YYMMDD')").toString();
    const QString record = "select %1 from ChangePrice";
    EXPECT_EQ(count("ChangePrice"), 1);
    EXPECT_EQ(scalar(record.arg("Operate_No")).toString(), "TJA" + day + "00001");
    EXPECT_EQ(scalar(record.arg("Department_ID")).toString(), Dept);
    EXPECT_EQ(scalar(record.arg("Store_ID")).toString(), Row);
    EXPECT_EQ(scalar(record.arg("Creator")).toString(), "张三");
    const double amounts[] = {3, 2, 6, 2.5, 7.5, 1.5};
    const char *columns[] = {"Qty", "From_Price", "From_Amount", "To_Price", "To_Amount", "Dif_Amount"};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(scalar(record.arg(columns[i])).toDouble(), amounts[i]) << columns[i];
}

// What stops a re-pricing writes nothing and keeps the dialog as it was; an unchanged price
// goes through only when the user says so.
TEST_F(ChangePriceTest, RefusalsAndTheUnchangedPriceQuestion)
{
    EXPECT_EQ(failure([&] { dialog->LoadStore("{50000000-0000-0000-0000-00000000FFFF}"); }), "库存已不存在！");
    dialog->LoadStore(Row);

    struct Case { const char *what; double price; std::function<void()> prepare; bool asks; bool succeeds; QString message; int records; double stored; };
    const Case cases[] = {
        {"negative", -0.01, [] {}, false, false, "价格不能小于零！", 0, 2},
        {"unchanged, No", 2, [&] { dialogs().answerNo(); }, true, false, "", 0, 2},
        {"unchanged, Yes", 2, [&] { dialogs().answerYes(); }, true, true, "", 1, 2},
        {"more than 3 decimals", 1.23456, [] {}, false, true, "", 2, 1.235},
        {"row gone meanwhile", 4, [&] { exec("delete from Store"); }, false, false, "库存已不存在！", 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs().clear();
        dialog->ceNewPrice->setValue(c.price);
        c.prepare();
        EXPECT_EQ(failure([&] { dialog->atChangeExecute(); }), c.message);
        EXPECT_EQ(dialogs().shown("价格无变化，是否继续操作？"), c.asks);
        EXPECT_EQ(dialogs().shown("更改价格成功！"), c.succeeds);
        EXPECT_EQ(count("ChangePrice"), c.records);
        EXPECT_DOUBLE_EQ(stockPrice(Cola), c.stored);
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
    }
    // The failed re-pricing keeps the typed price.
    EXPECT_DOUBLE_EQ(dialog->ceNewPrice->value(), 4);
}
