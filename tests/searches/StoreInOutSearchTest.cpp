/*
 * Tests the stock-in and stock-out search windows, each in a hung and a posted variant, by running
 * every check once per Direction record. The record supplies the series prefix, the store sign,
 * the caption word and the report kind. writeStock creates the documents: it writes a document,
 * turns its master row into a stock document of that direction with no partner, and posts it
 * unless asked to leave it hung. browseToday then fills the chosen page with today's documents,
 * and focusDocument moves the master grid onto one of them. Stock checks multiply by storeDir, so
 * one expectation covers both directions: adding for stock-in and subtracting for stock-out.
 */
#include "SearchTest.h"

#include "report/ReportFixture.h"

#include "documents/StoreInFrm.h"
#include "documents/StoreOutFrm.h"
#include "frame/ActionOpeners.h"
#include "frame/MainFrm.h"
#include "frame/Public.h"
#include "frame/Report.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"
#include "searches/StoreInSearchFrm.h"
#include "searches/StoreInXSearchFrm.h"
#include "searches/StoreOutSearchFrm.h"
#include "searches/StoreOutXSearchFrm.h"

#include <QAction>
#include <QDateEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

namespace {

// Per-direction constants: name labels SCOPED_TRACE output, series goes to writeDocument, storeDir
// is written to Store_Dir and used as the sign of every stock movement, word is the expected
// caption prefix, and reportKind is the extension of the style files.
struct Direction
{
    const char *name;
    QString series;
    int storeDir;
    QString word;
    QString reportKind;
};

// search and documentWindow branch only on the sign of storeDir, so any positive value counts as
// stock-in.
const Direction StockIn{"stock-in", "RK", 1, "入库", "rkd"};
const Direction StockOut{"stock-out", "CK", -1, "出库", "ckd"};

class StoreInOutSearchTest : public SearchTest
{
protected:
    // The base teardown runs first; the main window exists only in the rights test, and resetting
    // an empty unique_ptr does nothing.
    void TearDown() override
    {
        SearchTest::TearDown();
        m_main.reset();
    }

    // Shows or reuses one of four windows through ShowMdiChild; the casts to the common base give
    // both ternary branches a single type.
    static TDocumentSearchFrm *search(const Direction &d, bool hung)
    {
        if (d.storeDir > 0)
            return hung ? static_cast<TDocumentSearchFrm *>(ShowMdiChild(StoreInXSearchFrm))
                        : static_cast<TDocumentSearchFrm *>(ShowMdiChild(StoreInSearchFrm));
        return hung ? static_cast<TDocumentSearchFrm *>(ShowMdiChild(StoreOutXSearchFrm))
                    : static_cast<TDocumentSearchFrm *>(ShowMdiChild(StoreOutSearchFrm));
    }

    // Returns the global document window of the direction, which is null while that window is not
    // open.
    static TDocumentFrm *documentWindow(const Direction &d)
    {
        return d.storeDir > 0 ? static_cast<TDocumentFrm *>(StoreInFrm) : static_cast<TDocumentFrm *>(StoreOutFrm);
    }

    // A stock document of the direction without partner, posted unless `hung`.
    QString writeStock(const Direction &d, const std::vector<Line> &lines, bool hung, const QString &department = Dept)
    {
        // The document starts as an ordinary written document; the update then sets its direction,
        // clears the partner and sets the category for this id only.
        const QString id = writeDocument(d.series, lines, department);
        exec(QStringLiteral("update OperateMst set Store_Dir=%1, Customer_ID=null, Operate_Type='其他' where OperateMst_ID=%2")
                 .arg(d.storeDir)
                 .arg(Sql::quoted(id)));
        // Posting runs usp_BaseOperate, whose empty result means success; an error text fails the
        // expectation but the id is still returned.
        if (!hung) {
            EXPECT_EQ(runProcedure(QStringLiteral("usp_BaseOperate"), id), "");
        }
        return id;
    }

    // The page is set before browsing so that browse fills the query of that page; a failed ASSERT
    // here returns from this helper only, and the caller carries on.
    static void browseToday(TDocumentSearchFrm *window, int page = TDocumentSearchFrm::MasterDetailPage)
    {
        window->pcView->setCurrentIndex(page);
        window->deFromDate->setDate(QDate::currentDate());
        window->deToDate->setDate(QDate::currentDate());
        ASSERT_EQ(failure(window->atBrowse), "");
    }

    static void focusDocument(TDocumentSearchFrm *window, const QString &id)
    {
        // keys lists the ids in listed order, so the index is the grid row; indexOf gives -1 when
        // the id is not listed, and the ASSERT then stops before setCurrentRow.
        const int row = int(keys(window->qryMaster.recordset()).indexOf(id));
        ASSERT_GE(row, 0);
        window->cgdMaster->setCurrentRow(row);
    }

