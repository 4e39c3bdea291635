/*
 * Tests the two purchase-receipt search windows, one listing hung receipts and one listing posted
 * ones, on top of the SearchTest fixture, which writes documents, queues dialog answers and reads
 * the database back. The helpers here do four things: open either window, browse today's range on
 * a chosen page, focus a document's row on the layered page, and flatten the detail recordset into
 * text. Most tests follow one order: write receipts, open a search, Browse, focus, then trigger an
 * action through failure(), whose result is compared with the message the action should report
 * (empty for none). Dialog answers are queued before the action that asks for them. The rights
 * fixture at the end adds a main window whose disabled receipt action withdraws the write actions.
 */
#include "SearchTest.h"

#include "documents/PurchaseInFrm.h"
#include "frame/ActionOpeners.h"
#include "frame/MainFrm.h"
#include "frame/Public.h"
#include "frame/QueryFrm.h"
#include "platform/GridView.h"
#include "searches/PurchaseInSearchFrm.h"
#include "searches/PurchaseInXSearchFrm.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Fixture adding helpers that reach into a TDocumentSearchFrm's pages, queries and grids, so each
// test needs only its data and the action under test.
class PurchaseInSearchTest : public SearchTest
{
protected:
    // The X window is the hung-receipt search and the other is the posted one, as the opening
    // test's captions and actions show; search(hung) picks between them for table-driven cases.
    TDocumentSearchFrm *hungSearch() { return ShowMdiChild(PurchaseInXSearchFrm); }
    TDocumentSearchFrm *postedSearch() { return ShowMdiChild(PurchaseInSearchFrm); }
    TDocumentSearchFrm *search(bool hung) { return hung ? hungSearch() : postedSearch(); }

    // Browse of today on a page of a search.
    static void browseToday(TDocumentSearchFrm *window, int page = TDocumentSearchFrm::MasterDetailPage)
    {
        // The page is set before Browse because Browse queries only the page in front; the layered
        // page's query is left as it was when the detailed page is browsed, as the Browse test
        // checks.
        window->pcView->setCurrentIndex(page);
        window->deFromDate->setDate(QDate::currentDate());
        window->deToDate->setDate(QDate::currentDate());
        // An ASSERT in a void helper returns only from the helper, so the calling test keeps
        // running after a failed Browse and its next checks report the effects.
        ASSERT_EQ(failure(window->atBrowse), "");
    }

    static void focusDocument(TDocumentSearchFrm *window, const QString &id)
    {
        // keys() gives the document ids in recordset order, and indexOf gives -1 for an unlisted
        // id, which the ASSERT stops. The row number is used as the grid row, so grid rows are
        // taken to follow recordset order.
        const int row = int(keys(window->qryMaster.recordset()).indexOf(id));
        ASSERT_GE(row, 0);
        // Moving the master grid's current row is what requeries the detail lines for that
        // document, as DetailLinesFollowTheFocusedDocument shows.
        window->cgdMaster->setCurrentRow(row);
    }

    static QString lines(TDocumentSearchFrm *window)
    {
        QStringList result;
        const RecordsetPtr rows = window->qryDetail.recordset();
        // Each line becomes material number, "x", then quantity. QString::number prints a whole
        // double without decimals, so Cola 5 and Tea 1 come out as "C100x5 T100x1".
        for (int row = 0; row < rows->recordCount(); ++row)
            result << rows->valueAt(row, rows->fieldIndex("Material_No")).toString() + "x"
                    + QString::number(rows->valueAt(row, rows->fieldIndex("Qty")).toDouble());
        return result.join(' ');
    }

    // A member of a workbook (zip) as text.
    static QString workbookPart(const QString &path, const QString &member)
    {
        // Reads one member of the zip container straight to stdout through the unzip tool, which
        // must be on PATH. A non-zero exit, such as for a missing file or a file that is not a
        // zip, gives an empty string, and the overwrite test reads empty as "not a workbook".
        QProcess unzip;
        unzip.start("unzip", {"-p", path, member});
        unzip.waitForFinished();
        return unzip.exitCode() == 0 ? QString::fromUtf8(unzip.readAllStandardOutput()) : QString();
    }
};

// ---------------------------------------------------------------- opening

