#include "platform/GridPrinter.h"

#include "platform/GridView.h"
#include "platform/report/PdfTextLayer.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>

#include <functional>
#include <numeric>

namespace {

struct Line
{
    enum Kind { Row, Group, Footer } kind;
    int row = -1;
    QString text;
};

} // namespace

bool GridPrinter::paint(QPrinter *printer)
{
    m_pages = 0;
    PdfTextLayer text;
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const QRect area(0, 0, page.width(), page.height());
    const QList<int> columns = m_grid.visibleColumns();

    // Screen widths scaled to the printer, never narrower than the bold caption or the footer
    // sum printed in them; shrunk to the page width when asked.
    const double screenToPrinter = printer->resolution() / 96.0;
    const QFont base = painter.font();
    QFont plain = base;
    plain.setPointSizeF(9);
    QFont bold = plain;
    bold.setBold(true);
    const QFontMetricsF plainMetrics(plain, printer);
    const QFontMetricsF boldMetrics(bold, printer);
    const double padding = plainMetrics.height() * 1.5 / 3 + 2;
    QList<double> natural;
    double total = 0;
    for (int column : columns) {
        double width = std::max(m_grid.columnWidth(column) * screenToPrinter,
                                boldMetrics.horizontalAdvance(m_grid.caption(column)) + padding);
        if (m_showFooters && m_grid.hasFooter())
            width = std::max(width, boldMetrics.horizontalAdvance(m_grid.footerText(column)) + padding);
        natural << width;
        total += width;
    }
    const double scale = m_shrink && total > area.width() ? area.width() / total : 1.0;
    QList<int> widths;
    for (double width : natural)
        widths << int(width * scale);

    QFont cellFont = base;
    cellFont.setPointSizeF(9 * std::max(scale, 0.5));
    QFont headerFont = cellFont;
    headerFont.setPointSize(12);
    QFont boldFont = cellFont;
    boldFont.setBold(true);
    painter.setFont(cellFont);
    const int lineHeight = int(painter.fontMetrics().height() * 1.5);

    std::vector<Line> lines;
    if (m_grid.groupField().isEmpty()) {
        for (int row = 0; row < m_grid.rowCount(); ++row)
            lines.push_back({Line::Row, row, {}});
    } else {
        for (const GridView::Group &group : m_grid.groups()) {
            lines.push_back({Line::Group, -1, m_grid.groupText(group)});
            for (int row : group.rows)
                lines.push_back({Line::Row, row, {}});
        }
    }
    if (m_showFooters && m_grid.hasFooter())
        lines.push_back({Line::Footer, -1, {}});

    auto drawCells = [&](int y, const std::function<QString(int)> &textOf, bool rightAlignNumbers) {
        int x = 0;
        for (int i = 0; i < columns.size(); ++i) {
            const QRect cell(x, y, widths.at(i), lineHeight);
            painter.drawRect(cell);
            const FieldType type = m_grid.columnType(columns.at(i));
            const bool number = type == FieldType::Double || type == FieldType::Integer || type == FieldType::BigInt;
            const Qt::Alignment align = (rightAlignNumbers && number ? Qt::AlignRight
                                         : type == FieldType::Boolean ? Qt::AlignHCenter : Qt::AlignLeft)
                                        | Qt::AlignVCenter;
            text.draw(painter, cell.adjusted(lineHeight / 6, 0, -lineHeight / 6, 0), int(align), textOf(columns.at(i)));
            x += widths.at(i);
        }
    };

    size_t next = 0;
    do {
        if (m_pages > 0)
            printer->newPage();
        ++m_pages;
        painter.setFont(headerFont);
        const int headerHeight = painter.fontMetrics().height() * 2;
        text.draw(painter, QRect(0, 0, area.width(), headerHeight), Qt::AlignCenter, m_pageHeader);
        int y = headerHeight;
        painter.setFont(boldFont);
        painter.fillRect(QRect(0, y, std::accumulate(widths.begin(), widths.end(), 0), lineHeight), QColor(0xE0, 0xE0, 0xE0));
        drawCells(y, [&](int column) { return m_grid.caption(column); }, false);
        y += lineHeight;
        for (; next < lines.size() && y + lineHeight <= area.height(); ++next, y += lineHeight) {
            const Line &line = lines[next];
            painter.setFont(line.kind == Line::Row ? cellFont : boldFont);
            if (line.kind == Line::Group)
                text.draw(painter, QRect(0, y, area.width(), lineHeight), int(Qt::AlignLeft | Qt::AlignVCenter), line.text);
            else if (line.kind == Line::Footer)
                drawCells(y, [&](int column) { return m_grid.footerText(column); }, true);
            else
                drawCells(y, [&](int column) { return m_grid.cellText(line.row, column); }, true);
        }
    } while (next < lines.size());
    return text.end(painter);
}

bool GridPrinter::printToPdf(const QString &path, bool landscape)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    return paint(&printer) && m_pages > 0 && QFileInfo(path).size() > 0;
}
