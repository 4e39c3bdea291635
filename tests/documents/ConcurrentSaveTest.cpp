#include "DocumentTest.h"
#include "support/CutProxy.h"
#include "support/TestDatabase.h"
#include "support/UiDriving.h"

#include "documents/PurchaseInFrm.h"
#include "documents/PurchaseOrderFrm.h"
#include "frame/MdiChild.h"
#include "frame/Public.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QComboBox>

namespace {

// Two workstations with one hung document open: each save writes the version its user saw.
class ConcurrentSaveTest : public DocumentTest
{
protected:
    void TearDown() override
    {
        CloseAllMdiChildren();
        DocumentTest::TearDown();
    }

    static QString failure(QAction *action)
    {
        return ErrorOf([action] { action->trigger(); });
    }

    // A document window reopening the stored document `id`, as the hung search does.
    template <class T> T *reopen(T *&instance, const QString &id)
    {
        T *window = ShowMdiChild(instance);
        window->OpenDocument(id);
        return window;
    }

    QString lines(const QString &id)
    {
        return scalar(QStringLiteral("select string_agg(Material_ID || ' ' || Qty::float8, ', ' order by Record_Number)"
                                     " from OperateDtl where OperateMst_ID=%1").arg(Sql::quoted(id))).toString();
    }
    bool hung(const QString &id)
    {
        return scalar(QStringLiteral("select Is_Hung from OperateMst where OperateMst_ID=%1").arg(Sql::quoted(id))).toBool();
    }
    bool pending(TDocumentFrm *window)
    {
        return PublicObj->HasPendingChanges(window->qryMaster.get()) || PublicObj->HasPendingChanges(window->qryDetail.get());
    }
};

} // namespace

// The till and the back office reopen one hung receipt. The back office adds a line and hangs
// it; the till, which never saw that line, cannot post it: it is told, nothing is written, its
// edit stays pending. Reopened, it sees the line and posts what it sees.
TEST_F(ConcurrentSaveTest, ASaveOverAVersionTheUserNeverSawIsRefused)
{
    const QString id = writeDocument("GS", 1, Provider, {{Cola, 3, 10}});
    TPurchaseInFrm *office = nullptr;
    TPurchaseInFrm *till = nullptr;
    reopen(office, id);
    reopen(till, id);

    office->qryDetail->last();
    ASSERT_EQ(failure(office->atNew), "");
    EnterIntoCell(office->cgdSingle, 1, "Material_No", "T100");
    EnterIntoCell(office->cgdSingle, 1, "Qty", "9");
    ASSERT_EQ(failure(office->atHang), "");

    EnterIntoCell(till->cgdSingle, 0, "Qty", "4");
    EXPECT_EQ(failure(till->atSave), "操作失败，此单据已被其他用户修改，请重新打开后再保存！");
    EXPECT_TRUE(hung(id));
    EXPECT_EQ(lines(id), Cola + " 3, " + Tea + " 9");
    EXPECT_DOUBLE_EQ(stockQty(Cola), 0);
    EXPECT_TRUE(till->atSave->isEnabled());
    EXPECT_TRUE(pending(till));

    reopen(till, id);
    EXPECT_EQ(till->qryDetail->recordCount(), 2);
    ASSERT_EQ(failure(till->atSave), "");
    EXPECT_FALSE(hung(id));
    EXPECT_DOUBLE_EQ(stockQty(Tea), 9);
}

