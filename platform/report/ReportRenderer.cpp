/*
 * Turns a report layout and a list of named recordsets into prepared pages of placed items whose
 * texts are already evaluated, then paints those pages on a paged device. ReportRenderer::run
 * walks the bands in layout order: a master data band prints once per row of its dataset, and
 * after each master row the detail data bands before the next master band run over all their rows;
 * summary bands follow the data. startPage and finishPage add the title, headers and footers.
 * placeBand evaluates object text through ReportExpression with the renderer as context, so field,
 * sum and variable read the current row and page while laying out. ReportPainter scales the
 * millimetre rectangles to device dots and draws each item, sending all text through one
 * PdfTextLayer.
 */
#include "platform/report/ReportRenderer.h"

#include "platform/AppException.h"

#include <QDate>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <zint.h>

#include <memory>

namespace {

// Stands for the page count until every page is laid out.
const QString TotalPagesMark = QStringLiteral("\u0001TotalPages\u0001");
// Nesting limit for layout variables whose expressions read other variables; reaching it raises an
// AppException naming the variable.
constexpr int MaxVariableDepth = 16;

// Case-insensitive match of the layout's symbology name; any other or empty name falls back to
// Code 128, e.g. "QRCode" gives BARCODE_QRCODE and "upc" gives BARCODE_CODE128.
int symbologyOf(const QString &name)
{
    if (name.compare(QLatin1String("ean13"), Qt::CaseInsensitive) == 0)
        return BARCODE_EANX;
    if (name.compare(QLatin1String("code39"), Qt::CaseInsensitive) == 0)
        return BARCODE_CODE39;
    if (name.compare(QLatin1String("qrcode"), Qt::CaseInsensitive) == 0)
        return BARCODE_QRCODE;
    return BARCODE_CODE128;
}

QFont fontOf(const ReportObject &object, double dotsPerMm)
{
    QFont font(object.font);
    // The size is in points: times 25.4/72 gives millimetres, times dots per mm gives pixels; e.g.
    // 9 pt at 300 dpi is 3.175 mm × 11.811 = 37.5, rounded to 38 px. The floor of 1 keeps a tiny
    // size from giving a zero or negative pixel size.
    font.setPixelSize(qMax(1, qRound(object.size * 25.4 / 72.0 * dotsPerMm)));
    font.setBold(object.bold);
    return font;
}

Qt::Alignment alignmentOf(TextAlign align)
{
    switch (align) {
    case TextAlign::Center: return Qt::AlignHCenter;
    case TextAlign::Right: return Qt::AlignRight;
    case TextAlign::Left: break;
    }
    return Qt::AlignLeft;
}

QPen penOf(double lineWidthMm, double dotsPerMm)
{
    QPen pen(Qt::black);
    // Converts the width from millimetres to device units but keeps at least one dot, so 0.2 mm at
    // 96 dpi (0.756 dots) still draws 1 dot wide.
    pen.setWidthF(qMax(1.0, lineWidthMm * dotsPerMm));
    return pen;
}

// Draws an optional 0.2 mm frame, then word-wrapped, vertically centred text inset 0.5 mm on the
// left and right only; the text goes through the PdfTextLayer so its glyphs are noted for the PDF.
void paintText(QPainter &p, PdfTextLayer &text, const PreparedItem &item, const QRectF &r, double dotsPerMm)
{
    if (item.object.frame) {
        p.setPen(penOf(0.2, dotsPerMm));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
    p.setPen(Qt::black);
    p.setFont(fontOf(item.object, dotsPerMm));
    const double pad = 0.5 * dotsPerMm;
    text.draw(p, r.adjusted(pad, 0, -pad, 0), int(alignmentOf(item.object.align) | Qt::AlignVCenter | Qt::TextWordWrap),
              item.value);
}

void paintBarcode(QPainter &p, PdfTextLayer &text, const PreparedItem &item, const QRectF &r, double dotsPerMm)
{
    // The deleter frees the zint symbol on every return, including the text fallback below.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    symbol->symbology = symbologyOf(item.object.symbology);
    symbol->input_mode = UNICODE_MODE;
    // zint's own human-readable line is switched off; the caption is drawn below with the report's
    // font instead.
    symbol->show_hrt = 0;
    const QByteArray data = item.value.toUtf8();
    // QR codes never get a caption; for the other symbologies the bottom quarter of the rectangle
    // is kept for it, e.g. a 20 mm tall object gets 15 mm of bars and 5 mm of text.
    const bool textBelow = item.object.showText && symbol->symbology != BARCODE_QRCODE;
    const QRectF bars = textBelow ? r.adjusted(0, 0, 0, -r.height() * 0.25) : r;
    p.setPen(Qt::black);
    // Results below ZINT_ERROR are only warnings and are drawn. An empty value, a failed encode, a
    // failed vector build or a missing vector prints the value as centred text instead.
    if (data.isEmpty() || ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                          int(data.size())) >= ZINT_ERROR
        || ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector) {
        p.setFont(fontOf(item.object, dotsPerMm));
        text.draw(p, r, int(Qt::AlignCenter | Qt::TextWordWrap), item.value);
        return;
    }
    // Stretches zint's vector units onto the bar rectangle. Linear codes scale each axis on its
    // own; QR takes the smaller factor so modules stay square, anchored top left. E.g. a 21×21
    // vector in a 30×20 rectangle gives min(1.43, 0.95) = 0.95 for both axes.
    double sx = bars.width() / symbol->vector->width;
    double sy = bars.height() / symbol->vector->height;
    if (symbol->symbology == BARCODE_QRCODE)
        sx = sy = qMin(sx, sy);
    // Bars are filled with no outline, so the pen does not widen them.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const zint_vector_rect *rect = symbol->vector->rectangles; rect; rect = rect->next)
        p.drawRect(QRectF(bars.left() + rect->x * sx, bars.top() + rect->y * sy, rect->width * sx, rect->height * sy));
    if (textBelow) {
        p.setPen(Qt::black);
        p.setFont(fontOf(item.object, dotsPerMm));
        text.draw(p, QRectF(r.left(), bars.bottom(), r.width(), r.bottom() - bars.bottom()), int(Qt::AlignCenter),
                  item.value);
    }
}

// The error raised when the painter cannot begin on the device or the text layer cannot finish.
AppException outputFailed()
{
    return AppException(QStringLiteral("无法输出报表，请检查打印机或文件！"));
}

} // namespace

