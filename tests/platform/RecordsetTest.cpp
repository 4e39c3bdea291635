/*
 * Tests Recordset's edit cycle and the RecordsetModel over it. Each test builds a fresh pair of
 * stored rows with storedRows, drives them through setValue, post, append, deleteRow and the
 * cancel or accept calls, then checks the visible rows, each row's status, the old values and the
 * pending rows. Several tests also check hooks the recordset calls during that cycle: a check
 * before a post, defaults for a new row and the reset signal. The last test checks that the
 * model's setData counts a change only when the value differs.
 */
#include "platform/AppException.h"
#include "platform/Recordset.h"
#include "platform/RecordsetModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Two stored rows (K1 "a", K2 "b") and nothing pending.
RecordsetPtr storedRows()
{
    // Loaded rows count as stored, not pending, so a test's pending rows are only the ones it
    // makes itself.
    auto rs = std::make_shared<Recordset>();
    rs->addField("Row_ID", FieldType::String, 38);
    rs->addField("Name", FieldType::String, 20);
    rs->addField("Qty", FieldType::Double);
    rs->loadRow({"K1", "a", 1.0});
    rs->loadRow({"K2", "b", 2.0});
    // Makes K1 current, so a test that edits without moving changes K1.
    rs->first();
    return rs;
}

// Only rows recordCount reports are read, so deleted and filtered rows are left out of the list.
QStringList visibleIds(const Recordset &rs)
{
    QStringList ids;
    for (int row = 0; row < rs.recordCount(); ++row)
        ids << rs.valueAt(row, 0).toString();
    return ids;
}

} // namespace

TEST(Recordset, FieldLookupIgnoresCase)
{
    const RecordsetPtr rs = storedRows();
    EXPECT_EQ(rs->fieldIndex("QTY"), 2);
    EXPECT_EQ(rs->text("name"), "a");
    EXPECT_EQ(rs->fieldIndex("Missing"), -1);
    EXPECT_THROW(rs->value("Missing"), AppException);
}

TEST(Recordset, EditsInsertsAndDeletesStayPendingWithTheirStatus)
{
    const RecordsetPtr rs = storedRows();
    // Edits the current row K1; post keeps the edit as a pending modification.
    rs->setValue("Name", "a2");
    rs->post();
    rs->append();
    rs->setValue("Row_ID", "K3");
    rs->post();
    // Visible rows are K1, K2, K3 here, so row 1 is K2.
    rs->moveTo(1);
    rs->deleteRow();

    EXPECT_EQ(visibleIds(*rs), (QStringList{"K1", "K3"}));
    // The old value stays as read ("a") while the current value is "a2".
    EXPECT_EQ(rs->oldValueAt(0, 1), "a");
    EXPECT_EQ(rs->statusAt(0), UpdateStatus::Modified);
    // The pending rows, a deleted one with its values as read, also those a filter hides.
    rs->setRowFilter([](const Recordset &, int) { return false; });
    const std::vector<Recordset::PendingRow> pending = rs->pendingRows();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].status, UpdateStatus::Modified);
    EXPECT_EQ(pending[0].values.at(1), "a2");
    EXPECT_EQ(pending[1].status, UpdateStatus::Deleted);
    EXPECT_EQ(pending[1].values.at(0), "K2");
    EXPECT_EQ(pending[1].values.at(1), "b");
    EXPECT_EQ(pending[2].status, UpdateStatus::Inserted);
    EXPECT_EQ(pending[2].values.at(0), "K3");
    // An empty function removes the filter.
    rs->setRowFilter({});
    EXPECT_TRUE(rs->hasPendingChanges());

    // Accepting makes the current values the stored ones, so the old Name of K1 becomes "a2".
    rs->acceptChanges();
    EXPECT_FALSE(rs->hasPendingChanges());
    EXPECT_EQ(visibleIds(*rs), (QStringList{"K1", "K3"}));
    rs->first();
    EXPECT_EQ(rs->oldValue("Name"), "a2");
}

// Whoever hears that the rows changed wholesale (a grid, a window's handler reading the current
// row) finds the current row among the rows shown, and no current row only when none is shown.
TEST(Recordset, AResetFindsTheCurrentRowAmongTheRowsShown)
{
    const auto none = [](const Recordset &, int) { return false; };
    struct Case
    {
        const char *what;
        std::function<void(Recordset &)> step;
    };
    const Case cases[] = {
        {"the last row deleted", [](Recordset &rs) { rs.last(); rs.deleteRow(); }},
        {"a new last row deleted", [](Recordset &rs) {
             rs.append();
             rs.setValue("Row_ID", "K3");
             rs.post();
             rs.deleteRow();
         }},
        {"a new last row dropped", [](Recordset &rs) { rs.append(); rs.cancel(); }},
        {"a filter that shows no row", [none](Recordset &rs) { rs.last(); rs.setRowFilter(none); }},
        {"a filter that shows the rows again", [none](Recordset &rs) { rs.setRowFilter(none); rs.setRowFilter({}); }},
        {"deleted rows brought back", [](Recordset &rs) { rs.deleteRow(); rs.deleteRow(); rs.cancelChanges(); }},
    };
    // Each case starts from fresh rows, so one case's deletes or filter cannot reach the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RecordsetPtr rs = storedRows();
        int resets = 0;
        // The handler checks the current row while the reset is being reported, not only after the
        // step.
        QObject::connect(rs.get(), &Recordset::reset, [&] {
            ++resets;
            EXPECT_LT(rs->recNo(), rs->recordCount());
            EXPECT_EQ(rs->recNo() >= 0, !rs->isEmpty());
        });
        c.step(*rs);
        // Each step has to report at least one reset, or the handler's checks would never run.
        EXPECT_GT(resets, 0);
    }
}

