/*
 * Checks that installing the starter report styles into a temporary program folder lays down every
 * expected file, keeps files the shop has changed, restores missing ones, and lets every kind of
 * bill print. Before each test the fixture points POS_PROGRAM_DIR at a fresh temporary folder,
 * installs the styles there and inserts the shop's company row. printedBill catches the next modal
 * window (the preview), exports the current report to PDF and reads its text back. Each print case
 * either opens a document by id in its window and triggers Print, or calls a report printer
 * directly.
 */
#include "DocumentTest.h"

#include "report/ReportFixture.h"

#include "documents/PurchaseInFrm.h"
#include "documents/PurchaseOrderFrm.h"
#include "documents/SaleOrderFrm.h"
#include "documents/SaleOutFrm.h"
#include "documents/StoreCheckExFrm.h"
#include "documents/StoreInFrm.h"
#include "documents/StoreOutFrm.h"
#include "documents/TransferFrm.h"
#include "platform/GuidText.h"
#include "platform/SqlLiteral.h"
#include "platform/report/ReportLayout.h"

#include <QAction>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The files the install step must lay down; the first test checks that each exists and parses as a
// report layout.
const QStringList StarterFiles{
    QStringLiteral("default.cgs"), QStringLiteral("default.xsf"), QStringLiteral("default.xse"),
    QStringLiteral("default.cgd"), QStringLiteral("default.xsd"), QStringLiteral("default.rkd"),
    QStringLiteral("default.ckd"), QStringLiteral("default.pdd"), QStringLiteral("default.dbc"),
    QStringLiteral("default.dbr"), QStringLiteral("产品清单.fr3"), QStringLiteral("产品条码.fr3"),
    QStringLiteral("产品库存清单.fr3")};

// A program folder freshly laid down by the install step, and the shop's company row.
class StarterStyleTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ASSERT_TRUE(m_programDir.isValid());
        // Points the program folder at the temporary directory for the whole test; TearDown unsets
        // it so a later test never sees a folder QTemporaryDir has already removed.
        qputenv("POS_PROGRAM_DIR", m_programDir.path().toLocal8Bit());
        // installStyles answers an empty string on success, otherwise the error text the assertion
        // prints.
        ASSERT_EQ(ReportFixture::installStyles(m_programDir.path()), QString());
        // The shop name every printed bill is expected to show.
        exec(QStringLiteral("insert into Company (Company_Name) values ('维尔马超市')"));
    }
    void TearDown() override
    {
        CloseAllMdiChildren();
        qunsetenv("POS_PROGRAM_DIR");
        DocumentTest::TearDown();
    }

    QString path(const QString &file) const { return m_programDir.filePath(file); }

    // The text of the PDF of the bill `print` previews.
    QString printedBill(const std::function<void()> &print)
    {
        const QString pdf = path(QStringLiteral("bill.pdf"));
        // Removes any earlier export so a stale PDF from a previous case cannot satisfy the
        // checks.
        QFile::remove(pdf);
        // Registered before print() runs, so the hook fires on the preview that print opens and
        // exports the report without waiting for a user.
        ReportFixture::onNextModal([pdf](QWidget *) { ReportObj->Report.exportToPdf(pdf); });
        print();
        return ReportFixture::pdfText(pdf);
    }

    QString number(const QString &id)
    {
        // Reads the number the document got when it was written; orders live in OrderMst, so the
        // loop uses the order's fixed number instead.
        return scalar("select Operate_No from OperateMst where OperateMst_ID=" + Sql::quoted(id)).toString();
    }

    QTemporaryDir m_programDir;
};

} // namespace

TEST_F(StarterStyleTest, InstallLaysDownEveryStyleAndKeepsTheShopsOwn)
{
    for (const QString &file : StarterFiles) {
        ASSERT_TRUE(QFile::exists(path(file))) << file.toStdString();
        EXPECT_NO_THROW(ReportLayout::fromJson(ReportFixture::readFile(path(file)), file)) << file.toStdString();
    }
    // Replaces two installed files with the shop's own style and deletes a third, so the second
    // install must skip changed files and restore the missing one.
    const QByteArray own = ReportFixture::tradeStyle();
    ReportFixture::writeFile(path(QStringLiteral("default.cgs")), own);
    ReportFixture::writeFile(path(QStringLiteral("产品条码.fr3")), own);
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("default.pdd"))));

    ASSERT_EQ(ReportFixture::installStyles(m_programDir.path()), QString());
    EXPECT_EQ(ReportFixture::readFile(path(QStringLiteral("default.cgs"))), own);
    EXPECT_EQ(ReportFixture::readFile(path(QStringLiteral("产品条码.fr3"))), own);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("default.pdd"))));
}

