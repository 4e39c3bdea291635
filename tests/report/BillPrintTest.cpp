/*
 * Tests bill printing from end to end: the balance written in capital digits, the rule that pads
 * the last page with blank rows, and each Print* method of ReportObj run against documents in the
 * fixture database and style files written under stylePath. Most tests write a style, then
 * register a callback with ReportFixture::onNextModal, then call a printer. The callback reads
 * ReportObj->Report's prepared texts while the modal preview is showing, so it is registered
 * before the print call. Failures arrive as AppException. The tests also check that datasets are
 * released and that no modal widget is left open afterwards.
 */
#include "ReportFixture.h"

#include "platform/AppException.h"

#include <QPrintPreviewDialog>

#include <gtest/gtest.h>

namespace {

// Builds the expected capital text by passing each digit character through
// PublicObj->DigitToCapital and appending four spaces, so PublicObj must point at a live object
// first; "05" gives the capital for 0, four spaces, the capital for 5, four spaces.
QString capitals(const char *digits)
{
    QString text;
    for (const char *d = digits; *d; ++d)
        text += PublicObj->DigitToCapital(QLatin1Char(*d)) + QStringLiteral("    ");
    return text;
}

// Rows of a detail dataset after the last-page rule, for a style with these variables.
int rowsAfterRule(const std::optional<QString> &pageRows, const std::optional<QString> &lastPageRows, int rows)
{
    // A variable passed as nullopt is never set, so the rule sees it as absent rather than as an
    // empty value.
    Report report;
    if (pageRows)
        report.setVariable(QStringLiteral("PageRows"), *pageRows);
    if (lastPageRows)
        report.setVariable(QStringLiteral("LastPageRows"), *lastPageRows);
    Recordset detail;
    // Rows carry only a Qty of 1.0, because the rule works on the row count.
    detail.addField(QStringLiteral("Qty"), FieldType::Double);
    for (int i = 0; i < rows; ++i)
        detail.loadRow({1.0});
    // The rule reads both variables from the report and changes the detail recordset in place, so
    // the count read afterwards includes any blank rows it added.
    TReport::ApplyLastPageRule(report, detail);
    return detail.recordCount();
}

} // namespace

TEST(BillCapitals, BalanceInCapitalDigits)
{
    TPublic publicObj;
    // capitals() goes through the global PublicObj, so a local one is swapped in and the saved
    // pointer is put back at the end for later tests.
    TPublic *saved = PublicObj;
    PublicObj = &publicObj;
    // The balance is shown as its digits in cents, padded to at least nine digits: 1024.5 is
    // 102450 cents and becomes 000102450, while 12345678.9 needs ten digits and keeps all of them.
    // The sign is not part of this text, so -1024.5 gives the same digits. Exact binary halves
    // round to the even cent: 0.125 gives 12 and 0.375 gives 38.
    const struct { double balance; const char *digits; } cases[] = {
        {1024.5, "000102450"},
        {-1024.5, "000102450"},
        {0, "000000000"},
        {12345678.9, "1234567890"},
        {0.125, "000000012"},      // halves to even
        {0.375, "000000038"},
        {1.375, "000000138"},
        {2.675, "000000267"},      // stored as 2.67499…, although 2.675 × 100 is 267.5 in doubles
        {0.135, "000000014"},
        {-0.004, "000000000"},
        {1e20, "10000000000000000000000"},     // beyond any integer type: every digit kept
    };
    for (const auto &c : cases)
        EXPECT_EQ(TReport::CapitalText(c.balance), capitals(c.digits)) << c.balance;
    // The text begins with the capital for the leading 0 followed by four spaces, which pins both
    // the padding and the separator.
    EXPECT_EQ(TReport::CapitalText(1024.5).left(5), QStringLiteral("零    "));
    PublicObj = saved;
}

