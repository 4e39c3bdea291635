/*
 * Tests the hung and posted sale-delivery search windows on top of the SearchTest fixture. SetUp
 * adds a wholesale customer and the retail customer and makes the latter the program's retail
 * customer, so writeSale writes either a wholesale delivery or a checkout sale depending only on
 * the customer. The helpers open a window through its main-window action, browse today's range,
 * focus a document on whichever page is in front, and press Ctrl+T into the detailed grid as a
 * user would. The tests cover listing by state, Modify refusing checkout sales without a message,
 * stock restored by hang again and by posted delete, and the grouped print preview.
 */
#include "SearchTest.h"

#include "report/ReportFixture.h"

#include "documents/SaleOutFrm.h"
#include "frame/ActionOpeners.h"
#include "frame/Public.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"
#include "searches/SaleOutSearchFrm.h"
#include "searches/SaleOutXSearchFrm.h"

#include <QAction>
#include <QDateEdit>
#include <QPrintPreviewDialog>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Fixture for the sale-delivery searches, seeding both customers before each test.
class SaleOutSearchTest : public SearchTest
{
protected:
    void SetUp() override
    {
        SearchTest::SetUp();
        exec(QStringLiteral("insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type)"
                            " values(%1,'C01','西街超市','客户'), (%2,'0','零售','客户')")
                 .arg(Sql::quoted(Client), Sql::quoted(RetailCustomerKey)));
        // Setting the retail customer id is what makes documents for RetailCustomerKey count as
        // checkout sales in the windows.
        PublicObj->RetailCustomerID = RetailCustomerKey;
    }

    // A sale delivery to `customer` (a checkout sale for the retail customer), posted unless `hung`.
    QString writeSale(const QString &customer, const std::vector<Line> &lines, bool hung, const QString &note = {})
    {
        // A generic document is written first and then turned into a delivery to the customer,
        // with the note stored in Original_No, which the posted search shows as the customer's
        // note number.
        const QString id = writeDocument(QStringLiteral("XF"), lines);
        exec(QStringLiteral("update OperateMst set Store_Dir=-1, Operate_Type='销售发货', Customer_ID=%1, Original_No=%2"
                            " where OperateMst_ID=%3")
                 .arg(Sql::quoted(customer), Sql::quoted(note), Sql::quoted(id)));
        if (!hung) {
            // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
            // functions returning void, and this helper returns the id.
            EXPECT_EQ(runProcedure(QStringLiteral("usp_BaseOperate"), id), "");
        }
        return id;
    }

    static TDocumentSearchFrm *open(bool hung)
    {
        // Opening through the main-window action returns the existing window on a second call, as
        // the first test checks.
        ActionOpeners::open(hung ? "atSaleOutHangSearch" : "atSaleOutSearch");
        return hung ? static_cast<TDocumentSearchFrm *>(SaleOutXSearchFrm)
                    : static_cast<TDocumentSearchFrm *>(SaleOutSearchFrm);
    }

    static void browseToday(TDocumentSearchFrm *window, int page = TDocumentSearchFrm::MasterDetailPage)
    {
        window->pcView->setCurrentIndex(page);
        window->deFromDate->setDate(QDate::currentDate());
        window->deToDate->setDate(QDate::currentDate());
        ASSERT_EQ(failure(window->atBrowse), "");
    }

    static void focus(TDocumentSearchFrm *window, const QString &id)
    {
        // Uses the recordset and grid of the page in front. On the detailed page this focuses the
        // first line of the document, which is enough to pick the document.
        const bool single = window->pcView->currentIndex() == TDocumentSearchFrm::SinglePage;
        const int row = int(keys(single ? window->qrySingle.recordset() : window->qryMaster.recordset()).indexOf(id));
        ASSERT_GE(row, 0);
        (single ? window->cgdSingle : window->cgdMaster)->setCurrentRow(row);
    }

