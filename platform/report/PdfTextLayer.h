#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class QGlyphRun;
class QPainter;
class QRectF;
class QTextLine;

// Draws texts glyph by glyph and notes the characters each glyph shows, so that a PDF drawn
// with it reads back as the characters printed.
//
// Qt's PDF writer names the characters of an embedded glyph only by looking the glyph up
// backwards in the font's character table, taking the lowest character found: a glyph the
// font shares between an ideograph and a radical (入 and ⼊, 金 and ⾦) reads as the radical,
// and a glyph the shaper chose (joined Arabic letters, a ligature such as "ffi", a digit the
// font localises beside letters) reads as nothing. writeInto() gives the PDF character maps
// of the characters really drawn instead.
//
// Every painting that may make a PDF ends through end(), the one place where a PDF is finished.
class PdfTextLayer
{
public:
    // Draws `text` in `rect` as QPainter::drawText does with the alignment and the
    // Qt::TextWordWrap of `flags`, clipped to `rect` when it does not fit.
    void draw(QPainter &painter, const QRectF &rect, int flags, const QString &text);

    // Ends `painter`, whose texts were drawn through this layer. When it painted a PDF file (a
    // printer printing to a file: the preview's print, the print dialog's 打印到文件(PDF), an
    // export), the file gets the character maps. A preview's drawing of its pages is no file,
    // and a native printer's job Qt spools as the painter ends, before anything can be added.
    // False when painting or finishing the file failed.
    bool end(QPainter &painter) const;

    // Adds the character maps of the glyphs drawn to the PDF at `path`, which Qt wrote from
    // this drawing, as an update at its end; false when the file cannot be read or written.
    bool writeInto(const QString &path) const;

private:
    // One font as the PDF embeds it: its glyphs numbered in the order first drawn.
    struct Face
    {
        QList<quint32> glyphs{0};               // the PDF's glyph numbers; 0 is always the first
        QHash<quint32, int> numbers{{0, 0}};
        QHash<quint32, QString> texts;          // what a glyph shows, as first drawn
    };

    void note(const QString &text, const QTextLine &line, const QList<QGlyphRun> &runs);
    static QByteArray characterMap(const Face &face);

    QHash<QByteArray, Face> m_faces;            // by PostScript name, as the PDF names its fonts
};
