/*
 * Tests the material window TMaterialFrm against the test database. It covers category filtering,
 * code drawing and editing, save checks, the search box, promotion columns, picker mode and label
 * printing from layout files. SetUp seeds one unit type and unit. newRow appends and posts a row
 * through the window's own New action, and listedCodes reads codes straight from the window's
 * query. FakeHost stands in for a document window and records every callback, so the order of the
 * picker's hand-off can be checked.
 */
#include "MasterdataFixture.h"

#include "masterdata/MaterialPickerHost.h"
#include "frame/Public.h"
#include "masterdata/MaterialFrm.h"
#include "platform/DbTreeList.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"
#include "report/ReportFixture.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A document window as the picker sees it: its lines and the messages it received.
class FakeHost : public MaterialPickerHost
{
public:
    // The lines carry only the two fields the picker is checked against: the code and the
    // quantity.
    FakeHost()
    {
        lines.addField(QStringLiteral("Material_No"), FieldType::String);
        lines.addField(QStringLiteral("Qty"), FieldType::Double);
    }
    Recordset *Lines() override { return &lines; }
    void MaterialPicked(const QString &materialId) override { picked << materialId; }
    // Records each message together with the current line's code, showing what the host's current
    // line held when it was told.
    void SendMessage(int message) override
    {
        messages << message;
        completed << lines.text(QStringLiteral("Material_No"));
    }

    // Owned by the host and returned by Lines, so the picker writes straight into it.
    Recordset lines;
    // Material ids handed over, one per MaterialPicked call.
    QStringList picked;
    QList<int> messages;
    // The current line's code at each SendMessage, in call order.
    QStringList completed;
};

} // namespace

class MaterialFrmTest : public MasterdataTest
{
protected:
    // A save refuses a material without a unit, so every row made by newRow gets this unit.
    void SetUp() override
    {
        MasterdataTest::SetUp();
        unitType = addUnitType(QStringLiteral("数量"));
        unit = addUnit(unitType, QStringLiteral("个"));
    }

    // A new row with the given code and name and the unit; empty code keeps the drawn one.
    void newRow(TMaterialFrm &window, const QString &code, const QString &name)
    {
        window.atNewExecute();
        // With auto-barcode on, atNewExecute has already drawn a code. Skipping the assignment
        // keeps that drawn code.
        if (!code.isEmpty())
            window.qrySingle->setValue(QStringLiteral("Material_No"), code);
        window.qrySingle->setValue(QStringLiteral("Material_Name"), name);
        window.qrySingle->setValue(QStringLiteral("Unit_ID"), unit);
        // post commits the edit to the query only; the rows stay pending until SaveMaterials or
        // atSaveExecute writes them.
        window.qrySingle->post();
    }

    QStringList listedCodes(TMaterialFrm &window)
    {
        QStringList codes;
        // The column is resolved once, and each row is read by index.
        const int column = window.qrySingle->requireField(QStringLiteral("Material_No"));
        for (int row = 0; row < window.qrySingle->recordCount(); ++row)
            codes << window.qrySingle->valueAt(row, column).toString();
        return codes;
    }

    QString unitType;
    QString unit;
};

// Opening shows the tree and an empty list; a category lists only its own materials.
TEST_F(MaterialFrmTest, CategoryListsItsOwnMaterials)
{
    const QString food = addCategory(QStringLiteral("食品"));
    const QString sweets = addCategory(QStringLiteral("糖果"), food);
    addMaterial(QStringLiteral("F1"), QStringLiteral("面包"), food, unit);
    addMaterial(QStringLiteral("S1"), QStringLiteral("奶糖"), sweets, unit);

    TMaterialFrm window;
    // Only the food category is top level, and nothing is listed until a category is chosen.
    EXPECT_EQ(window.dtlType->topLevelItemCount(), 1);
    EXPECT_EQ(window.qrySingle->recordCount(), 0);

    // The sweets category is the only child of the single top-level item, so child(0) selects it.
    window.dtlType->setCurrentItem(window.dtlType->topLevelItem(0)->child(0));
    EXPECT_EQ(listedCodes(window), QStringList{QStringLiteral("S1")});
    // Choosing the parent lists F1 alone: materials of its child category are not included.
    window.dtlType->setCurrentItem(window.dtlType->topLevelItem(0));
    EXPECT_EQ(listedCodes(window), QStringList{QStringLiteral("F1")});
    EXPECT_EQ(window.cgdMaterial->caption(window.cgdMaterial->columnOf(QStringLiteral("Material_No"))),
              QStringLiteral("商品编码"));
}