    std::unique_ptr<TMainFrm> m_main;
};

} // namespace

TEST_F(StoreInOutSearchTest, MainWindowActionsOpenTheFourSearches)
{
    // Each case names the main-window action, the window it must open and that window's expected
    // caption.
    struct Case { const char *action; const Direction &d; bool hung; const char *caption; };
    const Case cases[] = {
        {"atStoreInHangSearch", StockIn, true, "商品入库挂单查询"},
        {"atStoreInSearch", StockIn, false, "商品入库单查询"},
        {"atStoreOutHangSearch", StockOut, true, "商品出库挂单查询"},
        {"atStoreOutSearch", StockOut, false, "商品出库单查询"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        ActionOpeners::open(c.action);
        TDocumentSearchFrm *window = search(c.d, c.hung);
        EXPECT_EQ(window->windowTitle(), c.caption);
        // A hung window has a Modify action and no Hang action, and a posted window the reverse; a
        // null pointer means the action is absent.
        EXPECT_EQ(window->atModify != nullptr, c.hung);
        EXPECT_EQ(window->atHang != nullptr, !c.hung);
        EXPECT_EQ(window->cgdMaster->caption(window->cgdMaster->columnOf("Operate_No")), c.d.word + "单号");
        EXPECT_EQ(window->cgdMaster->caption(window->cgdMaster->columnOf("Operate_Type")), c.d.word + "类别");
        // Stock documents carry no partner, so no customer column is listed; the single page has
        // two group summaries and the detail grid a footer.
        EXPECT_FALSE(window->cgdMaster->hasColumn("Customer_No"));
        EXPECT_EQ(window->cgdSingle->groupSummaries().size(), 2);
        EXPECT_TRUE(window->cgdDetail->hasFooter());
    }
    // Opening the four windows must show no dialog at all.
    EXPECT_TRUE(dialogs().records().empty());
}

// Each search lists its direction and state of the login warehouse only, the highest flow
// number first; the detailed page keeps the lines of a document together in line order.
TEST_F(StoreInOutSearchTest, BrowseListsTheDirectionAndStateByDescendingFlowNumber)
{
    // Per direction: two hung documents and one posted document in the login warehouse, plus one
    // hung document in OtherDept that no search may list.
    struct Written { QString firstHung, posted, secondHung; };
    std::vector<Written> written;
    for (const Direction &d : {StockIn, StockOut}) {
        Written w;
        w.firstHung = writeStock(d, {{Cola, 1, 2}, {Tea, 2, 3}}, true);
        w.posted = writeStock(d, {{Tea, 3, 3}}, false);
        w.secondHung = writeStock(d, {{Tea, 4, 3}, {Cola, 5, 2}}, true);
        writeStock(d, {{Cola, 1, 2}}, true, OtherDept);
        written.push_back(w);
    }
    // A document of another series, which neither direction may list.
    writeDocument("GS", {{Cola, 1, 2}});

    for (const Direction &d : {StockIn, StockOut}) {
        SCOPED_TRACE(d.name);
        // written was filled in the order StockIn, StockOut, so a positive storeDir picks entry 0.
        const Written &w = written.at(d.storeDir > 0 ? 0 : 1);
        TDocumentSearchFrm *hung = search(d, true);
        browseToday(hung);
        // secondHung was written last and so has the higher flow number, which puts it first; the
        // posted document belongs to the other search.
        EXPECT_EQ(keys(hung->qryMaster.recordset()), QStringList({w.secondHung, w.firstHung}));
        browseToday(hung, TDocumentSearchFrm::SinglePage);
        // The single page has one row per line: two for secondHung, then two for firstHung.
        EXPECT_EQ(keys(hung->qrySingle.recordset()), QStringList({w.secondHung, w.secondHung, w.firstHung, w.firstHung}));
        QStringList materials;
        const RecordsetPtr rows = hung->qrySingle.recordset();
        for (int r = 0; r < rows->recordCount(); ++r)
            materials << rows->valueAt(r, rows->fieldIndex("Material_No")).toString();
        // Lines stay in their written order inside each document: secondHung is Tea then Cola, and
        // firstHung is Cola then Tea.
        EXPECT_EQ(materials, QStringList({"T100", "C100", "C100", "T100"}));

        TDocumentSearchFrm *postedSearch = search(d, false);
        browseToday(postedSearch);
        EXPECT_EQ(keys(postedSearch->qryMaster.recordset()), QStringList{w.posted});
        focusDocument(postedSearch, w.posted);
        // The posted document's only line has quantity 3, so the detail footer sums to 3.
        EXPECT_DOUBLE_EQ(postedSearch->cgdDetail->footerValue("Qty").toDouble(), 3);
    }
}

// Modify opens the document in the window of its own direction, asking first when that window
// holds unsaved edits; saved there it is posted, moves the stock and becomes read-only.
TEST_F(StoreInOutSearchTest, ModifyOpensTheDirectionsWindowAndSavingTherePosts)
{
    for (const Direction &d : {StockIn, StockOut}) {
        SCOPED_TRACE(d.name);
        const QString first = writeStock(d, {{Cola, 5, 2}}, true);
        const QString second = writeStock(d, {{Tea, 2, 3}}, true);
        // Only first holds Cola (5 units), so saving it later moves Cola by exactly 5.
        const double before = stockQty(Cola);
        TDocumentSearchFrm *window = search(d, true);
        browseToday(window);
        focusDocument(window, second);
        ASSERT_EQ(failure(window->atModify), "");
        ASSERT_NE(documentWindow(d), nullptr);
        // The window of the other direction must not have been opened.
        EXPECT_EQ(d.storeDir > 0 ? static_cast<void *>(StoreOutFrm) : static_cast<void *>(StoreInFrm), nullptr);
        TDocumentFrm *document = documentWindow(d);
        EXPECT_EQ(document->qryMaster->text("OperateMst_ID"), second);
        // An unsaved edit in the document window makes the next Modify ask before replacing it.
        document->qryMaster->setValue("Remark", "未保存");

        focusDocument(window, first);
        // Answering No keeps second in the document window; answering Yes then drops the edit and
        // loads first.
        dialogs().answerNo();
        ASSERT_EQ(failure(window->atModify), "");
        EXPECT_EQ(dialogs().lastText(), "已有的数据未保存，是否放弃已有数据的更改？");
        EXPECT_EQ(document->qryMaster->text("OperateMst_ID"), second);
        dialogs().answerYes();
        ASSERT_EQ(failure(window->atModify), "");
        EXPECT_EQ(document->qryMaster->text("OperateMst_ID"), first);

        ASSERT_EQ(failure(document->atSave), "");
        EXPECT_EQ(dialogs().lastText(), "单据已保存！");
        EXPECT_FALSE(document->atSave->isEnabled());
        // Saving posts first: for stock-in Cola rises by 5, and for stock-out it falls by 5.
        EXPECT_DOUBLE_EQ(stockQty(Cola), before + 5 * d.storeDir);
        // After the refresh, the hung list holds only second, because first is now posted.
        ASSERT_EQ(failure([&] { window->RefreshQuery({}); }), "");
        EXPECT_EQ(keys(window->qryMaster.recordset()), QStringList{second});
        // All windows are closed so that the next direction starts without open windows.
        CloseAllMdiChildren();
    }
}

// Hang again and the procedure delete undo the stock movement; a document hung again is
// listed by the hung search, where it can be deleted with its lines.
TEST_F(StoreInOutSearchTest, HangAgainThenDeleteUndoTheMovement)
{
    for (const Direction &d : {StockIn, StockOut}) {
        SCOPED_TRACE(d.name);
        const QString id = writeStock(d, {{Cola, 5, 2}}, false);
        const QString other = writeStock(d, {{Tea, 4, 3}}, false);
        const double cola = stockQty(Cola);
        const double tea = stockQty(Tea);
        TDocumentSearchFrm *posted = search(d, false);
        browseToday(posted);
        focusDocument(posted, id);
        dialogs().clear();
        // Yes answers the hang confirmation, after which a notice follows; hanging reverses the 5
        // Cola of id and takes id off the posted list.
        dialogs().answerYes();
        ASSERT_EQ(failure(posted->atHang), "");
        EXPECT_EQ(dialogs().texts(), QStringList({"真的要挂起此单据吗？", "单据已挂起"}));
        EXPECT_DOUBLE_EQ(stockQty(Cola), cola - 5 * d.storeDir);
        EXPECT_EQ(keys(posted->qryMaster.recordset()), QStringList{other});

        focusDocument(posted, other);
        dialogs().answerYes();
        // Deleting a posted document reverses its 4 Tea and removes its master row.
        ASSERT_EQ(failure(posted->atDelete), "");
        EXPECT_EQ(dialogs().lastText(), "单据已删除");
        EXPECT_DOUBLE_EQ(stockQty(Tea), tea - 4 * d.storeDir);
        EXPECT_EQ(count("OperateMst", "OperateMst_ID='" + other + "'"), 0);

        // id is now the only hung document, so it is the current row when Delete runs without
        // focusDocument; deletion removes both its master and its detail rows.
        TDocumentSearchFrm *hung = search(d, true);
        browseToday(hung);
        EXPECT_EQ(keys(hung->qryMaster.recordset()), QStringList{id});
        dialogs().answerYes();
        ASSERT_EQ(failure(hung->atDelete), "");
        EXPECT_EQ(dialogs().lastText(), "单据删除成功！");
        EXPECT_EQ(count("OperateMst", "OperateMst_ID='" + id + "'"), 0);
        EXPECT_EQ(count("OperateDtl", "OperateMst_ID='" + id + "'"), 0);
        EXPECT_TRUE(keys(hung->qryMaster.recordset()).isEmpty());
        CloseAllMdiChildren();
    }
}

// Write actions follow the right to the window of their own direction; the others always work.
TEST_F(StoreInOutSearchTest, WriteActionsFollowTheRightOfTheirDirection)
{
    m_main = std::make_unique<TMainFrm>();
    // Stock-in writing is allowed and stock-out writing is not; the search windows must follow
    // these actions when they open.
    m_main->action("atStoreIn")->setEnabled(true);
    m_main->action("atStoreOut")->setEnabled(false);
    for (const Direction &d : {StockIn, StockOut}) {
        for (bool hung : {true, false}) {
            SCOPED_TRACE(std::string(d.name) + (hung ? " hung" : " posted"));
            TDocumentSearchFrm *window = search(d, hung);
            for (QAction *action : {window->atModify, window->atHang, window->atDelete}) {
                // Actions a variant lacks are null and are skipped.
                if (action) {
                    EXPECT_EQ(action->isEnabled(), d.storeDir > 0);
                }
            }
            // The reading actions stay enabled in all four windows, whatever the rights.
            for (QAction *action : {window->atBrowse, window->atFind, window->atExport, window->atPrint})
                EXPECT_TRUE(action->isEnabled());
        }
    }
}

// Print previews the stock bill of the focused document with the default style of the
// direction; the style menu lists the styles of that kind only.
TEST_F(StoreInOutSearchTest, PrintUsesTheStockBillOfTheDirection)
{
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    // Style files are read from the directory named by this variable, so the test points it at a
    // temporary directory.
    qputenv("POS_PROGRAM_DIR", programDir.path().toLocal8Bit());
    // The stock style is the trade style with This_Amount replaced by Operate_Type and the sign
    // and capital-amount placeholders removed.
    const QByteArray style =
        ReportFixture::tradeStyle().replace("Master.This_Amount", "Master.Operate_Type").replace("[Sign][CapitalAmount]", "");
    // Two styles per kind, plus one of another kind that no style menu may list.
    for (const char *name : {"default.rkd", "A4.rkd", "default.ckd", "B5.ckd", "C6.cgs"})
        ReportFixture::writeFile(programDir.filePath(QString::fromUtf8(name)), style);
    struct Case { const Direction &d; bool hung; QString menuStyle; };
    // The style menu is expected to list only the non-default style of the kind: A4 for stock-in
    // and B5 for stock-out.
    const Case cases[] = {{StockIn, true, "A4"}, {StockIn, false, "A4"}, {StockOut, true, "B5"}, {StockOut, false, "B5"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.d.name) + (c.hung ? " hung" : " posted"));
        writeStock(c.d, {{Tea, 2, 3}}, c.hung);
        TDocumentSearchFrm *window = search(c.d, c.hung);
        browseToday(window);
        // The modal callback captures these by value, so shared pointers carry its findings back
        // out after trigger returns.
        auto style = std::make_shared<QString>();
        auto preview = std::make_shared<bool>(false);
        auto texts = std::make_shared<QStringList>();
        ReportFixture::onNextModal([=](QWidget *modal) {
            *preview = qobject_cast<QPrintPreviewDialog *>(modal) != nullptr;
            *style = QFileInfo(ReportObj->Report.fileName()).fileName();
            *texts = ReportObj->Report.prepared().texts();
        });
        window->atPrint->trigger();
        EXPECT_TRUE(*preview);
        EXPECT_EQ(*style, "default." + c.d.reportKind);
        // Tea's name must appear in the prepared report; on failure all of its texts are printed,
        // joined by '|'.
        EXPECT_TRUE(texts->contains("绿茶")) << texts->join('|').toStdString();

        window->pmPrint->popup(QPoint(0, 0));
        window->pmPrint->hide();
        QStringList styles;
        // The style names are read from the submenu of the print menu's first action.
        for (const QAction *action : window->pmPrint->actions().at(0)->menu()->actions())
            styles << action->text();
        EXPECT_EQ(styles, QStringList{c.menuStyle});
    }
    // The variable is unset again so that later tests read styles from their normal place.
    qunsetenv("POS_PROGRAM_DIR");
}