// What another workstation did to the open document decides what the save and the hang say;
// neither writes anything, and above all no line without its header.
TEST_F(ConcurrentSaveTest, AnotherUsersChangeRefusesSaveAndHang)
{
    struct Case
    {
        const char *what;
        const char *otherUser;          // on the other workstation's connection; %1 = the document
        QString message;
        int headersLeft;
    };
    const Case cases[] = {
        {"deleted", "select * from usp_DeleteOperate(%1)", "操作失败，此单据已被其他用户删除！", 0},
        {"posted", "select * from usp_BaseOperate(%1)", "操作失败，此单据已结算！", 1},
        {"posted and hung again",
         "select * from usp_BaseOperate(%1); select * from usp_HangOperate(%1)",
         "操作失败，此单据已被其他用户修改，请重新打开后再保存！", 1},
        {"header edited", "update OperateMst set Remark='改' where OperateMst_ID=%1",
         "操作失败，此单据已被其他用户修改，请重新打开后再保存！", 1},
    };
    for (const Case &c : cases) {
        for (const bool hang : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (hang ? ", hang" : ", save"));
            const QString id = writeDocument("GS", 1, Provider, {{Cola, 3, 10}});
            TPurchaseInFrm *window = reopen(PurchaseInFrm, id);
            ASSERT_EQ(failure(window->atNew), "");
            EnterIntoCell(window->cgdSingle, 1, "Qty", "5");
            exec(QString::fromUtf8(c.otherUser).arg(Sql::quoted(id)));
            const QString after = lines(id);

            EXPECT_EQ(failure(hang ? window->atHang : window->atSave), c.message);
            EXPECT_EQ(count("OperateMst", "OperateMst_ID=" + Sql::quoted(id)), c.headersLeft);
            EXPECT_EQ(lines(id), after);
            EXPECT_EQ(count("OperateDtl", "OperateMst_ID not in (select OperateMst_ID from OperateMst)"), 0);
            EXPECT_TRUE(pending(window));
            EXPECT_TRUE(window->atSave->isEnabled());
        }
    }
}

// An order stays editable after its save: the next save of the same window claims the
// version the first one left, while another window holding the older version is refused.
TEST_F(ConcurrentSaveTest, OrdersSavedAgainKeepTheirVersion)
{
    TPurchaseOrderFrm *first = ShowMdiChild(PurchaseOrderFrm);
    ASSERT_EQ(failure(first->atNewNote), "");
    const int provider = first->lcbCustomerNo->findData(Provider);
    first->lcbCustomerNo->setCurrentIndex(provider);
    emit first->lcbCustomerNo->activated(provider);
    EnterIntoCell(first->cgdSingle, 0, "Material_No", "T100");
    EnterIntoCell(first->cgdSingle, 0, "Qty", "2");
    ASSERT_EQ(failure(first->atSave), "");
    const QString id = first->qryMaster->text("OrderMst_ID");

    TPurchaseOrderFrm *second = nullptr;
    reopen(second, id);
    EnterIntoCell(first->cgdSingle, 0, "Qty", "3");
    ASSERT_EQ(failure(first->atSave), "");
    EnterIntoCell(first->cgdSingle, 0, "Qty", "4");
    ASSERT_EQ(failure(first->atSave), "");

    EnterIntoCell(second->cgdSingle, 0, "Qty", "7");
    EXPECT_EQ(failure(second->atSave), "操作失败，此单据已被其他用户修改，请重新打开后再保存！");
    EXPECT_EQ(scalar("select Qty::float8 from OrderDtl where OrderMst_ID=" + Sql::quoted(id)).toDouble(), 4);
}

