/*
 * Tests the report engine on its own: expression evaluation and bracket expansion over registered
 * datasets, reading and writing layout files, flowing bands over pages, PDF output with its added
 * text layer, and the designer's editing widgets. Layouts are built from JSON with
 * ReportLayout::fromJson or in code. Datasets are Recordsets left on their first row and
 * registered by name, and prepare or exportToPdf turns layout and data into pages. PDF text checks
 * read the file back through ReportFixture::pdfText and are skipped when the extraction tool is
 * absent; crossReferenceChain inspects the raw file structure instead.
 */
#include "ReportFixture.h"

#include "platform/AppException.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDesigner.h"

#include <QDoubleSpinBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTest>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

RecordsetPtr detailRows(int count)
{
    // Row i holds 商品i and i × 1.5, so row 3 shows 4.5.
    auto rs = std::make_shared<Recordset>();
    rs->addField(QStringLiteral("Material_Name"), FieldType::String);
    rs->addField(QStringLiteral("Qty"), FieldType::Double);
    for (int i = 1; i <= count; ++i)
        rs->loadRow({QStringLiteral("商品%1").arg(i), double(i) * 1.5});
    // The recordset is returned positioned on its first row.
    rs->first();
    return rs;
}

QString evaluate(const QString &expression, const ReportLayout &layout, const DatasetList &datasets)
{
    // Builds a renderer over the layout and datasets as the evaluation context, then formats the
    // value as a report would display it; evaluation errors reach the caller as AppException.
    ReportRenderer context(layout, datasets);
    return ReportExpression::display(ReportExpression::evaluate(expression, context));
}

// The offsets of a PDF's cross-reference sections, from the last one back to Qt's first, as
// each trailer's /Prev leads; empty when a trailer names /Prev more than once or an offset
// does not lead to a section.
QList<qint64> crossReferenceChain(const QByteArray &pdf)
{
    // Static, so it is compiled once; it captures the number after each /Prev key.
    static const QRegularExpression prev(QStringLiteral(R"(/Prev\s+(\d+))"));
    QList<qint64> chain;
    const qsizetype start = pdf.lastIndexOf("startxref");
    // The last startxref keyword is followed by the byte offset of the newest section. Adding 9
    // skips the keyword, and the first line after it is parsed. A missing keyword gives -1, which
    // ends the walk with an empty chain.
    qint64 offset = start < 0 ? -1 : pdf.mid(start + 9).trimmed().split('\n').value(0).trimmed().toLongLong();
    while (offset >= 0) {
        // The offset must land exactly on an xref keyword; an offset already visited would loop
        // forever, so it ends the walk with an empty result.
        if (!pdf.mid(offset).startsWith("xref") || chain.contains(offset))
            return {};
        chain << offset;
        // The trailer dictionary is the text from the first trailer after this section up to the
        // next startxref.
        const qsizetype trailer = pdf.indexOf("trailer", offset);
        const qsizetype end = pdf.indexOf("startxref", trailer);
        const QString dictionary = QString::fromLatin1(pdf.mid(trailer, end - trailer));
        QList<qint64> previous;
        for (const QRegularExpressionMatch &match : prev.globalMatch(dictionary))
            previous << match.captured(1).toLongLong();
        // A missing trailer or startxref, or two /Prev keys in one trailer, make the chain
        // unusable.
        if (trailer < 0 || end < 0 || previous.size() > 1)
            return {};
        // No /Prev marks the first section and ends the walk, so a file Qt wrote once yields a
        // chain of one.
        offset = previous.value(0, -1);
    }
    return chain;
}

} // namespace