// Every document window's Print, and the two bills the searches print, give a bill that shows
// the shop, the kind of bill, the number, the partner, the lines and their totals.
TEST_F(StarterStyleTest, EveryBillKindPrintsOnAFreshInstall)
{
    // Bills are checked through their PDF text, so the test cannot run without pdftotext.
    if (!ReportFixture::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // Two lines whose totals give the expected 37.00: 10 × 2.5 + 4 × 3 = 25 + 12.
    const std::vector<Line> lines{{Cola, 10, 2.5}, {Tea, 4, 3}};
    auto print = [](TDocumentFrm *window, const QString &id) {
        window->OpenDocument(id);
        window->atPrint->trigger();
    };
    const QString order = NewGuidText();
    exec(QStringLiteral("insert into OrderMst (OrderMst_ID, Order_No, Order_Type, Order_Date, Customer_ID, Creator)"
                        " values (%1, 'GD0000000001', '采购订单', '2026-3-5', %2, '张三');"
                        "insert into OrderDtl (OrderMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                        " values (%1, %3, %5, 10, 2.5, 25), (%1, %4, %5, 4, 3, 12)")
             .arg(Sql::quoted(order), Sql::quoted(Provider), Sql::quoted(Cola), Sql::quoted(Tea), Sql::quoted(Piece)));
    // The check sheet is written without lines and then given CheckDtl rows directly; its expected
    // total "-2" is the sum of their Qty, -2 + 0.
    const QString check = writeDocument(QStringLiteral("PD"), 1, QString(), {});
    exec(QStringLiteral("insert into CheckDtl (OperateMst_ID, Material_ID, Unit_ID, Store_Qty, Check_Qty, Qty)"
                        " values (%1, %2, %4, 12, 10, -2), (%1, %3, %4, 4, 4, 0)")
             .arg(Sql::quoted(check), Sql::quoted(Cola), Sql::quoted(Tea), Sql::quoted(Piece)));
    const QString transferOut = writeDocument(QStringLiteral("DB"), -1, QString(), lines);
    const QString transferIn = writeDocument(QStringLiteral("DR"), 1, QString(), lines);
    const QString sale = writeDocument(QStringLiteral("XF"), -1, Client, lines);

    // Per case: the title on the bill, how to get the document's id (some cases create their
    // document only when the case runs), how to print it, the partner name and the totals text.
    const struct {
        const char *title;
        std::function<QString()> document;         // its number
        std::function<void(const QString &)> print;
        const char *partner;
        const char *totals;
    } cases[] = {
        {"采购入库单", [&] { return writeDocument(QStringLiteral("GS"), 1, Provider, lines); },
         [&](const QString &id) { print(ShowMdiChild(PurchaseInFrm), id); }, "东方食品", "37.00"},
        {"销售发货单", [&] { return sale; }, [&](const QString &id) { print(ShowMdiChild(SaleOutFrm), id); },
         "西街超市", "37.00"},
        {"销售发货单", [&] { return sale; },
         [&](const QString &id) { ReportObj->PrintSaleOutGroup(id, QStringLiteral("default.xse"), true); },
         "西街超市", "37.00"},
        {"采购订单", [&] { return order; }, [&](const QString &id) { print(ShowMdiChild(PurchaseOrderFrm), id); },
         "东方食品", "37.00"},
        {"入库单", [&] { return writeDocument(QStringLiteral("RK"), 1, QString(), lines); },
         [&](const QString &id) { print(ShowMdiChild(StoreInFrm), id); }, "总店", "37.00"},
        {"出库单", [&] { return writeDocument(QStringLiteral("CK"), -1, QString(), lines); },
         [&](const QString &id) { print(ShowMdiChild(StoreOutFrm), id); }, "总店", "37.00"},
        {"盘点单", [&] { return check; }, [&](const QString &id) { print(ShowMdiChild(StoreCheckExFrm), id); },
         "总店", "-2"},
        {"调拨出库单", [&] { return transferOut; }, [&](const QString &id) { print(ShowMdiChild(TransferFrm), id); },
         "总店", "37.00"},
        {"调拨入库单", [&] { return transferIn; },
         [&](const QString &id) { ReportObj->PrintTransferIn(id, QStringLiteral("default.dbr"), true); }, "总店", "37.00"},
    };
    for (const auto &c : cases) {
        // The id is fetched inside the loop, so documents created by a case are written only when
        // that case runs.
        const QString id = c.document();
        const QString bill = printedBill([&] { c.print(id); });
        // The purchase order is the only case outside OperateMst, so number() would find nothing
        // for it.
        const QString docNumber = id == order ? QStringLiteral("GD0000000001") : number(id);
        for (const QString &expected : {QString::fromUtf8(c.title), QStringLiteral("维尔马超市"),
                                        QString::fromUtf8(c.partner), QStringLiteral("6901234567892"),
                                        QStringLiteral("可乐"), QStringLiteral("绿茶"), QStringLiteral("合计"),
                                        QString::fromUtf8(c.totals), QStringLiteral("单号：") + docNumber,
                                        QStringLiteral("T100")})
            EXPECT_TRUE(bill.contains(expected)) << c.title << ": " << expected.toStdString() << "\n"
                                                 << bill.toStdString();
        // Closes the case's window before the next case opens its own.
        CloseAllMdiChildren();
    }
    // The sale order shares the order's printer with its own kind.
    const QString saleOrder = NewGuidText();
    // A sale order with one line of 2 × 8 = 16, printed through SaleOrderFrm and expected as
    // "16.00".
    exec(QStringLiteral("insert into OrderMst (OrderMst_ID, Order_No, Order_Type, Customer_ID)"
                        " values (%1, 'XD0000000001', '销售订单', %2);"
                        "insert into OrderDtl (OrderMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                        " values (%1, %3, %4, 2, 8, 16)")
             .arg(Sql::quoted(saleOrder), Sql::quoted(Client), Sql::quoted(Cake), Sql::quoted(Piece)));
    const QString bill = printedBill([&] { print(ShowMdiChild(SaleOrderFrm), saleOrder); });
    for (const QString &expected : {QStringLiteral("销售订单"), QStringLiteral("西街超市"), QStringLiteral("蛋糕"),
                                    QStringLiteral("16.00"), QStringLiteral("单号：XD0000000001")})
        EXPECT_TRUE(bill.contains(expected)) << expected.toStdString() << "\n" << bill.toStdString();
}
