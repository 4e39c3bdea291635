#include "platform/GridView.h"
#include "platform/Recordset.h"
#include "platform/RecordsetModel.h"

#include <QSignalSpy>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

RecordsetPtr lines()
{
    auto rs = std::make_shared<Recordset>();
    rs->addField("Name", FieldType::String, 20);
    rs->addField("Qty", FieldType::Double);
    rs->loadRow({"a", 1.0});
    rs->loadRow({"b", 2.0});
    rs->first();
    return rs;
}

} // namespace

// A new line is told to the views as an inserted row: a view keeps its current row and its
// selection, and an edit of the line reaches it as a changed row.
TEST(GridRowSignals, AnAppendedRowKeepsAViewsCurrentRowAndSelection)
{
    const RecordsetPtr rs = lines();
    RecordsetModel model;
    model.setRecordset(rs);
    QTableView view;
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.selectionModel()->setCurrentIndex(model.index(0, 1), QItemSelectionModel::ClearAndSelect
                                                                  | QItemSelectionModel::Rows);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    rs->append();
    rs->setValue("Name", "c");
    rs->post();

    EXPECT_EQ(resets.count(), 0);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 2);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 2);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.index(2, 0).data().toString(), "c");
    EXPECT_EQ(view.currentIndex(), model.index(0, 1));
    EXPECT_TRUE(view.selectionModel()->isRowSelected(0, {}));
    EXPECT_FALSE(view.selectionModel()->isRowSelected(2, {}));
}

// The grid follows its recordset to the new line, and the footer's sums take it in; a
// dropped new line leaves the grid as it was.
TEST(GridRowSignals, TheGridFollowsAnAppendedLineAndItsSums)
{
    const RecordsetPtr rs = lines();
    GridView grid;
    grid.setRecordset(rs);
    grid.addFooterSummary("Qty");
    rs->append();
    rs->setValue("Name", "c");
    rs->setValue("Qty", 4.0);
    rs->post();
    EXPECT_EQ(grid.tableView()->currentIndex().row(), 2);
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_DOUBLE_EQ(grid.footerValue("Qty").toDouble(), 7.0);

    rs->append();
    rs->cancel();
    EXPECT_EQ(grid.model()->rowCount(), 3);
    EXPECT_EQ(grid.currentRow(), 2);
    EXPECT_DOUBLE_EQ(grid.footerValue("Qty").toDouble(), 7.0);
}