    // Ctrl+T as a user presses it in the detailed page's grid.
    static void pressCtrlT(TDocumentSearchFrm *window)
    {
        // The top-level window is activated and the test waits for it, so the key click reaches
        // the focused table and its shortcut rather than another window.
        QWidget *top = window->window();
        top->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(top));
        window->cgdSingle->tableView()->setFocus();
        QTest::keyClick(window->cgdSingle->tableView(), Qt::Key_T, Qt::ControlModifier);
    }

    // The detailed page has one row per line, so a two-line sale appears twice; duplicates are
    // removed before sorting so both pages compare with the same id list.
    static QStringList sorted(QStringList list)
    {
        list.removeDuplicates();
        list.sort();
        return list;
    }
};

} // namespace

TEST_F(SaleOutSearchTest, ActionsOpenTheSearchesAndOnlyThePostedOneShowsTheCustomersNoteNumber)
{
    struct Case { bool hung; const char *caption; };
    for (const Case &c : {Case{true, "销售发货挂单查询"}, Case{false, "销售发货单查询"}}) {
        SCOPED_TRACE(c.caption);
        TDocumentSearchFrm *window = open(c.hung);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(open(c.hung), window);
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(window->atModify != nullptr, c.hung);
        EXPECT_EQ(window->atHang != nullptr, !c.hung);
        // The print action and the grouped print action with its Ctrl+T shortcut exist on both
        // windows.
        EXPECT_EQ(window->atPrint->text(), "打印(P)");
        QAction *group = c.hung ? SaleOutXSearchFrm->atPrintGroup : SaleOutSearchFrm->atPrintGroup;
        EXPECT_EQ(group->text(), "横排(T)");
        EXPECT_EQ(group->shortcut(), QKeySequence("Ctrl+T"));
        for (GridView *grid : {window->cgdMaster, window->cgdSingle}) {
            // The customer's note number column exists only in the posted search, on both its
            // grids.
            EXPECT_EQ(grid->hasColumn("CustNote_No"), !c.hung);
            if (!c.hung) {
                EXPECT_EQ(grid->caption(grid->columnOf("CustNote_No")), "客户单号");
            }
            EXPECT_EQ(grid->caption(grid->columnOf("Customer_Name")), "客户名称");
        }
    }
    EXPECT_TRUE(dialogs().records().empty());
}

// Wholesale deliveries and checkout sales of the login warehouse, by state; no receipts.
TEST_F(SaleOutSearchTest, BrowseListsDeliveriesAndCheckoutSalesInTheWindowsState)
{
    // Two hung and two posted sales, one of each for the wholesale and the retail customer, plus
    // two receipts that neither search may list.
    const QString hungSale = writeSale(Client, {{Cola, 2, 3}}, true);
    const QString hungCheckout = writeSale(RetailCustomerKey, {{Tea, 1, 4}}, true);
    const QString postedSale = writeSale(Client, {{Cola, 1, 3}, {Tea, 2, 4}}, false, "KH-0815");
    const QString postedCheckout = writeSale(RetailCustomerKey, {{Tea, 1, 4}}, false);
    writeReceipt({{Cola, 5, 2}}, true);
    writeReceipt({{Cola, 5, 2}}, false);

    struct Case { bool hung; QStringList listed; };
    for (const Case &c : {Case{true, {hungSale, hungCheckout}}, Case{false, {postedSale, postedCheckout}}}) {
        SCOPED_TRACE(c.hung);
        TDocumentSearchFrm *window = open(c.hung);
        browseToday(window);
        EXPECT_EQ(sorted(keys(window->qryMaster.recordset())), sorted(c.listed));
        browseToday(window, TDocumentSearchFrm::SinglePage);
        EXPECT_EQ(sorted(keys(window->qrySingle.recordset())), sorted(c.listed));
    }
    // The note number on both pages of the posted search, on each line of the detailed page.
    const Recordset &single = SaleOutSearchFrm->qrySingle.rs();
    int noted = 0;
    for (int row = 0; row < single.recordCount(); ++row)
        noted += single.valueAt(row, single.fieldIndex("CustNote_No")).toString() == "KH-0815";
    EXPECT_EQ(noted, 2);
    // The sale is focused on the detailed page, then on the layered page, where the master row
    // carries the note and the detail query returns both lines.
    focus(SaleOutSearchFrm, postedSale);
    SaleOutSearchFrm->pcView->setCurrentIndex(TDocumentSearchFrm::MasterDetailPage);
    focus(SaleOutSearchFrm, postedSale);
    EXPECT_EQ(SaleOutSearchFrm->qryMaster.rs().text("CustNote_No"), "KH-0815");
    EXPECT_EQ(SaleOutSearchFrm->qryDetail.rs().recordCount(), 2);
}

