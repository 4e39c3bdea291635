/*
 * Implements the checkout fixture and its helpers. SetUp seeds departments, the retail customer, a
 * unit, three materials, operators, a member, a user with a hashed password and exactly one
 * options row. It then fills the PublicObj session fields and creates the display scope. Key
 * helpers first re-activate the window when a dialog has just taken activation, then send keys to
 * the focused widget. pressWithTender answers the tender dialog from inside its modal loop by
 * polling. TearDown destroys the window, then the display scope, then the database state.
 */
#include "SalePosFixture.h"

#include "checkout/GatheringFrm.h"
#include "frame/Public.h"
#include "platform/PasswordHash.h"
#include "platform/SqlLiteral.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

void SalePosTest::SetUp()
{
    DbTest::SetUp();
    exec(QStringLiteral("insert into Department(Department_ID, Department_No, Department_Name) values(%1,'A','总店'),"
                        " (%2,'B','分店')").arg(Sql::quoted(Dept), Sql::quoted(OtherDept)));
    exec(QStringLiteral("insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type)"
                        " values(%1,'0','零售','客户')").arg(Sql::quoted(RetailCustomerKey)));
    exec(QStringLiteral("insert into Unit(Unit_ID, Unit_Name) values(%1,'瓶')").arg(Sql::quoted(Piece)));
    // Placeholders %1 to %3 are material IDs, %4 to %6 their codes and %7 the unit. Cola retails
    // at 10 with member price 8 and promotion price 9. Tea retails at 20 with no promotion. Cake
    // has all prices 0.
    exec(QStringLiteral("insert into Material(Material_ID, Material_No, Material_Name, Unit_ID, Std_Price, Retail_Price,"
                        " Member_Price, Promotion_Price) values"
                        " (%1,%4,'可乐',%7,2,10,8,9), (%2,%5,'绿茶',%7,3,20,18,0), (%3,%6,'蛋糕',%7,5,0,0,0)")
             .arg(Sql::quoted(Cola), Sql::quoted(Tea), Sql::quoted(Cake), Sql::quoted(ColaCode), Sql::quoted(TeaCode),
                  Sql::quoted(CakeCode), Sql::quoted(Piece)));
    exec(QStringLiteral("insert into Operator(Operator_Name) values('小李'), ('小王')"));
    exec(QStringLiteral("insert into Member(Card_No, Member_Name) values(%1,'王五')").arg(Sql::quoted(Card)));
    // The stored password is the hash of "pw", which the lock tests type to unlock.
    exec(QStringLiteral("insert into UserList(User_ID, User_Name, Password) values(%1,'张三',%2)")
             .arg(Sql::quoted(UserId), Sql::quoted(PasswordHash::make(QStringLiteral("pw")))));
    // Delete then insert leaves a single Options row, so setOption's update, which has no where
    // clause, changes only that row.
    exec(QStringLiteral("delete from Options"));
    exec(QStringLiteral("insert into Options(Is_SupportTicket) values(false)"));
    PublicObj->DepartmentID = Dept;
    PublicObj->DepartmentName = QStringLiteral("总店");
    PublicObj->UserName = QStringLiteral("张三");
    PublicObj->UserID = UserId;
    PublicObj->RetailCustomerID = RetailCustomerKey;
    m_display = std::make_unique<CustomerDisplayScope>();
}

void SalePosTest::TearDown()
{
    // The window goes first, so it is destroyed while the display scope and the database still
    // exist.
    m_window.reset();
    m_display.reset();
    DbTest::TearDown();
}

void SalePosTest::openWindow()
{
    // Assigning a new window destroys any window a previous openWindow left open.
    m_window = std::make_unique<TSalePOSFrm>();
    m_window->show();
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    // Lets queued events from showing the window run before any key is sent.
    QCoreApplication::processEvents();
}

void SalePosTest::closeWindow()
{
    m_window.reset();
}

// After a modal dialog the platform gives the window back its activation a moment later.
void SalePosTest::activate()
{
    // Acts only when the window is visible but inactive, as right after a modal closes. A closed
    // or hidden window is left alone.
    if (m_window->isVisible() && !m_window->isActiveWindow()) {
        m_window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }
}

void SalePosTest::press(int key)
{
    activate();
    QWidget *target = QApplication::focusWidget();
    // Keys go to the focused widget, falling back to the window when nothing has focus.
    QTest::keyClick(target ? target : m_window.get(), Qt::Key(key));
}

void SalePosTest::scan(const QString &code)
{
    activate();
    QWidget *target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClicks(target, code);
    // Focus is read again after typing, so Return reaches whichever widget holds focus then.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

void SalePosTest::enterValue(int showKey, const QString &text)
{
    activate();
    press(showKey);
    // The show key must leave a QLineEdit focused; selecting all lets the typed text replace its
    // current value.
    auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(box, nullptr);
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

void SalePosTest::pressWithTender(int key, const std::function<void(TGatheringFrm &)> &answer)
{
    // A zero-interval timer fires on every pass of the event loop, including inside the dialog's
    // modal loop. The first time the active modal widget is a TGatheringFrm, polling stops and
    // answer runs. The timer lives on the stack; press returns only after the modal loop ends, so
    // the captures stay valid.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *tender = qobject_cast<TGatheringFrm *>(QApplication::activeModalWidget());
        if (!tender)
            return;
        poll.stop();
        // Makes the tender dialog active so that the key clicks reach it.
        QApplication::setActiveWindow(tender);
        answer(*tender);
    });
    poll.start(0);
    press(key);
}

void SalePosTest::checkout(const QString &tendered)
{
    pressWithTender(Qt::Key_F12, [tendered](TGatheringFrm &tender) {
        // Empty text keeps the prefilled tendered amount, which equals the due.
        if (!tendered.isEmpty()) {
            tender.ceGatheringAmount->selectAll();
            QTest::keyClicks(tender.ceGatheringAmount, tendered);
        }
        QTest::keyClick(tender.ceGatheringAmount, Qt::Key_Return);
        QTest::keyClick(tender.btnYes, Qt::Key_Return);
        // If the confirm did not close the dialog, rejecting it ends the modal loop so that press
        // returns.
        if (tender.isVisible())
            tender.done(QDialog::Rejected);
    });
}

void SalePosTest::startSaleWith(const QStringList &codes)
{
    press(Qt::Key_F1);
    for (const QString &code : codes)
        scan(code);
}

void SalePosTest::setOption(const QString &column, const QString &value)
{
    // The value is pasted into the SQL unquoted, so callers pass literals such as true, false or
    // 2.
    exec(QStringLiteral("update Options set %1=%2").arg(column, value));
}

QString SalePosTest::lastError() const
{
    // dialogs() is non-const, hence the const_cast. The function returns the last recorded text,
    // or an empty string when none was recorded.
    const auto &records = const_cast<SalePosTest *>(this)->dialogs().records();
    return records.empty() ? QString() : records.back().text;
}

QString SalePosTest::lineText(const QString &field, int row)
{
    return w().qryDetail->valueAt(row, w().qryDetail->fieldIndex(field)).toString();
}

double SalePosTest::lineNumber(const QString &field, int row)
{
    return w().qryDetail->valueAt(row, w().qryDetail->fieldIndex(field)).toDouble();
}

double SalePosTest::stockQty(const QString &material)
{
    // coalesce makes a material with no Store rows read as 0 rather than null.
    return scalar(QStringLiteral("select coalesce(sum(Qty),0) from Store where Department_ID=%1 and Material_ID=%2")
                      .arg(Sql::quoted(Dept), Sql::quoted(material))).toDouble();
}