TEST(BillLastPage, BlankRowsFillTheLastPage)
{
    const QString ten = QStringLiteral("10"), six = QStringLiteral("6");
    // With PageRows 10 and LastPageRows 6, a last page shorter than 6 rows is padded to 6. So 3
    // rows become 6, and 13 rows (a full page of 10 plus 3) become 16. Rows of 6 and 16 stay as
    // they are, and 0 rows become 6 blanks. With both set to 10, 0 rows stay 0. A missing, zero,
    // negative or non-integer value turns the rule off.
    const struct { std::optional<QString> pageRows, lastPageRows; int rows, expected; } cases[] = {
        {ten, six, 3, 6},
        {ten, six, 13, 16},
        {ten, six, 6, 6},
        {ten, six, 16, 16},
        {ten, six, 0, 6},
        {ten, ten, 3, 10},
        {ten, ten, 0, 0},
        {ten, ten, 10, 10},
        {std::nullopt, six, 3, 3},                   // no PageRows: no blank rows
        {ten, std::nullopt, 3, 3},
        {ten, QStringLiteral("六"), 3, 3},           // not a whole number: no blank rows, no message
        {ten, QStringLiteral("6.5"), 3, 3},
        {QStringLiteral("0"), six, 3, 3},
        {ten, QStringLiteral("-2"), 3, 3},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rowsAfterRule(c.pageRows, c.lastPageRows, c.rows), c.expected)
            << c.pageRows.value_or("null").toStdString() << "/" << c.lastPageRows.value_or("null").toStdString()
            << " rows " << c.rows;
}

