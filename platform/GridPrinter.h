#pragma once

#include <QString>

class GridView;
class QPrinter;

// Prints a grid's rows page by page in the shop's font: a centred page header, the column
// captions on every page, group rows when grouped and, when asked, the footer row after the
// last row; every page carries its number. A column is as wide as its widest text, so no text
// is cut; columns that do not fit the page width (after shrinking, when asked) go onto the
// pages that follow those of the same rows, left to right.
class GridPrinter
{
public:
    explicit GridPrinter(const GridView &grid) : m_grid(grid) {}

    void setPageHeader(const QString &text) { m_pageHeader = text; }
    void setShrinkToPageWidth(bool on) { m_shrink = on; }
    void setShowFooters(bool on) { m_showFooters = on; }

    // Paints every page on the printer (the preview's paint request, or a printer); a PDF file
    // printed gets the character maps of its texts. False when the printer cannot be painted
    // on or its file cannot be finished.
    bool paint(QPrinter *printer) const;

private:
    const GridView &m_grid;
    QString m_pageHeader;
    bool m_shrink = false;
    bool m_showFooters = false;
};