// A save that fails for another reason than the input says so, writes nothing and keeps the
// user's edits: another workstation holding the document past the lock time-out, a number too
// large for its column.
TEST_F(ConcurrentSaveTest, SaveFailuresSayWhatHappened)
{
    const QString id = writeDocument("GS", 1, Provider, {{Cola, 3, 10}});
    db().execute("set lock_timeout = '100ms'");
    Connection other;
    other.setParams(TestDatabase::params(databaseName()));
    struct Case
    {
        const char *what;
        std::function<void(TPurchaseInFrm *)> prepare;
        QString message;
    };
    const Case cases[] = {
        {"the header locked by another workstation",
         [&](TPurchaseInFrm *) {
             other.beginTrans();
             other.query("select * from OperateMst where OperateMst_ID=" + Sql::quoted(id) + " for update");
         },
         "数据正被其他用户使用，操作未完成，请稍后重试！"},
        {"a quantity too large",
         [&](TPurchaseInFrm *window) {
             window->qryDetail->setValue("Qty", 1e14);
             window->qryDetail->post();
         },
         "数值超出允许的范围，请检查数量、价格或金额是否过大！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TPurchaseInFrm *window = reopen(PurchaseInFrm, id);
        EnterIntoCell(window->cgdSingle, 0, "Qty", "4");
        c.prepare(window);
        EXPECT_EQ(failure(window->atSave), c.message);
        if (other.inTransaction())
            other.rollbackTrans();
        EXPECT_TRUE(hung(id));
        EXPECT_EQ(lines(id), Cola + " 3");
        EXPECT_TRUE(pending(window));
        EXPECT_TRUE(window->atSave->isEnabled());
    }
    TPurchaseInFrm *window = reopen(PurchaseInFrm, id);
    EnterIntoCell(window->cgdSingle, 0, "Qty", "4");
    ASSERT_EQ(failure(window->atSave), "");
    EXPECT_DOUBLE_EQ(stockQty(Cola), 4);
}

// The connection breaks while the save commits and the server cannot be reached to learn the
// outcome: the user is told so, the edits stay. Saved again once the server is back, the
// window first looks the save up: not stored, so it is made now, once.
TEST_F(ConcurrentSaveTest, ACommitWithUnknownOutcomeIsLookedUpBeforeTheNextSave)
{
    const QString id = writeDocument("GS", 1, Provider, {{Cola, 3, 10}});
    TPurchaseInFrm *window = reopen(PurchaseInFrm, id);
    EnterIntoCell(window->cgdSingle, 0, "Qty", "4");
    exec("create function test_end_session() returns trigger language plpgsql as $$"
         " begin perform pg_terminate_backend(pg_backend_pid()); perform pg_sleep(1); return null; end $$");
    exec("create constraint trigger tr_end_session after update on OperateMst deferrable initially deferred"
         " for each row execute function test_end_session()");
    allowSessions(false);

    EXPECT_EQ(failure(window->atSave), "提交时与服务器的连接中断，无法确定数据是否已保存！请在服务器恢复后查看。");
    EXPECT_TRUE(pending(window));
    EXPECT_EQ(failure(window->atSave), "提交时与服务器的连接中断，无法确定数据是否已保存！请在服务器恢复后查看。");

    allowSessions(true);
    exec("drop trigger tr_end_session on OperateMst");
    EXPECT_TRUE(hung(id));
    ASSERT_EQ(failure(window->atSave), "");
    EXPECT_FALSE(hung(id));
    EXPECT_DOUBLE_EQ(stockQty(Cola), 4);
    EXPECT_FALSE(pending(window));
}

// The line breaks after the server has committed the save, before the answer arrives: the
// window learns from the server that the document is stored and says so, instead of failing
// now and answering "操作失败，此单据已结算！" to the next save.
TEST_F(ConcurrentSaveTest, ASaveWhoseCommitAnswerIsLostIsReportedAsStored)
{
    const QString id = writeDocument("GS", 1, Provider, {{Cola, 3, 10}});
    CutProxy line(TestDatabase::params(databaseName()));
    db().setParams(line.params());
    TPurchaseInFrm *window = reopen(PurchaseInFrm, id);
    EnterIntoCell(window->cgdSingle, 0, "Qty", "4");

    line.cutAfter("commit");
    EXPECT_EQ(failure(window->atSave), "");
    EXPECT_TRUE(line.hasCut());
    EXPECT_TRUE(dialogs().shown("单据已保存！"));
    EXPECT_FALSE(hung(id));
    EXPECT_DOUBLE_EQ(stockQty(Cola), 4);
    EXPECT_FALSE(pending(window));
    EXPECT_FALSE(window->atSave->isEnabled());
    db().setParams(TestDatabase::params(databaseName()));
}