TEST_F(BillTest, PurchaseReceiptPreviewShowsTheDocumentAsABill)
{
    // The trade style is written under the exact style name the printer is asked for.
    ReportFixture::writeFile(stylePath(QStringLiteral("default.cgs")), ReportFixture::tradeStyle());
    const QString pdf = stylePath(QStringLiteral("bill.pdf"));
    QStringList texts;
    bool preview = false;
    // Runs once the modal appears: it records whether that modal is a QPrintPreviewDialog, copies
    // the prepared texts, and exports the same prepared report to PDF while its datasets are still
    // registered.
    ReportFixture::onNextModal([&](QWidget *modal) {
        preview = qobject_cast<QPrintPreviewDialog *>(modal) != nullptr;
        texts = ReportObj->Report.prepared().texts();
        ReportObj->Report.exportToPdf(pdf);
    });
    // {GS1} is the fixture's purchase receipt; with the last argument true the bill goes to a
    // preview, and with false (see the direct-print test) it goes straight to the printer.
    ReportObj->PrintTradeBill(QStringLiteral("{GS1}"), QStringLiteral("default.cgs"), true, true);

    EXPECT_TRUE(preview);
    const QString balance = capitals("000102450");
    // Texts in band order: the header lines, two item rows, rows 3 and 4 with empty cells (blank
    // rows added by the last-page rule), then the total, the balance of 1024.50 in capitals, and
    // the maker line.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("维尔马超市采购入库单"),
                                  QStringLiteral("单号：GS0001 供应商：华联供应商 仓库：总店"), QStringLiteral("第1页/共1页"),
                                  "1", "6901", QStringLiteral("可口可乐"), "2", "7.00",
                                  "2", "6902", QStringLiteral("雪碧'[特价]"), "5", "17.50",
                                  "3", "", "", "", "",
                                  "4", "", "", "", "",
                                  QStringLiteral("合计：24.50元"), QStringLiteral("余额：") + balance,
                                  QStringLiteral("制单：张三")}));
    EXPECT_TRUE(ReportObj->Report.datasets().isEmpty());     // released when the preview closed

    // The in-memory checks above run even when the PDF tool is missing; only the file checks are
    // skipped.
    if (!ReportFixture::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QString text = ReportFixture::pdfText(pdf);
    for (const QString &expected : {QStringLiteral("维尔马超市采购入库单"), QStringLiteral("单号：GS0001"),
                                    QStringLiteral("可口可乐"), QStringLiteral("雪碧'[特价]"), QStringLiteral("17.50"),
                                    QStringLiteral("制单：张三")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    // In the prepared text the capitals are separated by four spaces, so spaces are removed to
    // match the balance as one run whatever spacing the extraction gives.
    text.remove(QLatin1Char(' '));
    EXPECT_TRUE(text.contains(QStringLiteral("余额：零零零壹零贰肆伍零"))) << text.toStdString();
}

TEST_F(BillTest, NegativeBalanceSignsTheCapitalsAndPrintingTwiceShowsTheSameBill)
{
    // An opening amount of -1049 with the bill's 24.50 total matches a balance of -1024.50, so the
    // expected capitals are those of 1024.50 preceded by the negative mark.
    exec(QStringLiteral("update Customer set Init_Amount = -1049 where Customer_ID = '{C1}'"));
    ReportFixture::writeFile(stylePath(QStringLiteral("A4.cgs")), ReportFixture::tradeStyle());
    QList<QStringList> prints;
    for (int i = 0; i < 2; ++i) {
        // A callback is registered in each pass, one for each print's preview.
        ReportFixture::onNextModal([&](QWidget *) { prints.append(ReportObj->Report.prepared().texts()); });
        ReportObj->PrintTradeBill(QStringLiteral("{GS1}"), QStringLiteral("A4.cgs"), true, true);
    }
    ASSERT_EQ(prints.size(), 2);
    // Equal texts show that the first print left nothing behind, such as extra blank rows, that
    // would change the second.
    EXPECT_EQ(prints[0], prints[1]);
    EXPECT_TRUE(prints[0].contains(QStringLiteral("余额：负") + capitals("000102450")));
}

TEST_F(BillTest, UnknownDocumentHasNothingToPrint)
{
    ReportFixture::writeFile(stylePath(QStringLiteral("default.cgs")), ReportFixture::tradeStyle());
    // A well-formed id with no document behind it, and in the second call a string containing
    // quotes, must both end in "no data" rather than in a printed bill.
    const QString unknown = QStringLiteral("{00000000-0000-0000-0000-00000000000F}");
    // Only default.cgs is written, so for the other printers the style file is missing, and the
    // no-data error is still expected from each.
    const std::function<void()> prints[] = {
        [&] { ReportObj->PrintTradeBill(unknown, QStringLiteral("default.cgs"), true, true); },
        [&] { ReportObj->PrintTradeBill(QStringLiteral("x' or '1'='1"), QStringLiteral("default.cgs"), true, false); },
        [&] { ReportObj->PrintOrder(unknown, QStringLiteral("default.cgd"), true); },
        [&] { ReportObj->PrintSaleOutGroup(unknown, QStringLiteral("default.xse"), true); },
        [&] { ReportObj->PrintStoreBill(unknown, QStringLiteral("default.rkd"), true); },
        [&] { ReportObj->PrintCheckBill(unknown, QStringLiteral("default.pdd"), true); },
        [&] { ReportObj->PrintTransferIn(unknown, QStringLiteral("default.dbr"), true); },
        [&] { ReportObj->PrintTransferOut(unknown, QStringLiteral("default.dbc"), true); },
    };
    for (const auto &print : prints) {
        try {
            print();
            ADD_FAILURE() << "printed an unknown document";
        } catch (const AppException &error) {
            // Each printer must throw AppException carrying the no-data message.
            EXPECT_EQ(error.message(), QStringLiteral("没有需要打印的数据！"));
        }
        // Checked whether or not the call threw: no modal may be left open.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

TEST_F(BillTest, EveryPrinterReadsItsDocument)
{
    // Adds an order ({GD1}), a stock check ({PD1}), an outbound transfer ({DB1}, Store_Dir -1) and
    // an inbound transfer ({DR1}, Store_Dir 1), all in department {D1}, with detail lines for
    // materials M1 and M2.
    exec(QStringLiteral(
        "insert into OrderMst (OrderMst_ID, Order_No, Order_Type, Customer_ID) values ('{GD1}', 'GD0001', '采购订单', '{C1}');"
        "insert into OrderDtl (OrderMst_ID, Material_ID, Unit_ID, Qty, Price, Amount) values ('{GD1}', '{M1}', '{U1}', 3, 2, 6);"
        "insert into OperateMst (OperateMst_ID, Operate_No, Store_Dir, Department_ID, TransferDept_ID)"
        "  values ('{PD1}', 'PD0001', 1, '{D1}', null), ('{DB1}', 'DB0001', -1, '{D1}', '{D1}'),"
        "         ('{DR1}', 'DR0001', 1, '{D1}', '{D1}');"
        "insert into CheckDtl (OperateMst_ID, Material_ID, Unit_ID, Store_Qty, Check_Qty, Qty)"
        "  values ('{PD1}', '{M1}', '{U1}', 5, 4, -1);"
        "insert into OperateDtl (OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
        "  values ('{DB1}', '{M2}', '{U1}', 1, 3, 3), ('{DR1}', '{M2}', '{U1}', 1, 3, 3);"));
    // One master band showing [StoreName] and one detail band showing each row's Material_Name, so
    // the first text is the store name and the rest are item names.
    const QByteArray style = R"({"format": "VelmarReport", "version": 1, "bands": [
        {"type": "masterData", "dataset": "Master", "height": 8, "objects": [{"type": "text", "text": "[StoreName]"}]},
        {"type": "detailData", "dataset": "Detail", "height": 8, "objects": [
            {"type": "text", "text": "[Detail.Material_Name]"}]}]})";
    // Each printer with its document, its style file, and the item its detail should list.
    const struct { const char *style; std::function<void()> print; const char *line; } cases[] = {
        {"A.cgd", [] { ReportObj->PrintOrder(QStringLiteral("{GD1}"), QStringLiteral("A.cgd"), true); }, "可口可乐"},
        {"A.xse", [] { ReportObj->PrintSaleOutGroup(QStringLiteral("{GS1}"), QStringLiteral("A.xse"), true); }, "雪碧'[特价]"},
        {"A.rkd", [] { ReportObj->PrintStoreBill(QStringLiteral("{GS1}"), QStringLiteral("A.rkd"), true); }, "可口可乐"},
        {"A.pdd", [] { ReportObj->PrintCheckBill(QStringLiteral("{PD1}"), QStringLiteral("A.pdd"), true); }, "可口可乐"},
        {"A.dbr", [] { ReportObj->PrintTransferIn(QStringLiteral("{DR1}"), QStringLiteral("A.dbr"), true); }, "雪碧'[特价]"},
        {"A.dbc", [] { ReportObj->PrintTransferOut(QStringLiteral("{DB1}"), QStringLiteral("A.dbc"), true); }, "雪碧'[特价]"},
    };
    for (const auto &c : cases) {
        ReportFixture::writeFile(stylePath(QString::fromUtf8(c.style)), style);
        QStringList texts;
        QStringList datasets;
        // Dataset names are read in registration order while the preview is open; Master must come
        // first and Company last.
        ReportFixture::onNextModal([&](QWidget *) {
            texts = ReportObj->Report.prepared().texts();
            for (const auto &d : ReportObj->Report.datasets())
                datasets << d.first;
        });
        c.print();
        // value(0) yields an empty string when nothing was captured, so the failure names the
        // style instead of indexing past the end.
        EXPECT_EQ(texts.value(0), QStringLiteral("总店")) << c.style;
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.line))) << c.style << " " << texts.join('|').toStdString();
        EXPECT_EQ(datasets.first(), QStringLiteral("Master"));
        EXPECT_EQ(datasets.last(), QStringLiteral("Company"));
    }
}