TEST(Recordset, CancelChangesRestoresTheStoredRows)
{
    const RecordsetPtr rs = storedRows();
    // K1's Qty edit is never posted; cancelChanges has to undo it along with the unsaved K3 and
    // the deleted K2.
    rs->setValue("Qty", 5);
    rs->append();
    rs->setValue("Row_ID", "K3");
    rs->moveTo(1);
    rs->deleteRow();
    rs->cancelChanges();
    EXPECT_EQ(visibleIds(*rs), (QStringList{"K1", "K2"}));
    rs->first();
    EXPECT_EQ(rs->number("Qty"), 1.0);
    EXPECT_FALSE(rs->hasPendingChanges());
}

TEST(Recordset, DeletingAnUnsavedRowLeavesNothingPending)
{
    const RecordsetPtr rs = storedRows();
    rs->append();
    rs->setValue("Row_ID", "K3");
    rs->post();
    // An inserted row that is deleted before any accept leaves no trace, unlike the deleted stored
    // row in the test above.
    rs->deleteRow();
    EXPECT_FALSE(rs->hasPendingChanges());
    rs->append();
    rs->cancel();
    EXPECT_EQ(rs->recordCount(), 2);
    EXPECT_FALSE(rs->hasPendingChanges());
}

TEST(Recordset, RefusedPostKeepsTheEditAndMovingIsRefusedToo)
{
    const RecordsetPtr rs = storedRows();
    rs->setBeforePost([](Recordset &r) {
        if (r.number("Qty") < 0)
            throw AppException("数量不能为负！");
    });
    rs->setValue("Qty", -1);
    // Moving has to post the edit first; the hook throws, so the move is refused, the row stays in
    // Edit and the current row stays 0.
    EXPECT_THROW(rs->next(), AppException);
    EXPECT_EQ(rs->state(), Recordset::State::Edit);
    EXPECT_EQ(rs->recNo(), 0);
    // Cancel drops the refused value -1 and brings back the stored Qty 1.
    rs->cancel();
    EXPECT_EQ(rs->number("Qty"), 1.0);
    EXPECT_FALSE(rs->hasPendingChanges());
}

TEST(Recordset, NewRecordHookFillsDefaults)
{
    const RecordsetPtr rs = storedRows();
    // The hook runs inside append, before the test sets anything, so the new row already holds Qty
    // 1.
    rs->setOnNewRecord([](Recordset &r) { r.setValue("Qty", 1); });
    rs->append();
    EXPECT_EQ(rs->number("Qty"), 1.0);
    EXPECT_EQ(rs->status(), UpdateStatus::Inserted);
}

TEST(Recordset, BookmarksSurviveFiltersAndDeletes)
{
    const RecordsetPtr rs = storedRows();
    rs->moveTo(1);
    const auto mark = rs->bookmark();
    rs->first();
    // Deleting K1 moves K2 from row 1 to row 0, and the bookmark still finds it.
    rs->deleteRow();
    ASSERT_TRUE(rs->gotoBookmark(mark));
    EXPECT_EQ(rs->text("Row_ID"), "K2");
    // Column 1 is Name; no row holds "zz", so every row is hidden and the bookmark cannot be
    // reached.
    rs->setRowFilter([](const Recordset &r, int row) { return r.rawValue(row, 1) == "zz"; });
    EXPECT_TRUE(rs->isEmpty());
    EXPECT_FALSE(rs->gotoBookmark(mark));
}

TEST(Recordset, ValuesAreCoercedToTheFieldType)
{
    const RecordsetPtr rs = storedRows();
    rs->setValue("Qty", "2.5");
    EXPECT_EQ(rs->number("Qty"), 2.5);
    // An empty text stores null rather than 0; a text that is not a number throws.
    rs->setValue("Qty", "");
    EXPECT_TRUE(rs->isNull("Qty"));
    EXPECT_THROW(rs->setValue("Qty", "abc"), AppException);
}

TEST(Recordset, EofAfterTheLastRow)
{
    const RecordsetPtr rs = storedRows();
    int seen = 0;
    for (rs->first(); !rs->eof(); rs->next())
        ++seen;
    EXPECT_EQ(seen, 2);
    Recordset empty;
    empty.addField("A", FieldType::String);
    // With no rows, first leaves eof true at once, and reading a value throws.
    empty.first();
    EXPECT_TRUE(empty.eof());
    EXPECT_THROW(empty.value("A"), AppException);
}

// A value stored into a cell as the grid stores an editor changes the row only when it differs
// from what the cell holds; an empty text and no value are one to a person, whichever the cell
// holds and whichever the editor gives back.
TEST(RecordsetModel, OnlyAValueThatDiffersChangesTheRow)
{
    struct Case
    {
        const char *what;
        QVariant held;
        QVariant typed;
        bool change;
    };
    const Case cases[] = {
        {"empty text in an empty cell", QVariant(), QString(), false},
        {"no value in a cell holding an empty text", QString(""), QVariant(), false},
        {"the same text", QString("a"), QString("a"), false},
        {"an empty text over a text", QString("a"), QString(""), true},
        {"a text in an empty cell", QVariant(), QString("b"), true},
        {"a blank in an empty cell", QVariant(), QString(" "), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RecordsetPtr rs = storedRows();
        // The held value is posted and accepted, so nothing is pending before the model writes.
        rs->setValue("Name", c.held);
        rs->post();
        rs->acceptChanges();
        RecordsetModel model;
        model.setRecordset(rs);
        // setData reports success even when it changes nothing, so only hasPendingChanges tells
        // the cases apart.
        ASSERT_TRUE(model.setData(model.index(0, model.columnOf("Name")), c.typed, Qt::EditRole));
        EXPECT_EQ(rs->hasPendingChanges(), c.change);
    }
}
