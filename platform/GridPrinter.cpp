#include "platform/GridPrinter.h"

#include "platform/GridView.h"
#include "platform/ShopFont.h"
#include "platform/report/PdfTextLayer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <vector>

namespace {

constexpr double CellPoints = 9;
constexpr double HeaderPoints = 12;
constexpr double LineSpacing = 1.5;
// Shrinking stops at half size, still read without effort; what is wider then goes onto more
// pages.
constexpr double SmallestScale = 0.5;

struct Line
{
    enum Kind { Row, Group, Footer } kind;
    int row = -1;
    QString text;
};

// The lines of one page down: from `first` to before `end`.
struct Span
{
    size_t first = 0;
    size_t end = 0;
};

// The text a cell prints: its figure as the grid shows it.
QString printedText(const GridView &grid, int row, int column)
{
    return grid.cellText(row, column);
}

QFont shopFont(double points, bool bold = false)
{
    QFont font(shopFontFamily());
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

int lineHeightOf(const QFont &font, QPaintDevice *device)
{
    return int(QFontMetricsF(font, device).height() * LineSpacing);
}

// Room a cell keeps on each side of its text.
int insetOf(int lineHeight)
{
    return lineHeight / 6;
}

std::vector<Line> linesOf(const GridView &grid, bool footers)
{
    std::vector<Line> lines;
    if (grid.groupField().isEmpty()) {
        for (int row = 0; row < grid.rowCount(); ++row)
            lines.push_back({Line::Row, row, {}});
    } else {
        for (const GridView::Group &group : grid.groups()) {
            lines.push_back({Line::Group, -1, grid.groupText(group)});
            for (int row : group.rows)
                lines.push_back({Line::Row, row, {}});
        }
    }
    if (footers)
        lines.push_back({Line::Footer, -1, {}});
    return lines;
}

int sum(const QList<int> &widths)
{
    return std::accumulate(widths.begin(), widths.end(), 0);
}

// How a grid lies on the pages: its fonts and column widths at the print's scale, the columns
// of each page across and the lines of each page down. The pages of the first lines come
// first, left to right, then those of the next lines.
class GridPages
{
public:
    GridPages(const GridView &grid, QPrinter *printer, bool shrink, bool footers);

    int count() const { return int(m_down.size()) * int(m_across.size()); }
    void paint(QPainter &painter, PdfTextLayer &text, int page, const QString &header) const;

private:
    QList<int> widthsAt(double scale) const;
    void fitAcross(bool shrink);
    void splitDown();
    void drawCells(QPainter &painter, PdfTextLayer &text, int y, const QList<int> &across,
                   const std::function<QString(int)> &textOf, bool rightAlignNumbers) const;

    const GridView &m_grid;
    QPrinter *m_printer;
    QRect m_area;
    QList<int> m_columns;                   // the grid's columns in the order shown
    std::vector<Line> m_lines;
    double m_scale = 1;
    QList<int> m_widths;                    // of m_columns, at m_scale
    QList<QList<int>> m_across;             // each page across: its places in m_columns
    std::vector<Span> m_down;               // each page down: its lines
    QFont m_cell, m_bold, m_header, m_number;
    int m_lineHeight = 0;
    int m_headerHeight = 0;
    int m_numberHeight = 0;
};

GridPages::GridPages(const GridView &grid, QPrinter *printer, bool shrink, bool footers)
    : m_grid(grid), m_printer(printer), m_columns(grid.visibleColumns()), m_lines(linesOf(grid, footers))
{
    m_area = QRect(QPoint(0, 0), printer->pageLayout().paintRectPixels(printer->resolution()).size());
    fitAcross(shrink);
    m_cell = shopFont(CellPoints * m_scale);
    m_bold = shopFont(CellPoints * m_scale, true);
    m_header = shopFont(HeaderPoints);
    m_number = shopFont(CellPoints);
    m_lineHeight = lineHeightOf(m_cell, printer);
    m_headerHeight = int(QFontMetricsF(m_header, printer).height() * 2);
    m_numberHeight = lineHeightOf(m_number, printer);
    splitDown();
}

// Screen widths scaled to the printer, never narrower than the caption, the widest cell text or
// the footer text printed in them, and never wider than the page.
QList<int> GridPages::widthsAt(double scale) const
{
    const QFont plainFont = shopFont(CellPoints * scale);
    const QFontMetricsF plain(plainFont, m_printer);
    const QFontMetricsF bold(shopFont(CellPoints * scale, true), m_printer);
    const double padding = 2 * insetOf(lineHeightOf(plainFont, m_printer)) + 2;
    const double screenToPrinter = m_printer->resolution() / 96.0 * scale;
    QList<int> widths;
    for (int column : m_columns) {
        double widest = bold.horizontalAdvance(m_grid.caption(column));
        for (const Line &line : m_lines) {
            if (line.kind == Line::Row)
                widest = std::max(widest, plain.horizontalAdvance(printedText(m_grid, line.row, column)));
            else if (line.kind == Line::Footer)
                widest = std::max(widest, bold.horizontalAdvance(m_grid.footerText(column)));
        }
        const double width = std::max(m_grid.columnWidth(column) * screenToPrinter, widest + padding);
        widths << std::min(int(std::ceil(width)), m_area.width());
    }
    return widths;
}

// Shrunk, when asked, until the columns fit the page width or the smallest scale is reached;
// then as many columns on each page across as fit it, at least one.
void GridPages::fitAcross(bool shrink)
{
    m_widths = widthsAt(m_scale);
    for (int total = sum(m_widths); shrink && total > m_area.width() && m_scale > SmallestScale;
         total = sum(m_widths)) {
        m_scale = std::max(SmallestScale, m_scale * std::min(double(m_area.width()) / total, 0.99));
        m_widths = widthsAt(m_scale);
    }
    m_across = {{}};
    int used = 0;
    for (int place = 0; place < m_widths.size(); ++place) {
        if (!m_across.last().isEmpty() && used + m_widths.at(place) > m_area.width()) {
            m_across.append(QList<int>());
            used = 0;
        }
        m_across.last() << place;
        used += m_widths.at(place);
    }
}

// Below the page header and the captions, as many lines as fit above the page number.
void GridPages::splitDown()
{
    const int room = m_area.height() - m_headerHeight - m_lineHeight - m_numberHeight;
    const size_t perPage = size_t(std::max(1, room / m_lineHeight));
    for (size_t first = 0; first < m_lines.size() || m_down.empty(); first += perPage)
        m_down.push_back({first, std::min(first + perPage, m_lines.size())});
}

void GridPages::paint(QPainter &painter, PdfTextLayer &text, int page, const QString &header) const
{
    const Span &down = m_down.at(size_t(page) / size_t(m_across.size()));
    const QList<int> &across = m_across.at(page % int(m_across.size()));
    painter.setFont(m_header);
    text.draw(painter, QRect(0, 0, m_area.width(), m_headerHeight), Qt::AlignCenter, header);

    int y = m_headerHeight;
    int width = 0;
    for (int place : across)
        width += m_widths.at(place);
    painter.setFont(m_bold);
    painter.fillRect(QRect(0, y, width, m_lineHeight), QColor(0xE0, 0xE0, 0xE0));
    drawCells(painter, text, y, across, [&](int column) { return m_grid.caption(column); }, false);
    for (size_t i = down.first; i < down.end; ++i) {
        y += m_lineHeight;
        const Line &line = m_lines[i];
        painter.setFont(line.kind == Line::Row ? m_cell : m_bold);
        if (line.kind == Line::Group)
            text.draw(painter, QRect(0, y, m_area.width(), m_lineHeight), int(Qt::AlignLeft | Qt::AlignVCenter), line.text);
        else if (line.kind == Line::Footer)
            drawCells(painter, text, y, across, [&](int column) { return m_grid.footerText(column); }, true);
        else
            drawCells(painter, text, y, across, [&](int column) { return printedText(m_grid, line.row, column); }, true);
    }

    painter.setFont(m_number);
    text.draw(painter, QRect(0, m_area.height() - m_numberHeight, m_area.width(), m_numberHeight), Qt::AlignCenter,
              QStringLiteral("第%1页/共%2页").arg(page + 1).arg(count()));
}

// A text wider than its column, which only a column as wide as the page can hold, ends in an
// elision mark instead of being cut.
void GridPages::drawCells(QPainter &painter, PdfTextLayer &text, int y, const QList<int> &across,
                          const std::function<QString(int)> &textOf, bool rightAlignNumbers) const
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    const int inset = insetOf(m_lineHeight);
    int x = 0;
    for (int place : across) {
        const int column = m_columns.at(place);
        const QRect cell(x, y, m_widths.at(place), m_lineHeight);
        painter.drawRect(cell);
        const FieldType type = m_grid.columnType(column);
        const bool number = type == FieldType::Double || type == FieldType::Integer || type == FieldType::BigInt;
        const Qt::Alignment align = (rightAlignNumbers && number ? Qt::AlignRight
                                     : type == FieldType::Boolean ? Qt::AlignHCenter : Qt::AlignLeft)
                                    | Qt::AlignVCenter;
        const QRect room = cell.adjusted(inset, 0, -inset, 0);
        text.draw(painter, room, int(align), metrics.elidedText(textOf(column), Qt::ElideRight, room.width()));
        x += m_widths.at(place);
    }
}

} // namespace

bool GridPrinter::paint(QPrinter *printer) const
{
    const GridPages pages(m_grid, printer, m_shrink, m_showFooters && m_grid.hasFooter());
    PdfTextLayer text;
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    for (int page = 0; page < pages.count(); ++page) {
        if (page > 0)
            printer->newPage();
        pages.paint(painter, text, page, m_pageHeader);
    }
    return text.end(painter);
}