TEST_F(PurchaseInSearchTest, MainWindowActionsOpenOneWindowEachOnTheLayeredPageWithColumnsButNoRows)
{
    // Both main-window actions are opened twice. The second open must bring back the same window,
    // and nothing should ask a question while opening.
    struct Case { const char *action; bool hung; const char *caption; };
    for (const Case &c : {Case{"atPurchaseInHangSearch", true, "采购收货挂单查询"},
                          Case{"atPurchaseInSearch", false, "采购收货单查询"}}) {
        SCOPED_TRACE(c.action);
        ActionOpeners::open(c.action);
        TDocumentSearchFrm *window = c.hung ? static_cast<TDocumentSearchFrm *>(PurchaseInXSearchFrm)
                                            : static_cast<TDocumentSearchFrm *>(PurchaseInSearchFrm);
        ASSERT_NE(window, nullptr);
        // Reopening through the action must return the existing window rather than create a second
        // one.
        ActionOpeners::open(c.action);
        EXPECT_EQ(window, c.hung ? static_cast<TDocumentSearchFrm *>(PurchaseInXSearchFrm)
                                 : static_cast<TDocumentSearchFrm *>(PurchaseInSearchFrm));
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(window->pcView->currentIndex(), 0);
        EXPECT_EQ(window->deFromDate->date(), QDate::currentDate());
        EXPECT_EQ(window->deToDate->date(), QDate::currentDate());
        // Modify exists only on the hung search and hang only on the posted one, so code that
        // triggers either must allow for a null action.
        EXPECT_EQ(window->atModify != nullptr, c.hung);
        EXPECT_EQ(window->atHang != nullptr, !c.hung);
        for (GridView *grid : {window->cgdMaster, window->cgdDetail, window->cgdSingle}) {
            EXPECT_GT(grid->columnCount(), 3);
            EXPECT_EQ(grid->rowCount(), 0);
            // Internal key and state columns must stay out of every grid even though the queries
            // return them.
            EXPECT_FALSE(grid->hasColumn("OperateMst_ID"));
            EXPECT_FALSE(grid->hasColumn("Is_Hung"));
        }
        EXPECT_EQ(window->cgdMaster->caption(window->cgdMaster->columnOf("Operate_No")), "单据号");
        EXPECT_EQ(window->cgdDetail->caption(window->cgdDetail->columnOf("Material_Name")), "商品名称");
        EXPECT_TRUE(window->cgdDetail->hasFooter());
        EXPECT_FALSE(window->cgdMaster->hasFooter());
        // The detailed grid is built with two group summaries when it opens, before any Browse has
        // run.
        EXPECT_EQ(window->cgdSingle->groupSummaries().size(), 2);
    }
    EXPECT_TRUE(dialogs().records().empty());
}

// Opened while the server is down, the window shows the error and stays empty; once the server
// is back, the first Browse sets its grids up as an opening would have, on the page in front.
TEST_F(PurchaseInSearchTest, AWindowOpenedWhileTheServerIsDownGetsItsOwnLayoutOnceItIsBack)
{
    // The receipt is written while the server is still up, so it is there to be listed once the
    // server comes back.
    const QString receipt = writeReceipt({{Cola, 5, 2}}, true);
    takeServerAway();
    TDocumentSearchFrm *window = hungSearch();
    const QString connectionFailed = QStringLiteral("连接服务器失败，请检查服务器是否已启动！");
    EXPECT_EQ(dialogs().lastText(), connectionFailed);
    // Browse while the server is still away reports the same connection text again and builds
    // nothing.
    EXPECT_EQ(failure(window->atBrowse), connectionFailed);   // still down

    bringServerBack();
    // The first successful Browse runs on the detailed page, so the layout must be built for all
    // three grids, not only for the page in front.
    browseToday(window, TDocumentSearchFrm::SinglePage);
    EXPECT_EQ(window->pcView->currentIndex(), int(TDocumentSearchFrm::SinglePage));
    EXPECT_EQ(keys(window->qrySingle.recordset()), QStringList{receipt});
    browseToday(window);
    EXPECT_EQ(keys(window->qryMaster.recordset()), QStringList{receipt});
    // The lambda captures window by reference, so after the pointer is reassigned below it
    // describes the newly opened window. It records field=caption for every column plus the
    // summary counts of each grid.
    const auto layout = [&window] {
        QStringList shown;
        for (GridView *grid : {window->cgdMaster, window->cgdDetail, window->cgdSingle}) {
            for (int column = 0; column < grid->columnCount(); ++column)
                shown << grid->columnField(column) + QLatin1Char('=') + grid->caption(column);
            shown << QStringLiteral("footer %1, groups %2").arg(grid->footerSummaries().size()).arg(grid->groupSummaries().size());
        }
        return shown << QStringLiteral("group choices %1").arg(window->cmbSingleGroup->count());
    };
    for (GridView *grid : {window->cgdMaster, window->cgdDetail, window->cgdSingle}) {
        EXPECT_GT(grid->columnCount(), 3);
        EXPECT_FALSE(grid->hasColumn("OperateMst_ID"));
        EXPECT_FALSE(grid->hasColumn("Department_ID"));
    }
    EXPECT_EQ(window->cgdMaster->caption(window->cgdMaster->columnOf("Operate_No")), "单据号");
    EXPECT_TRUE(window->cgdDetail->hasFooter());
    EXPECT_FALSE(window->cgdMaster->hasFooter());
    EXPECT_EQ(window->cgdSingle->groupSummaries().size(), 2);
    // The grouping combo holds one entry more than the detailed grid has columns; a second layout
    // build would upset this count.
    EXPECT_EQ(window->cmbSingleGroup->count(), window->cgdSingle->columnCount() + 1);
    // Snapshot of the layout built late, to compare with one built at a normal opening.
    const QStringList repaired = layout();

    // The same layout as a window opened with the server up, and built once only.
    window->close();
    // Deferred deletes are flushed so the closed window is destroyed before hungSearch opens a
    // fresh one with the server up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window = hungSearch();
    EXPECT_EQ(layout(), repaired);
    // Browsing the fresh window must not build its layout again: columns and summaries stay
    // exactly as at opening.
    browseToday(window);
    EXPECT_EQ(layout(), repaired);
}