// With the auto-barcode option each new row draws the next code; without it the code of a new
// row is typed (even with the modify-barcode option off), while stored codes stay fixed.
TEST_F(MaterialFrmTest, NewRowCodes)
{
    addMaterial(QStringLiteral("X1"), QStringLiteral("旧商品"), {}, unit);
    // With auto-barcode each atNewExecute draws a code, and two draws differ. A new row also
    // starts with a zero retail price and not voided.
    PublicObj->IsAutoBarcode = true;
    {
        TMaterialFrm window;
        window.atNewExecute();
        const QString first = window.qrySingle->text(QStringLiteral("Material_No"));
        window.atNewExecute();
        const QString second = window.qrySingle->text(QStringLiteral("Material_No"));
        EXPECT_FALSE(first.isEmpty());
        EXPECT_NE(first, second);
        EXPECT_EQ(window.qrySingle->number(QStringLiteral("Retail_Price")), 0);
        EXPECT_FALSE(window.qrySingle->flag(QStringLiteral("Is_Deleted")));
    }

    PublicObj->IsAutoBarcode = false;
    PublicObj->IsModifyBarcode = false;
    TMaterialFrm window;
    // The condition 1=1 lists every stored material, so X1 is row 0 and the new row is row 1. The
    // editor checks below rely on these indexes.
    window.OpenQuery(QStringLiteral("1=1"));
    window.atNewExecute();
    EXPECT_TRUE(window.qrySingle->text(QStringLiteral("Material_No")).isEmpty());
    // Without auto-barcode the new code stays empty, and the save refuses it.
    EXPECT_EQ(errorOf([&] { window.SaveMaterials(); }), QStringLiteral("商品编码不允许为空！"));

    QTableView *table = window.cgdMaterial->tableView();
    const int codeColumn = window.cgdMaterial->columnOf(QStringLiteral("Material_No"));
    // The column's delegate decides editability: it builds an editor for the new row but returns
    // null for the stored one.
    QAbstractItemDelegate *editor = table->itemDelegateForColumn(codeColumn);
    QWidget *newCode = editor->createEditor(table->viewport(), QStyleOptionViewItem(),
                                            table->model()->index(1, codeColumn));
    ASSERT_NE(newCode, nullptr);
    QTest::keyClicks(newCode, QStringLiteral("ab7"));
    // Typed letters come out in upper case.
    EXPECT_EQ(static_cast<QLineEdit *>(newCode)->text(), QStringLiteral("AB7"));
    EXPECT_EQ(editor->createEditor(table->viewport(), QStyleOptionViewItem(), table->model()->index(0, codeColumn)),
              nullptr) << "a stored code is fixed";
    // The editor was never handed to the view, so it is deleted here.
    delete newCode;
}

// A duplicate code refuses the save with nothing written and the new row still pending;
// once corrected the same rows save.
TEST_F(MaterialFrmTest, DuplicateCodeKeepsRowPending)
{
    addMaterial(QStringLiteral("A1"), QStringLiteral("苹果"), {}, unit);
    TMaterialFrm window;
    window.OpenQuery(QStringLiteral("1=1"));
    // Reusing the code of the stored A1 makes the save refuse.
    newRow(window, QStringLiteral("A1"), QStringLiteral("梨"));

    EXPECT_EQ(errorOf([&] { window.SaveMaterials(); }), QStringLiteral("商品编码\"A1\"不允许重复！"));
    // Still one material: the refusal wrote nothing.
    EXPECT_EQ(count(QStringLiteral("Material")), 1);
    EXPECT_TRUE(window.qrySingle->hasPendingChanges());

    // Changing the code of the still-pending row is enough for atSaveExecute to write it and clear
    // the pending changes.
    window.qrySingle->setValue(QStringLiteral("Material_No"), QStringLiteral("A2"));
    window.atSaveExecute();
    EXPECT_EQ(count(QStringLiteral("Material"), QStringLiteral("Material_No='A2' and Material_Name='梨'")), 1);
    EXPECT_FALSE(window.qrySingle->hasPendingChanges());
}

