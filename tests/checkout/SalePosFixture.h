#pragma once

#include "support/DbTest.h"
#include "support/TestKeys.h"
#include "support/UiDriving.h"

#include "checkout/CustomerDisplay.h"
#include "checkout/SalePOSFrm.h"

#include <QApplication>
#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

class TGatheringFrm;

// A shop with a warehouse, the retail customer, a unit, a salesperson, a member and three
// materials with retail and member prices; the cashier is logged in to the warehouse and the
// checkout window is open and active.
class SalePosTest : public DbTest, protected TestKeys
{
protected:
    static inline const QString UserId = QStringLiteral("{A0000000-0000-0000-0000-000000000001}");
    static inline const QString ColaCode = QStringLiteral("6901234567892");
    static inline const QString TeaCode = QStringLiteral("T100");
    static inline const QString CakeCode = QStringLiteral("K200");
    static inline const QString Card = QStringLiteral("VIP001");

    void SetUp() override;
    void TearDown() override;

    // The window as the back office opens it (not modal here, so the test can drive it).
    void openWindow();
    TSalePOSFrm &w() { return *m_window; }
    void closeWindow();

    void activate();
    // Keys as the cashier presses them, to the focused box.
    void press(int key);
    // A barcode scanner: the code and Enter, typed at once.
    void scan(const QString &code);
    // Types a value into the box the key shows, then Enter.
    void enterValue(int showKey, const QString &text);
    // The key, with `answer` run on the tender dialog if one comes up while the key runs; an
    // answer never outlives its key (a key that stores without the dialog leaves none behind
    // for a later test's tender).
    void pressWithTender(int key, const std::function<void(TGatheringFrm &)> &answer);
    // F12 with the tender dialog answered: `tendered` typed (empty: the due amount kept) and confirmed.
    void checkout(const QString &tendered = {});
    void startSaleWith(const QStringList &codes);

    void setOption(const QString &column, const QString &value);
    QString lastError() const;
    QString lineText(const QString &field, int row);
    double lineNumber(const QString &field, int row);
    double stockQty(const QString &material);

    std::unique_ptr<CustomerDisplayScope> m_display;
    std::unique_ptr<TSalePOSFrm> m_window;
};
