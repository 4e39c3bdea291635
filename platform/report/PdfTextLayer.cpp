#include "platform/report/PdfTextLayer.h"

#include <QFile>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>
#include <QtEndian>

#include <algorithm>
#include <utility>

namespace {

// Wider than any page: a line that is not wrapped is as long as its text.
constexpr double UnwrappedWidth = 1e6;
// Entries of one block of a character map, as the CMap format allows at most.
constexpr int MapBlock = 100;

quint16 u16At(const QByteArray &data, qsizetype at)
{
    return at >= 0 && at + 2 <= data.size() ? qFromBigEndian<quint16>(data.constData() + at) : 0;
}

// The PostScript name of a font (entry 6 of its name table), by which Qt's PDF writer names it.
QByteArray postScriptName(const QRawFont &font)
{
    const QByteArray table = font.fontTable("name");
    const int count = u16At(table, 2);
    const int strings = u16At(table, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + 12 * qsizetype(i);
        if (u16At(table, record + 6) != 6)
            continue;
        const quint16 platform = u16At(table, record);
        const QByteArray name = table.mid(strings + u16At(table, record + 10), u16At(table, record + 8));
        if (platform == 1)
            return name;
        QString text;
        for (qsizetype at = 0; at + 1 < name.size(); at += 2)
            text += QChar(u16At(name, at));
        return text.toLatin1();
    }
    return {};
}

// Where the glyph `index` of `part` stands among `runs`: run and glyph, or -1.
std::pair<int, int> locate(const QList<QGlyphRun> &runs, const QGlyphRun &part, int index)
{
    const quint32 glyph = part.glyphIndexes().at(index);
    const QPointF position = part.positions().at(index);
    for (int r = 0; r < runs.size(); ++r) {
        if (runs.at(r).rawFont() != part.rawFont())
            continue;
        const QList<quint32> glyphs = runs.at(r).glyphIndexes();
        const QList<QPointF> positions = runs.at(r).positions();
        for (int g = 0; g < glyphs.size(); ++g)
            if (glyphs.at(g) == glyph && positions.at(g) == position)
                return {r, g};
    }
    return {-1, -1};
}

QByteArray hex4(uint value)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

} // namespace

void PdfTextLayer::draw(QPainter &painter, const QRectF &rect, int flags, const QString &text)
{
    if (text.isEmpty())
        return;
    QString lines = text;
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(lines, painter.font(), painter.device());
    QTextOption option;
    option.setWrapMode(flags & Qt::TextWordWrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    option.setTextDirection(painter.layoutDirection());
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    double width = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(flags & Qt::TextWordWrap ? qMax(0.0, rect.width()) : UnwrappedWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
        width = qMax(width, line.naturalTextWidth());
    }
    layout.endLayout();

    double top = rect.top();
    if (flags & Qt::AlignBottom)
        top += rect.height() - height;
    else if (flags & Qt::AlignVCenter)
        top += (rect.height() - height) / 2;
    const bool clip = width > rect.width() || height > rect.height();
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const double room = rect.width() - line.naturalTextWidth();
        const double left = rect.left() + (flags & Qt::AlignRight ? room : flags & Qt::AlignHCenter ? room / 2 : 0);
        const QList<QGlyphRun> runs = line.glyphRuns();
        note(lines, line, runs);
        for (const QGlyphRun &run : runs)
            painter.drawGlyphRun(QPointF(left, top), run);
    }
    if (clip)
        painter.restore();
}

// The glyph runs of a single character are the glyphs of its cluster: one glyph for several
// characters (a ligature, a joined lam-alef), or several glyphs for one character, of which the
// first is given the character. The glyphs are numbered in the order they are drawn in, as Qt's
// PDF writer numbers them.
void PdfTextLayer::note(const QString &text, const QTextLine &line, const QList<QGlyphRun> &runs)
{
    QList<QList<QList<int>>> shown(runs.size());        // per run and glyph: the characters shown
    for (int r = 0; r < runs.size(); ++r)
        shown[r].resize(runs.at(r).glyphIndexes().size());
    for (int c = line.textStart(); c < line.textStart() + line.textLength(); ++c)
        for (const QGlyphRun &part : line.glyphRuns(c, 1))
            for (int g = 0; g < part.glyphIndexes().size(); ++g)
                if (const auto [r, i] = locate(runs, part, g); r >= 0)
                    shown[r][i].append(c);

    QSet<QList<int>> named;
    for (int r = 0; r < runs.size(); ++r) {
        Face &face = m_faces[postScriptName(runs.at(r).rawFont())];
        const QList<quint32> glyphs = runs.at(r).glyphIndexes();
        for (int g = 0; g < glyphs.size(); ++g) {
            const quint32 glyph = glyphs.at(g);
            if (!face.numbers.contains(glyph)) {
                face.numbers.insert(glyph, int(face.glyphs.size()));
                face.glyphs.append(glyph);
            }
            const QList<int> &characters = shown.at(r).at(g);
            if (characters.isEmpty() || named.contains(characters))
                continue;
            named.insert(characters);
            if (!face.texts.contains(glyph)) {
                QString value;
                for (int c : characters)
                    value += text.at(c);
                face.texts.insert(glyph, value);
            }
        }
    }
}

