/*
 * Writes a grid to an .xlsx file through libxlsxwriter. toXlsx creates the workbook, one sheet and
 * four formats, then hands them to SheetWriter, which writes the caption row, then either plain
 * rows or each group with its heading and optional summary line, then the footer. Sheet column i
 * always holds the grid column at m_columns[i], and m_row is the next sheet row, advanced by every
 * writer in turn. The file is produced when the workbook is closed.
 */
#include "platform/GridExport.h"

#include "platform/GridView.h"

#include <QFile>

#include <xlsxwriter.h>

namespace {

struct Formats
{
    lxw_format *caption;
    lxw_format *date;
    lxw_format *dateTime;
    lxw_format *bold;
};

lxw_datetime toLxw(const QDateTime &stamp)
{
    const QDate date = stamp.date();
    const QTime time = stamp.time();
    // Seconds are taken whole, so milliseconds are dropped.
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), double(time.second())};
}

class SheetWriter
{
public:
    SheetWriter(const GridView &grid, lxw_worksheet *sheet, const Formats &formats)
        : m_grid(grid), m_sheet(sheet), m_formats(formats), m_columns(grid.visibleColumns()) {}

    void write()
    {
        writeCaptions();
        if (m_grid.groupField().isEmpty()) {
            for (int row = 0; row < m_grid.rowCount(); ++row)
                writeRow(row);
        } else {
            writeGroups();
        }
        if (m_grid.hasFooter())
            writeTexts([&](int column) { return m_grid.footerText(column); }, m_formats.bold);
    }

private:
    void writeCaptions()
    {
        for (int i = 0; i < m_columns.size(); ++i) {
            const int column = m_columns.at(i);
            // Sheet width in characters is the screen width divided by 7, at least 8, e.g. 70 px
            // gives 10 and 35 px gives 8.
            worksheet_set_column(m_sheet, lxw_col_t(i), lxw_col_t(i), std::max(8.0, m_grid.columnWidth(column) / 7.0),
                                 nullptr);
            worksheet_write_string(m_sheet, 0, lxw_col_t(i), m_grid.caption(column).toUtf8().constData(),
                                   m_formats.caption);
        }
        // Data starts on the row below the captions.
        m_row = 1;
    }

    void writeGroups()
    {
        for (const GridView::Group &group : m_grid.groups()) {
            // The group heading sits bold in the first sheet column, followed by its rows and,
            // when summaries exist, a bold summary line.
            worksheet_write_string(m_sheet, m_row++, 0, m_grid.groupText(group).toUtf8().constData(),
                                   m_formats.bold);
            for (int row : group.rows)
                writeRow(row);
            if (!m_grid.groupSummaries().isEmpty())
                writeTexts([&](int column) { return m_grid.groupFooterText(group, column); }, m_formats.bold);
        }
    }

    void writeRow(int row)
    {
        for (int i = 0; i < m_columns.size(); ++i)
            writeCell(lxw_col_t(i), row, m_columns.at(i));
        ++m_row;
    }

    void writeCell(lxw_col_t target, int row, int column)
    {
        const QVariant value = m_grid.cellValue(row, column);
        switch (m_grid.columnType(column)) {
        case FieldType::Boolean:
            // A null boolean reads as false here, so it is written as FALSE rather than left
            // blank.
            worksheet_write_boolean(m_sheet, m_row, target, value.toBool(), nullptr);
            return;
        case FieldType::Double:
        case FieldType::Integer:
        case FieldType::BigInt:
            // Null numbers and dates leave the cell blank.
            if (value.isValid())
                worksheet_write_number(m_sheet, m_row, target, value.toDouble(), nullptr);
            return;
        case FieldType::Date:
        case FieldType::DateTime:
            if (value.isValid()) {
                const QDateTime stamp = value.toDateTime();
                lxw_datetime cell = toLxw(stamp);
                worksheet_write_datetime(m_sheet, m_row, target, &cell,
                                         stamp.time() == QTime(0, 0) ? m_formats.date : m_formats.dateTime);
            }
            return;
        default:
            // Other types are written as the grid's displayed text, not the raw value.
            if (value.isValid())
                worksheet_write_string(m_sheet, m_row, target, m_grid.cellText(row, column).toUtf8().constData(),
                                       nullptr);
        }
    }

    template <typename TextOf>
    void writeTexts(TextOf textOf, lxw_format *format)
    {
        for (int i = 0; i < m_columns.size(); ++i) {
            const QString text = textOf(m_columns.at(i));
            if (text.isEmpty())
                continue;
            bool number = false;
            // A text that converts whole to a number is written as a number, e.g. "123.5";
            // otherwise as a string; empty texts leave the cell blank.
            const double value = text.toDouble(&number);
            if (number)
                worksheet_write_number(m_sheet, m_row, lxw_col_t(i), value, format);
            else
                worksheet_write_string(m_sheet, m_row, lxw_col_t(i), text.toUtf8().constData(), format);
        }
        ++m_row;
    }

    const GridView &m_grid;
    lxw_worksheet *m_sheet;
    Formats m_formats;
    QList<int> m_columns;
    lxw_row_t m_row = 0;
};

} // namespace

namespace GridExport {

bool toXlsx(const GridView &grid, const QString &path)
{
    // encodeName gives the path in the local file system encoding the C library expects.
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    // The formats belong to the workbook and are freed when it closes.
    Formats formats{workbook_add_format(book), workbook_add_format(book), workbook_add_format(book),
                    workbook_add_format(book)};
    format_set_bold(formats.caption);
    format_set_bg_color(formats.caption, 0xD9D9D9);
    format_set_num_format(formats.date, "yyyy-m-d");
    format_set_num_format(formats.dateTime, "yyyy-m-d h:mm:ss");
    format_set_bold(formats.bold);
    if (sheet)
        SheetWriter(grid, sheet, formats).write();
    // Close runs even without a sheet so the workbook is released; the result is false when the
    // sheet could not be added or closing fails.
    return workbook_close(book) == LXW_NO_ERROR && sheet;
}

} // namespace GridExport
