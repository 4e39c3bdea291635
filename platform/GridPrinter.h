#pragma once

#include <QString>

class GridView;
class QPrinter;

// Prints a grid's rows page by page: a centred page header, the column captions on every
// page, group rows when grouped and, when asked, the footer row after the last row.
class GridPrinter
{
public:
    explicit GridPrinter(const GridView &grid) : m_grid(grid) {}

    void setPageHeader(const QString &text) { m_pageHeader = text; }
    const QString &pageHeader() const { return m_pageHeader; }
    void setShrinkToPageWidth(bool on) { m_shrink = on; }
    void setShowFooters(bool on) { m_showFooters = on; }

    // Paints every page on the printer (the preview's paint request, or a printer); a PDF file
    // printed gets the character maps of its texts. False when the printer cannot be painted
    // on or its file cannot be finished.
    bool paint(QPrinter *printer);
    int pageCount() const { return m_pages; }

    // Writes the pages to a PDF file; false when it cannot be written.
    bool printToPdf(const QString &path, bool landscape);

private:
    const GridView &m_grid;
    QString m_pageHeader;
    bool m_shrink = false;
    bool m_showFooters = false;
    int m_pages = 0;
};