QByteArray PdfTextLayer::characterMap(const Face &face)
{
    QList<QByteArray> entries;
    for (int number = 0; number < face.glyphs.size(); ++number) {
        const auto text = face.texts.constFind(face.glyphs.at(number));
        if (text == face.texts.cend())
            continue;
        QByteArray characters;
        for (const QChar c : *text)
            characters += hex4(c.unicode());
        entries << '<' + hex4(uint(number)) + "> <" + characters + ">\n";
    }
    QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                     "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                     "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    for (qsizetype i = 0; i < entries.size(); i += MapBlock) {
        const QList<QByteArray> block = entries.mid(i, MapBlock);
        map += QByteArray::number(block.size()) + " beginbfchar\n" + block.join() + "endbfchar\n";
    }
    return map + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Qt's PDF engine writes a printer's file, or spools it when the printer has no file name.
bool PdfTextLayer::end(QPainter &painter) const
{
    const auto *printer = dynamic_cast<const QPrinter *>(painter.device());
    const QPaintEngine *engine = painter.paintEngine();
    const QString path = printer && engine && engine->type() == QPaintEngine::Pdf ? printer->outputFileName() : QString();
    return painter.end() && (path.isEmpty() || writeInto(path));
}

// Each font's character map is written anew under its object number, with a cross-reference
// section and trailer of its own that lead back to the section before (an incremental update,
// which every reader applies over the original).
bool PdfTextLayer::writeInto(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const QByteArray pdf = file.readAll();
    const qsizetype startXref = pdf.lastIndexOf("startxref");
    const qsizetype trailer = startXref < 0 ? -1 : pdf.lastIndexOf("trailer", startXref);
    // The last trailer, without the /Prev of an earlier update: this one leads back to that update.
    static const QRegularExpression prev(QStringLiteral(R"(/Prev\s+\d+\s*)"));
    QByteArray trailerDict = trailer < 0 ? QByteArray()
        : QString::fromLatin1(pdf.mid(trailer + 7, startXref - trailer - 7).trimmed()).remove(prev).toLatin1();
    const qsizetype dictEnd = trailerDict.lastIndexOf(">>");
    if (dictEnd < 0)
        return false;
    const QByteArray previous = pdf.mid(startXref + 9).trimmed().split('\n').value(0).trimmed();
    trailerDict.insert(dictEnd, "/Prev " + previous + '\n');

    static const QRegularExpression type0(QStringLiteral(
        R"(/Subtype\s*/Type0\s*/BaseFont\s*/(\S+)\s[^>]*/ToUnicode\s+(\d+)\s+0\s+R)"));
    QByteArray update;
    QList<std::pair<int, qint64>> objects;
    for (const QRegularExpressionMatch &font : type0.globalMatch(QString::fromLatin1(pdf))) {
        const auto face = m_faces.constFind(font.captured(1).toLatin1());
        if (face == m_faces.cend())
            continue;
        const int object = font.captured(2).toInt();
        const QByteArray map = characterMap(*face);
        objects.append({object, pdf.size() + update.size()});
        update += QByteArray::number(object) + " 0 obj\n<< /Length " + QByteArray::number(map.size())
            + " >>\nstream\n" + map + "endstream\nendobj\n";
    }
    if (objects.isEmpty())
        return true;
    std::sort(objects.begin(), objects.end());
    const qint64 xref = pdf.size() + update.size();
    update += "xref\n";
    for (const auto &[object, offset] : objects)
        update += QByteArray::number(object) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    update += "trailer\n" + trailerDict + "\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return file.write(update) == update.size();
}
