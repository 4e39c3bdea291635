/*
 * Tests the customer, provider and member windows, each shown as an MDI child and handled as a
 * TRecordGridFrm with a grid over its query. Customers and providers are rows of the Customer
 * table, told apart by Customer_Type, while members are rows of Member. addPartner seeds rows
 * directly, newRow types rows through the window and listed reads names back. answerInitAmount
 * answers the modal opening-balance dialog and must be called before the action that opens it.
 * TearDown closes every MDI child before the base teardown.
 */
#include "MasterdataFixture.h"

#include "documents/PurchaseInFrm.h"
#include "frame/Public.h"
#include "masterdata/CustomerFrm.h"
#include "masterdata/InitAmountFrm.h"
#include "masterdata/MemberFrm.h"
#include "masterdata/ProviderFrm.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

class PartnerTest : public MasterdataTest
{
protected:
    void TearDown() override
    {
        CloseAllMdiChildren();
        MasterdataTest::TearDown();
    }

    // Seeds a partner with a zero opening balance; the type text decides whether it is a customer
    // or a provider.
    void addPartner(const QString &id, const QString &code, const QString &name, const QString &type,
                    bool voided = false)
    {
        exec(QStringLiteral("insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type, Init_Amount,"
                            " Is_Deleted) values(%1,%2,%3,%4,0,%5)")
                 .arg(Sql::quoted(id), Sql::quoted(code), Sql::quoted(name), Sql::quoted(type), Sql::boolean(voided)));
    }

    // A new row typed in the window; a null amount leaves the opening balance unset.
    static void newRow(TRecordGridFrm &window, const QString &code, const QString &name, QVariant amount = 0.0)
    {
        window.atNewExecute();
        // The member window is recognised by its Card_No field, so one helper fills either layout;
        // member rows get no opening balance.
        const bool member = window.qrySingle->fieldIndex(QStringLiteral("Card_No")) >= 0;
        window.qrySingle->setValue(member ? QStringLiteral("Card_No") : QStringLiteral("Customer_No"), code);
        window.qrySingle->setValue(member ? QStringLiteral("Member_Name") : QStringLiteral("Customer_Name"), name);
        if (!member)
            window.qrySingle->setValue(QStringLiteral("Init_Amount"), amount);
        window.qrySingle->post();
    }

    static QStringList listed(TRecordGridFrm &window, const QString &field = QStringLiteral("Customer_Name"))
    {
        QStringList names;
        for (int row = 0; row < window.qrySingle->recordCount(); ++row)
            names << window.qrySingle->valueAt(row, window.qrySingle->requireField(field)).toString();
        return names;
    }

    // Answers the opening-balance dialog once it is shown: the amount and OK, or Cancel.
    static void answerInitAmount(std::optional<double> amount)
    {
        // A zero-delay timer fires once the dialog's modal event loop is running, so the callback
        // finds the dialog as the active modal widget.
        QTimer::singleShot(0, [amount] {
            auto *dialog = qobject_cast<TInitAmountFrm *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // A freshly opened dialog starts at zero.
            EXPECT_EQ(dialog->ceInitAmount->value(), 0.0);
            // No amount means Cancel, which leaves the row's balance as it was.
            if (!amount) {
                dialog->atNo->trigger();
                return;
            }
            dialog->ceInitAmount->setValue(*amount);
            dialog->atYes->trigger();
        });
    }
};

} // namespace

// A provider typed in the window with its opening balance is stored as a provider, lists with
// its balance and is offered by the purchase receipt.
TEST_F(PartnerTest, SavedProviderIsListedAndOfferedByThePurchaseReceipt)
{
    TProviderFrm &window = *ShowMdiChild(ProviderFrm);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("供应商资料"));
    EXPECT_EQ(window.qrySingle->recordCount(), 0);
    EXPECT_EQ(window.cgdSingle->caption(0), QStringLiteral("供应商编码"));

    // A null amount leaves the balance unset, so the dialog sets it to 120.5.
    newRow(window, QStringLiteral("P01"), QStringLiteral("东方食品"), QVariant());
    answerInitAmount(120.5);
    window.InitAmountButtonClick();
    EXPECT_DOUBLE_EQ(window.qrySingle->number(QStringLiteral("Init_Amount")), 120.5);
    window.atSaveExecute();
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("数据保存成功！"));
    // After a successful save nothing is pending.
    EXPECT_FALSE(PublicObj->HasPendingChanges(window.qrySingle.get()));
    EXPECT_EQ(count(QStringLiteral("Customer"),
                    QStringLiteral("Customer_No='P01' and Customer_Type='供应商' and Init_Amount=120.5 and not Is_Deleted")), 1);

    // Reloads the valid providers; the listed row shows a Final_Amount equal to its opening
    // balance, 120.5.
    window.atValidExecute();
    ASSERT_EQ(listed(window), QStringList{QStringLiteral("东方食品")});
    EXPECT_DOUBLE_EQ(window.qrySingle->number(QStringLiteral("Final_Amount")), 120.5);
    const QString id = window.qrySingle->text(QStringLiteral("Customer_ID"));

    TPurchaseInFrm *receipt = ShowMdiChild(PurchaseInFrm);
    // A non-negative index shows the new provider's id among the receipt's partner choices.
    EXPECT_GE(receipt->lcbCustomerNo->findData(id), 0);
}