// The checks of every row, in their order; a stored row that breaks one blocks every save.
TEST_F(MaterialFrmTest, SaveChecks)
{
    struct Case { const char *field; QVariant value; QString message; };
    // Used as the start of the promotion period in every case, and as its finish in one.
    const QDateTime day(QDate(2026, 5, 1), QTime());
    // Each case breaks one rule on an otherwise valid row, and expects that rule's message. The
    // last case sets only a start and a zero promotion price, raises nothing and is saved. That
    // saved row is the stored row used below.
    const Case cases[] = {
        {"Material_Name", QString(), QStringLiteral("商品名称不允许为空！")},
        {"Unit_ID", QVariant(), QStringLiteral("商品单位不允许为空！")},
        {"Std_Price", -1.0, QStringLiteral("标准成本价不能小于零！")},
        {"Finish_Date", day, QStringLiteral("没有为促销期间设定促销价！")},
        {"Promotion_Price", 0.0, {}},
    };
    for (const Case &c : cases) {
        TMaterialFrm window;
        window.OpenQuery(QStringLiteral("1=1"));
        // Code and name are built from the field name, so each case's row is distinct, e.g. code
        // PStd_Price and name 商品Std_Price.
        newRow(window, QStringLiteral("P") + QLatin1String(c.field), QStringLiteral("商品") + QLatin1String(c.field));
        window.qrySingle->setValue(QStringLiteral("Start_Date"), day);
        // A default QVariant or an empty QString stands for a cleared value.
        window.qrySingle->setValue(QLatin1String(c.field), c.value);
        window.qrySingle->post();
        EXPECT_EQ(errorOf([&] { window.SaveMaterials(); }), c.message) << c.field;
    }

    // Breaking the saved row directly in the database shows that loaded rows are checked too, with
    // no new row pending.
    exec(QStringLiteral("update Material set Std_Price=-1 where Material_No='PPromotion_Price'"));
    TMaterialFrm window;
    window.OpenQuery(QStringLiteral("1=1"));
    EXPECT_EQ(errorOf([&] { window.SaveMaterials(); }), QStringLiteral("标准成本价不能小于零！"));
}

// The search box matches code or name literally, quotes and wildcards included.
TEST_F(MaterialFrmTest, SearchBox)
{
    // The data holds a quote, a percent sign and an underscore, which have special meaning in SQL
    // strings and LIKE patterns.
    addMaterial(QStringLiteral("B1"), QStringLiteral("Bob's 酱油"), {}, unit);
    addMaterial(QStringLiteral("C50"), QStringLiteral("五折50%off"), {}, unit);
    addMaterial(QStringLiteral("C5000"), QStringLiteral("大桶"), {}, unit);
    addMaterial(QStringLiteral("D_1"), QStringLiteral("下划线"), {}, unit);

    TMaterialFrm window;
    struct Case { QString text; QStringList codes; };
    // '50%' matches only the name of C50, though C5000's code also contains 50. 'D_' matches only
    // D_1, and lower-case 'c5' matches both C50 and C5000 by code.
    const Case cases[] = {
        {QStringLiteral("'s"), {QStringLiteral("B1")}},
        {QStringLiteral("50%"), {QStringLiteral("C50")}},
        {QStringLiteral("D_"), {QStringLiteral("D_1")}},
        {QStringLiteral("c5"), {QStringLiteral("C50"), QStringLiteral("C5000")}},
    };
    for (const Case &c : cases) {
        window.edtMaterialName->setText(c.text);
        QTest::keyClick(window.edtMaterialName, Qt::Key_Return);
        EXPECT_EQ(listedCodes(window), c.codes) << c.text.toStdString();
    }
    // None of the searches raised a message.
    EXPECT_TRUE(dialogs().texts().isEmpty());

    // Text of spaces alone counts as empty and is refused with a prompt instead of a listing.
    window.edtMaterialName->setText(QStringLiteral("   "));
    QTest::keyClick(window.edtMaterialName, Qt::Key_Return);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("请输入商品编码或名称一部分搜索！"));
}

