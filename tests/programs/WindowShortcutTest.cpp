#include "support/DbTest.h"
#include "support/UiDriving.h"

#include "frame/MainFrm.h"
#include "frame/MdiChild.h"
#include "frame/Public.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include <memory>

namespace {

// The windows of the back office's main window that close with 返回(Q), by their actions.
struct ClosingWindow
{
    const char *action;
    const char *caption;
};

const ClosingWindow ClosingWindows[] = {
    {"atPurchaseIn", "采购收货"},     {"atSaleOut", "批发出货"},      {"atStoreIn", "商品入库"},
    {"atStoreOut", "商品出库"},       {"atTransfer", "库存调拨"},     {"atStoreCheck", "商品盘点"},
    {"atStoreFullCheck", "商品全面盘点"}, {"atPurchaseOrder", "采购订单"}, {"atSaleOrder", "批发订单"},
    {"atPayOut", "采购付款"},         {"atPayIn", "销售收款"},        {"atUnit", "单位定义"},
};

// The back office of the administrator, logged in to a warehouse of a shop with its units, in
// front.
class WindowShortcutTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        PublicObj->UserName = QStringLiteral("管理员");
        PublicObj->UserID = scalar(QStringLiteral("insert into UserList(User_Name) values('管理员') returning User_ID")).toString();
        PublicObj->DepartmentName = QStringLiteral("总店");
        PublicObj->DepartmentID =
            scalar(QStringLiteral("insert into Department(Department_Name) values('总店') returning Department_ID")).toString();
        exec(QStringLiteral("insert into UnitType(UnitType_Name) values('数量')"));
        main = std::make_unique<TMainFrm>();
        main->show();
        QApplication::setActiveWindow(main.get());
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        main.reset();
        DbTest::TearDown();
    }

    std::unique_ptr<TMainFrm> main;
};

} // namespace

// A window's shortcuts work whatever has the focus in it, also when nothing has it (no field is
// enabled: a payment window just opened, any window after a save).
TEST_F(WindowShortcutTest, EveryWindowWithAReturnClosesOnCtrlQWithNothingFocusedInIt)
{
    for (const ClosingWindow &closing : ClosingWindows) {
        SCOPED_TRACE(closing.caption);
        main->action(QString::fromLatin1(closing.action))->trigger();
        QMdiSubWindow *front = main->mdiArea->activeSubWindow();
        ASSERT_NE(front, nullptr);
        const QPointer<QWidget> window = front->widget();
        ASSERT_EQ(window->windowTitle(), QString::fromUtf8(closing.caption));
        // As when the window disables the field that has the focus.
        if (QWidget *focus = QApplication::focusWidget(); focus && window->isAncestorOf(focus))
            focus->clearFocus();

        PressKey(Qt::Key_Q, Qt::ControlModifier);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << "the window is still open";
        EXPECT_TRUE(dialogs().texts().isEmpty()) << dialogs().lastText().toStdString();
        CloseAllMdiChildren();
    }
}