// Collects text object values page by page, in item order; barcode values are left out.
QStringList PreparedReport::texts() const
{
    QStringList list;
    for (const PreparedPage &page : pages)
        for (const PreparedItem &item : page.items)
            if (item.object.type == ObjectType::Text)
                list.append(item.value);
    return list;
}

ReportRenderer::ReportRenderer(const ReportLayout &layout, const DatasetList &datasets)
    : m_layout(layout), m_datasets(datasets)
{
    // The page settings travel with the result so the painter can set up the device without the
    // layout.
    m_result.page = layout.page;
}

PreparedReport ReportRenderer::run()
{
    startPage();
    const QVector<ReportBand> &bands = m_layout.bands;
    for (int i = 0; i < bands.size(); ++i) {
        const ReportBand &band = bands.at(i);
        if (band.type == BandType::DetailData) {
            runData(band);
        } else if (band.type == BandType::MasterData) {
            // end becomes the index of the next master band, or the band count; the detail bands
            // in between belong to this master.
            int end = i + 1;
            while (end < bands.size() && bands.at(end).type != BandType::MasterData)
                ++end;
            const RecordsetPtr rs = dataset(band.dataset);
            // A dataset name that is not in the list gives a null recordset, and the band is
            // skipped without an error.
            for (int row = 0; rs && row < rs->recordCount(); ++row) {
                rs->moveTo(row);
                // Line is 1-based; each detail run then sets it to its own row numbers.
                m_line = row + 1;
                ensureRoom(band.height);
                placeBand(band);
                for (int d = i + 1; d < end; ++d)
                    if (bands.at(d).type == BandType::DetailData)
                        runData(bands.at(d));
            }
            // Jumps past this master's bands so the loop's ++i lands on the next master; bands of
            // other types in that range are not run here.
            i = end - 1;
        }
    }
    // Summary bands are placed after all data bands, in layout order, wherever they sit in the
    // list.
    for (const ReportBand &band : bands)
        if (band.type == BandType::Summary) {
            ensureRoom(band.height);
            placeBand(band);
        }
    finishPage();

    // The page count is known only now, so the marker returned for TotalPages is replaced in every
    // value, including footers placed earlier; e.g. with 3 pages a value holding the marker after
    // "of " ends as "of 3".
    const QString count = QString::number(m_result.pages.size());
    for (PreparedPage &page : m_result.pages)
        for (PreparedItem &item : page.items)
            item.value.replace(TotalPagesMark, count);
    return m_result;
}

