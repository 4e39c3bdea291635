#include "AdminFixture.h"
#include "support/BoxDriving.h"

#include "admin/OptionFrm.h"

#include <QTabBar>
#include <QTabWidget>

namespace {

class ErasedPortTest : public AdminTest
{
protected:
    int storedPort() { return scalar(QStringLiteral("select Display_COM from Options")).toInt(); }
};

} // namespace

// The display's port typed and then erased, or typed as 0, is no port: 保存, after the box was
// left, refuses it by name, the stored port stays the program's, and the box keeps what it
// shows, with the focus, to be put right; the port typed in then is saved.
TEST_F(ErasedPortTest, AnErasedOrImpossiblePortIsRefusedAndTheStoredOneStays)
{
    struct Case
    {
        const char *what;
        const char *typed;      // after the erasing
        QString refusal;
    };
    const Case cases[] = {
        {"erased", "", QStringLiteral("端口不允许为空！")},
        {"port 0", "0", QStringLiteral("端口必须在1与8之间！")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("update Options set Display_COM=1"));
        PublicObj->LoadOptions();
        dialogs().clear();
        TOptionFrm frm;
        BringToFront(&frm);
        QTabBar *pages = frm.pgcOption->tabBar();
        QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(1).center());
        WholeNumberBox *port = frm.speDisplayCOM;

        TypeThenErase(port, QStringLiteral("5"));
        QTest::keyClicks(port, QString::fromLatin1(c.typed));
        QTest::keyClick(port, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), port);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(dialogs().texts(), QStringList{c.refusal});
        EXPECT_EQ(storedPort(), 1);
        EXPECT_EQ(PublicObj->DisplayCOM, 1);
        EXPECT_TRUE(frm.isVisible());
        EXPECT_EQ(port->cleanText(), QString::fromLatin1(c.typed));
        EXPECT_EQ(QApplication::focusWidget(), port);

        QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(port, QStringLiteral("3"));
        QTest::keyClick(port, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("数据保存成功！"));
        EXPECT_EQ(storedPort(), 3);
        EXPECT_EQ(PublicObj->DisplayCOM, 3);
    }
}