// ---------------------------------------------------------------- Browse and Find

TEST_F(PurchaseInSearchTest, BrowseListsTheReceiptsOfTheLoginWarehouseInTheWindowsState)
{
    // Today's data: one hung and one posted receipt here, the same pair in another warehouse that
    // must not show, an older receipt expected only in the seven-day range, and a sale delivery
    // that no receipt search may list.
    const QString hung = writeReceipt({{Cola, 5, 2}}, true);
    const QString posted = writeReceipt({{Tea, 3, 1}}, false);
    writeReceipt({{Cola, 1, 2}}, true, OtherDept);
    writeReceipt({{Cola, 1, 2}}, false, OtherDept);
    const QString older = writeDocument("GS", {{Cola, 2, 2}}, Dept, 3);
    writeDocument("XF", {{Cola, 1, 4}});                   // a sale delivery, not a receipt

    struct Case { bool hung; QStringList today; QStringList lastWeek; };
    // Hung expects only today's hung receipt, then that one plus the older one. Posted expects its
    // one receipt in both ranges, because the older document is listed only by the hung search.
    for (const Case &c : {Case{true, {hung}, {hung, older}}, Case{false, {posted}, {posted}}}) {
        SCOPED_TRACE(c.hung);
        TDocumentSearchFrm *window = search(c.hung);
        browseToday(window);
        EXPECT_EQ(keys(window->qryMaster.recordset()), c.today);
        EXPECT_EQ(window->cgdMaster->rowCount(), c.today.size());

        // Widening the start by seven days brings the older receipt into the hung list.
        window->deFromDate->setDate(QDate::currentDate().addDays(-7));
        ASSERT_EQ(failure(window->atBrowse), "");
        QStringList listed = keys(window->qryMaster.recordset());
        // Both lists are sorted because the query's row order is not what is being checked.
        listed.sort();
        QStringList expected = c.lastWeek;
        expected.sort();
        EXPECT_EQ(listed, expected);

        // The detailed page is queried on its own: one row per line, page 0 untouched.
        browseToday(window, TDocumentSearchFrm::SinglePage);
        EXPECT_EQ(keys(window->qrySingle.recordset()), c.today);
        // Browsing the detailed page left the master query on its seven-day result, so its count
        // still equals lastWeek's.
        EXPECT_EQ(window->qryMaster.rs().recordCount(), c.lastWeek.size());
    }
}

TEST_F(PurchaseInSearchTest, BrowseRefusesABadDateRangeAndLeavesTheGrid)
{
    writeReceipt({{Cola, 5, 2}}, true);
    TDocumentSearchFrm *window = hungSearch();
    browseToday(window);
    ASSERT_EQ(window->cgdMaster->rowCount(), 1);

    const QDate today = QDate::currentDate();
    // A start date after the end date must be refused before any query runs.
    window->deFromDate->setDate(today.addDays(1));
    window->deToDate->setDate(today);
    EXPECT_EQ(failure(window->atBrowse), "起始日期不能大于结束日期!");
    // The grid keeps the row from the earlier Browse, so a refused Browse does not clear what was
    // shown.
    EXPECT_EQ(window->cgdMaster->rowCount(), 1);
}