// Promotion columns follow their option; their values are saved.
TEST_F(MaterialFrmTest, PromotionFields)
{
    // Promotion on and wholesale classes off: the three promotion columns are visible and the
    // wholesale price column is hidden.
    PublicObj->IsPromotion = true;
    PublicObj->IsWholesaleClass = false;
    TMaterialFrm window;
    window.OpenQuery(QStringLiteral("1=1"));
    const QList<int> shown = window.cgdMaterial->visibleColumns();
    for (const char *field : {"Start_Date", "Finish_Date", "Promotion_Price"})
        EXPECT_TRUE(shown.contains(window.cgdMaterial->columnOf(QLatin1String(field)))) << field;
    EXPECT_FALSE(shown.contains(window.cgdMaterial->columnOf(QStringLiteral("Wholesale1_Price"))));

    newRow(window, QStringLiteral("M1"), QStringLiteral("月饼"));
    window.qrySingle->setValue(QStringLiteral("Start_Date"), QDateTime(QDate(2026, 9, 1), QTime()));
    window.qrySingle->setValue(QStringLiteral("Finish_Date"), QDateTime(QDate(2026, 9, 30), QTime()));
    window.qrySingle->setValue(QStringLiteral("Promotion_Price"), 8.5);
    window.atSaveExecute();
    EXPECT_EQ(scalar(QStringLiteral("select Promotion_Price from Material where Material_No='M1'")).toDouble(), 8.5);
    // Comparing the date as text leaves out the time part of the stored value.
    EXPECT_EQ(scalar(QStringLiteral("select Finish_Date::date::text from Material where Material_No='M1'")).toString(),
              QStringLiteral("2026-09-30"));
}

// Each press of "增加(W)" saves the list and hands the host one line with quantity 1;
// a material without a name adds nothing and says why.
TEST_F(MaterialFrmTest, PickerAddsOneLinePerPress)
{
    addMaterial(QStringLiteral("A1"), QStringLiteral("苹果"), {}, unit);
    FakeHost host;
    TMaterialFrm window;
    // With a host set, the window shows the control panel that holds the add action.
    window.SetPickerHost(&host);
    EXPECT_TRUE(window.PNLControl->isVisibleTo(&window));
    window.OpenQuery(QStringLiteral("1=1"));

    // Two presses with nothing changed in between still add two separate lines.
    window.atAddDataExecute();
    window.atAddDataExecute();
    EXPECT_EQ(dialogs().texts(), QStringList());
    ASSERT_EQ(host.lines.recordCount(), 2);
    for (int row = 0; row < 2; ++row) {
        host.lines.moveTo(row);
        EXPECT_EQ(host.lines.text(QStringLiteral("Material_No")), QStringLiteral("A1"));
        EXPECT_EQ(host.lines.number(QStringLiteral("Qty")), 1);
    }
    // One message per press; at each one the host's current line already holds A1.
    EXPECT_EQ(host.messages, (QList<int>{WM_MATERIALCHANGED, WM_MATERIALCHANGED}));
    EXPECT_EQ(host.completed, (QStringList{QStringLiteral("A1"), QStringLiteral("A1")}));
    window.qrySingle->first();
    // The id of the window's only listed material is what MaterialPicked received both times.
    const QString picked = window.qrySingle->text(QStringLiteral("Material_ID"));
    EXPECT_EQ(host.picked, (QStringList{picked, picked}));

    // A pending row without a name: the press saves first, the save refuses, and no line is added.
    // The database still holds one material.
    newRow(window, QStringLiteral("B1"), QString());
    window.atAddDataExecute();
    EXPECT_EQ(host.lines.recordCount(), 2);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("商品名称不允许为空！"));
    EXPECT_EQ(count(QStringLiteral("Material")), 1);
}

