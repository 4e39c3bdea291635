#pragma once

#include "support/UiDriving.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QRectF>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

// A print preview printed as a person makes a PDF file of it, and the file read back with the
// poppler tools (poppler-utils) as a reader's program reads it.
namespace PreviewPrint {

// What one of the poppler tools prints about the file; empty when the tool is missing or fails.
inline QString popplerOutput(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Text of a PDF as a reader gets it, through pdftotext; pages end in a form feed.
inline QString pdfText(const QString &path)
{
    return popplerOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

// The fonts a PDF embeds, as pdffonts lists them.
inline QString pdfFonts(const QString &path)
{
    return popplerOutput(QStringLiteral("pdffonts"), {path});
}

// The file's facts as pdfinfo lists them ("Pages:", "Page size:").
inline QString pdfInfo(const QString &path)
{
    return popplerOutput(QStringLiteral("pdfinfo"), {path});
}

// A word of a PDF and where it stands on its page, in points, as pdftotext -bbox finds it.
struct PdfWord
{
    QString text;
    QRectF box;
};

inline QList<PdfWord> pdfWords(const QString &path)
{
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    const QString boxes = popplerOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    for (const QRegularExpressionMatch &match : word.globalMatch(boxes))
        words.push_back({match.captured(5), QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                                                   QPointF(match.captured(3).toDouble(), match.captured(4).toDouble()))});
    return words;
}

// The figures a PDF's text holds, read as a person reads them, group separators aside: a cut
// figure reads as another number, an exponent form as none.
inline QList<double> figuresIn(const QString &text)
{
    static const QRegularExpression figure(QStringLiteral("(?<![\\d.,])-?\\d[\\d,]*(\\.\\d+)?(?![\\d.,eE])"));
    QList<double> figures;
    for (const QRegularExpressionMatch &match : figure.globalMatch(text))
        figures << match.captured().remove(u',').toDouble();
    return figures;
}

inline bool havePdfToText()
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-v")});
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit;
}

// Answers Qt's print dialog as a person making a PDF does: the printer 打印到文件(PDF), the file
// name typed into 输出文件, then 打印.
inline void printToPdfFile(QPrintDialog &dialog, const QString &path)
{
    auto *printers = dialog.findChild<QComboBox *>(QStringLiteral("printers"));
    const int toFile = printers ? printers->findText(QStringLiteral("打印到文件(PDF)")) : -1;
    auto *file = dialog.findChild<QLineEdit *>(QStringLiteral("filename"));
    QPushButton *print = nullptr;
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        if (button->text().startsWith(QStringLiteral("打印")))
            print = button;
    if (toFile < 0 || !file || !print) {
        ADD_FAILURE() << "the print dialog offers no printer to a PDF file";
        dialog.reject();
        return;
    }
    printers->setCurrentIndex(toFile);
    file->setFocus();
    file->selectAll();
    QTest::keyClick(file, Qt::Key_Delete);
    QTest::keyClicks(file, path);
    QTest::mouseClick(print, Qt::LeftButton);
}

// Prints the preview that opens next into the PDF file `path`: its 打印, then the print dialog
// answered as above.
inline void printNextPreviewToPdf(const QString &path)
{
    WhenModal<QPrintPreviewDialog>([path](QPrintPreviewDialog &preview) {
        QAction *print = nullptr;
        for (QAction *action : preview.findChildren<QAction *>())
            if (action->text() == QStringLiteral("打印"))
                print = action;
        if (!print) {
            ADD_FAILURE() << "the preview has no 打印";
            preview.reject();
            return;
        }
        WhenModal<QPrintDialog>([path](QPrintDialog &dialog) { printToPdfFile(dialog, path); });
        print->trigger();
        if (preview.isVisible()) {
            ADD_FAILURE() << "the preview did not print";
            preview.reject();
        }
    });
}

} // namespace PreviewPrint