TEST_F(PurchaseInSearchTest, AConditionWithAnOrRelationStaysInTheWarehouseAndState)
{
    const QString hung = writeReceipt({{Cola, 5, 2}}, true);
    writeReceipt({{Tea, 3, 1}}, false);
    writeReceipt({{Cola, 1, 2}}, true, OtherDept);
    TDocumentSearchFrm *window = hungSearch();
    // A condition containing "or 1=1" still returns only the hung receipt of the login warehouse,
    // so the user's condition must be combined with the warehouse and state filters as a group.
    ASSERT_EQ(failure([&] { window->OpenQuery("Qty>100 or 1=1"); }), "");
    EXPECT_EQ(keys(window->qryMaster.recordset()), QStringList{hung});

    // A condition the database rejects closes the page; Find opens it again first.
    EXPECT_NE(failure([&] { window->OpenQuery("No_Such_Column=1"); }), "");
    EXPECT_FALSE(window->qryMaster.active());
    EXPECT_EQ(window->cgdDetail->rowCount(), 0);

    // A cancelled condition dialog leaves the grid as it was.
    QTimer::singleShot(0, [] { QueryFrm->reject(); });
    ASSERT_EQ(failure(window->atFind), "");
    // Find reopened the closed master query before showing the dialog, so after a cancel it is
    // active but still empty.
    EXPECT_TRUE(window->qryMaster.active());
    EXPECT_EQ(window->cgdMaster->rowCount(), 0);
    browseToday(window);
    // With rows listed, cancelling Find must keep the same rows.
    QTimer::singleShot(0, [] { QueryFrm->reject(); });
    ASSERT_EQ(failure(window->atFind), "");
    EXPECT_EQ(keys(window->qryMaster.recordset()), QStringList{hung});
}

TEST_F(PurchaseInSearchTest, DetailLinesFollowTheFocusedDocument)
{
    const QString first = writeReceipt({{Cola, 5, 2}, {Tea, 1, 3}}, true);
    const QString second = writeReceipt({{Tea, 7, 3}}, true);
    TDocumentSearchFrm *window = hungSearch();
    browseToday(window);
    ASSERT_EQ(window->qryMaster.rs().recordCount(), 2);

    struct Case { QString id; QString lines; double qty; };
    // The first document is focused again after the second to show that the detail lines are
    // requeried on every focus change. The footer sums Qty: 5 + 1 = 6 for the first document and 7
    // for the second.
    for (const Case &c : {Case{first, "C100x5 T100x1", 6}, Case{second, "T100x7", 7}, Case{first, "C100x5 T100x1", 6}}) {
        focusDocument(window, c.id);
        EXPECT_EQ(window->FocusedDocumentID(), c.id);
        EXPECT_EQ(lines(window), c.lines);
        EXPECT_DOUBLE_EQ(window->cgdDetail->footerValue("Qty").toDouble(), c.qty);
    }
    window->pcView->setCurrentIndex(TDocumentSearchFrm::SinglePage);
    // The detailed page has not been browsed, so there is no focused document there and the id is
    // empty.
    EXPECT_EQ(window->FocusedDocumentID(), "");           // that page has not been queried
}

// ---------------------------------------------------------------- Modify

TEST_F(PurchaseInSearchTest, ModifyOpensTheHungReceiptForEditingAndPostingItThereMovesStock)
{
    const QString id = writeReceipt({{Cola, 5, 2}}, true);
    TDocumentSearchFrm *window = hungSearch();
    browseToday(window);
    // No receipt window may exist yet, so the one checked below was opened by Modify.
    ASSERT_EQ(PurchaseInFrm, nullptr);
    ASSERT_EQ(failure(window->atModify), "");

    ASSERT_NE(PurchaseInFrm, nullptr);
    EXPECT_EQ(PurchaseInFrm->qryMaster->text("OperateMst_ID"), id);
    EXPECT_EQ(PurchaseInFrm->qryDetail->recordCount(), 1);
    EXPECT_TRUE(PurchaseInFrm->atSave->isEnabled());
    // Opening for edit moves no stock, because the receipt is still hung.
    EXPECT_EQ(stockQty(Cola), 0);

    ASSERT_EQ(failure(PurchaseInFrm->atSave), "");
    // Saving in the receipt window posts it, and the stock rises by the 5 received.
    EXPECT_EQ(stockQty(Cola), 5);
    // The hung list is requeried by hand; the posted receipt has left it and is found in the
    // posted search instead.
    ASSERT_EQ(failure([&] { window->RefreshQuery({}); }), "");
    EXPECT_EQ(window->cgdMaster->rowCount(), 0);
    TDocumentSearchFrm *posted = postedSearch();
    browseToday(posted);
    EXPECT_EQ(keys(posted->qryMaster.recordset()), QStringList{id});
}

