/*
 * Tests PublicObj's shared grid routines on a GridView over a small Material table. The routines
 * covered are column building with translated captions, flag check boxes, footer and group sums,
 * current-row sync, numeric editing and its limits, Excel export, the close question, the
 * duplicate check, text lookup and column widths. build follows the windows' order: captions from
 * ColumnTranslate are applied to the recordset, the recordset is set on the grid, then the columns
 * are built from its fields. dialogs() scripts the answers and records each message, and most
 * checks read that record.
 */
#include "support/DbTest.h"
#include "support/UiDriving.h"

#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/GridView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString messageOf(const std::function<void()> &action)
{
    // Only AppException is turned into its message. Any other exception passes through to fail the
    // test, and no exception gives an empty string.
    try {
        action();
    } catch (const AppException &error) {
        return error.message();
    }
    return {};
}

// A member of a workbook (zip) as text; empty when it is not a readable workbook.
QString workbookPart(const QString &path, const QString &member)
{
    QProcess unzip;
    // unzip -p prints the member to standard output. A missing file, a file that is not a zip, or
    // a missing member gives a non-zero exit and so an empty result.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, member});
    unzip.waitForFinished();
    return unzip.exitCode() == 0 ? QString::fromUtf8(unzip.readAllStandardOutput()) : QString();
}

bool hasZipSignature(const QString &path)
{
    QFile file(path);
    // Every zip, and so every xlsx workbook, begins with these four local-header bytes.
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArray("PK\x03\x04", 4);
}

} // namespace

class GridRoutinesTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The prices 10.5, null and 4.25 give sums of 14.75 with the null counted as nothing. The
        // flags are true, false and null, and the types split 2 to 1 for the group tests.
        exec("insert into Material (Material_ID, Material_No, Material_Name, Retail_Price, Is_Deleted, Material_Type)"
             " values ('{A1}', 'M01', '苹果', 10.5, true, '产成品'),"
             "        ('{A2}', 'M02', '梨子', null, false, '原材料'),"
             "        ('{A3}', 'M03', '香蕉', 4.25, null, '产成品')");
        // The Material_Type caption belongs to another object, so Goods grids show that field
        // under its raw lower-case name.
        exec("insert into ColumnTranslate (Object_Name, Column_Name, Show_Name)"
             " values ('Goods', 'Material_No', '商品编号'), ('Goods', 'Retail_Price', '零售价'),"
             "        ('Goods', 'Material_Name', '名称'), ('Other', 'Material_Type', '类型')");
    }

    RecordsetPtr materials(const QString &extra = {})
    {
        // Ordered by code, so rows 0, 1 and 2 are M01, M02 and M03 in every test.
        return db().query(QStringLiteral("select Material_ID, Material_No, Material_Name, Retail_Price, Is_Deleted,"
                                         " Material_Type") + extra + QStringLiteral(" from Material order by Material_No"));
    }

    // A grid built as the windows build theirs: captions from ColumnTranslate, columns from the fields.
    void build(GridView &grid, const RecordsetPtr &rows)
    {
        const RecordsetPtr captions =
            db().query(QStringLiteral("select * from ColumnTranslate Where Object_Name='Goods' "));
        // Captions are applied to the recordset before the grid sees it, since BuildGridColumns
        // takes its captions from the fields.
        PublicObj->ApplyColumnCaptions(captions.get(), rows.get());
        grid.setRecordset(rows);
        PublicObj->BuildGridColumns(&grid);
    }

    QStringList captionsOf(const GridView &grid)
    {
        QStringList result;
        for (int column = 0; column < grid.columnCount(); ++column)
            result << grid.caption(column);
        return result;
    }
};

TEST_F(GridRoutinesTest, BuiltColumnsLeaveOutKeysAndHiddenColoursAndTakeTranslatedCaptions)
{
    struct Case { bool showColor, showSpec; QStringList captions; };
    // Field names come from the server in lower case; captions from ColumnTranslate ignore case.
    const QStringList base{"商品编号", "名称", "零售价", "is_deleted", "material_type"};
    const std::vector<Case> cases{
        {false, false, base},
        {true, false, base + QStringList{"color"}},
        {false, true, base + QStringList{"spec"}},
        {true, true, base + QStringList{"color", "spec"}},
    };
    for (const Case &c : cases) {
        PublicObj->ShowColor = c.showColor;
        PublicObj->ShowSpec = c.showSpec;
        GridView grid;
        // Flow_No, record_number, Is_Hung, Unit_ID and the key Material_ID never become columns.
        // Color and SPEC appear only when their switches are on, under lower-case names.
        build(grid, materials(", 1 as Flow_No, 2 as record_number, true as Is_Hung, 'red' as Color,"
                              " 'XL' as SPEC, Unit_ID"));
        EXPECT_EQ(captionsOf(grid), c.captions) << c.showColor << c.showSpec;
        EXPECT_FALSE(grid.hasColumn("Material_ID"));
    }
}