TEST(ReportExpression, ValuesOfLiteralsFieldsAndVariables)
{
    auto master = std::make_shared<Recordset>();
    master->addField(QStringLiteral("Operate_No"), FieldType::String);
    master->addField(QStringLiteral("Remark"), FieldType::String);
    master->addField(QStringLiteral("Qty"), FieldType::Double);
    master->addField(QStringLiteral("Empty"), FieldType::String);
    master->loadRow({QStringLiteral("GS0001"), QStringLiteral("it's [not] 'code' + 1"), 2.5, QVariant()});
    master->first();
    const DatasetList datasets{{QStringLiteral("Master"), master}};

    ReportLayout layout;
    // Shop holds a quoted literal, Heading an expression over Shop and a field, Nothing an empty
    // expression, and Loop refers to itself.
    layout.variables = {{QStringLiteral("Shop"), ReportExpression::quoted(QStringLiteral("O'Neil [店]"))},
                        {QStringLiteral("Heading"), QStringLiteral("Shop + '：' + Master.Operate_No")},
                        {QStringLiteral("Nothing"), QString()},
                        {QStringLiteral("Loop"), QStringLiteral("Loop + 'x'")}};

    // A quote inside a string is written twice. + adds numbers but concatenates once a string is
    // involved ('a' + 1 gives a1). Dataset and field names match whatever their case and may be
    // double-quoted. A null field counts as empty, and a variable's expression is itself
    // evaluated, so Heading expands Shop.
    const struct { const char *expression; const char *value; } cases[] = {
        {"'text'", "text"},
        {"'it''s'", "it's"},
        {"''", ""},
        {"12", "12"},
        {"1.5 + 2", "3.5"},
        {"-1 + 3", "2"},
        {"'a' + 1", "a1"},
        {"Master.Operate_No", "GS0001"},
        {"master.\"OPERATE_NO\"", "GS0001"},
        {"Master.Remark", "it's [not] 'code' + 1"},
        {"Master.Qty + 1", "3.5"},
        {"Master.Empty + 'x'", "x"},
        {"Shop", "O'Neil [店]"},
        {"Heading", "O'Neil [店]：GS0001"},
        {"Nothing", ""},
        {"('a' + 'b') + 'c'", "abc"},
        {"((((((((1 + 1))))))))", "2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(evaluate(QString::fromUtf8(c.expression), layout, datasets), QString::fromUtf8(c.value))
            << c.expression;

    // 100000 nested parentheses must be refused with AppException, while the eight levels above
    // still evaluate.
    const QString deep = QString(100000, QLatin1Char('(')) + QLatin1Char('1') + QString(100000, QLatin1Char(')'));
    // An unclosed string, an unknown field, dataset or name, the self-referring Loop, a dangling
    // operator, two adjacent operands, an unknown character and unbalanced parentheses must all
    // throw.
    const QString faults[] = {QStringLiteral("'open"), QStringLiteral("Master.Nope"), QStringLiteral("Other.Field"),
                              QStringLiteral("Unknown"), QStringLiteral("Loop"), QStringLiteral("1 +"),
                              QStringLiteral("'a' 'b'"), QStringLiteral("#"), QStringLiteral("(1 + 2"),
                              QStringLiteral("1 + 2)"), QStringLiteral("'it''s"), deep};
    for (const QString &expression : faults)
        EXPECT_THROW(evaluate(expression, layout, datasets), AppException) << expression.left(40).toStdString();
}

TEST(ReportExpression, TextWithBracketedExpressions)
{
    auto master = std::make_shared<Recordset>();
    master->addField(QStringLiteral("Name"), FieldType::String);
    master->addField(QStringLiteral("Amount"), FieldType::Double);
    master->loadRow({QStringLiteral("[x] 'y'"), 24.5});
    master->first();
    const DatasetList datasets{{QStringLiteral("Master"), master}};
    ReportLayout layout;
    // The layout has no variables; only the Master dataset is visible.
    ReportRenderer context(layout, datasets);

    // Field text containing brackets and quotes is inserted as it is, never expanded a second
    // time.
    EXPECT_EQ(ReportExpression::expand(QStringLiteral("名称：[Master.Name]！"), context), QStringLiteral("名称：[x] 'y'！"));
    // The third argument sets decimals, so 24.5 shows as 24.50.
    EXPECT_EQ(ReportExpression::expand(QStringLiteral("[Master.Amount]元"), context, 2), QStringLiteral("24.50元"));
    // A ] inside a quoted literal does not close the bracket.
    EXPECT_EQ(ReportExpression::expand(QStringLiteral("['a]b']"), context), QStringLiteral("a]b"));
    // A [ with no closing bracket leaves the text unchanged.
    EXPECT_EQ(ReportExpression::expand(QStringLiteral("没有结束的[括号"), context), QStringLiteral("没有结束的[括号"));
}

// A field with decimals shows its money as the screens do: halves to the even cent, no "-0.00".
TEST(ReportExpression, DecimalsRoundHalvesToTheEvenNeighbour)
{
    // 0.125, 0.375 and 1.375 are exact binary halves and go to the even cent. 2.675 is stored just
    // below the half, so it gives 2.67. -0.001 rounds to zero and shows without a minus sign. 2.5
    // with no decimals gives 2.
    const struct { double value; int decimals; const char *text; } cases[] = {
        {0.125, 2, "0.12"}, {0.375, 2, "0.38"}, {1.375, 2, "1.38"}, {2.675, 2, "2.67"},
        {-0.375, 2, "-0.38"}, {-0.001, 2, "0.00"}, {2.5, 0, "2"}, {24.5, 2, "24.50"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportExpression::display(c.value, c.decimals), QLatin1String(c.text)) << c.value;
}

TEST(ReportLayout, SavedLayoutLoadsAgainUnchanged)
{
    QTemporaryDir dir;
    Report report;
    report.layout() = ReportLayout::fromJson(ReportFixture::tradeStyle(), QStringLiteral("fixture"));
    ReportObject picture;
    picture.type = ObjectType::Picture;
    // Nine bytes that are not a complete image must survive the file round trip byte for byte.
    picture.image = QByteArray("\x89PNG fake", 9);
    report.layout().bands[0].objects.append(picture);
    const QString path = dir.filePath(QStringLiteral("A4.cgs"));
    report.saveToFile(path);

    Report loaded;
    ASSERT_TRUE(loaded.loadFromFile(path));
    EXPECT_EQ(loaded.fileName(), path);
    // Comparing the JSON of both layouts checks every band, object and variable at once.
    EXPECT_EQ(loaded.layout().toJson(), report.layout().toJson());
    EXPECT_EQ(loaded.layout().bands[0].objects.last().image, picture.image);
    // Variable lookup ignores case: lowercase pagerows still finds the value 10, and an absent
    // variable gives nullopt.
    EXPECT_EQ(loaded.variable(QStringLiteral("pagerows")), std::optional<QString>(QStringLiteral("10")));
    EXPECT_FALSE(loaded.variable(QStringLiteral("Sign")).has_value());
}

TEST(ReportLayout, MissingFileLeavesAnEmptyReportWithoutFileName)
{
    Report report;
    // A layout and a file name are set first, so the test shows that a failed load clears both.
    report.layout() = ReportLayout::fromJson(ReportFixture::tradeStyle(), QStringLiteral("fixture"));
    report.setFileName(QStringLiteral("/tmp/old.cgs"));
    // A missing file returns false rather than throwing.
    EXPECT_FALSE(report.loadFromFile(QStringLiteral("/nonexistent/default.cgs")));
    EXPECT_TRUE(report.layout().bands.isEmpty());
    EXPECT_TRUE(report.layout().variables.isEmpty());
    EXPECT_TRUE(report.fileName().isEmpty());
    // Even the emptied layout prepares one page.
    EXPECT_EQ(report.prepare().pages.size(), 1);

    // A style name that leaves only the folder behaves like a missing file.
    QTemporaryDir dir;
    EXPECT_FALSE(report.loadFromFile(dir.path() + QLatin1Char('/')));
    EXPECT_TRUE(report.fileName().isEmpty());
}

TEST(ReportLayout, CorruptFilesGiveAClearError)
{
    QTemporaryDir dir;
    // Each entry must throw the same message naming the file. The entries are empty or non-JSON
    // text, a non-object, another format or version, unknown band or object types, wrongly typed
    // or shaped fields, and a variable without a name. There are also margins wider than the page
    // (6 + 6 > 10), a page too big or zero wide, and an out-of-range size, decimals value or
    // position.
    const char *contents[] = {
        "",
        "not json at all",
        "[1, 2, 3]",
        R"({"format": "FastReport", "version": 1})",
        R"({"format": "VelmarReport", "version": 2})",
        R"({"format": "VelmarReport", "version": 1, "bands": [{"type": "crossTab"}]})",
        R"({"format": "VelmarReport", "version": 1, "bands": [{"type": "summary", "height": "tall"}]})",
        R"({"format": "VelmarReport", "version": 1, "bands": [{"type": "summary", "objects": [{"type": "chart"}]}]})",
        R"({"format": "VelmarReport", "version": 1, "page": {"width": 10, "left": 6, "right": 6}})",
        R"({"format": "VelmarReport", "version": 1, "variables": [{"value": "1"}]})",
        R"({"format": "VelmarReport", "version": 1, "bands": {"type": "summary"}})",
        R"({"format": "VelmarReport", "version": 1, "page": {"width": 1000000, "height": 1000000}})",
        R"({"format": "VelmarReport", "version": 1, "page": {"width": 0}})",
        R"({"format": "VelmarReport", "version": 1, "bands": [{"type": "summary", "objects": [{"type": "text", "size": 100000}]}]})",
        R"({"format": "VelmarReport", "version": 1, "bands": [{"type": "summary", "objects": [{"type": "text", "decimals": 100000}]}]})",
        R"({"format": "VelmarReport", "version": 1, "bands": [{"type": "summary", "objects": [{"type": "line", "x": -5}]}]})",
    };
    // A layout valid in itself but far bigger than any bill is refused unread.
    QByteArray huge = ReportFixture::tradeStyle();
    // 64 MiB of trailing spaces leave the JSON valid but the file far too large.
    huge.append(QByteArray(64 * 1024 * 1024, ' '));
    // The explicit length of 10 keeps the leading zero byte from cutting the array short.
    QList<QByteArray> files{huge, QByteArray("\x00\x01\x02 binary", 10)};
    for (const char *content : contents)
        files.append(QByteArray(content));
    for (const QByteArray &content : files) {
        const QString path = dir.filePath(QStringLiteral("bad.cgs"));
        ReportFixture::writeFile(path, content);
        // A fresh Report for each file, so no earlier load affects the next.
        Report report;
        try {
            report.loadFromFile(path);
            ADD_FAILURE() << "accepted: " << content.left(80).toStdString();
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("报表风格文件“%1”已损坏或不是本系统的报表格式！").arg(path));
        }
    }
}

TEST(ReportRendering, BandsFlowOverPagesWithHeadersFootersAndPageNumbers)
{
    Report report;
    // [Page]/[TotalPages] in the header needs the final page count, so even the first header reads
    // 1/3.
    report.layout() = ReportLayout::fromJson(QStringLiteral(R"({
      "format": "VelmarReport", "version": 1,
      "page": { "width": 100, "height": 100, "left": 5, "top": 10, "right": 5, "bottom": 10 },
      "bands": [
        { "type": "reportTitle", "height": 10, "objects": [ { "type": "text", "text": "标题" } ] },
        { "type": "pageHeader", "height": 10, "objects": [ { "type": "text", "text": "页眉[Page]/[TotalPages]" } ] },
        { "type": "detailData", "dataset": "Detail", "height": 10, "objects": [
            { "type": "text", "text": "[Line] [Detail.Material_Name] [Detail.Qty]" } ] },
        { "type": "summary", "height": 10, "objects": [ { "type": "text", "text": "合计" } ] },
        { "type": "pageFooter", "height": 10, "objects": [ { "type": "text", "text": "页脚" } ] } ] })")
                                                 .toUtf8(),
                                             QStringLiteral("fixture"));
    // Content ends 10 mm above the bottom margin, where the footer goes: five rows of 10 mm fit
    // under title and header on the first page, six on the second; the summary needs a third.
    report.registerDataset(QStringLiteral("Detail"), detailRows(11));
    const PreparedReport &prepared = report.prepare();
    ASSERT_EQ(prepared.pages.size(), 3);
    // Row n reads as n, 商品n and n × 1.5, for example "2 商品2 3". A footer and the next header come
    // between rows 5 and 6.
    QStringList expected{QStringLiteral("标题"), QStringLiteral("页眉1/3")};
    for (int row = 1; row <= 11; ++row) {
        if (row == 6)
            expected << QStringLiteral("页脚") << QStringLiteral("页眉2/3");
        expected << QStringLiteral("%1 商品%1 %2").arg(row).arg(row * 1.5);
    }
    expected << QStringLiteral("页脚") << QStringLiteral("页眉3/3") << QStringLiteral("合计") << QStringLiteral("页脚");
    EXPECT_EQ(prepared.texts(), expected);
    // Page one: the top margin 10, title 10, header 10 and five rows of 50 end at 80, so the
    // footer spans 80 to 90, just above the bottom margin.
    EXPECT_DOUBLE_EQ(prepared.pages[0].items.last().rect.top(), 80.0);   // footer above the bottom margin
}

TEST(ReportRendering, PdfShowsChineseTextAndBarcodeCaption)
{
    if (!ReportFixture::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    Report report;
    report.layout() = ReportLayout::fromJson(QStringLiteral(R"({
      "format": "VelmarReport", "version": 1,
      "page": { "width": 80, "height": 60, "left": 2, "top": 2, "right": 2, "bottom": 2 },
      "bands": [ { "type": "detailData", "dataset": "Detail", "height": 25, "objects": [
          { "type": "text", "width": 70, "text": "品名：[Detail.Material_Name]" },
          { "type": "rect", "y": 6, "width": 70, "height": 18 },
          { "type": "barcode", "x": 2, "y": 7, "width": 60, "height": 16, "text": "6901234" } ] } ] })")
                                                 .toUtf8(),
                                             QStringLiteral("fixture"));
    // Two rows print two labels, so the barcode caption must be found exactly twice, once for each
    // row.
    report.registerDataset(QStringLiteral("Detail"), detailRows(2));
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    report.exportToPdf(pdf);
    const QString text = ReportFixture::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("品名：商品1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("品名：商品2"))) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("6901234")), 2) << text.toStdString();
}

// Whatever its letters, digits and ideographs, a text reaches the PDF's text whole: searchable
// and copyable as printed, in text objects and barcode captions alike.
TEST(ReportRendering, PdfTextHoldsEveryCharacterOfEveryText)
{
    if (!ReportFixture::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QStringList cases{
        QStringLiteral("单号：XFA26121400010"),     // Chinese, letters and digits
        QStringLiteral("XFA26121400010"),
        QStringLiteral("雪碧 Sprite 330ml×24"),
        QStringLiteral("2024-03-05 合计：24.50元"),
        QStringLiteral("26121400010"),              // digits only
        QStringLiteral("69012345678901234567890123456789"),
        QStringLiteral("ABCDEFGHIJ"),               // letters only
        QStringLiteral("Office Coffee Waffle"),
        // Ideographs whose glyphs the CJK font shares with radicals (⼊, ⾦, ⽇, ⽔, ⼤, ⻆, ⻚).
        QStringLiteral("采购入库单"),
        QStringLiteral("金额：24.50元"),
        QStringLiteral("日期：2024-03-05"),
        QStringLiteral("矿泉水 大瓶 八角"),
        QStringLiteral("第1页/共2页"),
    };
    auto rows = std::make_shared<Recordset>();
    rows->addField(QStringLiteral("Text"), FieldType::String);
    for (const QString &text : cases)
        rows->loadRow({text});
    rows->first();
    QTemporaryDir dir;
    Report report;
    report.layout() = ReportLayout::fromJson(QStringLiteral(R"({
      "format": "VelmarReport", "version": 1,
      "page": { "width": 210, "height": 297, "left": 10, "top": 10, "right": 10, "bottom": 10 },
      "bands": [
        { "type": "detailData", "dataset": "Detail", "height": 8, "objects": [
            { "type": "text", "width": 190, "height": 8, "text": "[Detail.Text]", "size": 10 } ] },
        { "type": "summary", "height": 20, "objects": [
            { "type": "barcode", "width": 80, "height": 20, "text": "XF2612A", "symbology": "code39" } ] } ] })")
                                                 .toUtf8(),
                                             QStringLiteral("fixture"));
    report.registerDataset(QStringLiteral("Detail"), rows);
    const QString pdf = dir.filePath(QStringLiteral("texts.pdf"));
    report.exportToPdf(pdf);

    QStringList lines;
    // Lines are trimmed and each case must match a whole line, so a text that is split or loses
    // characters fails.
    for (const QString &line : ReportFixture::pdfText(pdf).split(QLatin1Char('\n')))
        lines << line.trimmed();
    // The code39 barcode caption from the summary band is checked the same way.
    for (const QString &expected : cases + QStringList{QStringLiteral("XF2612A")})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << lines.join('\n').toStdString();
}

// An Arabic-script name (Uyghur here) prints with its letters joined, as the script is written,
// and its PDF still reads as those letters.
TEST(ReportRendering, ArabicScriptTextIsDrawnJoined)
{
    const QString word = QStringLiteral("ئۇيغۇرچە");
    QStringList letters;
    for (const QChar letter : word)
        letters << QString(letter);
    const QString apart = letters.join(QChar(0x200C));  // zero-width non-joiners keep them apart
    auto painted = [](const QString &text) {
        // 8 dots per mm gives an 800 × 80 pixel image for a 100 × 10 mm item.
        const double dotsPerMm = 8;
        QImage image(int(100 * dotsPerMm), int(10 * dotsPerMm), QImage::Format_RGB32);
        image.fill(Qt::white);
        ReportObject object;
        object.size = 16;
        PreparedPage page;
        page.items.append({object, QRectF(0, 0, 100, 10), text});
        QPainter painter(&image);
        PdfTextLayer layer;
        // The text is painted through the same page painter the report uses, with a 16-point
        // object.
        ReportPainter::paintPage(painter, page, dotsPerMm, layer);
        return image;
    };
    auto inkWidth = [](const QImage &image) {
        // Width between the leftmost and rightmost pixel darker than mid-grey; a blank image gives
        // -1 - 800 + 1 = -800, which the ASSERT_GT below rejects.
        int left = image.width(), right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        return right - left + 1;
    };
    const QImage joined = painted(word);
    const QImage separate = painted(apart);
    ASSERT_GT(inkWidth(separate), 0);
    EXPECT_LT(inkWidth(joined), inkWidth(separate));    // joined letters take their narrower forms

    if (!ReportFixture::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    Report report;
    // A summary band built in code, holding one default text object whose text is the word.
    report.layout().bands.append(ReportBand{BandType::Summary, {}, 10, {ReportObject{}}});
    report.layout().bands[0].objects[0].text = word;
    const QString pdf = dir.filePath(QStringLiteral("uyghur.pdf"));
    report.exportToPdf(pdf);
    EXPECT_TRUE(ReportFixture::pdfText(pdf).contains(word)) << ReportFixture::pdfText(pdf).toStdString();
}

// The character maps written into one file twice make two updates, each leading back to the
// one before, and the text still reads as drawn.
TEST(ReportRendering, CharacterMapsWrittenTwiceKeepThePdfValid)
{
    if (!ReportFixture::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("twice.pdf"));
    const QString text = QStringLiteral("采购入库单 Office");
    // The layer records the drawn text so that it can be written into the finished file
    // afterwards.
    PdfTextLayer layer;
    {
        // Writer and painter live in this scope so the PDF is complete and closed before it is
        // read.
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 12));
        layer.draw(painter, QRectF(0, 0, 3000, 300), 0, text);
    }
    // Qt alone writes a single cross-reference section.
    ASSERT_EQ(crossReferenceChain(ReportFixture::readFile(pdf)).size(), 1);
    // Each writeInto appends one update whose trailer points back through /Prev, so two calls give
    // a chain of three.
    ASSERT_TRUE(layer.writeInto(pdf));
    ASSERT_TRUE(layer.writeInto(pdf));

    EXPECT_EQ(crossReferenceChain(ReportFixture::readFile(pdf)).size(), 3);
    EXPECT_TRUE(ReportFixture::pdfText(pdf).contains(text)) << ReportFixture::pdfText(pdf).toStdString();
}

TEST(ReportRendering, PdfToAnUnwritablePathGivesAnError)
{
    Report report;
    // A folder that does not exist must raise AppException rather than fail silently.
    EXPECT_THROW(report.exportToPdf(QStringLiteral("/nonexistent/folder/x.pdf")), AppException);
}

TEST(ReportDesigner, PageEditsKeepTheLayoutLoadable)
{
    QTemporaryDir dir;
    Report report;
    // The designer edits the report's layout directly, so the page can be checked after every
    // change.
    ReportDesigner designer(report, DesignerSettings{});
    // Extreme values: a width of 1 against 500 mm margins, then a height of 0; after each edit the
    // margins must still fit inside the page.
    const struct { const char *box; double value; } edits[] = {
        {"leftMargin", 500}, {"pageWidth", 1}, {"rightMargin", 500},
        {"topMargin", 500}, {"bottomMargin", 500}, {"pageHeight", 0},
    };
    for (const auto &edit : edits) {
        auto *box = designer.findChild<QDoubleSpinBox *>(QLatin1String(edit.box));
        ASSERT_NE(box, nullptr) << edit.box;
        box->setValue(edit.value);
        const PageSettings &page = report.layout().page;
        EXPECT_LT(page.left + page.right, page.width) << edit.box;
        EXPECT_LT(page.top + page.bottom, page.height) << edit.box;
    }
    // The left margin set to 500 must still be above 100 after all later edits.
    EXPECT_GT(report.layout().page.left, 100);
    const QString path = dir.filePath(QStringLiteral("edited.cgs"));
    // The saved layout must pass the same load checks that reject margins wider than the page.
    report.saveToFile(path);
    Report loaded;
    EXPECT_NO_THROW(loaded.loadFromFile(path));
    EXPECT_EQ(loaded.layout().toJson(), report.layout().toJson());
}

// Enter in any field of the designer ends the typing and adds nothing.
TEST(ReportDesigner, EnterInAFieldAddsNoBandOrObject)
{
    Report report;
    report.layout().bands.append(ReportBand{BandType::Summary, {}, 8, {ReportObject{}}});
    ReportDesigner designer(report, DesignerSettings{});
    // Shown so that its fields can take focus and receive key events.
    designer.show();
    // Every line edit and spin box in the designer, collected once before any key is sent.
    const QList<QWidget *> fields = [&] {
        QList<QWidget *> list;
        for (QLineEdit *edit : designer.findChildren<QLineEdit *>())
            list << edit;
        for (QAbstractSpinBox *box : designer.findChildren<QAbstractSpinBox *>())
            list << box;
        return list;
    }();
    ASSERT_FALSE(fields.isEmpty());
    for (QWidget *field : fields) {
        field->setFocus();
        // Both Return and the keypad Enter key are sent to each field.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter);
    }
    // No band or object was added, and the designer is still open.
    ASSERT_EQ(report.layout().bands.size(), 1);
    EXPECT_EQ(report.layout().bands.at(0).objects.size(), 1);
    EXPECT_TRUE(designer.isVisible());
}
