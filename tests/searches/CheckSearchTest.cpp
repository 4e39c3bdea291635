/*
 * Tests the stock-check search window. The fixture writes check sheets straight into the database
 * for the login warehouse and for another one. The test then opens the window, browses, and reads
 * two things: the master recordset, to see which sheets are listed and in what order, and the
 * detail grid's footer, to see which quantities are summed.
 */
#include "SearchTest.h"

#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"
#include "searches/CheckSearchFrm.h"

#include <QAction>

namespace {

class CheckSearchTest : public SearchTest
{
protected:
    // A check sheet of `department` with one counted line of Tea.
    void writeSheet(const QString &number, const QString &department, bool hung)
    {
        // The sheet key is the number wrapped in braces, so each number gives its own distinct
        // OperateMst_ID.
        const QString id = "{" + number + "}";
        // The sheet is first written with Is_Hung true. Only after its line exists does the update
        // at the end set the state the caller asked for.
        exec(QStringLiteral("insert into OperateMst(OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date,"
                            " Is_Hung, Department_ID) values(%1,%2,'盘点',1,localtimestamp(0)::date,true,%3)")
                 .arg(Sql::quoted(id), Sql::quoted(number), Sql::quoted(department)));
        // The line's difference is the counted quantity minus the book quantity: 3 - 5 = -2.
        exec(QStringLiteral("insert into CheckDtl(OperateMst_ID, Material_ID, Unit_ID, Store_Qty, Check_Qty, Qty)"
                             " values(%1,%2,%3,5,3,-2)").arg(Sql::quoted(id), Sql::quoted(Tea), Sql::quoted(Piece)));
        exec(QStringLiteral("update OperateMst set Is_Hung=%1 where OperateMst_ID=%2").arg(Sql::boolean(hung), Sql::quoted(id)));
    }
};

} // namespace

// The sheets of the login warehouse, posted and hung, newest number first, with the sums of
// book, counted and difference quantities and no amount; no hang action.
TEST_F(CheckSearchTest, ListsTheWarehousesCheckSheets)
{
    writeSheet("PDA26010100001", Dept, false);
    writeSheet("PDA26010100002", Dept, true);
    // This sheet belongs to another department, so it must not be listed. That is why the
    // recordset below holds 2 rows, not 3.
    writeSheet("PDB26010100001", OtherDept, false);
    TCheckSearchFrm *window = ShowMdiChild(CheckSearchFrm);
    EXPECT_EQ(window->windowTitle(), "盘点查询");
    EXPECT_FALSE(window->atHang->isVisible());
    ASSERT_EQ(failure(window->atBrowse), "");
    Recordset &master = window->qryMaster.rs();
    ASSERT_EQ(master.recordCount(), 2);
    // The hung sheet ...002 is listed before the posted ...001. This shows that both states are
    // listed, newest number first.
    EXPECT_EQ(master.valueAt(0, master.fieldIndex("Operate_No")).toString(), "PDA26010100002");
    EXPECT_EQ(master.valueAt(1, master.fieldIndex("Operate_No")).toString(), "PDA26010100001");
    QStringList sums;
    for (const GridView::Summary &summary : window->cgdDetail->footerSummaries())
        sums << summary.field;
    // The detail footer sums exactly these three quantity fields, in this order, and no amount
    // field.
    EXPECT_EQ(sums, QStringList({"Store_Qty", "Check_Qty", "Qty"}));
    EXPECT_EQ(window->cgdDetail->caption(window->cgdDetail->columnOf("Check_Qty")), "实盘数量");
    window->grab().save("/tmp/check-search.png");
}