TEST_F(GridRoutinesTest, FlagsShowAsCheckBoxesWithNullUnchecked)
{
    GridView grid;
    build(grid, materials());
    const int flag = grid.columnOf("Is_Deleted");
    ASSERT_GE(flag, 0);
    QAbstractItemModel *model = grid.model();
    EXPECT_EQ(model->index(0, flag).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model->index(1, flag).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // True is checked, while both false and null are unchecked.
    EXPECT_EQ(model->index(2, flag).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(model->flags(model->index(2, flag)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(model->setData(model->index(2, flag), Qt::Checked, Qt::CheckStateRole));
    // Checking the null row writes true into the recordset.
    EXPECT_TRUE(grid.recordset()->valueAt(2, grid.recordset()->fieldIndex("Is_Deleted")).toBool());
}

TEST_F(GridRoutinesTest, FooterAndGroupSumsFollowTheRows)
{
    GridView grid;
    build(grid, materials());
    PublicObj->AddFooterSum(&grid, "Retail_Price");
    PublicObj->AddFooterSum(&grid, "Material_ID");          // not a column: nothing added
    PublicObj->AddGroupSum(&grid, "Retail_Price");
    EXPECT_EQ(grid.footerSummaries().size(), 1);
    // 10.5 + 4.25 = 14.75; the null price of M02 adds nothing.
    EXPECT_DOUBLE_EQ(grid.footerValue("Retail_Price").toDouble(), 14.75);
    EXPECT_EQ(grid.footerText(grid.columnOf("Retail_Price")), "14.75");

    grid.setGroupField("Material_Type");
    const auto groups = grid.groups();
    ASSERT_EQ(groups.size(), 2u);
    // The group caption uses the raw field name because Goods has no caption for Material_Type.
    // Group 0 holds M01 and M03.
    EXPECT_EQ(grid.groupText(groups[0]), "material_type: 产成品");
    EXPECT_DOUBLE_EQ(grid.groupValue(groups[0], "Retail_Price").toDouble(), 14.75);
    // Group 1 holds only M02, whose price is null, so its sum is 0.
    EXPECT_DOUBLE_EQ(grid.groupValue(groups[1], "Retail_Price").toDouble(), 0);

    // An edit made through the grid reaches the sums.
    RecordsetModel *model = grid.model();
    ASSERT_TRUE(model->setData(model->index(1, grid.columnOf("Retail_Price")), 3.0));
    // Setting M02 to 3 raises the footer from 14.75 to 17.75 and its group from 0 to 3.
    EXPECT_DOUBLE_EQ(grid.footerValue("Retail_Price").toDouble(), 17.75);
    EXPECT_DOUBLE_EQ(grid.groupValue(grid.groups()[1], "Retail_Price").toDouble(), 3);
}

TEST_F(GridRoutinesTest, CurrentRowFollowsTheRecordsetBothWays)
{
    GridView grid;
    build(grid, materials());
    grid.resize(600, 300);
    grid.show();
    Recordset &rs = *grid.recordset();
    rs.moveTo(2);
    EXPECT_EQ(grid.tableView()->currentIndex().row(), 2);
    grid.tableView()->setCurrentIndex(grid.model()->index(1, 1));
    EXPECT_EQ(rs.recNo(), 1);
    EXPECT_EQ(rs.text("Material_No"), "M02");
}

TEST_F(GridRoutinesTest, NumericEditorRefusesTextAndReadOnlyColumnsDoNotEdit)
{
    GridView grid;
    build(grid, materials());
    grid.setReadOnly("Material_No");
    grid.resize(600, 300);
    grid.show();
    QTableView *table = grid.tableView();
    const QModelIndex price = grid.model()->index(0, grid.columnOf("Retail_Price"));
    // A read-only column loses the editable flag on its cells.
    EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, grid.columnOf("Material_No"))) & Qt::ItemIsEditable);

    struct Case { QString typed; QVariant stored; bool refused; };
    // A comma is not taken as a decimal point, so "12,5" is refused and 10.5 stays. Empty text
    // stores null.
    const std::vector<Case> cases{
        {"abc", 10.5, true},
        {"12,5", 10.5, true},
        {"12.5", 12.5, false},
        {"", QVariant(), false},
    };
    // Committed as a person does (Enter) and as a window's step does (commitEditor): a refused
    // value leaves the text in its open editor, to be put right.
    auto type = [&](const Case &c, bool byKey) {
        table->setCurrentIndex(price);
        table->edit(price);
        auto *editor = table->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setText(c.typed);
        EXPECT_TRUE(grid.isEditing());
        if (byKey) {
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();          // the delegate commits by a queued call
        } else {
            // commitEditor returns false when the value is refused.
            EXPECT_EQ(grid.commitEditor(), !c.refused);
        }
        EXPECT_EQ(grid.isEditing(), c.refused);
        if (grid.isEditing()) {
            EXPECT_EQ(editor->text(), c.typed);
            // Escape closes the refused editor so the next case opens a fresh one.
            QTest::keyClick(editor, Qt::Key_Escape);
        }
        // Deleting closed editors now keeps findChild from returning an old one in the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    Recordset &rs = *grid.recordset();
    for (bool byKey : {true, false}) {
        rs.moveTo(0);
        // The price is reset before each pass, because the empty case left it null.
        rs.setValue("Retail_Price", 10.5);
        rs.post();
        for (const Case &c : cases) {
            dialogs().clear();
            type(c, byKey);
            EXPECT_EQ(rs.valueAt(0, rs.fieldIndex("Retail_Price")), c.stored) << c.typed.toStdString();
            EXPECT_EQ(dialogs().texts().size(), c.refused ? 1 : 0) << c.typed.toStdString();
            if (c.refused) {
                EXPECT_TRUE(dialogs().lastText().contains("只能输入数字")) << dialogs().lastText().toStdString();
            }
        }
    }
}

TEST_F(GridRoutinesTest, MasterDetailExportWritesTwoReadableWorkbooks)
{
    QTemporaryDir dir;
    GridView master;
    build(master, materials());
    PublicObj->AddFooterSum(&master, "Retail_Price");
    GridView detail;
    detail.setRecordset(db().query("select Material_No, Retail_Price * 2 as Double_Price from Material"));
    const QString base = dir.filePath("单据");
    dialogs().answerFile(base);
    // The scripted answers are the base file name, then Yes to opening the files.
    dialogs().answerYes();
    PublicObj->ExportMasterDetailToExcel(&master, &detail);

    const QString masterPath = base + "_A.xlsx";
    // The master and detail workbooks are the base name with _A and _B added.
    const QString detailPath = base + "_B.xlsx";
    ASSERT_TRUE(hasZipSignature(masterPath));
    ASSERT_TRUE(hasZipSignature(detailPath));
    const QString masterStrings = workbookPart(masterPath, "xl/sharedStrings.xml");
    EXPECT_TRUE(masterStrings.contains("商品编号"));
    EXPECT_TRUE(masterStrings.contains("苹果"));
    // The footer sum reaches the master sheet as a number.
    EXPECT_TRUE(workbookPart(masterPath, "xl/worksheets/sheet1.xml").contains("<v>14.75</v>"));
    EXPECT_TRUE(workbookPart(detailPath, "xl/sharedStrings.xml").contains("double_price"));
    // Detail rows double the price, so M01's 10.5 becomes 21.
    EXPECT_TRUE(workbookPart(detailPath, "xl/worksheets/sheet1.xml").contains("<v>21</v>"));

    EXPECT_EQ(dialogs().lastText(), "是否立即打开文件？");
    std::vector<QString> opened;
    for (const auto &record : dialogs().records())
        if (record.kind == "url")
            opened.push_back(record.text);
    ASSERT_EQ(opened.size(), 2u);
    // Yes opens both workbooks, master first.
    EXPECT_TRUE(opened[0].endsWith("_A.xlsx"));
    EXPECT_TRUE(opened[1].endsWith("_B.xlsx"));
}

TEST_F(GridRoutinesTest, ExportToAPlaceThatCannotBeWrittenGivesTheMessage)
{
    QTemporaryDir dir;
    // A directory takes the target file's name, so the file cannot be written there.
    QDir(dir.path()).mkdir("taken.xlsx");
    GridView grid;
    build(grid, materials());
    const QString failed = "导出到文件失败，请检查被覆盖的文件是否使用中！";
    // A missing parent directory and a directory in the file's place give the same message.
    for (const QString &path : {dir.filePath("missing/目录/x.xlsx"), dir.filePath("taken.xlsx")}) {
        dialogs().answerFile(path);
        EXPECT_EQ(messageOf([&] { PublicObj->ExportGridToExcel(&grid); }), failed) << path.toStdString();
    }
    dialogs().answerFile(dir.filePath("base"));
    EXPECT_EQ(messageOf([&] { PublicObj->ExportMasterDetailToExcel(&grid, nullptr); }), failed);
    EXPECT_EQ(dialogs().texts().size(), 0);     // no open question after a failure
}

// The shell cannot open the written workbook: the user learns that it was saved, and where.
TEST_F(GridRoutinesTest, AWorkbookTheShellCannotOpenIsReportedAsSavedNotAsAFailedExport)
{
    class NoShell : public ScriptedDialogs
    {
        // Refusing every URL stands for a desktop with no program for the file type.
        bool openUrl(const QUrl &) override { return false; }
    };
    auto shell = std::make_unique<NoShell>();
    // Kept as a reference because ownership of the object moves to Dialogs::install.
    NoShell &noShell = *shell;
    Dialogs::install(std::move(shell));
    QTemporaryDir dir;
    GridView grid;
    build(grid, materials());
    noShell.answerFile(dir.filePath("list"));
    noShell.answerYes();
    EXPECT_EQ(messageOf([&] { PublicObj->ExportGridToExcel(&grid); }),
              "文件已保存到“" + QDir::toNativeSeparators(dir.filePath("list.xlsx"))
                  + "”，但无法打开，请检查电脑上是否装有打开此类文件的程序！");
    // The workbook was still written, even though it could not be opened.
    EXPECT_TRUE(hasZipSignature(dir.filePath("list.xlsx")));
}

TEST_F(GridRoutinesTest, SingleExportAddsTheExtensionAndCancelDoesNothing)
{
    QTemporaryDir dir;
    GridView grid;
    build(grid, materials());
    dialogs().answerFile(QString());
    PublicObj->ExportGridToExcel(&grid);
    // An empty file name means cancel: nothing is written or asked.
    EXPECT_TRUE(dialogs().texts().isEmpty());

    dialogs().answerFile(dir.filePath("list"));
    // No is answered, so the file is not opened, but the open question is still asked.
    dialogs().answerNo();
    PublicObj->ExportGridToExcel(&grid);
    EXPECT_TRUE(hasZipSignature(dir.filePath("list.xlsx")));
    EXPECT_EQ(dialogs().lastText(), "是否立即打开文件？");
}

TEST_F(GridRoutinesTest, PendingChangesAndTheCloseQuestion)
{
    EXPECT_FALSE(PublicObj->HasPendingChanges(nullptr));
    // A null recordset has nothing pending, and close goes ahead without a question.
    EXPECT_TRUE(PublicObj->ConfirmClose(nullptr, "商品", nullptr));
    EXPECT_TRUE(dialogs().texts().isEmpty());

    const RecordsetPtr rows = materials();
    rows->moveTo(1);
    EXPECT_FALSE(PublicObj->HasPendingChanges(rows.get()));
    EXPECT_TRUE(PublicObj->ConfirmClose(nullptr, "商品", rows.get()));
    EXPECT_TRUE(dialogs().texts().isEmpty());

    rows->setValue("Material_Name", "新梨");            // still in edit
    EXPECT_TRUE(PublicObj->HasPendingChanges(rows.get()));
    // The value is held without post, yet state, position and row count are unchanged.
    // HasPendingChanges still sees the held edit.
    EXPECT_EQ(rows->state(), Recordset::State::Browse);
    EXPECT_EQ(rows->recNo(), 1);
    EXPECT_EQ(rows->recordCount(), 3);

    // A pending row hidden by a row filter still counts.
    rows->setRowFilter([](const Recordset &rs, int row) { return rs.rawValue(row, 1).toString() != "M02"; });
    EXPECT_TRUE(PublicObj->HasPendingChanges(rows.get()));
    rows->setRowFilter({});

    dialogs().answerNo();
    EXPECT_FALSE(PublicObj->ConfirmClose(nullptr, "商品", rows.get()));
    dialogs().answerYes();
    EXPECT_TRUE(PublicObj->ConfirmClose(nullptr, "商品", rows.get()));
    ASSERT_EQ(dialogs().records().size(), 2u);
    // Each question carries the window caption. The second answer (Yes) lets the window close.
    EXPECT_EQ(dialogs().records()[0].text, "更改后的数据未保存，真的要关闭窗口吗？");
    EXPECT_EQ(dialogs().records()[0].caption, "商品");
}

TEST_F(GridRoutinesTest, CheckDuplicateNamesTheRepeatedValue)
{
    // A table without a unique index on the column: the check alone finds the repeated value.
    EXPECT_NO_THROW(PublicObj->CheckDuplicate("ColumnTranslate", "用户编号", "Column_Name", "Object_Name='T'"));
    // The first two values differ only in Latin case and count as one repeated value. The quotes
    // inside them are kept in the message as they were stored.
    exec("insert into ColumnTranslate (Object_Name, Column_Name) values ('T', 'Li\"Ming'), ('T', 'li\"ming'), ('T', '王五')");
    EXPECT_EQ(messageOf([] { PublicObj->CheckDuplicate("ColumnTranslate", "用户编号", "Column_Name", "Object_Name='T'"); }),
              "用户编号\"Li\"Ming\"不允许重复！");
    // This filter leaves the single 王五 row, so there is no repeat.
    EXPECT_NO_THROW(PublicObj->CheckDuplicate("ColumnTranslate", "用户编号", "Column_Name", "Column_Name='王五'"));
    // A missing table gives the connection-failure message rather than a raw database error.
    EXPECT_EQ(messageOf([] { PublicObj->CheckDuplicate("NoSuchTable", "用户编号", "User_Name", "1=1"); }),
              "连接数据库失败！");
}

TEST_F(GridRoutinesTest, LocateTextIgnoresLatinCaseOnly)
{
    const RecordsetPtr rows = db().query("select * from (values ('ABC'), ('苹果a'), ('ÄBC')) v(Name)");
    struct Case { QString wanted; bool found; QString at; };
    const std::vector<Case> cases{
        {"abc", true, "ABC"},
        {"苹果A", true, "苹果a"},
        {"äbc", false, {}},
        {"苹", false, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PublicObj->LocateText(*rows, "Name", c.wanted), c.found) << c.wanted.toStdString();
        if (c.found) {
            EXPECT_EQ(rows->text("Name"), c.at);
        } else {
            // A failed search leaves the recordset at its end.
            EXPECT_TRUE(rows->eof());
        }
    }
    const RecordsetPtr none = db().query("select 'x' as Name where false");
    // An empty recordset simply finds nothing.
    EXPECT_FALSE(PublicObj->LocateText(*none, "Name", "x"));
}

// Rows typed after the list was fitted widen their columns (within a maximum); a column the
// user has resized keeps the user's width, also when the list is fitted again.
TEST_F(GridRoutinesTest, ColumnsWidenForTypedRowsAndKeepTheUsersWidth)
{
    GridView grid;
    // With no rows, the first fit sizes the columns from their captions alone.
    build(grid, db().query("select Material_No, Material_Name, Retail_Price from Material where false"));
    PublicObj->AddFooterSum(&grid, "Retail_Price");
    grid.resize(600, 300);
    grid.show();
    const int code = grid.columnOf("Material_No");
    const int name = grid.columnOf("Material_Name");
    const int price = grid.columnOf("Retail_Price");
    const QFontMetrics metrics = grid.tableView()->fontMetrics();
    grid.tableView()->horizontalHeader()->resizeSection(name, 60);      // the user's width

    Recordset &rs = *grid.recordset();
    rs.append();
    rs.setValue("Material_No", "6901234567892");
    rs.setValue("Material_Name", "一个很长很长的商品名称");
    rs.setValue("Retail_Price", 123456.75);
    rs.post();
    EXPECT_GE(grid.columnWidth(code), metrics.horizontalAdvance("6901234567892"));
    EXPECT_GE(grid.columnWidth(price), metrics.horizontalAdvance("123456.75"));
    // The column the user resized keeps its 60 even though the name is wider.
    EXPECT_EQ(grid.columnWidth(name), 60);

    rs.setValue("Material_No", QString(300, u'8'));
    rs.post();
    // Widening stops at a maximum, so a 300-digit code does not get its full width.
    EXPECT_LT(grid.columnWidth(code), metrics.horizontalAdvance(QString(300, u'8')));   // within the maximum
    EXPECT_GE(grid.columnWidth(code), metrics.horizontalAdvance("6901234567892"));       // never narrower

    grid.bestFit();
    // Fitting again keeps the user's width too.
    EXPECT_EQ(grid.columnWidth(name), 60);
}

// A footer sum shows whole, or as an elision mark alone when the user narrowed its column: never
// cut into another number (252000.4 read as "2000.4").
TEST_F(GridRoutinesTest, FooterSumsShowWholeOrAsAnElisionMark)
{
    GridView grid;
    build(grid, db().query("select Material_No, Retail_Price from Material where false"));
    PublicObj->AddFooterSum(&grid, "Retail_Price");
    grid.resize(600, 300);
    grid.show();
    const int price = grid.columnOf("Retail_Price");
    Recordset &rs = *grid.recordset();
    for (double value : {120000.2, 132000.2}) {
        rs.append();
        rs.setValue("Material_No", "M");
        rs.setValue("Retail_Price", value);
        rs.post();
    }
    // 120000.2 + 132000.2 = 252000.4.
    EXPECT_EQ(grid.footerShownText(price), "252000.4");
    grid.tableView()->horizontalHeader()->resizeSection(price, 12);
    const int narrowed = grid.columnWidth(price);
    // Narrowed to 12, the column shows only the elision mark and never a cut "2000.4".
    EXPECT_EQ(grid.footerShownText(price), "…");
    rs.append();
    rs.setValue("Retail_Price", 10000);
    rs.post();
    // A new row changes the sum but does not widen the user's column, so the mark stays.
    EXPECT_EQ(grid.columnWidth(price), narrowed);
    EXPECT_EQ(grid.footerShownText(price), "…");
}

// A number the column cannot hold is refused in the editor with the column's limits, before
// any save could fail on it.
TEST_F(GridRoutinesTest, NumbersBeyondTheColumnAreRefusedWithItsLimits)
{
    GridView grid;
    // The smallint and integer fields give the editor integer limits to enforce.
    build(grid, materials(", 1::smallint as Shelf, 1::integer as Pieces"));
    grid.resize(600, 300);
    grid.show();
    struct Case { const char *field; QString typed; QString limits; };
    // Each refusal names the column type's own range. The boundary values 9999999999999, -32768
    // and 2147483647 are accepted without a message.
    const std::vector<Case> cases{
        {"Retail_Price", "1e20", "-9999999999999.999999到9999999999999.999999"},
        {"Retail_Price", "-10000000000000", "-9999999999999.999999到9999999999999.999999"},
        {"Retail_Price", "9999999999999", ""},
        {"Shelf", "40000", "-32768到32767"},
        {"Shelf", "-32768", ""},
        {"Pieces", "3000000000", "-2147483648到2147483647"},
        {"Pieces", "2147483647", ""},
    };
    Recordset &rs = *grid.recordset();
    for (const Case &c : cases) {
        dialogs().clear();
        const QVariant before = rs.valueAt(0, rs.fieldIndex(c.field));
        ASSERT_TRUE(TypeIntoCell(&grid, 0, c.field, c.typed));
        const QVariant after = rs.valueAt(0, rs.fieldIndex(c.field));
        if (c.limits.isEmpty()) {
            EXPECT_TRUE(dialogs().texts().isEmpty()) << c.typed.toStdString();
            EXPECT_EQ(after.toDouble(), c.typed.toDouble());
        } else {
            EXPECT_EQ(dialogs().lastText(), "“" + c.typed + "”超出了“" + grid.caption(grid.columnOf(c.field))
                                                + "”的范围，只能输入" + c.limits + "之间的数！");
            // A refused number leaves the stored value exactly as before.
            EXPECT_EQ(after, before) << c.typed.toStdString();
        }
    }
}
