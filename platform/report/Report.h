#pragma once

#include "platform/report/ReportLayout.h"
#include "platform/report/ReportRenderer.h"

#include <QFlags>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class Report;

enum class DesignerRestriction {
    DontDeletePage = 0x1,
    DontCreatePage = 0x2,
    DontCreateReport = 0x4,
    DontLoadReport = 0x8,
};
Q_DECLARE_FLAGS(DesignerRestrictions, DesignerRestriction)
Q_DECLARE_OPERATORS_FOR_FLAGS(DesignerRestrictions)

// Settings of the designer: what the user may not do, and who writes the layout when the user
// saves (SaveAs false) or saves under another name (SaveAs true). The handler answers whether a
// file was written; without one the designer writes the report's own file.
struct DesignerSettings
{
    DesignerRestrictions restrictions;
    std::function<bool(Report &report, bool saveAs)> onSaveReport;
};

// Options of printing without preview: ShowDialog asks with the print dialog first; Printer
// names the printer, "Default" being the system default printer.
struct PrintOptions
{
    bool showDialog = true;
    QString printer = QStringLiteral("Default");
};

// A report: a layout (see ReportLayout.h), the named datasets its expressions read and the
// file it was loaded from. Preview, print, PDF and designer all prepare it from the datasets.
class Report
{
public:
    // Empty layout, no datasets, no variables, no file name.
    void clear();

    void clearDatasets() { m_datasets.clear(); }
    void registerDataset(const QString &name, RecordsetPtr recordset);
    const DatasetList &datasets() const { return m_datasets; }

    // A missing file leaves the report cleared and answers false; a file that is not a layout
    // raises AppException.
    bool loadFromFile(const QString &path);
    // Raises AppException when the file cannot be written.
    void saveToFile(const QString &path) const;
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &path) { m_fileName = path; }

    ReportLayout &layout() { return m_layout; }
    const ReportLayout &layout() const { return m_layout; }

    // The expression text of a variable; nullopt when it is undefined.
    std::optional<QString> variable(const QString &name) const;
    // Defines the variable when it is undefined.
    void setVariable(const QString &name, const QString &expression);

    // Lays the report out from the datasets; the result stays readable through prepared().
    const PreparedReport &prepare();
    const PreparedReport &prepared() const { return m_prepared; }

    PrintOptions &printOptions() { return m_printOptions; }
    const PrintOptions &printOptions() const { return m_printOptions; }

    // Modal preview; printing from it shows the print dialog.
    void showPreview(QWidget *parent = nullptr);
    // Prints with the print options, without preview.
    void print();
    void exportToPdf(const QString &path);
    // Modal designer on the layout; answers whether the layout was saved.
    bool design(const DesignerSettings &settings, QWidget *parent = nullptr);

    // Where direct prints go instead of a printer (test machines have none); empty to print.
    using PrintSink = std::function<void(const Report &report)>;
    static void setPrintSink(PrintSink sink);

private:
    ReportLayout m_layout;
    DatasetList m_datasets;
    QString m_fileName;
    PreparedReport m_prepared;
    PrintOptions m_printOptions;
};
