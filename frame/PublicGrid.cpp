/*
 * Implements TPublic's grid routines: exporting one grid or a master/detail pair to xlsx files,
 * printing a grid through a print preview, labelling, choosing and summing columns, and checks
 * against the database through the shared qryPublic query. Export runs in a fixed order: choose a
 * name, ask about files that would be replaced, write, then offer to open. A cancel at either
 * question ends it without writing. Failures reach the user as AppException messages.
 */
#include "frame/UniqueIndexes.h"
#include "frame/Public.h"

#include "frame/CommonDm.h"
#include "frame/Dialogs.h"
#include "platform/AppException.h"
#include "platform/GridExport.h"
#include "platform/GridPrinter.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"
#include "platform/UiHooks.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include <QUrl>

namespace {

const QString ExportFilter = QStringLiteral("EXCEL文件 (*.xlsx)");

AppException exportFailed()
{
    return AppException(QStringLiteral("导出到文件失败，请检查被覆盖的文件是否使用中！"));
}

void exportTo(const GridView *grid, const QString &path)
{
    // A null grid fails the same way as a failed write.
    if (!grid || !GridExport::toXlsx(*grid, path))
        throw exportFailed();
}

// The save dialog asks nothing (the name chosen is not always the file written): the program
// asks about the files it is about to replace, by their names. True when none is there or Yes.
bool mayReplace(const QStringList &paths)
{
    QStringList existing;
    for (const QString &path : paths)
        if (QFileInfo(path).isFile())
            existing << QStringLiteral("“%1”").arg(QDir::toNativeSeparators(path));
    return existing.isEmpty()
        || Dialogs::ask(QStringLiteral("文件%1已存在，是否覆盖原来的文件？").arg(existing.join(QStringLiteral("和"))),
                        QStringLiteral("确认"), QApplication::activeWindow());
}

QString chooseExportName()
{
    // CallerAsks leaves the overwrite question to mayReplace, because the chosen name may still
    // get an extension or suffix.
    return Dialogs::saveFileName(QString(), ExportFilter, {}, nullptr, DialogService::Overwrite::CallerAsks);
}

// The files are written by now: a file that no program opens is still saved where it is.
void offerToOpen(const QStringList &paths)
{
    // A No leaves the files saved and returns without error.
    if (!Dialogs::ask(QStringLiteral("是否立即打开文件？"), QStringLiteral("提示"), QApplication::activeWindow()))
        return;
    // Files are opened in order. The first one that cannot be opened raises an error naming it,
    // and the later ones are not tried.
    for (const QString &path : paths)
        if (!Dialogs::openUrl(QUrl::fromLocalFile(path)))
            throw AppException(QStringLiteral("文件已保存到“%1”，但无法打开，请检查电脑上是否装有打开此类文件的程序！")
                                   .arg(QDir::toNativeSeparators(path)));
}

// The Latin letters in upper case, every other character as it is.
QString latinUpper(const QString &text)
{
    QString result = text;
    // Only ASCII a to z are shifted, so accented or full-width letters are compared as typed,
    // unlike QString::toUpper.
    for (QChar &c : result)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return result;
}

} // namespace

void TPublic::ExportGridToExcel(GridView *grid)
{
    QString path = chooseExportName();
    if (path.isEmpty())
        return;
    // The extension is appended only when missing, ignoring case: "stock" becomes "stock.xlsx",
    // while "Stock.XLSX" stays as it is.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    if (!mayReplace({path}))
        return;
    exportTo(grid, path);
    offerToOpen({path});
}

void TPublic::ExportMasterDetailToExcel(GridView *masterGrid, GridView *detailGrid)
{
    const QString path = chooseExportName();
    if (path.isEmpty())
        return;
    // The chosen name is used as a stem without removing an extension: "sales.xlsx" gives
    // "sales.xlsx_A.xlsx" and "sales.xlsx_B.xlsx".
    const QString masterPath = path + QStringLiteral("_A.xlsx");
    const QString detailPath = path + QStringLiteral("_B.xlsx");
    if (!mayReplace({masterPath, detailPath}))
        return;
    // The master file is written first. A failed detail export leaves the master file written and
    // skips the offer to open.
    exportTo(masterGrid, masterPath);
    exportTo(detailGrid, detailPath);
    offerToOpen({masterPath, detailPath});
}

void TPublic::PrintGrid(GridView *grid, const QString &title, bool shrinkToPageWidth, bool landscape,
                        bool showFooters)
{
    if (!grid)
        return;
    GridPrinter gridPrinter(*grid);
    // The page header is the company name followed directly by the title, with no separator.
    gridPrinter.setPageHeader(CompanyName + title);
    gridPrinter.setShrinkToPageWidth(shrinkToPageWidth);
    gridPrinter.setShowFooters(showFooters);
    QPrinter printer(QPrinter::HighResolution);
    if (landscape)
        printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, QApplication::activeWindow());
    // Qt asks for the pages to show them, and again with the printer chosen in its print dialog.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&gridPrinter](QPrinter *target) {
        UiHooks::guarded([&] {
            if (!gridPrinter.paint(target))
                throw AppException(QStringLiteral("无法输出报表，请检查打印机或文件！"));
        });
    });
    preview.exec();
}