// Case-insensitive linear search; with duplicate names the first entry wins, and an absent name
// gives nullptr.
RecordsetPtr ReportRenderer::dataset(const QString &name) const
{
    for (const auto &entry : m_datasets)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    return nullptr;
}

// Places the band once per row; the recordset is left on its last row afterwards.
void ReportRenderer::runData(const ReportBand &band)
{
    const RecordsetPtr rs = dataset(band.dataset);
    for (int row = 0; rs && row < rs->recordCount(); ++row) {
        rs->moveTo(row);
        m_line = row + 1;
        ensureRoom(band.height);
        placeBand(band);
    }
}

// Places every band of the type at the current position without checking room, for the title, page
// headers and page footers.
void ReportRenderer::runBands(BandType type)
{
    for (const ReportBand &band : m_layout.bands)
        if (band.type == type)
            placeBand(band);
}

void ReportRenderer::placeBand(const ReportBand &band)
{
    PreparedPage &page = m_result.pages.last();
    for (const ReportObject &object : band.objects) {
        // x is offset by the left margin; m_y already starts at the top margin, so rectangles are
        // measured from the paper's corner.
        PreparedItem item{object, QRectF(m_layout.page.left + object.x, m_y + object.y, object.width, object.height), {}};
        // Only text and barcode objects are evaluated; the other types keep an empty value.
        if (object.type == ObjectType::Text || object.type == ObjectType::Barcode)
            item.value = ReportExpression::expand(object.text, *this, object.decimals);
        page.items.append(item);
    }
    m_y += band.height;
    // A data or summary band marks the page as holding content, which lets ensureRoom break it.
    if (band.isData() || band.type == BandType::Summary)
        m_pageHasData = true;
}

void ReportRenderer::ensureRoom(double height)
{
    // The space ends above the bottom margin and the footers; e.g. height 297, bottom 10, footers
    // 8 give 279, so a 10 mm band at 270 goes to a new page. The 1e-6 tolerance lets an exact fit
    // stay on the page despite rounding.
    const double limit = m_layout.page.height - m_layout.page.bottom - bandsHeight(BandType::PageFooter);
    // A page with no data yet never breaks, so a band taller than the free space is placed there
    // rather than opening empty pages without end.
    if (m_y + height <= limit + 1e-6 || !m_pageHasData)
        return;
    finishPage();
    startPage();
}

void ReportRenderer::startPage()
{
    // The page is appended before any band is placed, because placeBand writes to the last page.
    m_result.pages.append(PreparedPage());
    m_y = m_layout.page.top;
    m_pageHasData = false;
    // The report title appears on the first page only; the headers appear on every page.
    if (m_result.pages.size() == 1)
        runBands(BandType::ReportTitle);
    runBands(BandType::PageHeader);
}

void ReportRenderer::finishPage()
{
    // Footers always sit at a fixed position above the bottom margin, however full the page is.
    m_y = m_layout.page.height - m_layout.page.bottom - bandsHeight(BandType::PageFooter);
    runBands(BandType::PageFooter);
}

double ReportRenderer::bandsHeight(BandType type) const
{
    double height = 0;
    for (const ReportBand &band : m_layout.bands)
        if (band.type == type)
            height += band.height;
    return height;
}

// Unlike dataset(), raises an AppException naming the missing dataset or field, so a wrong name in
// an expression stops the run.
std::pair<RecordsetPtr, int> ReportRenderer::checkedField(const QString &datasetName, const QString &fieldName) const
{
    const RecordsetPtr rs = dataset(datasetName);
    if (!rs)
        throw AppException(QStringLiteral("报表中没有数据集“%1”！").arg(datasetName));
    const int column = rs->fieldIndex(fieldName);
    if (column < 0)
        throw AppException(QStringLiteral("数据集“%1”中没有字段“%2”！").arg(datasetName, fieldName));
    return {rs, column};
}

QVariant ReportRenderer::field(const QString &datasetName, const QString &fieldName) const
{
    const auto [rs, column] = checkedField(datasetName, fieldName);
    // With no current record (negative recNo) the field reads as a null QVariant.
    return rs->recNo() < 0 ? QVariant() : rs->value(column);
}

