#include "MasterdataFixture.h"
#include "support/UiDriving.h"

#include "frame/MdiChild.h"
#include "masterdata/ProviderFrm.h"
#include "masterdata/UnitDefineFrm.h"
#include "platform/GridView.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTest>

class UnitDefineFrmTest : public MasterdataTest
{
protected:
    void TearDown() override
    {
        delete UnitDefineFrm;
        MasterdataTest::TearDown();
    }

    TUnitDefineFrm &open()
    {
        return *ShowMdiChild(UnitDefineFrm);
    }

    void newUnit(TUnitDefineFrm &window, const QString &name)
    {
        window.atSubNewExecute();
        window.qryDetail->setValue(QStringLiteral("Unit_Name"), name);
        window.qryDetail->post();
    }
};

// A fresh database: no units, the pending type "数量" asks before closing, saving creates it
// together with the new unit (factor 1, the first type's key).
TEST_F(UnitDefineFrmTest, FirstRunCreatesQuantityType)
{
    TUnitDefineFrm &window = open();
    EXPECT_EQ(window.qryDetail->recordCount(), 0);
    dialogs().answerNo();
    EXPECT_FALSE(window.CanClose());
    EXPECT_TRUE(dialogs().shown(QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？")));

    newUnit(window, QStringLiteral("个"));
    window.atSaveExecute();
    EXPECT_EQ(scalar(QStringLiteral("select UnitType_Name from UnitType")).toString(), QStringLiteral("数量"));
    EXPECT_EQ(count(QStringLiteral("Unit"), QStringLiteral("Multiple=1 and UnitType_ID=(select UnitType_ID from UnitType)")), 1);
    EXPECT_TRUE(window.CanClose());
}

// Names are checked before anything is written; a refused save writes nothing and keeps
// the window's changes.
TEST_F(UnitDefineFrmTest, UnitNameChecks)
{
    struct Case { QStringList names; QString message; };
    const Case cases[] = {
        {{QStringLiteral("个"), QString()}, QStringLiteral("单位名称不允许为空！")},
        {{QStringLiteral("  ")}, QStringLiteral("单位名称不允许为空！")},
        {{QStringLiteral("箱"), QStringLiteral("个"), QStringLiteral("箱")},
         QStringLiteral("单位类别数量中不能出现相同的单位名称\"箱\"！")},
    };
    for (const Case &c : cases) {
        TUnitDefineFrm &window = open();
        for (const QString &name : c.names)
            newUnit(window, name);
        EXPECT_EQ(errorOf([&] { window.atSaveExecute(); }), c.message) << c.names.join(',').toStdString();
        EXPECT_EQ(count(QStringLiteral("Unit")), 0);
        EXPECT_EQ(count(QStringLiteral("UnitType")), 0);
        EXPECT_TRUE(window.qryDetail->hasPendingChanges());
        window.closeWithoutAsking();
        delete UnitDefineFrm;
    }
}

// A stored unit with factor 0 blocks every save; a stored unit cannot be removed, a new one can.
TEST_F(UnitDefineFrmTest, StoredUnitsAreKept)
{
    const QString type = addUnitType(QStringLiteral("数量"));
    addUnit(type, QStringLiteral("个"), 0);
    TUnitDefineFrm &window = open();
    EXPECT_EQ(errorOf([&] { window.atSaveExecute(); }), QStringLiteral("换算倍数必须大于零！"));

    dialogs().answerYes();
    EXPECT_EQ(errorOf([&] { window.atSubDeleteExecute(); }),
              QStringLiteral("此记录已保存至数据库，不允许删除，请标识为作废！"));
    newUnit(window, QStringLiteral("箱"));
    dialogs().answerYes();
    window.atSubDeleteExecute();
    EXPECT_EQ(window.qryDetail->recordCount(), 1);
}

// Enter on the flag cell of the last unit adds a unit.
TEST_F(UnitDefineFrmTest, EnterOnLastFlagCellAddsUnit)
{
    const QString type = addUnitType(QStringLiteral("数量"));
    addUnit(type, QStringLiteral("个"));
    TUnitDefineFrm &window = open();
    QTableView *table = window.cgdDetail->tableView();
    table->setCurrentIndex(table->model()->index(0, window.cgdDetail->columnOf(QStringLiteral("Is_Deleted"))));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(window.qryDetail->recordCount(), 2);
}

// Opened while another window is maximised (供应商资料 opens so), 单位定义 opens maximised too.
// It kept its small fixed size: buttons and grid in a block half-way down the left. It fills
// the window as the other dictionary windows do: the buttons along the top, the grid below them
// across the whole width, the rule at the bottom.
TEST_F(UnitDefineFrmTest, OpenedMaximisedItFillsItsWindow)
{
    QMdiArea area;
    area.resize(1024, 700);
    area.show();
    TMdiChildFrm::setMdiArea(&area);
    ShowMdiChild(ProviderFrm);
    TUnitDefineFrm &window = open();
    TMdiChildFrm::setMdiArea(nullptr);
    ASSERT_TRUE(window.subWindow()->isMaximized());
    QCoreApplication::processEvents();

    const QRect inside = window.contentsRect();
    const QRect grid = window.cgdDetail->geometry();
    const QPushButton *button = window.findChild<QPushButton *>();
    const QLabel *rule = nullptr;
    for (const QLabel *label : window.findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("相同类别的单位")))
            rule = label;
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(window.size(), window.subWindow()->contentsRect().size());
    EXPECT_LT(button->geometry().top(), 20);
    EXPECT_GT(grid.width(), inside.width() - 40);
    EXPECT_GT(grid.height(), inside.height() - 4 * button->height() - rule->height());
    EXPECT_GT(rule->geometry().bottom(), inside.bottom() - 20);
    CloseAllMdiChildren();
}

// Closing asks about a remark typed on the second unit; answered No, the window stays as the
// person left it: the same cell current, the remark there. Cutting the units' link for the
// question reset the grid, and the current unit was back on the first row.
TEST_F(UnitDefineFrmTest, AClosingAnsweredNoLeavesTheGridAsItWas)
{
    const QString type = addUnitType(QStringLiteral("数量"));
    for (const QString &name : {QStringLiteral("个"), QStringLiteral("箱"), QStringLiteral("瓶")})
        addUnit(type, name);
    TUnitDefineFrm &window = open();
    QApplication::setActiveWindow(&window);
    QTableView *table = window.cgdDetail->tableView();
    ASSERT_TRUE(TypeIntoCell(window.cgdDetail, 1, QStringLiteral("Remark"), QStringLiteral("整箱")));
    const QModelIndex cell = table->currentIndex();
    ASSERT_EQ(cell.row(), 1);

    dialogs().answerNo();
    QTest::keyClick(table, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs().shown(QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？")));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(table->currentIndex(), cell);
    EXPECT_EQ(window.qryDetail->recNo(), 1);
    EXPECT_EQ(window.cgdDetail->cellText(1, cell.column()), QStringLiteral("整箱"));
}