TEST_F(PurchaseInSearchTest, ModifyAsksBeforeDroppingUnsavedChangesOfTheReceiptWindow)
{
    const QString first = writeReceipt({{Cola, 5, 2}}, true);
    const QString second = writeReceipt({{Tea, 1, 3}}, true);
    TDocumentSearchFrm *window = hungSearch();
    browseToday(window);
    focusDocument(window, first);
    ASSERT_EQ(failure(window->atModify), "");
    // An unsaved edit in the receipt window sets up the discard question for the next Modify.
    PurchaseInFrm->qryMaster->setValue("Remark", "未保存");

    focusDocument(window, second);
    // No to the discard question keeps the first receipt and its edit in the window.
    dialogs().answerNo();
    ASSERT_EQ(failure(window->atModify), "");
    EXPECT_EQ(dialogs().lastText(), "已有的数据未保存，是否放弃已有数据的更改？");
    // The question carries the search window's caption.
    EXPECT_EQ(dialogs().records().back().caption, "采购收货挂单查询");
    EXPECT_EQ(PurchaseInFrm->qryMaster->text("OperateMst_ID"), first);
    EXPECT_EQ(PurchaseInFrm->qryMaster->text("Remark"), "未保存");

    // Yes drops the edit and loads the second receipt into the same window.
    dialogs().answerYes();
    ASSERT_EQ(failure(window->atModify), "");
    EXPECT_EQ(PurchaseInFrm->qryMaster->text("OperateMst_ID"), second);
}

// ---------------------------------------------------------------- Existence check

