/*
 * Drives the stock-in and stock-out windows through the same cases, each case looping over both
 * Twin records. SetUp seeds operation types of both directions, including an empty and a null
 * name; open triggers the window's menu action and keeps the window of that direction; fill,
 * typeCell and chooseType act as a user would in the grid and the type list, and failure turns an
 * action's error into text. The cases check the window, the OperateMst and OperateDtl rows, the
 * stock quantity and the messages after each action; TearDown closes every MDI child, and each
 * loop closes its window before the next twin opens.
 */
#include "DocumentTest.h"
#include "support/UiDriving.h"

#include "report/ReportFixture.h"

#include "documents/StoreInFrm.h"
#include "documents/StoreOutFrm.h"
#include "frame/ActionOpeners.h"
#include "frame/Public.h"
#include "frame/Report.h"
#include "platform/AppException.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"
#include "platform/report/ReportDesigner.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The two twins side by side: what each case needs to know of its window.
struct Twin
{
    // Label for SCOPED_TRACE and the file name of the window's screenshot.
    const char *name;
    // Name handed to ActionOpeners::open to open the window.
    const char *action;
    QString caption;
    // Prefix of the window's labels and of its refusal messages, as in 入库 followed by 日期：.
    QString word;
    // +1 for stock-in, -1 for stock-out; picks the window in open and is the Store_Dir every
    // header of the window must carry.
    int storeDir;
    // Prefix of a new document's number, which goes on with the day as six digits and a five-digit
    // counter.
    QString series;
    QStringList types;          // offered, in list order
    // Extension of the bill style files of this direction.
    QString reportKind;
};

// The types follow the Record_Number of the seeded rows: 盘盈 at 10 before 退货入库 at 20, and for
// stock-out 报损 at 15 before 领用 at 30; the empty and null names are left out.
const Twin StockIn{"stock-in", "atStoreIn", "商品入库", "入库", 1, "RKA", {"盘盈", "退货入库"}, "rkd"};
const Twin StockOut{"stock-out", "atStoreOut", "商品出库", "出库", -1, "CKA", {"报损", "领用"}, "ckd"};

class StoreInOutTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Record_Number sets the order; an empty name and the other direction are not offered.
        exec("insert into OperateType(Operate_Type, Store_Dir, Record_Number) overriding system value values"
             " ('退货入库', 1, 20), ('领用', -1, 30), ('盘盈', 1, 10), ('', 1, 5), (null, -1, 6), ('报损', -1, 15)");
    }
    void TearDown() override
    {
        CloseAllMdiChildren();
        DocumentTest::TearDown();
    }

    // Relies on the action having made the global StoreInFrm or StoreOutFrm point at the opened
    // window; window is overwritten on each call, so the helpers act on the window opened last.
    TStoreDocumentFrm *open(const Twin &twin)
    {
        ActionOpeners::open(QString::fromLatin1(twin.action));
        window = twin.storeDir > 0 ? static_cast<TStoreDocumentFrm *>(StoreInFrm)
                                   : static_cast<TStoreDocumentFrm *>(StoreOutFrm);
        return window;
    }

    QString failure(QAction *action)
    {
        // Empty text when the action goes through, otherwise the message it raised.
        return ErrorOf([action] { action->trigger(); });
    }

    void typeCell(int row, const QString &field, const QString &text)
    {
        EnterIntoCell(window->cgdSingle, row, field, text);
    }

    // setCurrentIndex alone does not emit activated, so the signal is emitted by hand to run the
    // window's handler as a user's choice would; a missing type fails the test and returns early
    // from this helper only.
    void chooseType(const QString &type)
    {
        const int index = window->cmbOperateType->findText(type);
        ASSERT_GE(index, 0);
        window->cmbOperateType->setCurrentIndex(index);
        emit window->cmbOperateType->activated(index);
    }

    // A new document with one line: `code` x qty.
    void fill(const QString &code, const QString &qty)
    {
        // A failed ASSERT in this void helper returns only from fill; the case itself goes on.
        ASSERT_EQ(failure(window->atNewNote), "");
        typeCell(0, "Material_No", code);
        typeCell(0, "Qty", qty);
    }

    QStringList labels() const
    {
        QStringList texts;
        for (const QLabel *label : window->findChildren<QLabel *>())
            texts << label->text();
        return texts;
    }

    QVariant header(const QString &id, const QString &column)
    {
        return scalar(QStringLiteral("select %1 from OperateMst where OperateMst_ID=%2").arg(column, Sql::quoted(id)));
    }

    TStoreDocumentFrm *window = nullptr;
};

} // namespace