void TPublic::ApplyColumnCaptions(const Recordset *translateQuery, Recordset *dataQuery)
{
    // Nothing is relabelled when either recordset is missing or the translation table is empty.
    if (!translateQuery || translateQuery->isEmpty() || !dataQuery)
        return;
    const int columnName = translateQuery->requireField(QStringLiteral("Column_Name"));
    const int showName = translateQuery->requireField(QStringLiteral("Show_Name"));
    for (const FieldDef &field : dataQuery->fields()) {
        for (int row = 0; row < translateQuery->recordCount(); ++row) {
            // Names match ignoring case. The first matching translation row wins, and a field with
            // no row keeps its label.
            if (translateQuery->valueAt(row, columnName).toString().compare(field.name, Qt::CaseInsensitive) == 0) {
                dataQuery->setDisplayLabel(field.name, translateQuery->valueAt(row, showName).toString());
                break;
            }
        }
    }
}

bool TPublic::IsKeyColumn(const FieldDef &field)
{
    return field.type == FieldType::String && field.name.endsWith(QLatin1String("_ID"), Qt::CaseInsensitive);
}

bool TPublic::IsLeftOutColumn(const QString &fieldName) const
{
    // Compared upper-cased, so "Flow_No" and "flow_no" are both left out. Color and Spec are left
    // out only while ShowColor or ShowSpec is off.
    const QString name = fieldName.toUpper();
    return name == QLatin1String("FLOW_NO") || name == QLatin1String("RECORD_NUMBER")
        || name == QLatin1String("IS_HUNG") || (name == QLatin1String("COLOR") && !ShowColor)
        || (name == QLatin1String("SPEC") && !ShowSpec);
}

void TPublic::BuildGridColumns(GridView *view)
{
    if (!view || !view->recordset())
        return;
    const Recordset &rs = *view->recordset();
    // The grid counts as showing every field when its column count equals the field count and its
    // first column is the first field. Only then are the columns cleared, so columns a window
    // already chose are kept.
    if (view->model()->columnCount() == rs.fieldCount() && view->columnField(0) == rs.field(0).name)
        view->clearColumns();   // a grid showing every field has no chosen columns yet
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const FieldDef &field = rs.field(i);
        // Columns the grid already has are skipped, so calling this twice adds nothing twice.
        if (!IsLeftOutColumn(field.name) && !IsKeyColumn(field) && !view->hasColumn(field.name))
            view->addColumn(field.name, rs.displayLabel(i));
    }
    view->bestFit();
}

void TPublic::AddFooterSum(GridView *view, const QString &fieldName)
{
    // A sum on a column the grid lacks is skipped silently; AddGroupSum behaves the same way.
    if (view && view->hasColumn(fieldName))
        view->addFooterSummary(fieldName, GridView::SummaryKind::Sum);
}

void TPublic::AddGroupSum(GridView *view, const QString &fieldName)
{
    if (view && view->hasColumn(fieldName))
        view->addGroupSummary(fieldName, GridView::SummaryKind::Sum);
}

bool TPublic::HasPendingChanges(Recordset *dataSet)
{
    if (!dataSet)
        return false;
    // An open edit is posted first so that it counts as a pending change.
    if (dataSet->state() != Recordset::State::Browse)
        dataSet->post();
    // Every pending row counts, also one that a row filter hides, and the position stays.
    return dataSet->hasPendingChanges();
}

bool TPublic::ConfirmClose(QWidget *owner, const QString &caption, Recordset *dataSet)
{
    if (!HasPendingChanges(dataSet))
        return true;
    // Asked only when something is pending; the answer decides whether the window may close.
    return Dialogs::ask(QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？"), caption, owner);
}

void TPublic::CheckDuplicate(const QString &tableName, const QString &caption, const QString &fieldName,
                             const QString &where)
{
    Query &query = CommonDm->qryPublic;
    // Only errors from building and opening the query map to the database-failure message. The
    // duplicate is raised after the try, so its own message is not replaced.
    try {
        query.close();
        // Groups the matching rows by the field and keeps the values that occur more than once.
        // `where` is inserted as given and must be a non-empty condition, since the text always
        // contains "where".
        query.setSql(QStringLiteral(" select ") + fieldName + QStringLiteral(", count(*) as Rec_Count")
                     + QStringLiteral(" from ") + tableName + QStringLiteral(" where ") + where
                     + QStringLiteral(" group by ") + fieldName + QStringLiteral(" having count(*)>1"));
        query.open();
    } catch (const std::exception &) {
        throw AppException(QStringLiteral("连接数据库失败！"));
    }
    if (!query.rs().isEmpty()) {
        // Only the first duplicated value is named in the message.
        query.rs().first();
        throw AppException(UniqueIndexes::DuplicateMessage(caption, query.rs().value(0).toString()));
    }
}

void TPublic::CheckNotStored(const QString &tableName, const QString &keyField, const QString &keyValue)
{
    Query &query = CommonDm->qryPublic;
    query.close();
    query.setSql(QStringLiteral("select * from ") + tableName + QStringLiteral(" where ") + keyField
                 + QLatin1Char('=') + Sql::quoted(keyValue));
    query.open();
    // Any row with that key blocks the delete; an unknown key passes.
    if (!query.rs().isEmpty())
        throw AppException(QStringLiteral("此记录已保存至数据库，不允许删除，请标识为作废！"));
}

bool TPublic::LocateText(Recordset &dataSet, const QString &fieldName, const QString &value)
{
    if (dataSet.isEmpty())
        return false;
    const QString wanted = latinUpper(value);
    // The scan moves the dataset's current row. On a match it stays on that row; otherwise it ends
    // past the last row.
    for (dataSet.first(); !dataSet.eof(); dataSet.next())
        if (latinUpper(dataSet.text(fieldName)) == wanted)
            return true;
    return false;
}