TEST_F(PurchaseInSearchTest, ADocumentGoneOrPostedMeanwhileIsNeitherOpenedNorDeleted)
{
    // Each case changes the receipt behind the window's back, by deleting or posting it through a
    // stored procedure, and then runs Modify or Delete on the stale row.
    struct Case { const char *name; std::function<void(const QString &)> meanwhile; bool modify; };
    const std::vector<Case> cases{
        {"deleted, modify", [this](const QString &id) { runProcedure("usp_DeleteOperate", id); }, true},
        {"posted, modify", [this](const QString &id) { runProcedure("usp_BaseOperate", id); }, true},
        {"deleted, delete", [this](const QString &id) { runProcedure("usp_DeleteOperate", id); }, false},
        {"posted, delete", [this](const QString &id) { runProcedure("usp_BaseOperate", id); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = writeReceipt({{Cola, 5, 2}}, true);
        TDocumentSearchFrm *window = hungSearch();
        browseToday(window);
        ASSERT_EQ(keys(window->qryMaster.recordset()), QStringList{id});
        c.meanwhile(id);
        // Delete asks for confirmation before it checks that the document still exists, so a Yes
        // must be queued; Modify asks nothing when no receipt window is open.
        if (!c.modify)
            dialogs().answerYes();
        // Both actions report the same missing-document message whether the receipt was deleted or
        // posted.
        EXPECT_EQ(failure(c.modify ? window->atModify : window->atDelete), "单据已不存在！");
        // The list is rerun after the refusal, so the stale row disappears.
        EXPECT_EQ(window->cgdMaster->rowCount(), 0);      // the list was rerun
        // Each loop iteration writes its own receipt, and the stale one cannot reappear in today's
        // hung list.
        EXPECT_EQ(PurchaseInFrm, nullptr);
    }
}

// ---------------------------------------------------------------- deletes and hang again

TEST_F(PurchaseInSearchTest, SqlDeleteRemovesHeaderAndLinesTogether)
{
    const QString kept = writeReceipt({{Tea, 1, 3}}, true);
    const QString id = writeReceipt({{Cola, 5, 2}, {Tea, 2, 3}}, true);
    TDocumentSearchFrm *window = hungSearch();
    browseToday(window);
    focusDocument(window, id);

    // No to the confirmation deletes nothing, so both headers remain.
    dialogs().answerNo();
    ASSERT_EQ(failure(window->atDelete), "");
    EXPECT_EQ(count("OperateMst"), 2);

    // The lines cannot be deleted: the header stays as well.
    exec("create function test_refuse() returns trigger language plpgsql as $$ begin raise exception 'refused'; end $$;"
         "create trigger test_refuse before delete on OperateDtl for each row execute function test_refuse()");
    dialogs().answerYes();
    EXPECT_EQ(failure(window->atDelete), "单据删除失败，请尝试重新操作！");
    // The header and both lines are still there, so header and lines are deleted in one
    // transaction that is rolled back on failure.
    EXPECT_EQ(count("OperateMst", "OperateMst_ID='" + id + "'"), 1);
    EXPECT_EQ(count("OperateDtl", "OperateMst_ID='" + id + "'"), 2);
    // The failed delete must not leave a transaction open on the shared connection.
    EXPECT_FALSE(db().inTransaction());

    exec("drop trigger test_refuse on OperateDtl");
    // Records are cleared so that front() below is this attempt's confirmation rather than an
    // earlier one.
    dialogs().clear();
    dialogs().answerYes();
    ASSERT_EQ(failure(window->atDelete), "");
    EXPECT_EQ(dialogs().records().front().text, "真的要删除此单据吗？");
    EXPECT_EQ(dialogs().records().front().caption, "确认");
    EXPECT_EQ(dialogs().lastText(), "单据删除成功！");
    EXPECT_EQ(count("OperateMst", "OperateMst_ID='" + id + "'"), 0);
    EXPECT_EQ(count("OperateDtl", "OperateMst_ID='" + id + "'"), 0);
    // After a successful delete the list is rerun and only the kept receipt remains.
    EXPECT_EQ(keys(window->qryMaster.recordset()), QStringList{kept});
}

TEST_F(PurchaseInSearchTest, HangAgainReversesStockAndMovesTheReceiptToTheHungSearch)
{
    // The receipt is written posted, so the stock already holds its 5.
    const QString id = writeReceipt({{Cola, 5, 2}}, false);
    ASSERT_EQ(stockQty(Cola), 5);
    TDocumentSearchFrm *posted = postedSearch();
    browseToday(posted);
    dialogs().answerYes();
    ASSERT_EQ(failure(posted->atHang), "");
    // The confirmation and then the result message, in that order.
    EXPECT_EQ(dialogs().texts(), QStringList({"真的要挂起此单据吗？", "单据已挂起"}));
    // Hanging the receipt again takes its 5 back out of stock, and the posted list no longer shows
    // it.
    EXPECT_EQ(stockQty(Cola), 0);
    EXPECT_EQ(posted->cgdMaster->rowCount(), 0);

    TDocumentSearchFrm *hung = hungSearch();
    browseToday(hung);
    EXPECT_EQ(keys(hung->qryMaster.recordset()), QStringList{id});
}

TEST_F(PurchaseInSearchTest, ProcedureDeleteReversesStockAndAProceduresRefusalIsShownAsItIs)
{
    const QString first = writeReceipt({{Cola, 5, 2}}, false);
    const QString second = writeReceipt({{Tea, 4, 1}}, false);
    TDocumentSearchFrm *posted = postedSearch();
    // Delete on the detailed page works on the document of the focused line.
    browseToday(posted, TDocumentSearchFrm::SinglePage);

    // On the detailed page the document of the focused line is taken.
    const int row = int(keys(posted->qrySingle.recordset()).indexOf(first));
    posted->cgdSingle->setCurrentRow(row);
    dialogs().answerYes();
    ASSERT_EQ(failure(posted->atDelete), "");
    EXPECT_EQ(dialogs().lastText(), "单据已删除");
    EXPECT_EQ(stockQty(Cola), 0);
    // Only the deleted receipt's stock is reversed: Tea keeps its 4.
    EXPECT_EQ(stockQty(Tea), 4);
    EXPECT_EQ(count("OperateMst", "OperateMst_ID='" + first + "'"), 0);
    EXPECT_EQ(keys(posted->qrySingle.recordset()), QStringList{second});

    // Made hung by someone else meanwhile: the procedure refuses, the list is rerun all the same.
    ASSERT_EQ(runProcedure("usp_HangOperate", second), "");
    dialogs().answerYes();
    // The procedure's own refusal text reaches the user unchanged.
    EXPECT_EQ(failure(posted->atHang), "此单据尚未结算，无需挂起！");
    // The list is rerun even after the refusal, and the second receipt, now hung, has left the
    // posted list.
    EXPECT_EQ(posted->cgdSingle->rowCount(), 0);
}

TEST_F(PurchaseInSearchTest, ActionsNeedingADocumentDoNothingOnAnEmptyGrid)
{
    // Every document action is run on both windows and both pages with nothing listed; actions a
    // window does not have are null and skipped.
    for (bool hung : {true, false}) {
        TDocumentSearchFrm *window = search(hung);
        for (int page : {0, 1}) {
            window->pcView->setCurrentIndex(page);
            for (QAction *action : {window->atModify, window->atHang, window->atDelete, window->atPrint,
                                    window->atPrintReport, window->atDesignReport})
                if (action) {
                    EXPECT_EQ(failure(action), "");
                }
        }
    }
    // None of them may show a dialog or open the receipt window when there is no focused document.
    EXPECT_TRUE(dialogs().records().empty());
    EXPECT_EQ(PurchaseInFrm, nullptr);
}

// ---------------------------------------------------------------- Export and rights

TEST_F(PurchaseInSearchTest, ExportWritesTheListAndTheFocusedDocumentsLinesOrTheDetailedList)
{
    const QString first = writeReceipt({{Cola, 5, 2}}, true);
    writeReceipt({{Tea, 4, 1}}, true);
    TDocumentSearchFrm *window = hungSearch();
    browseToday(window);
    focusDocument(window, first);
    QTemporaryDir dir;

    // The base name "list" is typed without an extension. On the layered page this writes
    // list_A.xlsx with the master list and list_B.xlsx with the focused document's lines.
    dialogs().answerFile(dir.filePath("list"));
    // No to the question that follows the export; the next test marks the same answer as declining
    // to open the file.
    dialogs().answerNo();
    ASSERT_EQ(failure(window->atExport), "");
    const QString master = workbookPart(dir.filePath("list_A.xlsx"), "xl/sharedStrings.xml");
    const QString detail = workbookPart(dir.filePath("list_B.xlsx"), "xl/sharedStrings.xml");
    EXPECT_TRUE(master.contains("单据号"));
    EXPECT_TRUE(master.contains("GSA000000000001"));
    EXPECT_TRUE(master.contains("GSA000000000002"));
    EXPECT_TRUE(detail.contains("可乐"));
    // The lines workbook holds only the focused receipt's lines, so the second receipt's material
    // is absent.
    EXPECT_FALSE(detail.contains("绿茶"));

    // On the detailed page a single workbook is written under the name chosen, and it holds the
    // lines of every listed receipt.
    browseToday(window, TDocumentSearchFrm::SinglePage);
    dialogs().answerFile(dir.filePath("lines.xlsx"));
    dialogs().answerNo();
    ASSERT_EQ(failure(window->atExport), "");
    const QString single = workbookPart(dir.filePath("lines.xlsx"), "xl/sharedStrings.xml");
    EXPECT_TRUE(single.contains("可乐"));
    EXPECT_TRUE(single.contains("绿茶"));
}

// The files an export writes are not always the name chosen in the save dialog: ".xlsx" is
// added to a name typed without it, "_A.xlsx" and "_B.xlsx" to the layered page's. A workbook
// exported earlier under such a name is replaced only after a question that names it; No
// writes nothing. The save dialog itself asks nothing, so the question is asked once.
TEST_F(PurchaseInSearchTest, ExportOntoAnEarlierWorkbookAsksFirstAndNoKeepsIt)
{
    // Each case gives the page, the files an export there writes for the name "list", and which of
    // them already exist beforehand.
    writeReceipt({{Cola, 5, 2}}, true);
    TDocumentSearchFrm *window = hungSearch();
    const struct
    {
        const char *what;
        int page;
        QStringList written;
        QStringList earlier;
    } cases[] = {
        {"detailed list, typed without its extension", TDocumentSearchFrm::SinglePage, {"list.xlsx"}, {"list.xlsx"}},
        {"layered pair, both there", TDocumentSearchFrm::MasterDetailPage, {"list_A.xlsx", "list_B.xlsx"},
         {"list_A.xlsx", "list_B.xlsx"}},
        {"layered pair, the lines' workbook there", TDocumentSearchFrm::MasterDetailPage,
         {"list_A.xlsx", "list_B.xlsx"}, {"list_B.xlsx"}},
    };
    // Reads a file's bytes, or gives an empty array when it cannot be opened.
    const auto contents = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory per case, so files from one case cannot satisfy the next.
        QTemporaryDir dir;
        browseToday(window, c.page);
        QStringList named;
        // Placeholder files stand for earlier exports. Their native paths are quoted in order to
        // build the exact text the export must show, joining two names when both exist.
        for (const QString &name : c.earlier) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("earlier");
            named << "“" + QDir::toNativeSeparators(dir.filePath(name)) + "”";
        }
        const QString question = "文件" + named.join("和") + "已存在，是否覆盖原来的文件？";
        // No runs first on the placeholders and Yes second, so the No case still sees the
        // untouched files.
        for (bool replace : {false, true}) {
            SCOPED_TRACE(replace ? "Yes" : "No");
            dialogs().clear();
            dialogs().answerFile(dir.filePath("list"));
            dialogs().answer(replace ? DialogService::Answer::Yes : DialogService::Answer::No);
            // Yes goes on to write, and writing is followed by the offer to open the file, which
            // needs its own No.
            if (replace)
                dialogs().answerNo();   // not opened
            ASSERT_EQ(failure(window->atExport), "");
            // Every queued answer was used and nothing was left over, so there was exactly one
            // overwrite question, plus the open offer after Yes.
            ASSERT_EQ(dialogs().pendingAnswers(), 0);
            ASSERT_FALSE(dialogs().records().empty());
            // The save dialog was told that the caller asks about overwriting, so the dialog
            // itself did not ask a second time.
            EXPECT_EQ(dialogs().records().front().overwrite, DialogService::Overwrite::CallerAsks);
            EXPECT_EQ(dialogs().texts().value(0).toStdString(), question.toStdString());
            if (!replace) {
                // After No the directory holds exactly the placeholders: in the third case
                // list_A.xlsx must not be created either.
                EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString(), c.earlier.join(' ').toStdString());
                for (const QString &name : c.earlier)
                    EXPECT_EQ(contents(dir.filePath(name)), "earlier");
            }
            // A written workbook yields its strings member, while a placeholder is not a zip and
            // yields nothing, so a non-empty result means the file was written exactly when the
            // answer was Yes.
            for (const QString &name : c.written)
                EXPECT_EQ(!workbookPart(dir.filePath(name), "xl/sharedStrings.xml").isEmpty(), replace) << name.toStdString();
        }
    }
}

} // namespace