TEST_F(BillTest, DirectPrintGoesToThePrinterWithoutDialogOrPreview)
{
    ReportFixture::writeFile(stylePath(QStringLiteral("default.xsf")), ReportFixture::tradeStyle());
    QStringList printed;
    PrintOptions options;
    // setPrintSink stands in for the physical printer: the callback receives the report being
    // printed, and no modal widget may be open at that moment.
    Report::setPrintSink([&](const Report &report) {
        printed = report.prepared().texts();
        options = report.printOptions();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    });
    // The last argument false selects direct printing for the sales style.
    ReportObj->PrintTradeBill(QStringLiteral("{GS1}"), QStringLiteral("default.xsf"), true, false);
    EXPECT_TRUE(printed.contains(QStringLiteral("可口可乐")));
    EXPECT_FALSE(options.showDialog);
    EXPECT_EQ(options.printer, QStringLiteral("Default"));
    // The fixture recorded no dialogs at all during the direct print.
    EXPECT_TRUE(dialogs().records().empty());
}

TEST_F(BillTest, MissingStylePreviewsAnEmptyReport)
{
    // The sentinel shows whether the callback ran: it must be replaced by an empty list.
    QStringList texts{QStringLiteral("not prepared")};
    int pages = 0;
    ReportFixture::onNextModal([&](QWidget *) {
        texts = ReportObj->Report.prepared().texts();
        pages = int(ReportObj->Report.prepared().pages.size());
    });
    // No style file was written for this test.
    ReportObj->PrintTradeBill(QStringLiteral("{GS1}"), QStringLiteral("default.cgs"), true, true);
    EXPECT_TRUE(texts.isEmpty());
    // An empty layout still prepares one page.
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(dialogs().records().empty());
}

