#include "support/DbTest.h"
#include "support/PreviewPrint.h"

#include "frame/MdiChild.h"
#include "frame/Public.h"
#include "masterdata/CustomerFrm.h"
#include "masterdata/DepartmentFrm.h"
#include "platform/GridView.h"

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTemporaryDir>

#include <numeric>

namespace {

// Width over height of the first page, from pdfinfo's "Page size: 842 x 595 pts".
double pageAspect(const QString &pdf)
{
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)")).match(PreviewPrint::pdfInfo(pdf));
    return size.hasMatch() ? size.captured(1).toDouble() / size.captured(2).toDouble() : 0;
}

// The numbers `pattern` captures on a page, in order.
QList<int> numbersOn(const QString &page, const QString &pattern)
{
    QList<int> numbers;
    for (const QRegularExpressionMatch &match : QRegularExpression(pattern).globalMatch(page))
        numbers << match.captured(1).toInt();
    return numbers;
}

} // namespace

// Grids printed from their windows' 打印 through the preview to a PDF file.
class GridPrintTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (!PreviewPrint::havePdfToText())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        ASSERT_TRUE(m_dir.isValid());
    }

    void TearDown() override
    {
        CloseAllMdiChildren();
        DbTest::TearDown();
    }

    // The window's 打印, its preview printed to a new PDF file; the file's path.
    QString print(QAction *action)
    {
        const QString pdf = m_dir.filePath(QStringLiteral("grid%1.pdf").arg(++m_prints));
        PreviewPrint::printNextPreviewToPdf(pdf);
        action->trigger();
        return pdf;
    }

    QTemporaryDir m_dir;
    int m_prints = 0;
};

// A grid printed from its preview into a PDF file, as a person makes one (仓库定义's 打印 here),
// reads as printed, on a Chinese desktop's own font: the number whole, ideographs, "ffi" as
// three letters, Arabic script joined, characters outside the BMP.
TEST_F(GridPrintTest, GridPrintedFromThePreviewToAPdfFileReadsAsPrinted)
{
    PublicObj->CompanyName = "维尔马超市";
    exec("insert into Department (Department_No, Department_Name, Remark)"
         " values ('A', '𠮷野 Office', '随货单号 GSA26121400001'), ('B', 'ئۇيغۇرچە', '金额 日期 第1页')");
    const QFont desktop = QApplication::font();
    const auto restoreFont = qScopeGuard([desktop] { QApplication::setFont(desktop); });
    QApplication::setFont(QFont("Noto Sans CJK SC"));
    TDepartmentFrm window;
    window.show();

    const QString printed = PreviewPrint::pdfText(print(window.atPrint));
    for (const char *expected :
         {"维尔马超市仓库定义", "仓库名称", "GSA26121400001", "金额", "日期", "第1页", "Office", "ئۇيغۇرچە", "𠮷野"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(expected))) << expected << "\n" << printed.toStdString();
}