// The opening balance: Cancel leaves it unset and the save refuses; a stored row's is fixed.
TEST_F(PartnerTest, OpeningBalanceIsSetOnceBeforeTheFirstSave)
{
    TCustomerFrm &window = *ShowMdiChild(CustomerFrm);
    newRow(window, QStringLiteral("C01"), QStringLiteral("西街超市"), QVariant());
    answerInitAmount(std::nullopt);
    window.InitAmountButtonClick();
    // Cancel keeps Init_Amount null, and the save then refuses the row.
    EXPECT_TRUE(window.qrySingle->value(QStringLiteral("Init_Amount")).isNull());
    EXPECT_EQ(errorOf([&] { window.atSaveExecute(); }), QStringLiteral("未设定初始结欠金额！"));

    // Zero is an accepted balance: only null is refused. Once the row is stored, the dialog is
    // refused outright.
    answerInitAmount(0);
    window.InitAmountButtonClick();
    window.atSaveExecute();
    EXPECT_EQ(count(QStringLiteral("Customer"), QStringLiteral("Customer_No='C01' and Init_Amount=0 and Credit_Amount=0")), 1);
    EXPECT_EQ(errorOf([&] { window.InitAmountButtonClick(); }), QStringLiteral("此客户已保存，不允许更改初始结欠金额！"));
}

// Every refused save writes nothing, keeps the rows pending and leaves the failing row current.
TEST_F(PartnerTest, RefusedSavesWriteNothing)
{
    // Two stored rows: a voided provider P09 and a customer. Every refused case must leave the
    // count at these two.
    addPartner(QStringLiteral("{C0000000-0000-0000-0000-0000000000AA}"), QStringLiteral("P09"),
               QStringLiteral("旧供应商"), QStringLiteral("供应商"), true);
    addPartner(QStringLiteral("{C0000000-0000-0000-0000-0000000000AB}"), QStringLiteral("P10"),
               QStringLiteral("同名客户"), QStringLiteral("客户"));
    struct Row { QString code; QString name; QVariant amount; };
    struct Case { std::vector<Row> rows; QString message; int failingRow; };
    // failingRow is the row expected current after the refusal, or -1 where no current row is
    // checked. For example, in the first case the empty code is on row 1.
    const Case cases[] = {
        {{{"P01", "甲", 0.0}, {"", "乙", 0.0}}, QStringLiteral("供应商编码不允许为空！"), 1},
        {{{"P01", "", 0.0}, {"P02", "乙", 0.0}}, QStringLiteral("供应商名称不允许为空！"), 0},
        {{{"P01", "甲", 0.0}, {"P02", "乙", QVariant()}}, QStringLiteral("未设定初始结欠金额！"), 1},
        // The code is unique in the database, ignoring case: the row that repeats it is named.
        {{{"P01", "甲", 0.0}, {"p01", "乙", 0.0}}, QStringLiteral("供应商编码\"p01\"不允许重复！"), -1},
        {{{"P09", "甲", 0.0}}, QStringLiteral("供应商编码\"P09\"不允许重复！"), -1},
        {{{"P03", "甲", 0.0}, {"P04", "甲", 0.0}}, QStringLiteral("供应商名称\"甲\"不允许重复！"), -1},
    };
    // Each case opens a fresh provider window, types its rows and expects the save to stop with
    // the case's message.
    for (const Case &c : cases) {
        TProviderFrm &window = *ShowMdiChild(ProviderFrm);
        for (const Row &row : c.rows)
            newRow(window, row.code, row.name, row.amount);
        EXPECT_EQ(errorOf([&] { window.atSaveExecute(); }), c.message);
        if (c.failingRow >= 0) {
            EXPECT_EQ(window.qrySingle->recNo(), c.failingRow) << c.message.toStdString();
        }
        EXPECT_EQ(count(QStringLiteral("Customer")), 2) << c.message.toStdString();
        EXPECT_TRUE(PublicObj->HasPendingChanges(window.qrySingle.get()));
        // The window is closed without the pending-changes question and deleted through
        // ProviderFrm, so the next case starts with a new window.
        window.closeWithoutAsking();
        delete ProviderFrm;
    }
    // A provider may share a customer's name: the scopes are apart.
    TProviderFrm &window = *ShowMdiChild(ProviderFrm);
    // Both code P10 and the name equal those of the stored customer, yet the save succeeds. Both
    // checks are limited to providers.
    newRow(window, QStringLiteral("P10"), QStringLiteral("同名客户"));
    window.atSaveExecute();
    EXPECT_EQ(count(QStringLiteral("Customer")), 3);
}

