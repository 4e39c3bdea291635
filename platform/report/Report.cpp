/*
 * Keeps a report's layout, registered datasets, file name, print options and last prepared result,
 * and turns them into a preview, a direct print, a PDF export or a designer session. Each output
 * path first calls prepare(), so ReportRenderer lays the report out again from the current
 * datasets, and then hands the PreparedReport to ReportPainter. Direct printing can be redirected
 * to one sink shared by the whole process. Loading reads a bounded number of bytes, and saving
 * goes through QSaveFile, so the old file is replaced only on commit.
 */
#include "platform/report/Report.h"

#include "platform/AppException.h"
#include "platform/UiHooks.h"
#include "platform/report/ReportDesigner.h"

#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace {

// Far above any bill layout (pictures included); a bigger file is refused unread.
constexpr qint64 MaxLayoutFileSize = 64 * 1024 * 1024;

// A function-local static created on first use, so every Report shares one sink and setPrintSink()
// replaces it for all of them.
Report::PrintSink &printSink()
{
    static Report::PrintSink sink;
    return sink;
}

} // namespace

void Report::clear()
{
    m_layout = ReportLayout();
    m_datasets.clear();
    m_fileName.clear();
    m_prepared = PreparedReport();
    m_printOptions = PrintOptions();
}

void Report::registerDataset(const QString &name, RecordsetPtr recordset)
{
    m_datasets.append({name, std::move(recordset)});
}

bool Report::loadFromFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened resets only the layout and file name; datasets, print options
    // and the prepared result stay as they were.
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) {
        m_layout = ReportLayout();
        m_fileName.clear();
        return false;
    }
    // Read one byte past the limit so that devices without a size cannot be read forever.
    const QByteArray content = file.read(MaxLayoutFileSize + 1);
    // With a 64 MiB limit, reading 64 MiB + 1 bytes means the file is larger, and fromJson then
    // gets empty content instead of the file's bytes; the path is still kept as the file name.
    m_layout = ReportLayout::fromJson(content.size() > MaxLayoutFileSize ? QByteArray() : content, path);
    m_fileName = path;
    return true;
}

void Report::saveToFile(const QString &path) const
{
    QSaveFile file(path);
    // The empty-path check comes first, so nothing is opened for it; a failed write or commit
    // leaves any existing file as it was.
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(m_layout.toJson()) < 0 || !file.commit())
        throw AppException(QStringLiteral("报表风格文件“%1”无法保存！").arg(path));
}

std::optional<QString> Report::variable(const QString &name) const
{
    const int index = m_layout.variableIndex(name);
    if (index < 0)
        return std::nullopt;
    return m_layout.variables.at(index).value;
}

void Report::setVariable(const QString &name, const QString &expression)
{
    const int index = m_layout.variableIndex(name);
    // Redefining keeps the variable's place in the list; a new one is appended last.
    if (index >= 0)
        m_layout.variables[index].value = expression;
    else
        m_layout.variables.append({name, expression});
}

const PreparedReport &Report::prepare()
{
    // Each call replaces the previous result; prepared() returns it until the next call.
    m_prepared = ReportRenderer(m_layout, m_datasets).run();
    return m_prepared;
}

void Report::showPreview(QWidget *parent)
{
    prepare();
    QPrinter printer(QPrinter::HighResolution);
    ReportPainter::setupPage(printer, m_prepared.page);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    // Qt asks for the pages to show them, and again with the printer chosen in its print dialog.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter *target) {
        UiHooks::guarded([&] { ReportPainter::paintAll(*target, m_prepared); });
    });
    dialog.exec();
}

void Report::print()
{
    prepare();
    // With a sink set, the prepared report goes to it and neither the printer lookup nor the
    // dialog runs.
    if (printSink()) {
        printSink()(*this);
        return;
    }
    // An empty name and "Default" both mean the system default printer; an unknown name gives a
    // null QPrinterInfo and the throw below.
    const QPrinterInfo info = m_printOptions.printer.isEmpty() || m_printOptions.printer == QLatin1String("Default")
        ? QPrinterInfo::defaultPrinter()
        : QPrinterInfo::printerInfo(m_printOptions.printer);
    if (info.isNull())
        throw AppException(QStringLiteral("找不到打印机，无法打印！"));
    QPrinter printer(info, QPrinter::HighResolution);
    ReportPainter::setupPage(printer, m_prepared.page);
    if (m_printOptions.showDialog) {
        QPrintDialog dialog(&printer);
        // Cancelling the dialog prints nothing and raises nothing.
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    ReportPainter::paintAll(printer, m_prepared);
}

void Report::exportToPdf(const QString &path)
{
    prepare();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Set after the constructor's HighResolution choice, so the PDF is painted at 300 dots per
    // inch.
    printer.setResolution(300);
    printer.setCreator(QStringLiteral("VelmarPOS"));
    ReportPainter::paintAll(printer, m_prepared);
}

bool Report::design(const DesignerSettings &settings, QWidget *parent)
{
    ReportDesigner designer(*this, settings, parent);
    designer.exec();
    // True when any save during the session wrote the layout, even if it was changed again
    // afterwards.
    return designer.saved();
}

void Report::setPrintSink(PrintSink sink)
{
    printSink() = std::move(sink);
}
