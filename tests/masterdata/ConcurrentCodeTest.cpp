#include "MasterdataFixture.h"
#include "support/TestDatabase.h"

#include "masterdata/MemberFrm.h"
#include "masterdata/ProviderFrm.h"
#include "frame/MdiChild.h"
#include "platform/Connection.h"

#include <chrono>
#include <thread>

namespace {

// Two workstations writing the same master data at once.
class ConcurrentCodeTest : public MasterdataTest
{
protected:
    void TearDown() override
    {
        CloseAllMdiChildren();
        MasterdataTest::TearDown();
    }

    // Waits until a session of the test's database waits for a lock.
    void waitUntilBlocked()
    {
        for (int i = 0; i < 2000; ++i) {
            if (scalar("select count(*) from pg_stat_activity where datname=current_database()"
                       " and wait_event_type='Lock'").toInt() > 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the window's save never waited for the other workstation";
    }
};

} // namespace

// Both save one new code at the same moment: neither sees the other's row in its own duplicate
// check, the database's unique index lets only one of them through.
TEST_F(ConcurrentCodeTest, TheSecondOfTwoSimultaneousSavesGetsTheDuplicateMessage)
{
    struct Case
    {
        const char *what;
        QString otherInsert;                              // the other workstation's save
        std::function<TRecordGridFrm *()> window;
        QString codeField, nameField, code;
        QString table, message;
    };
    const Case cases[] = {
        {"member card, other case",
         "insert into Member(Member_ID, Card_No, Member_Name) values('{M1}', 'M01', '王五')",
         [] { return ShowMdiChild(MemberFrm); }, "Card_No", "Member_Name", "m01",
         "Member", "会员卡号\"m01\"不允许重复！"},
        {"provider code",
         "insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type, Init_Amount)"
         " values('{P1}', 'P01', '东方食品', '供应商', 0)",
         [] { return ShowMdiChild(ProviderFrm); }, "Customer_No", "Customer_Name", "P01",
         "Customer", "供应商编码\"P01\"不允许重复！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TRecordGridFrm *window = c.window();
        window->atNewExecute();
        window->qrySingle->setValue(c.codeField, c.code);
        window->qrySingle->setValue(c.nameField, QStringLiteral("新的"));
        if (window->qrySingle->hasField("Init_Amount"))
            window->qrySingle->setValue("Init_Amount", 0.0);
        window->qrySingle->post();

        Connection other;
        other.setParams(TestDatabase::params(databaseName()));
        other.beginTrans();
        other.execute(c.otherInsert);
        std::thread committer([&] {
            waitUntilBlocked();
            other.commitTrans();
        });
        const QString message = errorOf([&] { window->atSaveExecute(); });
        committer.join();

        EXPECT_EQ(message, c.message);
        EXPECT_EQ(count(c.table, c.codeField + "='" + c.code + "'"), 1);
        EXPECT_TRUE(window->qrySingle->hasPendingChanges());
    }
}

// A row edited here and deleted meanwhile on another workstation: the save says so and stores
// nothing, rather than reporting success for an update that touched no row.
TEST_F(ConcurrentCodeTest, EditingARowDeletedMeanwhileIsRefused)
{
    exec("insert into Member(Member_ID, Card_No, Member_Name) values('{M1}', 'M01', '王五')");
    TRecordGridFrm *window = ShowMdiChild(MemberFrm);
    window->atValidExecute();
    ASSERT_EQ(window->qrySingle->recordCount(), 1);
    window->qrySingle->setValue("Member_Name", QStringLiteral("王六"));
    window->qrySingle->post();
    exec("delete from Member");

    EXPECT_EQ(errorOf([&] { window->atSaveExecute(); }), "操作失败，此记录已被其他用户删除！");
    EXPECT_EQ(count("Member"), 0);
    EXPECT_TRUE(window->qrySingle->hasPendingChanges());
}