// Stored partners are voided, not deleted; a never-saved row simply goes; voided rows move to
// the voided list and come back when the flag is cleared.
TEST_F(PartnerTest, StoredPartnersAreVoidedNotDeleted)
{
    addPartner(QStringLiteral("{C0000000-0000-0000-0000-000000000001}"), QStringLiteral("P01"),
               QStringLiteral("东方食品"), QStringLiteral("供应商"));
    TProviderFrm &window = *ShowMdiChild(ProviderFrm);
    // Loads the stored provider so it is the current row.
    window.atValidExecute();
    // The confirmation is answered yes before each delete; the stored row is still refused.
    dialogs().answerYes();
    EXPECT_EQ(errorOf([&] { window.atDeleteExecute(); }),
              QStringLiteral("此记录已保存至数据库，不允许删除，请标识为作废！"));
    EXPECT_EQ(window.qrySingle->recordCount(), 1);
    EXPECT_EQ(errorOf([&] { window.InitAmountButtonClick(); }), QStringLiteral("此供应商已保存，不允许更改初始结欠金额！"));

    // A never-saved row is removed outright, leaving nothing pending.
    newRow(window, QStringLiteral("P02"), QStringLiteral("新供应商"));
    dialogs().answerYes();
    window.atDeleteExecute();
    EXPECT_EQ(listed(window), QStringList{QStringLiteral("东方食品")});
    EXPECT_FALSE(PublicObj->HasPendingChanges(window.qrySingle.get()));

    window.qrySingle->first();
    // Voiding is a flag set and saved like any edit. The valid list then drops the row, and the
    // voided list shows it.
    window.qrySingle->setValue(QStringLiteral("Is_Deleted"), true);
    window.qrySingle->post();
    window.atSaveExecute();
    window.atValidExecute();
    EXPECT_TRUE(listed(window).isEmpty());
    window.atUnvalidExecute();
    ASSERT_EQ(listed(window), QStringList{QStringLiteral("东方食品")});

    // The voided list is loaded, so the row cleared here is that provider.
    window.qrySingle->setValue(QStringLiteral("Is_Deleted"), false);
    window.qrySingle->post();
    window.atSaveExecute();
    window.atValidExecute();
    EXPECT_EQ(listed(window), QStringList{QStringLiteral("东方食品")});
    // Still one row in the table: voiding never removed it.
    EXPECT_EQ(count(QStringLiteral("Customer")), 1);
}

// The valid customer list leaves out the retail customer and the providers; the voided list
// does not exclude the retail customer.
TEST_F(PartnerTest, RetailCustomerIsNeverInTheValidList)
{
    // The retail customer is seeded under the id the program holds for it.
    addPartner(PublicObj->RetailCustomerID, QStringLiteral("0"), QStringLiteral("零售"), QStringLiteral("客户"));
    addPartner(QStringLiteral("{C0000000-0000-0000-0000-000000000002}"), QStringLiteral("C01"),
               QStringLiteral("西街超市"), QStringLiteral("客户"));
    addPartner(QStringLiteral("{C0000000-0000-0000-0000-000000000003}"), QStringLiteral("P01"),
               QStringLiteral("东方食品"), QStringLiteral("供应商"));
    TCustomerFrm &window = *ShowMdiChild(CustomerFrm);
    window.atValidExecute();
    EXPECT_EQ(listed(window), QStringList{QStringLiteral("西街超市")});
    // The extra condition still excludes the retail customer and the provider, so leaving out C01
    // lists nothing.
    window.OpenQuery(QStringLiteral("Customer_No<>'C01'"));
    EXPECT_TRUE(listed(window).isEmpty());

    exec(QStringLiteral("update Customer set Is_Deleted=true where Customer_Type='客户'"));
    window.atUnvalidExecute();
    EXPECT_EQ(listed(window), (QStringList{QStringLiteral("零售"), QStringLiteral("西街超市")}));
}

