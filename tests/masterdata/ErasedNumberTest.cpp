/*
 * Drives the customer and provider windows through the real user interface to check the
 * opening-balance dialog. Each case types a code and name into a new grid row. It then opens the
 * dialog from the tool button of the Init_Amount cell. Inside the modal callback it types and
 * erases a number, then presses OK and Enter. Refusals are read from the recorded message boxes.
 * Cancel then leaves the row's balance null, and Ctrl+S refuses the save with no row inserted.
 */
#include "MasterdataFixture.h"
#include "support/BoxDriving.h"
#include "support/UiDriving.h"

#include "frame/MdiChild.h"
#include "masterdata/CustomerFrm.h"
#include "masterdata/InitAmountFrm.h"
#include "masterdata/ProviderFrm.h"
#include "platform/GridView.h"

#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include <functional>

namespace {

class ErasedNumberTest : public MasterdataTest
{
protected:
    // Open MDI children are closed first, then the base fixture tears down the database state.
    void TearDown() override
    {
        CloseAllMdiChildren();
        MasterdataTest::TearDown();
    }

    // Compares the full caption, mnemonic marker included, and returns null when no button
    // matches.
    static QPushButton *button(QWidget *dialog, const QString &caption)
    {
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == caption)
                return button;
        }
        return nullptr;
    }
};

} // namespace

// The opening balance typed and then erased is no balance: 确定, and Enter in the box, refuse it
// by name and keep the dialog with the box empty to be filled; cancelled, the row has no
// balance, and 保存 stores nothing.
TEST_F(ErasedNumberTest, AnErasedOpeningBalanceIsRefusedAndNeverStored)
{
    struct Case
    {
        const char *what;
        // The cast lets both window types share the grid and query members of TRecordGridFrm.
        std::function<TRecordGridFrm *()> open;
        QString code;
    };
    const Case cases[] = {
        {"客户资料", [] { return static_cast<TRecordGridFrm *>(ShowMdiChild(CustomerFrm)); }, QStringLiteral("C09")},
        {"供应商资料", [] { return static_cast<TRecordGridFrm *>(ShowMdiChild(ProviderFrm)); }, QStringLiteral("P09")},
    };
    const QString refusal = QStringLiteral("初始结欠金额不允许为空！");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared per case, so the two expected refusals count only messages raised by this
        // window.
        dialogs().clear();
        TRecordGridFrm *window = c.open();
        BringToFront(window);
        GridView *grid = window->cgdSingle;
        QTest::keyClick(grid->tableView(), Qt::Key_N, Qt::ControlModifier);
        ASSERT_TRUE(TypeIntoCell(grid, 0, QStringLiteral("Customer_No"), c.code));
        ASSERT_TRUE(TypeIntoCell(grid, 0, QStringLiteral("Customer_Name"), QStringLiteral("南街商店")));

        bool shown = false;
        // Registered before the tool button is clicked, because the dialog is modal and its checks
        // must run while it is open.
        WhenModal<TInitAmountFrm>([&](TInitAmountFrm &dialog) {
            shown = true;
            NumberBox *box = dialog.ceInitAmount;
            TypeThenErase(box, QStringLiteral("77"));
            QTest::mouseClick(button(&dialog, QStringLiteral("确定(Y)")), Qt::LeftButton);
            QTest::keyClick(box, Qt::Key_Return);
            // Two refusals: one from the OK button and one from Enter in the box. The box stays
            // empty and keeps focus for a new value.
            EXPECT_EQ(dialogs().texts(), QStringList({refusal, refusal}));
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(box->cleanText(), QString());
            EXPECT_EQ(dialog.focusWidget(), box);
            QTest::mouseClick(button(&dialog, QStringLiteral("取消(N)")), Qt::LeftButton);
        });
        QWidget *cell = OpenCellEditor(grid, 0, QStringLiteral("Init_Amount"));
        ASSERT_NE(cell, nullptr);
        QTest::mouseClick(cell->findChild<QToolButton *>(), Qt::LeftButton);
        // Lets pending events run before the dialog's effects are checked.
        QCoreApplication::processEvents();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(window->qrySingle->isNull(QStringLiteral("Init_Amount")));

        dialogs().clear();
        BringToFront(window);
        QTest::keyClick(grid->tableView(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("未设定初始结欠金额！")});
        // Zero rows with the case's code proves the refused save inserted nothing.
        EXPECT_EQ(count(QStringLiteral("Customer"), QStringLiteral("Customer_No='%1'").arg(c.code)), 0);
    }
}
