#pragma once

#include "platform/Recordset.h"
#include "platform/report/PdfTextLayer.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportLayout.h"

#include <QPair>
#include <QRectF>
#include <QStringList>
#include <QVector>

#include <utility>

class QPainter;
class QPagedPaintDevice;

using DatasetList = QVector<QPair<QString, RecordsetPtr>>;

// One object placed on a page of a prepared report, its text already evaluated.
struct PreparedItem
{
    ReportObject object;
    QRectF rect;            // millimetres from the top left corner of the paper
    QString value;          // text of text and barcode objects
};

struct PreparedPage
{
    QVector<PreparedItem> items;
};

struct PreparedReport
{
    PageSettings page;
    QVector<PreparedPage> pages;

    QStringList texts() const;          // values of the text objects, page by page
};

// Lays the bands of a layout out on pages, row by row of the datasets.
class ReportRenderer : public ExpressionContext
{
public:
    ReportRenderer(const ReportLayout &layout, const DatasetList &datasets);

    PreparedReport run();

    QVariant field(const QString &dataset, const QString &field) const override;
    QVariant variable(const QString &name) const override;
    double sum(const QString &dataset, const QString &field) const override;

private:
    RecordsetPtr dataset(const QString &name) const;
    std::pair<RecordsetPtr, int> checkedField(const QString &dataset, const QString &field) const;
    void runData(const ReportBand &band);
    void runBands(BandType type);
    void placeBand(const ReportBand &band);
    void ensureRoom(double height);
    void startPage();
    void finishPage();
    double bandsHeight(BandType type) const;

    const ReportLayout &m_layout;
    const DatasetList &m_datasets;
    PreparedReport m_result;
    double m_y = 0;
    bool m_pageHasData = false;
    int m_line = 0;
    mutable int m_depth = 0;
};

// Paints prepared pages on paper-sized devices (printer, PDF writer, preview).
namespace ReportPainter {

void setupPage(QPagedPaintDevice &device, const PageSettings &page);
// Texts are drawn through `text`, which notes their glyphs for a PDF's character maps.
void paintPage(QPainter &painter, const PreparedPage &page, double dotsPerMm, PdfTextLayer &text);
// Paints all pages; a PDF file painted gets the character maps of its texts. Raises AppException
// when the device cannot be painted on or its file cannot be finished.
void paintAll(QPagedPaintDevice &device, const PreparedReport &report);

} // namespace ReportPainter