// A new document has the window's direction and series, no type, no partner and no discount;
// the type list holds only the named types of the direction in list order.
TEST_F(StoreInOutTest, NewDocumentAndTypeListFollowTheDirection)
{
    const QString day = scalar("select to_char(localtimestamp, 'YYMMDD')").toString();
    for (const Twin &twin : {StockIn, StockOut}) {
        SCOPED_TRACE(twin.name);
        open(twin);
        EXPECT_EQ(window->windowTitle(), twin.caption);
        QStringList items;
        for (int i = 0; i < window->cmbOperateType->count(); ++i)
            items << window->cmbOperateType->itemText(i);
        EXPECT_EQ(items, twin.types);
        EXPECT_FALSE(window->cmbOperateType->isEditable());
        for (const char *label : {"单号：", "日期：", "类别："})
            EXPECT_TRUE(labels().contains(twin.word + QString::fromUtf8(label))) << label;

        EXPECT_EQ(failure(window->atNewNote), "");
        Recordset &master = *window->qryMaster;
        // The first document of the day in an empty database gets the counter 00001.
        EXPECT_EQ(master.text("Operate_No"), twin.series + day + "00001");
        EXPECT_EQ(master.value("Store_Dir").toInt(), twin.storeDir);
        EXPECT_TRUE(master.text("Operate_Type").isEmpty());
        EXPECT_EQ(window->cmbOperateType->currentIndex(), -1);
        EXPECT_TRUE(master.isNull("Customer_ID"));
        EXPECT_DOUBLE_EQ(master.number("Discount"), 0);
        EXPECT_FALSE(master.flag("Is_Cash"));
        EXPECT_EQ(master.text("Department_ID"), Dept);

        // Price, amount and order number are kept but not shown; only the quantity sum shows.
        QTableView *table = window->cgdSingle->tableView();
        for (const char *field : {"Price", "Amount", "Order_No"})
            EXPECT_TRUE(table->isColumnHidden(window->cgdSingle->columnOf(field))) << field;
        for (const char *field : {"Material_No", "Material_Name", "Unit_Name", "Qty", "Remark"})
            EXPECT_FALSE(table->isColumnHidden(window->cgdSingle->columnOf(field))) << field;

        // The second type is chosen so the check shows the choice reaching the header and not a
        // default.
        chooseType(twin.types.at(1));
        EXPECT_EQ(master.text("Operate_Type"), twin.types.at(1));
        window->grab().save(QStringLiteral("/tmp/%1.png").arg(twin.name));
        // processEvents lets the closed window go away before the next twin opens its own.
        window->closeWithoutAsking();
        QCoreApplication::processEvents();
    }
}