TEST_F(BillTest, CorruptStyleIsReportedNotShown)
{
    // An XML document where the engine expects its JSON layout format.
    ReportFixture::writeFile(stylePath(QStringLiteral("default.cgs")), QByteArray("<?xml version=\"1.0\"?><TfrxReport/>"));
    try {
        ReportObj->PrintTradeBill(QStringLiteral("{GS1}"), QStringLiteral("default.cgs"), true, true);
        ADD_FAILURE() << "a corrupt style was shown";
    } catch (const AppException &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("已损坏"))) << error.message().toStdString();
    }
    // Datasets are released even though the print failed.
    EXPECT_TRUE(ReportObj->Report.datasets().isEmpty());
}

TEST_F(BillTest, StoreNameIsEmptyWithoutWarehouseAndQuotesSurvive)
{
    // A summary band shows StoreName between angle brackets.
    const QByteArray style = R"({"format": "VelmarReport", "version": 1, "bands": [
        {"type": "summary", "height": 8, "objects": [{"type": "text", "text": "<[StoreName]>"}]}]})";
    ReportFixture::writeFile(stylePath(QStringLiteral("default.rkd")), style);
    // An empty department name, and one full of quotes and brackets, must both print verbatim, so
    // the value is never parsed again as an expression or a quoted string.
    for (const QString &name : {QString(), QStringLiteral("O'Neil [仓]'' ]")}) {
        PublicObj->DepartmentName = name;
        QStringList texts;
        ReportFixture::onNextModal([&](QWidget *) { texts = ReportObj->Report.prepared().texts(); });
        ReportObj->PrintStoreBill(QStringLiteral("{GS1}"), QStringLiteral("default.rkd"), true);
        EXPECT_EQ(texts, QStringList{QStringLiteral("<%1>").arg(name)});
    }
}

TEST_F(BillTest, SampleStylesPrintTheDocument)
{
    const struct { const char *file; const char *title; } styles[] = {
        {"default.cgs", "采购入库单"},
        {"default.xsf", "销售出货单"},
    };
    for (const auto &s : styles) {
        const QString file = QString::fromUtf8(s.file);
        // QFile::copy does not overwrite an existing file, so the ASSERT stops the test if the
        // target already exists or the copy fails.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMAR_TEST_STYLES_DIR "/") + file, stylePath(file)));
        QStringList texts;
        ReportFixture::onNextModal([&](QWidget *) {
            texts = ReportObj->Report.prepared().texts();
            // Each style also writes a PDF named after its style file.
            ReportObj->Report.exportToPdf(QStringLiteral("/tmp/report-%1.pdf").arg(file));
        });
        ReportObj->PrintTradeBill(QStringLiteral("{GS1}"), file, true, true);
        // Besides the title and the items, the sample styles must show the total 24.50 and the
        // balance 1024.50 in figures.
        for (const QString &expected : {QString::fromUtf8(s.title), QStringLiteral("维尔马超市"), QStringLiteral("可口可乐"),
                                        QStringLiteral("单号：GS0001"), QStringLiteral("仓库：总店"),
                                        QStringLiteral("合计金额：24.50"), QStringLiteral("本次结余：1024.50")})
            EXPECT_TRUE(texts.contains(expected)) << s.file << " " << expected.toStdString();
    }
}