// A wholesale delivery reopens in the sale delivery window; a sale hung at the checkout is
// refused without a word on both pages, also when it was hung again from the posted search,
// yet it can be deleted.
TEST_F(SaleOutSearchTest, ModifyReopensDeliveriesButNeverCheckoutSales)
{
    const QString delivery = writeSale(Client, {{Cola, 2, 3}}, true);
    // The checkout sale is written posted and hung again from the posted search, the second route
    // named above.
    const QString checkout = writeSale(RetailCustomerKey, {{Tea, 1, 4}}, false);
    TDocumentSearchFrm *posted = open(false);
    browseToday(posted);
    focus(posted, checkout);
    dialogs().answerYes();
    ASSERT_EQ(failure(posted->atHang), "");
    dialogs().clear();

    TDocumentSearchFrm *hung = open(true);
    for (int page : {TDocumentSearchFrm::MasterDetailPage, TDocumentSearchFrm::SinglePage}) {
        SCOPED_TRACE(page);
        browseToday(hung, page);
        focus(hung, checkout);
        // On both pages Modify on a checkout sale returns with no message, no dialog and no sale
        // window.
        EXPECT_EQ(failure(hung->atModify), "");
        EXPECT_EQ(SaleOutFrm, nullptr);
        EXPECT_TRUE(dialogs().records().empty());
    }
    // Gone meanwhile: still nothing said for a checkout sale.
    exec(QStringLiteral("update OperateMst set Department_ID=%1 where OperateMst_ID=%2")
             .arg(Sql::quoted(OtherDept), Sql::quoted(checkout)));
    EXPECT_EQ(failure(hung->atModify), "");
    EXPECT_TRUE(dialogs().records().empty());
    exec(QStringLiteral("update OperateMst set Department_ID=%1 where OperateMst_ID=%2")
             .arg(Sql::quoted(Dept), Sql::quoted(checkout)));

    browseToday(hung);
    focus(hung, delivery);
    ASSERT_EQ(failure(hung->atModify), "");
    ASSERT_NE(SaleOutFrm, nullptr);
    EXPECT_EQ(SaleOutFrm->qryMaster->text("OperateMst_ID"), delivery);
    EXPECT_TRUE(SaleOutFrm->atSave->isEnabled());
    ASSERT_EQ(failure(SaleOutFrm->atSave), "");
    // Posting the delivery of 2 Cola with nothing in stock leaves the stock at -2.
    EXPECT_EQ(stockQty(Cola), -2);

    focus(hung, checkout);
    dialogs().clear();
    dialogs().answerYes();
    // Delete of the hung checkout sale goes through the confirmation and removes the header and
    // its lines.
    ASSERT_EQ(failure(hung->atDelete), "");
    EXPECT_EQ(dialogs().records().front().text, "真的要删除此单据吗？");
    EXPECT_EQ(count("OperateMst", "OperateMst_ID='" + checkout + "'"), 0);
    EXPECT_EQ(count("OperateDtl", "OperateMst_ID='" + checkout + "'"), 0);
}