// Save and hang refuse a document without type or date with the direction's own words; nothing
// is written. Quantity 0 is refused, a negative one passes.
TEST_F(StoreInOutTest, SaveChecksSpeakTheDirectionsWords)
{
    for (const Twin &twin : {StockIn, StockOut}) {
        SCOPED_TRACE(twin.name);
        open(twin);
        fill("T100", "0");
        // The cases run in order on the same window and build on each other: with a date, save and
        // hang name the missing type in their own words; once the date is cleared both name the
        // date first; the last case restores date and type, so only the zero quantity is left to
        // refuse.
        struct Case { const char *what; std::function<void()> change; QAction *action; QString message; };
        const Case cases[] = {
            {"no type, save", [] {}, window->atSave, twin.word + "类别不允许为空！"},
            {"no type, hang", [] {}, window->atHang, twin.word + "类型不允许为空！"},
            {"no date, hang", [&] { window->qryMaster->setValue("Operate_Date", QVariant()); }, window->atHang,
             twin.word + "日期不允许为空！"},
            {"no date, save", [] {}, window->atSave, twin.word + "日期不允许为空！"},
            {"quantity 0", [&] { window->qryMaster->setValue("Operate_Date", QDate::currentDate()); chooseType(twin.types.at(0)); },
             window->atSave, "数量不能等于零！"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            c.change();
            EXPECT_EQ(failure(c.action), c.message);
            EXPECT_EQ(count("OperateMst"), 0);
        }
        // A negative quantity passes, so the hang writes one header with Qty -2.
        typeCell(0, "Qty", "-2");
        EXPECT_EQ(failure(window->atHang), "");
        EXPECT_EQ(dialogs().lastText(), "单据已挂起！");
        EXPECT_EQ(count("OperateMst"), 1);
        EXPECT_DOUBLE_EQ(scalar("select Qty from OperateDtl").toDouble(), -2);
        // Emptying the tables lets the next twin count from zero again.
        exec("delete from OperateDtl; delete from OperateMst");
        window->closeWithoutAsking();
        QCoreApplication::processEvents();
    }
}

// Hung documents leave the stock alone; posted ones move it in the window's direction at the
// material's standard price, which the lines carry although it is not shown.
TEST_F(StoreInOutTest, HangReopenAndPostMoveTheStock)
{
    struct Case { const Twin &twin; double stockAfter; };
    // The twins run in order on one stock: stock-in posts 10 onto 0, leaving 10; stock-out then
    // posts 4 out of those, leaving 6.
    const Case cases[] = {{StockIn, 10}, {StockOut, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.twin.name);
        open(c.twin);
        fill("6901234567892", "10");
        chooseType(c.twin.types.at(0));
        // The price is not typed: 2.5 comes with the material, so 10 pieces make 25.
        EXPECT_DOUBLE_EQ(window->qryDetail->number("Price"), 2.5);
        EXPECT_DOUBLE_EQ(window->qryDetail->number("Amount"), 25);
        const QString id = window->qryMaster->text("OperateMst_ID");
        const double before = stockQty(Cola);

        EXPECT_EQ(failure(window->atHang), "");
        EXPECT_EQ(dialogs().lastText(), "单据已挂起！");
        // A hung document locks saving and the type list until it is opened again.
        EXPECT_FALSE(window->atSave->isEnabled());
        EXPECT_FALSE(window->cmbOperateType->isEnabled());
        EXPECT_TRUE(header(id, "Is_Hung").toBool());
        EXPECT_EQ(header(id, "Operate_Type").toString(), c.twin.types.at(0));
        EXPECT_DOUBLE_EQ(stockQty(Cola), before);

        window->OpenDocument(id);
        EXPECT_TRUE(window->atSave->isEnabled());
        EXPECT_TRUE(window->cmbOperateType->isEnabled());
        EXPECT_EQ(window->cmbOperateType->currentText(), c.twin.types.at(0));
        typeCell(0, "Qty", c.twin.storeDir > 0 ? "10" : "4");
        EXPECT_EQ(failure(window->atSave), "");
        EXPECT_EQ(dialogs().lastText(), "单据已保存！");
        EXPECT_FALSE(window->atSave->isEnabled());
        EXPECT_FALSE(header(id, "Is_Hung").toBool());
        EXPECT_EQ(header(id, "Store_Dir").toInt(), c.twin.storeDir);
        EXPECT_DOUBLE_EQ(stockQty(Cola), c.stockAfter);
        // The posted line keeps the material's price: 10 × 2.5 = 25 in, 4 × 2.5 = 10 out.
        EXPECT_DOUBLE_EQ(scalar("select Amount from OperateDtl where OperateMst_ID=" + Sql::quoted(id)).toDouble(),
                         c.twin.storeDir > 0 ? 25 : 10);

        // Saving a posted document again is refused and the stock stays as it was.
        window->OpenDocument(id);
        EXPECT_EQ(failure(window->atSave), "操作失败，此单据已结算！");
        EXPECT_DOUBLE_EQ(stockQty(Cola), c.stockAfter);
        window->closeWithoutAsking();
        QCoreApplication::processEvents();
    }
}

// Types added after the window opened are offered only by a window opened anew.
TEST_F(StoreInOutTest, TypeListIsReadWhenTheWindowOpens)
{
    open(StockIn);
    exec("insert into OperateType(Operate_Type, Store_Dir) values ('赠品入库', 1)");
    // The window read its type list when it opened, so the type inserted after that is not offered
    // until it opens again.
    EXPECT_EQ(window->cmbOperateType->findText("赠品入库"), -1);
    window->closeWithoutAsking();
    QCoreApplication::processEvents();
    open(StockIn);
    EXPECT_GE(window->cmbOperateType->findText("赠品入库"), 0);
}

// The bills are those of the stock documents with the styles of the window's own kind: the
// default one previews, a design item opens the designer.
TEST_F(StoreInOutTest, PrintUsesTheStylesOfTheDirection)
{
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    // Points the bill style lookup at the temporary directory, where only the files written below
    // exist.
    qputenv("POS_PROGRAM_DIR", programDir.path().toLocal8Bit());
    // A stock bill has no discounted total nor balance: the type stands in its footer.
    const QByteArray style =
        ReportFixture::tradeStyle().replace("Master.This_Amount", "Master.Operate_Type").replace("[Sign][CapitalAmount]", "");
    // B5.cgs is of another kind and must not show in either window's menu.
    for (const char *name : {"default.rkd", "A4.rkd", "default.ckd", "A4.ckd", "B5.cgs"})
        ReportFixture::writeFile(programDir.filePath(QString::fromUtf8(name)), style);
    for (const Twin &twin : {StockIn, StockOut}) {
        SCOPED_TRACE(twin.name);
        open(twin);
        fill("T100", "3");
        chooseType(twin.types.at(0));
        ASSERT_EQ(failure(window->atSave), "");

        struct Shown { bool preview = false; bool designer = false; QString style; QStringList texts; };
        auto shown = std::make_shared<Shown>();
        // Each watch starts from a fresh Shown, so an action that opens no modal leaves preview
        // and designer false; the modal callback captures that Shown by value, not the variable it
        // was read from.
        auto watch = [&shown] {
            shown = std::make_shared<Shown>();
            ReportFixture::onNextModal([shown](QWidget *modal) {
                shown->preview = qobject_cast<QPrintPreviewDialog *>(modal) != nullptr;
                shown->designer = qobject_cast<ReportDesigner *>(modal) != nullptr;
                shown->style = QFileInfo(ReportObj->Report.fileName()).fileName();
                shown->texts = ReportObj->Report.prepared().texts();
            });
        };
        watch();
        window->atPrint->trigger();
        EXPECT_TRUE(shown->preview);
        EXPECT_EQ(shown->style, "default." + twin.reportKind);
        EXPECT_TRUE(shown->texts.contains("绿茶")) << shown->texts.join('|').toStdString();
        EXPECT_TRUE(shown->texts.join('|').contains(twin.types.at(0))) << shown->texts.join('|').toStdString();

        // The print menu is shown and hidden before its style submenus are read.
        window->pmPrint->popup(QPoint(0, 0));
        window->pmPrint->hide();
        QStringList styles;
        for (const QAction *action : window->pmPrint->actions().at(0)->menu()->actions())
            styles << action->text();
        // Only A4 is listed: the default style is left out of this list and B5.cgs is of another
        // kind.
        EXPECT_EQ(styles, QStringList{"A4"});
        watch();
        // The first item of the second submenu opens the A4 style in the designer instead of
        // previewing it.
        window->pmPrint->actions().at(1)->menu()->actions().at(0)->trigger();
        EXPECT_TRUE(shown->designer);
        EXPECT_EQ(shown->style, "A4." + twin.reportKind);
        window->closeWithoutAsking();
        QCoreApplication::processEvents();
    }
    // Later tests look up bill styles without the temporary directory.
    qunsetenv("POS_PROGRAM_DIR");
}
