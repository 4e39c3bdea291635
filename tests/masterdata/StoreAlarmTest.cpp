/*
 * Checks the stock alarm window against rows put straight into the Store table. SetUp makes one
 * material and logs in to warehouse Dept with colour hidden and spec shown. showAlarm opens the
 * window through the main window's action, and listedSpecs reads back the listed rows by spec. A
 * window with nothing to report is expected to close itself, which shows as a null StoreAlarmFrm.
 */
#include "MasterdataFixture.h"

#include "frame/ActionOpeners.h"
#include "frame/MdiChild.h"
#include "frame/Public.h"
#include "masterdata/StoreAlarmFrm.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/SqlLiteral.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

namespace {

const QString Dept = QStringLiteral("{D0000000-0000-0000-0000-0000000000A1}");
const QString OtherDept = QStringLiteral("{D0000000-0000-0000-0000-0000000000A2}");

class StoreAlarmTest : public MasterdataTest
{
protected:
    void SetUp() override
    {
        MasterdataTest::SetUp();
        m_material = addMaterial(QStringLiteral("C100"), QStringLiteral("可乐"), {},
                                 addUnit(addUnitType(QStringLiteral("数量")), QStringLiteral("瓶")));
        PublicObj->DepartmentID = Dept;
        PublicObj->ShowColor = false;
        PublicObj->ShowSpec = true;
    }
    void TearDown() override
    {
        CloseAllMdiChildren();
        PublicObj->DepartmentID.clear();
        PublicObj->ShowSpec = false;
        MasterdataTest::TearDown();
    }

    // A stock row of the material told apart by its spec; "null" for a level leaves it unset.
    void addStock(const QString &spec, double qty, const QString &least, const QString &most,
                  const QString &department = Dept)
    {
        // least and most go into the SQL unquoted, so the text null becomes a NULL level and a
        // number stays a number.
        exec(QStringLiteral("insert into Store (Department_ID, Material_ID, Spec, Qty, Least_Qty, Most_Qty)"
                            " values (%1, %2, %3, %4, %5, %6)")
                 .arg(Sql::quoted(department), Sql::quoted(m_material), Sql::quoted(spec), Sql::number(qty), least, most));
    }

    // Opens the window as the main window does and lets a self-closing one go.
    TStoreAlarmFrm *showAlarm()
    {
        ActionOpeners::open(QStringLiteral("ShowStoreAlarm"));
        QCoreApplication::processEvents();
        // The window's close may only schedule its deletion; flushing deferred deletes destroys it
        // here, so StoreAlarmFrm reads as null for a window that closed itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return StoreAlarmFrm;
    }

    QStringList listedSpecs(const TStoreAlarmFrm *window) const
    {
        QStringList specs;
        for (int row = 0; row < window->qrySingle->recordCount(); ++row)
            specs << window->qrySingle->valueAt(row, window->qrySingle->fieldIndex(QStringLiteral("Spec"))).toString();
        return specs;
    }

    QString m_material;
};

} // namespace

TEST_F(StoreAlarmTest, ListsRowsOutsideTheirLevelsOnly)
{
    struct Case { const char *spec; double qty; const char *least; const char *most; bool listed; };
    // A row is listed exactly when Qty is under a set Least_Qty or over a set Most_Qty, and
    // equality is not listed. Levels at or below zero count as unset: -5 is under -1 and over -10,
    // yet it is not listed.
    const Case cases[] = {
        {"equal-lower", 10, "10", "null", false},
        {"below-lower", 9, "10", "null", true},
        {"above-upper", 21, "null", "20", true},
        {"equal-upper", 20, "null", "20", false},
        {"inside", 15, "10", "20", false},
        {"levels-zero", 0, "0", "0", false},
        {"levels-null", -5, "null", "null", false},
        {"levels-negative", -5, "-1", "-10", false},
    };
    for (const Case &c : cases)
        addStock(QString::fromUtf8(c.spec), c.qty, QString::fromUtf8(c.least), QString::fromUtf8(c.most));
    // This row is low against its level but belongs to OtherDept, so the Dept login must not see
    // it.
    addStock(QStringLiteral("other-warehouse"), 1, QStringLiteral("10"), QStringLiteral("null"), OtherDept);

    TStoreAlarmFrm *window = showAlarm();
    ASSERT_NE(window, nullptr);
    QStringList expected;
    for (const Case &c : cases)
        if (c.listed)
            expected << QString::fromUtf8(c.spec);
    // The list is sorted, so the window must list rows in spec order: above-upper, then
    // below-lower.
    expected.sort();
    EXPECT_EQ(listedSpecs(window), expected);

    GridView *grid = window->cgdSingle;
    EXPECT_EQ(window->windowTitle(), QStringLiteral("库存报警"));
    EXPECT_EQ(grid->caption(grid->columnOf(QStringLiteral("Least_Qty"))), QStringLiteral("最低库存"));
    // The footer covers the two listed rows: a count of 2, Qty 9 + 21 = 30, Least_Qty 10 (the
    // other is null) and Most_Qty 20.
    EXPECT_EQ(grid->footerValue(QStringLiteral("Material_No")).toInt(), 2);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("Qty")).toDouble(), 30);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("Least_Qty")).toDouble(), 10);
    EXPECT_DOUBLE_EQ(grid->footerValue(QStringLiteral("Most_Qty")).toDouble(), 20);
    // Colour and spec follow the warehouse's display flags.
    EXPECT_FALSE(grid->visibleColumns().contains(grid->columnOf(QStringLiteral("Color"))));
    // These columns follow ShowColor false and ShowSpec true from SetUp.
    EXPECT_TRUE(grid->visibleColumns().contains(grid->columnOf(QStringLiteral("Spec"))));
    EXPECT_FALSE(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable);

    // Shown again, the same window keeps its list.
    exec(QStringLiteral("update Store set Qty=10"));
    // Qty=10 would put every row inside its levels, so an unchanged list shows the open window is
    // reused without requerying.
    EXPECT_EQ(showAlarm(), window);
    EXPECT_EQ(listedSpecs(window), expected);
}

TEST_F(StoreAlarmTest, ClosesAtOnceWithNothingToReport)
{
    addStock(QStringLiteral("fine"), 10, QStringLiteral("5"), QStringLiteral("20"));
    // The only row is inside its levels, so the window closes itself and showAlarm returns null.
    EXPECT_EQ(showAlarm(), nullptr);

    addStock(QStringLiteral("low"), 1, QStringLiteral("5"), QStringLiteral("null"));
    PublicObj->DepartmentID.clear();   // logged in without a warehouse
    // The low row would be listed for a warehouse, but with no DepartmentID the window still
    // closes, and it shows no message.
    EXPECT_EQ(showAlarm(), nullptr);
    EXPECT_TRUE(dialogs().texts().isEmpty());
}