double ReportRenderer::sum(const QString &datasetName, const QString &fieldName) const
{
    const auto [rs, column] = checkedField(datasetName, fieldName);
    double total = 0;
    for (int row = 0; row < rs->recordCount(); ++row)
        total += rs->valueAt(row, column).toDouble();
    return total;
}

// Layout variables are looked up first, so one with the name of a built-in (Page, TotalPages,
// Line, Date) hides it; the built-in names match case-insensitively.
QVariant ReportRenderer::variable(const QString &name) const
{
    const int index = m_layout.variableIndex(name);
    if (index >= 0) {
        // A variable reading itself, directly or through others, re-enters here until the depth
        // reaches 16 and then raises.
        if (m_depth >= MaxVariableDepth)
            throw AppException(QStringLiteral("报表变量“%1”引用了自身！").arg(name));
        const QString expression = m_layout.variables.at(index).value;
        // A blank expression gives a null value and is not evaluated.
        if (expression.trimmed().isEmpty())
            return {};
        ++m_depth;
        // The guard lowers the depth on return and on a thrown exception alike, so later
        // evaluations start from the right depth.
        struct Leave { int &depth; ~Leave() { --depth; } } leave{m_depth};
        return ReportExpression::evaluate(expression, *this);
    }
    if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0)
        return int(m_result.pages.size());
    if (name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0)
        return TotalPagesMark;
    if (name.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0)
        return m_line;
    if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0)
        return QDate::currentDate();
    throw AppException(QStringLiteral("报表中没有变量“%1”！").arg(name));
}

namespace ReportPainter {

// Qt gets the paper in portrait size plus an orientation flag, e.g. a 297×210 page becomes size
// 210×297 with Landscape. Zero margins and a full-page printer put the origin at the paper's
// corner, where the item rectangles are measured from.
void setupPage(QPagedPaintDevice &device, const PageSettings &page)
{
    const bool landscape = page.width > page.height;
    const QSizeF size = landscape ? QSizeF(page.height, page.width) : QSizeF(page.width, page.height);
    device.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Millimeter),
                                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    if (auto *printer = dynamic_cast<QPrinter *>(&device))
        printer->setFullPage(true);
}

void paintPage(QPainter &p, const PreparedPage &page, double dotsPerMm, PdfTextLayer &text)
{
    for (const PreparedItem &item : page.items) {
        const QRectF r(item.rect.left() * dotsPerMm, item.rect.top() * dotsPerMm,
                       item.rect.width() * dotsPerMm, item.rect.height() * dotsPerMm);
        // Saving and restoring around each item keeps one item's pen, brush and font from reaching
        // the next.
        p.save();
        switch (item.object.type) {
        case ObjectType::Text:
            paintText(p, text, item, r, dotsPerMm);
            break;
        case ObjectType::Line:
            p.setPen(penOf(item.object.lineWidth, dotsPerMm));
            // The line runs along the rectangle's diagonal, so a horizontal line needs a zero
            // height.
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        case ObjectType::Rect:
            p.setPen(penOf(item.object.lineWidth, dotsPerMm));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
            break;
        case ObjectType::Picture: {
            // The image is decoded from the stored bytes at each paint; bytes that do not decode
            // are skipped.
            const QImage image = QImage::fromData(item.object.image);
            if (!image.isNull()) {
                // Scaled to fit inside the rectangle keeping its aspect ratio, anchored top left.
                const QSizeF fitted = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                p.drawImage(QRectF(r.topLeft(), fitted), image);
            }
            break;
        }
        case ObjectType::Barcode:
            paintBarcode(p, text, item, r, dotsPerMm);
            break;
        }
        p.restore();
    }
}

void paintAll(QPagedPaintDevice &device, const PreparedReport &report)
{
    // The page layout is set before begin so the first page already has it.
    setupPage(device, report.page);
    QPainter painter;
    if (!painter.begin(&device))
        throw outputFailed();
    // One factor from the horizontal DPI serves both axes.
    const double dotsPerMm = device.logicalDpiX() / 25.4;
    PdfTextLayer text;
    for (int i = 0; i < report.pages.size(); ++i) {
        // New pages go between pages, never before the first one.
        if (i > 0)
            device.newPage();
        paintPage(painter, report.pages.at(i), dotsPerMm, text);
    }
    // Finishing the text layer can fail too; it raises the same error as a failed begin.
    if (!text.end(painter))
        throw outputFailed();
}

} // namespace ReportPainter