// Each window prints as it asks: 仓库定义 portrait and at its size, 客户资料 landscape and shrunk
// to the page width; the page header is the company name directly followed by the title, and
// every page carries its number.
TEST_F(GridPrintTest, EachWindowPrintsItsTitleAfterTheCompanyNameAsItAsks)
{
    PublicObj->CompanyName = "好又多超市";
    exec("insert into Department (Department_No, Department_Name, Remark)"
         " values ('A', '金日牌矿泉水', 'XFA26121400010'), ('B', '大八角', '活页本'), ('C', 'ئۇيغۇرچە', null)");
    exec("insert into Customer (Customer_No, Customer_Name, Customer_Type, Init_Amount, Credit_Amount, Address)"
         " values ('XFA26121400010', '金日牌矿泉水华东区域总经销维尔马食品饮料批发有限公司', '客户', 12345.67, 1234567.89,"
         "         '上海市浦东新区张江高科技园区碧波路六百九十号三号楼'),"
         "        ('M05', '大八角', '客户', 0, 0, null), ('M07', 'ئۇيغۇرچە', '客户', 0, 0, null)");
    TDepartmentFrm departments;
    departments.show();
    TCustomerFrm *customers = ShowMdiChild(CustomerFrm);
    customers->atValid->trigger();

    struct Case { QAction *print; const char *header; bool landscape; QStringList texts; };
    const std::vector<Case> cases{
        {departments.atPrint, "好又多超市仓库定义", false, {"金日牌矿泉水", "XFA26121400010", "大八角", "活页本", "ئۇيغۇرچە"}},
        {customers->atPrint, "好又多超市客户资料", true,
         {"XFA26121400010", "金日牌矿泉水华东区域总经销维尔马食品饮料批发有限公司", "12345.67", "1234567.89",
          "上海市浦东新区张江高科技园区碧波路六百九十号三号楼", "M05", "大八角", "ئۇيغۇرچە"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        const QString pdf = print(c.print);
        const QString printed = PreviewPrint::pdfText(pdf);
        EXPECT_TRUE(printed.contains(QString::fromUtf8(c.header))) << printed.toStdString();
        for (const QString &text : c.texts)
            EXPECT_TRUE(printed.contains(text)) << text.toStdString() << "\n" << printed.toStdString();
        EXPECT_EQ(pageAspect(pdf) > 1, c.landscape);
        EXPECT_EQ(printed.count(u'\f'), 1) << printed.toStdString();
        EXPECT_TRUE(printed.contains("第1页/共1页")) << printed.toStdString();
    }
}

// A figure wider than the column the person narrowed on the screen prints whole, within its
// column: the print widens the column.
TEST_F(GridPrintTest, AFigureWiderThanItsNarrowedColumnPrintsWithinItsColumn)
{
    exec("insert into Customer (Customer_No, Customer_Name, Customer_Type, Init_Amount, Credit_Amount)"
         " values ('K01', '华联超市', '客户', 12345.67, 12345678901.25)");
    TCustomerFrm *customers = ShowMdiChild(CustomerFrm);
    customers->atValid->trigger();
    GridView *grid = customers->cgdSingle;
    grid->tableView()->horizontalHeader()->resizeSection(grid->columnOf("Credit_Amount"), 10);

    const QList<PreviewPrint::PdfWord> words = PreviewPrint::pdfWords(print(customers->atPrint));
    const auto boxOf = [&words](const QString &text) {
        for (const PreviewPrint::PdfWord &word : words)
            if (word.text == text)
                return word.box;
        ADD_FAILURE() << "not printed: " << text.toStdString();
        return QRectF();
    };
    const QRectF figure = boxOf("12345678901.25");
    EXPECT_GE(figure.left(), boxOf(grid->caption(grid->columnOf("Credit_Amount"))).left());
    EXPECT_LE(figure.right(), boxOf(grid->caption(grid->columnOf("Linker"))).left());
}

// The simplified Chinese forms of the CJK font, on the screen and on the grid's paper.
TEST_F(GridPrintTest, ScreenAndGridPrintShowTheSimplifiedChineseForms)
{
    exec("insert into Department (Department_No, Department_Name) values ('A', '直营骨干门店')");
    TDepartmentFrm window;
    window.show();
    EXPECT_EQ(QFontInfo(window.cgdSingle->tableView()->font()).family().toStdString(), "Noto Sans CJK SC");

    const QString fonts = PreviewPrint::pdfFonts(print(window.atPrint));
    EXPECT_TRUE(fonts.contains("NotoSansCJKsc")) << fonts.toStdString();
    EXPECT_FALSE(fonts.contains("NotoSansCJKjp")) << fonts.toStdString();
}

// A list too wide for its page even shrunk to half size, and longer than a page: the columns
// that do not fit go onto the following page, which holds the same rows; the next rows go on
// the pages after those. Nothing is printed twice or left out; a remark wider than the page
// ends in an elision mark.
TEST_F(GridPrintTest, ColumnsBeyondThePageGoOnTheNextPageBeforeTheRowsGoOn)
{
    exec("insert into Customer (Customer_No, Customer_Name, Customer_Type, Init_Amount, Address, Remark)"
         " select 'K' || lpad(n::text, 3, '0'), '维尔马食品饮料批发有限公司华东区域总经销中心第' || n || '号门店', '客户',"
         "        12345.67 * n, repeat('上海市浦东新区张江高科技园区碧波路', 3), 'R' || n || '#' || repeat('备注', 150)"
         "   from generate_series(1, 80) n");
    TCustomerFrm *customers = ShowMdiChild(CustomerFrm);
    customers->atValid->trigger();

    const QString printed = PreviewPrint::pdfText(print(customers->atPrint));
    const QStringList pages = printed.split(u'\f', Qt::SkipEmptyParts);
    QList<int> codes;
    QList<int> remarks;
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(pages[i].contains(QStringLiteral("第%1页/共%2页").arg(i + 1).arg(pages.size())));
        const QList<int> rows = numbersOn(pages[i], QStringLiteral("\\bK(\\d{3})\\b"));
        if (!rows.isEmpty() && i + 1 < pages.size()) {
            EXPECT_EQ(numbersOn(pages[i + 1], QStringLiteral("\\bR(\\d+)#")), rows);
        }
        codes << rows;
        remarks << numbersOn(pages[i], QStringLiteral("\\bR(\\d+)#"));
    }
    QList<int> all(80);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(codes, all);
    EXPECT_EQ(remarks, all);
    EXPECT_TRUE(printed.contains(QStringLiteral("备注…")));
}
