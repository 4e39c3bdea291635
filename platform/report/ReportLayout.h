#pragma once

// Layout of a report (a bill style): a JSON document, UTF-8, all lengths in millimetres.
//
// {
//   "format": "VelmarReport", "version": 1,
//   "page": { "width": 210, "height": 297, "left": 10, "top": 10, "right": 10, "bottom": 10 },
//   "variables": [ { "name": "PageRows", "value": "10" },
//                  { "name": "Title",    "value": "'采购入库单'" } ],
//   "bands": [
//     { "type": "pageHeader", "height": 20, "objects": [ ... ] },
//     { "type": "detailData", "dataset": "Detail", "height": 6, "objects": [ ... ] }
//   ]
// }
//
// Band types: "reportTitle" (once, first page), "pageHeader" (top of every page),
// "masterData" (once per row of its dataset), "detailData" (once per row of its dataset, for
// every row of the master band before it), "pageFooter" (bottom of every page), "summary"
// (once, after the data). Bands print in the order of the list within their kind.
//
// Objects, placed by x, y, width, height inside their band:
//   { "type": "text", "text": "单号：[Master.Operate_No]", "font": "Noto Sans CJK SC",
//     "size": 10, "bold": false, "align": "left" | "center" | "right", "frame": false,
//     "decimals": 2 }
//   { "type": "line", "lineWidth": 0.2 }       from (x, y) to (x + width, y + height)
//   { "type": "rect", "lineWidth": 0.2 }
//   { "type": "picture", "image": "<PNG in base64>" }
//   { "type": "barcode", "text": "[fdsBarcode.Material_No]", "symbology": "code128" | "ean13"
//     | "code39" | "qrcode", "showText": true }
// Optional keys take the defaults shown in ReportObject. "decimals" (-1: as stored) formats the
// numbers of a text's expressions.
//
// Text of "text" and "barcode" objects is plain text with expressions in square brackets (see
// ReportExpression.h). A variable's value is an expression too: a number, a quoted text, a field,
// another variable, or several joined with +.

#include "platform/ShopFont.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVector>

// What a layout may hold; a file beyond these is refused like a corrupt one, and the designer
// offers no more. Lengths in millimetres, sizes in points.
namespace LayoutLimits {
constexpr double Length = 2000;         // page size, band heights, object places and sizes
constexpr double Margin = 500;
constexpr double FontSize = 200;
constexpr double LineWidth = 20;
constexpr int Decimals = 10;
}

enum class BandType { ReportTitle, PageHeader, MasterData, DetailData, PageFooter, Summary };
enum class ObjectType { Text, Line, Rect, Picture, Barcode };
enum class TextAlign { Left, Center, Right };

struct ReportObject
{
    ObjectType type = ObjectType::Text;
    double x = 0, y = 0, width = 30, height = 6;
    QString text;                       // text and barcode
    QString font = shopFontFamily();
    double size = 10;                   // points
    bool bold = false;
    TextAlign align = TextAlign::Left;
    bool frame = false;
    int decimals = -1;
    double lineWidth = 0.2;             // line and rect
    QByteArray image;                   // picture: PNG bytes
    QString symbology = QStringLiteral("code128");
    bool showText = true;
};

struct ReportBand
{
    BandType type = BandType::DetailData;
    QString dataset;                    // data bands
    double height = 8;
    QVector<ReportObject> objects;

    bool isData() const { return type == BandType::MasterData || type == BandType::DetailData; }
};

struct ReportVariable
{
    QString name;
    QString value;                      // expression text
};

struct PageSettings
{
    double width = 210, height = 297;
    double left = 10, top = 10, right = 10, bottom = 10;
};

struct ReportLayout
{
    PageSettings page;
    QVector<ReportVariable> variables;
    QVector<ReportBand> bands;

    // Throws AppException naming `source` when the text is not a layout of this format.
    static ReportLayout fromJson(const QByteArray &json, const QString &source);
    QByteArray toJson() const;

    int variableIndex(const QString &name) const;    // ignores case; -1 when undefined
};

QString bandTypeName(BandType type);
QString bandCaption(BandType type);
QString objectTypeName(ObjectType type);
QString objectCaption(ObjectType type);
