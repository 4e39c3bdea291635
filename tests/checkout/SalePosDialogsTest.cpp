/*
 * Tests the checkout dialogs, both on their own and through the window. Tender change and
 * acceptance, lock passwords, the F10 lock, and the filtering and order of the hung list are
 * covered. Modal dialogs run under exec(), while a zero-delay single-shot timer or a WhenModal
 * handler sends keys from inside their event loop. dialogs() records every message shown, so
 * silence and error texts can be checked.
 */
#include "SalePosFixture.h"

#include "checkout/FetchNoteFrm.h"
#include "checkout/GatheringFrm.h"
#include "checkout/LockFrm.h"
#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/PasswordHash.h"
#include "platform/SqlLiteral.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

using SalePosDialogTest = SalePosTest;

TEST_F(SalePosDialogTest, TenderShowsTheChangeAndRefusesAShortTenderSilently)
{
    struct Case
    {
        double due;
        const char *typed;
        bool accepted;
        double change;
    };
    // A due of 27 with 30 typed gives change 3. A due of 27.006 with 27.00 typed gives -0.006,
    // rounded to -0.01, and the tender is refused. Empty input keeps the preset tendered, so
    // change is 0. 10.5 against 10 gives 0.5.
    const Case cases[] = {{27, "30", true, 3}, {27.006, "27.00", false, -0.01}, {27, "", true, 0}, {10, "10.5", true, 0.5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        TGatheringFrm tender;
        tender.setAmount(c.due);
        // Presetting tendered to equal the due makes the starting change 0.00.
        tender.setGatheringAmount(c.due);
        EXPECT_EQ(tender.ceReturn->text(), QStringLiteral("0.00"));
        int result = -1;
        // The zero-delay timer fires once exec has entered the dialog's modal loop, so the keys
        // reach a shown dialog.
        QTimer::singleShot(0, &tender, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&tender));
            if (*c.typed) {
                tender.ceGatheringAmount->selectAll();
                QTest::keyClicks(tender.ceGatheringAmount, QString::fromLatin1(c.typed));
            }
            QTest::keyClick(tender.ceGatheringAmount, Qt::Key_Return);
            // Return in the amount field must move focus to the Yes button.
            EXPECT_EQ(QApplication::focusWidget(), tender.btnYes);
            QTest::keyClick(tender.btnYes, Qt::Key_Y, Qt::ControlModifier);
            // A refused tender leaves the dialog visible; done(42) ends it with a code distinct
            // from Accepted, which the result check relies on.
            if (tender.isVisible())
                tender.done(42);
        });
        result = tender.exec();
        EXPECT_EQ(result, c.accepted ? int(QDialog::Accepted) : 42);
        EXPECT_NEAR(tender.returnAmount(), c.change, 1e-9);
    }
    // Across all cases, including the refused one, no message was recorded.
    EXPECT_TRUE(dialogs().texts().isEmpty());
}

TEST_F(SalePosDialogTest, LockOpensOnlyWithTheUsersPassword)
{
    TLockFrm lock;
    EXPECT_EQ(lock.lblOperator->text(), QStringLiteral("本界面已被收银员张三锁定，"));
    // Closing the dialog and pressing Escape must both leave it open. Each wrong entry (different
    // case, trailing space, empty, other text) must show the error message, select the whole field
    // and keep the dialog open. Only "pw", the hashed password seeded by the fixture, accepts.
    QTimer::singleShot(0, &lock, [&] {
        lock.close();
        QTest::keyClick(lock.edtPassword, Qt::Key_Escape);
        EXPECT_TRUE(lock.isVisible());
        for (const char *wrong : {"PW", "pw ", "", "x"}) {
            lock.edtPassword->setText(QString::fromLatin1(wrong));
            QTest::keyClick(lock.edtPassword, Qt::Key_Return);
            EXPECT_EQ(dialogs().lastText(), QStringLiteral("密码不正确！"));
            EXPECT_EQ(lock.edtPassword->selectedText(), lock.edtPassword->text());
            EXPECT_TRUE(lock.isVisible());
        }
        lock.edtPassword->setText(QStringLiteral("pw"));
        QTest::keyClick(lock.edtPassword, Qt::Key_Return);
    });
    EXPECT_EQ(lock.exec(), QDialog::Accepted);
    EXPECT_TRUE(lock.LockUnlocked);
}

TEST_F(SalePosDialogTest, LockWithAnEmptyPasswordOpensWithEnter)
{
    // With the stored password emptied, Return on the empty field is enough to accept.
    exec(QStringLiteral("update UserList set Password='' where User_ID=") + Sql::quoted(UserId));
    TLockFrm lock;
    QTimer::singleShot(0, &lock, [&] { QTest::keyClick(lock.edtPassword, Qt::Key_Return); });
    EXPECT_EQ(lock.exec(), QDialog::Accepted);
}

TEST_F(SalePosDialogTest, F10LocksTheCheckoutUntilUnlocked)
{
    openWindow();
    startSaleWith({ColaCode});
    bool keysBlocked = false;
    WhenModal<TLockFrm>([&](TLockFrm &lock) {
        // While the lock dialog is modal, F1 must not start a sale: the detail still has one line
        // and no message was recorded. After unlock, the global LockFrm is null again.
        QTest::keyClick(lock.edtPassword, Qt::Key_F1);
        keysBlocked = w().qryDetail->recordCount() == 1 && dialogs().texts().isEmpty();
        lock.edtPassword->setText(QStringLiteral("pw"));
        QTest::keyClick(lock.edtPassword, Qt::Key_Return);
    });
    press(Qt::Key_F10);
    EXPECT_TRUE(keysBlocked);
    EXPECT_EQ(LockFrm, nullptr);
}

TEST_F(SalePosDialogTest, HungListShowsTheRetailSalesOfTheWarehouseNewestFirst)
{
    // Inserts a sales row with Store_Dir -1, the given customer and department, and the hung flag.
    const auto hung = [this](const QString &number, const QString &customer, const QString &dept, bool isHung) {
        exec(QStringLiteral("insert into OperateMst(Operate_No, Operate_Type, Store_Dir, Customer_ID, Department_ID, Is_Hung)"
                            " values(%1,'销售发货',-1,%2,%3,%4)")
                 .arg(Sql::quoted(number), Sql::quoted(customer), Sql::quoted(dept), Sql::boolean(isHung)));
    };
    // Only 00001 and 00003 are hung, belong to the retail customer and are in Dept. 00002 is not
    // hung, 00004 is in another department and 00005 has another customer. The expected order is
    // 00003, then 00001.
    hung(QStringLiteral("XFA00001"), RetailCustomerKey, Dept, true);
    hung(QStringLiteral("XFA00003"), RetailCustomerKey, Dept, true);
    hung(QStringLiteral("XFA00002"), RetailCustomerKey, Dept, false);
    hung(QStringLiteral("XFB00004"), RetailCustomerKey, OtherDept, true);
    hung(QStringLiteral("XFA00005"), QStringLiteral("{C0000000-0000-0000-0000-000000000009}"), Dept, true);
    TFetchNoteFrm list;
    ASSERT_EQ(list.qrySingle->recordCount(), 2);
    EXPECT_EQ(list.cgdSingle->cellText(0, 1), QStringLiteral("XFA00003"));
    EXPECT_EQ(list.cgdSingle->cellText(1, 1), QStringLiteral("XFA00001"));
    EXPECT_EQ(list.cgdSingle->caption(0), QStringLiteral("销售日期"));
    EXPECT_EQ(list.cgdSingle->caption(4), QStringLiteral("营业员"));
}

} // namespace