// Labels: the count reaches the database as a whole number, a bad count is refused, and the
// label layout renders the code as a barcode into a PDF.
TEST_F(MaterialFrmTest, LabelsOfAMaterial)
{
    QTemporaryDir folder;
    // The window reads its layout files from the folder named by this variable, here a temporary
    // one.
    qputenv("POS_PROGRAM_DIR", folder.path().toLocal8Bit());
    {
        // Builds a minimal label layout: one master-data band over fdsBarcode, a barcode of the
        // code and below it a text of the name. It is saved under the file name the label print
        // opens.
        Report layout;
        ReportBand band;
        band.type = BandType::MasterData;
        band.dataset = QStringLiteral("fdsBarcode");
        band.height = 30;
        ReportObject code;
        code.type = ObjectType::Barcode;
        code.text = QStringLiteral("[fdsBarcode.Material_No]");
        code.width = 60;
        code.height = 20;
        ReportObject name;
        name.text = QStringLiteral("[fdsBarcode.Material_Name]");
        name.y = 22;
        band.objects = {code, name};
        layout.layout().bands = {band};
        layout.saveToFile(folder.filePath(QStringLiteral("产品条码.fr3")));
    }
    addMaterial(QStringLiteral("690123"), QStringLiteral("矿泉水"), {}, unit);
    TMaterialFrm window;
    // Before any query is opened there is no material to label.
    EXPECT_EQ(errorOf([&] { window.atPrintOneExecute(); }), QStringLiteral("未选择需要打印条码的商品！"));
    window.OpenQuery(QStringLiteral("1=1"));

    // Each answer is queued before the print asks for a count. '3;' is not a whole number and is
    // refused. 0 raises nothing and leaves no barcode query behind.
    dialogs().answerInput(QStringLiteral("3;"));
    EXPECT_EQ(errorOf([&] { window.atPrintAllExecute(); }), QStringLiteral("输入数值无效！"));
    dialogs().answerInput(QStringLiteral("0"));
    EXPECT_EQ(errorOf([&] { window.atPrintAllExecute(); }), QString());
    EXPECT_FALSE(window.qryBarcode);

    // PrepareLabels(3) repeats the single material three times, so three barcode items carry its
    // code.
    window.PrepareLabels(3);
    EXPECT_EQ(window.qryBarcode->recordCount(), 3);
    const PreparedReport &prepared = window.report().prepared();
    int barcodes = 0;
    for (const PreparedPage &page : prepared.pages)
        for (const PreparedItem &item : page.items)
            barcodes += item.object.type == ObjectType::Barcode && item.value == QLatin1String("690123");
    EXPECT_EQ(barcodes, 3);
    const QString pdf = folder.filePath(QStringLiteral("labels.pdf"));
    window.report().exportToPdf(pdf);
    // A size above 1000 bytes is a rough sign that the PDF holds rendered content.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
    // The variable is process-wide and is cleared so later tests do not read the temporary folder.
    qunsetenv("POS_PROGRAM_DIR");
}

// The list and the labels print from the layouts in the program folder; without those files
// both show an empty report and raise nothing.
TEST_F(MaterialFrmTest, PrintsWithAndWithoutLayoutFiles)
{
    QTemporaryDir folder;
    qputenv("POS_PROGRAM_DIR", folder.path().toLocal8Bit());
    // The guard clears the variable even when an ASSERT ends the test early.
    const auto restore = qScopeGuard([] { qunsetenv("POS_PROGRAM_DIR"); });
    addMaterial(QStringLiteral("690123"), QStringLiteral("矿泉水"), {}, unit);
    TMaterialFrm window;
    window.OpenQuery(QStringLiteral("1=1"));

    // Collects the values of prepared items of one object type across every page of the last
    // prepared report.
    const auto itemsOf = [&](ObjectType type) {
        QStringList values;
        for (const PreparedPage &page : window.report().prepared().pages)
            for (const PreparedItem &item : page.items)
                if (item.object.type == type)
                    values << item.value;
        return values;
    };
    // The handler for the next modal is registered before the action runs, since the preview is
    // shown modally.
    const auto preview = [&](QAction *action) {
        ReportFixture::onNextModal([](QWidget *) {});
        action->trigger();
    };

    // No layout files yet: both prints end with a report without bands and raise no message.
    preview(window.atPrint);
    EXPECT_TRUE(window.report().layout().bands.isEmpty());
    preview(window.atPrintOne);
    EXPECT_TRUE(window.report().layout().bands.isEmpty());
    EXPECT_EQ(dialogs().texts(), QStringList());

    // Copies both layouts from the test styles folder into the program folder the window reads.
    for (const QString &file : {QStringLiteral("产品清单.fr3"), QStringLiteral("产品条码.fr3")})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMAR_TEST_STYLES_DIR "/") + file, folder.filePath(file)));
    preview(window.atPrint);
    EXPECT_TRUE(itemsOf(ObjectType::Text).contains(QStringLiteral("矿泉水")));
    // The label print yields one barcode for the single material, and PrepareLabels(2) yields two.
    preview(window.atPrintOne);
    EXPECT_EQ(itemsOf(ObjectType::Barcode), QStringList{QStringLiteral("690123")});
    window.PrepareLabels(2);
    EXPECT_EQ(itemsOf(ObjectType::Barcode).size(), 2);
    EXPECT_EQ(dialogs().texts(), QStringList());
}