// Hang again puts the stock back; the posted delete through the procedure as well.
TEST_F(SaleOutSearchTest, HangAgainAndDeleteOfPostedDeliveriesPutTheStockBack)
{
    writeReceipt({{Cola, 10, 2}}, false);
    const QString first = writeSale(Client, {{Cola, 3, 3}}, false);
    const QString second = writeSale(Client, {{Cola, 4, 3}}, false);
    // 10 received less 3 and 4 delivered leaves 3.
    ASSERT_EQ(stockQty(Cola), 3);
    TDocumentSearchFrm *posted = open(false);
    browseToday(posted);

    focus(posted, first);
    dialogs().answerYes();
    ASSERT_EQ(failure(posted->atHang), "");
    // Hanging the first delivery again puts back its 3: 3 + 3 = 6.
    EXPECT_EQ(stockQty(Cola), 6);
    EXPECT_EQ(keys(posted->qryMaster.recordset()), QStringList{second});

    focus(posted, second);
    dialogs().answerYes();
    ASSERT_EQ(failure(posted->atDelete), "");
    // Deleting the posted second delivery puts back its 4: 6 + 4 = 10.
    EXPECT_EQ(stockQty(Cola), 10);
    EXPECT_EQ(count("OperateMst", "OperateMst_ID='" + second + "'"), 0);
    EXPECT_EQ(posted->cgdMaster->rowCount(), 0);
}

// Ctrl+T previews the grouped bill of the focused document: one row per material and price.
TEST_F(SaleOutSearchTest, GroupedPrintPreviewsTheFocusedDeliveryOrNothing)
{
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    // The program directory is pointed at a temporary copy holding the sample style, which the
    // grouped print reads.
    qputenv("POS_PROGRAM_DIR", programDir.path().toLocal8Bit());
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELMAR_TEST_STYLES_DIR "/default.xse"), programDir.filePath("default.xse")));
    exec("insert into Company (Company_Name) values ('维尔马超市')");
    const QString id = writeSale(Client, {{Cola, 2, 3}, {Cola, 3, 3}, {Tea, 1, 4}}, true);
    // Two Cola lines at the same price get sizes S and M, and the Tea line gets no size, so the
    // grouped bill should merge the Cola lines into one row.
    exec("update OperateDtl set Spec=case when Qty=2 then 'S' when Qty=3 then 'M' else '' end where OperateMst_ID='" + id + "'");
    ASSERT_EQ(runProcedure("usp_BaseOperate", id), "");
    const QString number = scalar("select Operate_No from OperateMst where OperateMst_ID='" + id + "'").toString();

    // Before any Browse nothing is focused, so Ctrl+T must open no modal window and show no dialog
    // on either window.
    for (bool hung : {false, true}) {
        SCOPED_TRACE(hung);
        TDocumentSearchFrm *window = open(hung);
        window->pcView->setCurrentIndex(TDocumentSearchFrm::SinglePage);
        auto opened = std::make_shared<bool>(false);
        // The zero timer runs once events are processed after the key press, and closes any modal
        // window that opened, recording that one did.
        QTimer::singleShot(0, [opened] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                *opened = true;
                modal->close();
            }
        });
        pressCtrlT(window);
        QCoreApplication::processEvents();
        EXPECT_FALSE(*opened);
        EXPECT_TRUE(dialogs().records().empty());
    }
    dialogs().clear();
    TDocumentSearchFrm *window = open(false);
    browseToday(window, TDocumentSearchFrm::SinglePage);
    // The last row of the detailed page is focused, which is a line of the only sale listed.
    window->cgdSingle->setCurrentRow(window->cgdSingle->rowCount() - 1);
    auto texts = std::make_shared<QStringList>();
    auto preview = std::make_shared<bool>(false);
    // Records whether the next modal window is a print preview and captures the prepared report's
    // texts before it is closed.
    ReportFixture::onNextModal([texts, preview](QWidget *modal) {
        *preview = qobject_cast<QPrintPreviewDialog *>(modal) != nullptr;
        *texts = ReportObj->Report.prepared().texts();
    });
    pressCtrlT(window);
    // The environment variable is removed right after the preview, so it does not reach later
    // tests.
    qunsetenv("POS_PROGRAM_DIR");
    EXPECT_TRUE(*preview);
    // The sample style: the sizes of one material and price side by side on one row.
    EXPECT_EQ(texts->filter("C100").size(), 1) << texts->join('|').toStdString();
    EXPECT_TRUE(texts->contains("S:2 M:3")) << texts->join('|').toStdString();
    EXPECT_EQ(texts->filter("T100").size(), 1);
    EXPECT_FALSE(texts->filter(number).isEmpty());
    EXPECT_FALSE(texts->filter("西街超市").isEmpty());
}
