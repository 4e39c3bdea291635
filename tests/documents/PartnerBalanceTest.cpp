/*
 * Checks partner balances four ways after every kind of change: the normal and voided list views,
 * a sum rebuilt from document lines and payments, and balance(). The fixture inserts payments
 * straight into Pay and reads a view's Final_Amount for one partner. The first test replays one
 * script of postings, hangings, line edits, payments and deletions. After each step all the
 * figures must agree with hand-worked values. The second test voids every partner and checks that
 * the balances move to the voided lists.
 */
#include "DocumentTest.h"

#include "platform/SqlLiteral.h"

#include <functional>

namespace {

class PartnerBalanceTest : public DocumentTest
{
protected:
    // Writes a 销售收款 row straight into Pay, dated today. Its number is 'SS' plus one more than the
    // rows already in Pay. The type does not matter to fromLines, which subtracts every Pay row of
    // the partner.
    void pay(const QString &partner, double amount)
    {
        exec(QStringLiteral("insert into Pay(Pay_No, Pay_Type, Pay_Date, Customer_ID, Amount, Create_Time)"
                            " values('SS'||(select count(*)+1 from Pay),'销售收款',localtimestamp(0)::date,%1,%2,localtimestamp(0))")
                 .arg(Sql::quoted(partner), Sql::number(amount)));
    }

    // What the partner lists show.
    double listed(const char *view, const QString &partner)
    {
        return scalar(QStringLiteral("select Final_Amount from %1 where Customer_ID=%2")
                          .arg(QString::fromUtf8(view), Sql::quoted(partner)))
            .toDouble();
    }

    // The same balance from the lines of the posted documents that leave something owing.
    double fromLines(const QString &partner)
    {
        // Rebuilds the balance as the opening amount, plus each line's amount scaled by its
        // header's discount percent over posted, non-cash documents, minus all payments. Receipts
        // and sales both add, so the partner decides which side a document counts on. For example,
        // a receipt worth 40 at 90 adds 36.
        return scalar(QStringLiteral(
                          "select coalesce(c.Init_Amount, 0)"
                          " + coalesce((select sum(d.Amount * m.Discount / 100) from OperateMst m"
                          " join OperateDtl d on d.OperateMst_ID = m.OperateMst_ID where m.Customer_ID = c.Customer_ID"
                          " and not m.Is_Hung and not m.Is_Cash), 0)"
                          " - coalesce((select sum(y.Amount) from Pay y where y.Customer_ID = c.Customer_ID), 0)"
                          " from Customer c where c.Customer_ID=%1")
                          .arg(Sql::quoted(partner)))
            .toDouble();
    }
};

} // namespace

// The lists read the balances from the kept month totals: after each posting, taking back,
// deletion, change of a hung document and payment they equal the lines of the documents.
TEST_F(PartnerBalanceTest, ListsFollowTheDocumentsThroughEveryChange)
{
    // The receipt is 10×3 + 2×5 = 40, which at 90% adds 36 to the provider's 100, giving 136. The
    // sale is 4×6 = 24, which at 80% adds 19.2 to the client's 50. The cash sale is posted but
    // adds nothing.
    const QString receipt = writeDocument("GS", 1, Provider, {{Cola, 10, 3}, {Tea, 2, 5}}, nullptr, 90);
    const QString sale = writeDocument("XF", -1, Client, {{Cola, 4, 6}}, nullptr, 80);
    const QString cashSale = writeDocument("XF", -1, Client, {{Tea, 1, 7}}, nullptr, 100, true);
    const auto run = [this](const char *procedure, const QString &id) {
        ASSERT_EQ(postStatus(QString::fromUtf8(procedure), id), "");
    };
    struct Step
    {
        const char *what;
        std::function<void()> act;
        double provider;
        double client;
    };
    // Trace of the client's figure: paying 20 leaves 49.2, and hanging removes the 19.2, leaving
    // 30. The added line makes 24 + 10 = 34, which at 50% is 17, so posting again gives 47.
    // Deleting the sale takes the 17 away, back to 30.
    const Step steps[] = {
        {"receipt posted at 90%", [&] { run("usp_BaseOperate", receipt); }, 136, 50},
        {"sale posted at 80%", [&] { run("usp_BaseOperate", sale); }, 136, 69.2},
        {"cash sale leaves nothing owing", [&] { run("usp_BaseOperate", cashSale); }, 136, 69.2},
        {"customer pays", [&] { pay(Client, 20); }, 136, 49.2},
        {"sale hung again", [&] { run("usp_HangOperate", sale); }, 136, 30},
        {"hung sale gets a line and a new discount",
         [&] {
             // The line and the new discount can be written only while the sale is hung. A posted
             // document refuses line changes.
             exec(QStringLiteral("insert into OperateDtl(OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                                 " values(%1,%2,%3,1,10,10)")
                      .arg(Sql::quoted(sale), Sql::quoted(Tea), Sql::quoted(Piece)));
             exec(QStringLiteral("update OperateMst set Discount=50 where OperateMst_ID=%1").arg(Sql::quoted(sale)));
         },
         136, 30},
        {"sale posted again", [&] { run("usp_BaseOperate", sale); }, 136, 47},
        {"posted receipt deleted", [&] { run("usp_DeleteOperate", receipt); }, 100, 47},
        {"posted sale deleted", [&] { run("usp_DeleteOperate", sale); }, 100, 30},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        // The step's expected pair must match the list views, the rebuilt sum and balance() alike.
        // A lag in the stored month totals would show up here.
        EXPECT_NEAR(listed("uv_Provider", Provider), step.provider, 1e-9);
        EXPECT_NEAR(listed("uv_Customer", Client), step.client, 1e-9);
        EXPECT_NEAR(fromLines(Provider), step.provider, 1e-9);
        EXPECT_NEAR(fromLines(Client), step.client, 1e-9);
        EXPECT_NEAR(balance(Client), step.client, 1e-9);
    }
}

// A voided partner keeps its balance in the list of voided partners.
TEST_F(PartnerBalanceTest, VoidedPartnersKeepTheirBalance)
{
    const QString receipt = writeDocument("GS", 1, Provider, {{Cola, 10, 3}});
    ASSERT_EQ(postStatus(QStringLiteral("usp_BaseOperate"), receipt), "");
    pay(Client, 5);
    // Voids every partner, not just the two under test, so both normal lists must come back empty.
    exec(QStringLiteral("update Customer set Is_Deleted=true"));
    // 130 is the opening 100 plus the receipt's 30. The client's 45 is its opening 50 less the
    // payment of 5.
    EXPECT_DOUBLE_EQ(listed("uv_ProviderX", Provider), 130);
    EXPECT_DOUBLE_EQ(listed("uv_CustomerX", Client), 45);
    EXPECT_EQ(count(QStringLiteral("uv_Provider")), 0);
    EXPECT_EQ(count(QStringLiteral("uv_Customer")), 0);
}