namespace {

// Adds a real main window, so that the search windows can read the receipt right from its action.
class PurchaseInSearchRightsTest : public PurchaseInSearchTest
{
protected:
    // The base teardown runs before the main window is released, so the search windows are torn
    // down while the main window still exists.
    void TearDown() override
    {
        PurchaseInSearchTest::TearDown();
        m_main.reset();
    }
    // Null in tests that do not create it; reset() on null does nothing.
    std::unique_ptr<TMainFrm> m_main;
};

TEST_F(PurchaseInSearchRightsTest, WriteActionsFollowTheRightToTheReceiptWindowWhileTheOthersWork)
{
    const QString id = writeReceipt({{Cola, 5, 2}}, true);
    m_main = std::make_unique<TMainFrm>();
    // Disabling the receipt window's action on the main window is what withdraws the right to
    // change receipts.
    m_main->action("atPurchaseIn")->setEnabled(false);
    for (bool hung : {true, false}) {
        TDocumentSearchFrm *window = search(hung);
        // Write actions are disabled where the window has them: Modify on the hung search, hang on
        // the posted one, delete on both.
        for (QAction *action : {window->atModify, window->atHang, window->atDelete}) {
            if (action) {
                EXPECT_FALSE(action->isEnabled());
            }
        }
        // The reading actions stay enabled without the right.
        for (QAction *action : {window->atBrowse, window->atFind, window->atExport, window->atPrint})
            EXPECT_TRUE(action->isEnabled());
    }
    TDocumentSearchFrm *window = hungSearch();
    browseToday(window);
    // Triggering the disabled actions directly must neither open the receipt window nor delete the
    // receipt.
    window->atModify->trigger();
    window->atDelete->trigger();
    EXPECT_EQ(PurchaseInFrm, nullptr);
    EXPECT_EQ(count("OperateMst", "OperateMst_ID='" + id + "'"), 1);
    window->grab().save("/tmp/search_hung.png");
}

} // namespace