// Closing with pending rows asks in the customer window; the member window closes at once.
TEST_F(PartnerTest, CloseQuestionOnlyForPartners)
{
    TCustomerFrm &customers = *ShowMdiChild(CustomerFrm);
    // With no pending rows the window closes without asking.
    EXPECT_TRUE(customers.CanClose());
    newRow(customers, QStringLiteral("C01"), QStringLiteral("西街超市"));
    // Answering no to the close question keeps the window open.
    dialogs().answerNo();
    EXPECT_FALSE(customers.CanClose());
    EXPECT_TRUE(dialogs().shown(QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？")));

    TMemberFrm &members = *ShowMdiChild(MemberFrm);
    newRow(members, QStringLiteral("M01"), QStringLiteral("王五"));
    EXPECT_TRUE(members.CanClose());
    // No queued answer was consumed, so the member window never asked.
    EXPECT_EQ(dialogs().pendingAnswers(), 0);
}

// Members: card and name required, card numbers unique, a stored member is deleted by the save.
TEST_F(PartnerTest, MembersAreSavedAndDeleted)
{
    TMemberFrm &window = *ShowMdiChild(MemberFrm);
    // The member window has no voided-list action.
    EXPECT_EQ(window.atUnvalid, nullptr);
    newRow(window, QStringLiteral("M01"), QStringLiteral("王五"));
    newRow(window, QStringLiteral("m01"), QStringLiteral("赵六"));
    // Card numbers clash regardless of case, and nothing is written.
    EXPECT_EQ(errorOf([&] { window.atSaveExecute(); }), QStringLiteral("会员卡号\"m01\"不允许重复！"));
    EXPECT_EQ(count(QStringLiteral("Member")), 0);

    // Changes the card of the current row, the second, and blanks its name, so the save reaches
    // the name check.
    window.qrySingle->setValue(QStringLiteral("Card_No"), QStringLiteral("M02"));
    window.qrySingle->setValue(QStringLiteral("Member_Name"), QString());
    window.qrySingle->post();
    EXPECT_EQ(errorOf([&] { window.atSaveExecute(); }), QStringLiteral("会员姓名不允许为空！"));
    window.qrySingle->setValue(QStringLiteral("Member_Name"), QStringLiteral("赵六"));
    window.qrySingle->post();
    window.atSaveExecute();
    EXPECT_EQ(count(QStringLiteral("Member")), 2);

    window.atValidExecute();
    EXPECT_EQ(listed(window, QStringLiteral("Member_Name")), (QStringList{QStringLiteral("王五"), QStringLiteral("赵六")}));
    // After atValidExecute the current row is the first listed member. The delete marks it, and
    // the save then removes it, leaving the second.
    dialogs().answerYes();
    window.atDeleteExecute();
    window.atSaveExecute();
    EXPECT_EQ(count(QStringLiteral("Member")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select Member_Name from Member")).toString(), QStringLiteral("赵六"));
}

// Enter on the last cell of the last row adds a row; elsewhere it moves to the next cell.
TEST_F(PartnerTest, EnterOnTheLastCellAddsARow)
{
    TProviderFrm &window = *ShowMdiChild(ProviderFrm);
    newRow(window, QStringLiteral("P01"), QStringLiteral("东方食品"));
    QTableView *table = window.cgdSingle->tableView();
    table->setCurrentIndex(table->model()->index(0, 0));
    // From column 0, Enter moves to column 1 without adding a row.
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(table->currentIndex().column(), 1);
    EXPECT_EQ(window.qrySingle->recordCount(), 1);

    // Is_Deleted is the last cell. Enter there appends a row and moves to its Customer_No column.
    table->setCurrentIndex(table->model()->index(0, window.cgdSingle->columnOf(QStringLiteral("Is_Deleted"))));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(window.qrySingle->recordCount(), 2);
    EXPECT_EQ(table->currentIndex().row(), 1);
    EXPECT_EQ(table->currentIndex().column(), window.cgdSingle->columnOf(QStringLiteral("Customer_No")));
}
