#include "support/DbTest.h"
#include "support/TestKeys.h"
#include "support/UiDriving.h"

#include "checkout/CashSearchFrm.h"
#include "checkout/SellerTotalFrm.h"
#include "frame/ActionOpeners.h"
#include "frame/MdiChild.h"
#include "frame/Public.h"
#include "frame/QueryFrm.h"
#include "platform/GridView.h"
#include "platform/GuidText.h"
#include "platform/RoundTo.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QDateEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <vector>

namespace {

// A shop with one warehouse, the retail customer, two materials and the sales, hung sales,
// returns and cash entries of two cashiers over two days, written as the till writes them.
class CashSearchTest : public DbTest, protected TestKeys
{
protected:
    static inline const QString Retail = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
    static inline const QString Zhang = QStringLiteral("张三");
    static inline const QString Li = QStringLiteral("李四");
    static inline const QDate Day1{2026, 3, 1};
    static inline const QDate Day2{2026, 3, 2};

    struct Line
    {
        QString material;
        double qty;
        double price;
        double rebate = 100;
    };
    enum class Sale { Posted, Hung, FailedPosting, BackOffice };

    void SetUp() override
    {
        DbTest::SetUp();
        exec(QStringLiteral("insert into Department(Department_ID, Department_No, Department_Name) values(%1,'A','总店');"
                            "insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type)"
                            " values(%2,'0','零售','客户');"
                            "insert into Unit(Unit_ID, Unit_Name) values(%3,'瓶');"
                            "insert into Material(Material_ID, Material_No, Material_Name, Unit_ID, Std_Price, Retail_Price)"
                            " values(%4,'C100','可乐',%3,2,3), (%5,'T100','绿茶',%3,4,5)")
                 .arg(Sql::quoted(Dept), Sql::quoted(Retail), Sql::quoted(Piece), Sql::quoted(Cola), Sql::quoted(Tea)));
        PublicObj->DepartmentID = Dept;
        PublicObj->UserName = Zhang;
    }
    void TearDown() override
    {
        CloseAllMdiChildren();
        DbTest::TearDown();
    }

    static QString stamp(const QDate &day, const char *time)
    {
        return Sql::quoted(day.toString(QStringLiteral("yyyy-MM-dd ")) + QLatin1String(time));
    }

    // A sale of the till: an XF header of the retail customer paid in cash, with its lines at
    // price x qty x rebate; posted with the amount tendered, hung without it, or left hung with
    // Gathering 0 by a posting that failed. A back-office delivery has no amount tendered.
    QString writeSale(Sale kind, const QString &cashier, const QDate &day, const char *time,
                      const std::vector<Line> &lines, double discount = 100)
    {
        const QString id = NewGuidText();
        const QString gathering = kind == Sale::Posted ? QStringLiteral("999")
            : kind == Sale::FailedPosting              ? QStringLiteral("0")
                                                       : QStringLiteral("null");
        exec(QStringLiteral("insert into OperateMst(OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operator,"
                            " Operate_Date, Discount, Is_Cash, Is_Hung, Department_ID, Creator, Create_Time, Customer_ID,"
                            " Card_No, Gathering)"
                            " values(%1, (select StoreCode from usp_CreateStoreCode(%2,'XF')), '销售发货', -1, '',"
                            " %3, %4, true, true, %2, %5, %6, %7, '', %8)")
                 .arg(Sql::quoted(id), Sql::quoted(Dept), Sql::quoted(day.toString(Qt::ISODate)), Sql::number(discount),
                      Sql::quoted(cashier), stamp(day, time), Sql::quoted(Retail), gathering));
        for (const Line &line : lines)
            exec(QStringLiteral("insert into OperateDtl(OperateMst_ID, Material_ID, Unit_ID, Color, Spec, Qty, Price,"
                                " Rebate, Amount) values(%1,%2,%3,'','',%4,%5,%6,%7)")
                     .arg(Sql::quoted(id), Sql::quoted(line.material), Sql::quoted(Piece), Sql::number(line.qty),
                          Sql::number(line.price), Sql::number(line.rebate),
                          Sql::number(line.price * line.qty * line.rebate / 100)));
        if (kind == Sale::Posted || kind == Sale::BackOffice) {
            EXPECT_EQ(scalar(QStringLiteral("select Status from usp_BaseOperate(%1)").arg(Sql::quoted(id))).toString(), "");
        }
        return id;
    }

    QString writeCash(const QString &cashier, const QDate &day, const char *time, int direction, double amount,
                      const QString &summary = QStringLiteral("备用金"))
    {
        const QString id = NewGuidText();
        exec(QStringLiteral("insert into Cash(Cash_ID, Direction, Operate_Date, Summary, Amount, Creator, Create_Time)"
                            " values(%1,%2,%3,%4,%5,%6,%7)")
                 .arg(Sql::quoted(id), QString::number(direction), Sql::quoted(day.toString(Qt::ISODate)),
                      Sql::quoted(summary), Sql::number(amount), Sql::quoted(cashier), stamp(day, time)));
        return id;
    }

    // Day 1: 张三 sells 3 for 10 and 3 for 13.5 (10% off the sale), takes 1 back (-3), hangs a
    // sale of 15 and has cash in 100 and out 20; 李四 sells 4 at half price for 6 and takes out
    // 7.25. Day 2: 张三 sells 3 for 13 less 5% = 12.35 and takes in 50; a back-office delivery
    // and a sale whose posting failed do not count; 李四 only puts in 30 and takes out 30.
    void writeTwoDays()
    {
        writeCash(Zhang, Day1, "08:55:00", 1, 100);
        writeSale(Sale::Posted, Zhang, Day1, "09:05:00", {{Cola, 2, 3}, {Tea, 1, 5, 80}});
        writeSale(Sale::Posted, Li, Day1, "10:00:00", {{Cola, 4, 3, 50}});
        writeSale(Sale::Posted, Zhang, Day1, "11:30:00", {{Tea, 3, 5}}, 90);
        writeCash(Zhang, Day1, "12:00:00", -1, 20, QStringLiteral("买菜"));
        writeSale(Sale::Posted, Zhang, Day1, "15:10:00", {{Cola, -1, 3}});
        writeSale(Sale::Hung, Zhang, Day1, "16:00:00", {{Cola, 5, 3}});
        writeCash(Li, Day1, "18:30:00", -1, 7.25, QStringLiteral("打印纸"));

        writeCash(Li, Day2, "08:00:00", 1, 30);
        writeSale(Sale::Posted, Zhang, Day2, "09:00:00", {{Cola, 1, 3}, {Tea, 2, 5}}, 95);
        writeSale(Sale::BackOffice, Zhang, Day2, "10:00:00", {{Tea, 10, 5}});
        writeSale(Sale::FailedPosting, Zhang, Day2, "11:00:00", {{Tea, 1, 5}});
        writeCash(Zhang, Day2, "20:00:00", 1, 50);
        writeCash(Li, Day2, "21:00:00", -1, 30, QStringLiteral("交款"));
    }

    static QString browse(TSingleSearchFrm *w, const QDate &from, const QDate &to)
    {
        w->deFromDate->setDate(from);
        w->deToDate->setDate(to);
        return ErrorOf([w] { w->atBrowse->trigger(); });
    }

    // Enters one condition line in the condition dialog and presses "查询(F)".
    static QString find(TSingleSearchFrm *w, const QString &label, const QString &compare, const QString &value)
    {
        QTimer::singleShot(0, QueryFrm, [=] {
            QAbstractItemModel *model = QueryFrm->dtvShow->model();
            const QStringList texts{QStringLiteral("并且"), label, compare, value};
            for (int column = 0; column < texts.size(); ++column)
                model->setData(model->index(0, column), texts[column]);
            for (QPushButton *button : QueryFrm->findChildren<QPushButton *>())
                if (button->text() == QStringLiteral("查询(F)"))
                    button->click();
            if (QueryFrm->isVisible())
                QueryFrm->reject();
        });
        return ErrorOf([w] { w->atFind->trigger(); });
    }

    static QStringList column(const TSingleSearchFrm *w, const QString &field)
    {
        QStringList values;
        const Recordset &rows = w->qrySingle.rs();
        for (int row = 0; row < rows.recordCount(); ++row)
            values << rows.valueAt(row, rows.fieldIndex(field)).toString();
        return values;
    }

    static QStringList toolbarTexts(const QWidget *w)
    {
        QStringList texts;
        for (const QAction *action : w->findChild<QToolBar *>()->actions())
            if (!action->text().isEmpty() && action->isVisible())
                texts << action->text();
        return texts;
    }
};

// Every figure of the cashier results, per cashier and day in order of the first time, equals
// the sum worked out by hand; hung sales, a failed posting and a back-office delivery do not count.
TEST_F(CashSearchTest, CashierResultsAddUp)
{
    writeTwoDays();
    TSellerTotalFrm *w = ShowMdiChild(SellerTotalFrm);
    EXPECT_EQ(w->windowTitle(), "收银员业绩查询");
    ASSERT_EQ(browse(w, Day1, Day2), "");

    const struct
    {
        QString cashier;
        QDate day;
        const char *begin;
        const char *end;
        double qty;
        double amount;
        double income;
        double outgo;
        double final;
    } expected[] = {
        {Zhang, Day1, "08:55:00", "15:10:00", 5, 20.5, 100, 20, 100.5},
        {Li, Day1, "10:00:00", "18:30:00", 4, 6, 0, 7.25, -1.25},
        {Li, Day2, "08:00:00", "21:00:00", 0, 0, 30, 30, 0},
        {Zhang, Day2, "09:00:00", "20:00:00", 3, 12.35, 50, 0, 62.35},
    };
    Recordset &rows = w->qrySingle.rs();
    ASSERT_EQ(rows.recordCount(), 4);
    for (int row = 0; row < 4; ++row) {
        const auto &e = expected[row];
        SCOPED_TRACE(row);
        auto at = [&](const char *field) { return rows.valueAt(row, rows.fieldIndex(QLatin1String(field))); };
        EXPECT_EQ(at("Creator").toString(), e.cashier);
        EXPECT_EQ(at("Operate_Date").toDate(), e.day);
        EXPECT_EQ(at("Begin_Time").toDateTime(), QDateTime(e.day, QTime::fromString(QLatin1String(e.begin))));
        EXPECT_EQ(at("End_Time").toDateTime(), QDateTime(e.day, QTime::fromString(QLatin1String(e.end))));
        EXPECT_NEAR(at("Sum_Qty").toDouble(), e.qty, 1e-9);
        EXPECT_NEAR(at("Sum_Amount").toDouble(), e.amount, 1e-9);
        EXPECT_NEAR(at("InCome").toDouble(), e.income, 1e-9);
        EXPECT_NEAR(at("OutGo").toDouble(), e.outgo, 1e-9);
        EXPECT_NEAR(at("Final_Amount").toDouble(), e.final, 1e-9);
    }

    // The fixed columns and their footers: rows counted under the cashier, sums in "0" and "0.00".
    GridView *grid = w->cgdSingle;
    const QStringList captions{"收银员", "日期", "开始时间", "结束时间", "销售数量", "销售金额", "收入", "支出", "小计"};
    ASSERT_EQ(grid->columnCount(), captions.size());
    for (int c = 0; c < captions.size(); ++c)
        EXPECT_EQ(grid->caption(c), captions[c]);
    const std::pair<const char *, const char *> footers[] = {
        {"Creator", "4"},       {"Sum_Qty", "12"},    {"Sum_Amount", "38.85"},
        {"InCome", "180.00"},   {"OutGo", "57.25"},   {"Final_Amount", "161.60"},
    };
    for (const auto &[field, text] : footers)
        EXPECT_EQ(grid->footerText(grid->columnOf(QLatin1String(field))), QLatin1String(text)) << field;
    EXPECT_EQ(toolbarTexts(w), (QStringList{"浏览(B)", "查询(F)", "导出(E)", "打印(P)"}));
    w->grab().save("/tmp/seller-total.png");

    // One day; then a condition of the dialog in place of the range, the date boxes untouched.
    ASSERT_EQ(browse(w, Day2, Day2), "");
    EXPECT_EQ(column(w, "Creator"), (QStringList{Li, Zhang}));
    ASSERT_EQ(find(w, "收银员", "等于", Li), "");
    EXPECT_EQ(column(w, "Creator"), (QStringList{Li, Li}));
    EXPECT_EQ(w->deFromDate->date(), Day2);
    EXPECT_EQ(grid->footerText(grid->columnOf("Final_Amount")), "-1.25");
    // A sum that rounds to zero shows no sign.
    EXPECT_EQ(RoundedText(-0.001, 2), "0.00");
    EXPECT_EQ(RoundedText(-0.006, 2), "-0.01");

    // A sale posted later counts on its own day, under the cashier who posted it.
    exec("update OperateMst set Gathering=15, Creator='李四' where Gathering is null and Operate_Date='2026-3-1'"
         " and Is_Hung");
    exec("select * from usp_BaseOperate((select OperateMst_ID from OperateMst where Gathering=15))");
    ASSERT_EQ(browse(w, Day1, Day1), "");
    EXPECT_EQ(column(w, "Sum_Qty"), (QStringList{"5", "9"}));
    EXPECT_EQ(column(w, "End_Time").last(), "2026-03-01T18:30:00.000");
}

// Browse lists the entries of the range in order of entry, income and outgo in their own columns;
// the range is checked before anything is read.
TEST_F(CashSearchTest, CashSearchListsTheEntriesOfTheRange)
{
    writeTwoDays();
    TCashSearchFrm *w = ShowMdiChild(CashSearchFrm);
    EXPECT_EQ(w->windowTitle(), "收支查询");
    EXPECT_EQ(w->deFromDate->date(), QDate::currentDate());
    EXPECT_EQ(w->qrySingle.rs().recordCount(), 0);
    EXPECT_EQ(toolbarTexts(w), (QStringList{"浏览(B)", "查询(F)", "删除(D)", "导出(E)", "打印(P)"}));

    ASSERT_EQ(browse(w, Day1, Day1), "");
    EXPECT_EQ(column(w, "Summary"), (QStringList{"备用金", "买菜", "打印纸"}));
    EXPECT_EQ(column(w, "Income"), (QStringList{"100", "0", "0"}));
    EXPECT_EQ(column(w, "OutGo"), (QStringList{"0", "20", "7.25"}));
    EXPECT_EQ(column(w, "Operate_Type"), (QStringList{"现金收入", "现金支出", "现金支出"}));
    GridView *grid = w->cgdSingle;
    const QStringList captions{"日期", "摘要", "收入", "支出", "备注", "制单人", "制单时间"};
    ASSERT_EQ(grid->columnCount(), captions.size());
    for (int c = 0; c < captions.size(); ++c)
        EXPECT_EQ(grid->caption(c), captions[c]);
    EXPECT_EQ(grid->footerText(grid->columnOf("Summary")), "3");
    EXPECT_EQ(grid->footerText(grid->columnOf("Income")), "100.00");
    EXPECT_EQ(grid->footerText(grid->columnOf("OutGo")), "27.25");
    w->grab().save("/tmp/cash-search.png");

    ASSERT_EQ(browse(w, Day1, Day2), "");
    EXPECT_EQ(w->qrySingle.rs().recordCount(), 6);
    w->deFromDate->setDate(Day2);
    w->deToDate->setDate(Day1);
    EXPECT_EQ(ErrorOf([w] { w->atBrowse->trigger(); }), "起始日期不能大于结束日期!");
    EXPECT_EQ(w->qrySingle.rs().recordCount(), 6);
}

// The condition dialog's values reach the database quoted, whatever they hold; a cancelled
// dialog keeps the list.
TEST_F(CashSearchTest, ConditionsAreQuoted)
{
    writeCash(Zhang, Day1, "09:00:00", 1, 5, QStringLiteral("O'Brien's 找零"));
    writeCash(Zhang, Day1, "10:00:00", 1, 6, QStringLiteral("'; delete from Cash; --"));
    writeCash(Zhang, Day1, "11:00:00", -1, 7, QStringLiteral("买菜"));
    TCashSearchFrm *w = ShowMdiChild(CashSearchFrm);
    ASSERT_EQ(find(w, "摘要", "等于", "O'Brien's 找零"), "");
    EXPECT_EQ(column(w, "Income"), QStringList{"5"});
    ASSERT_EQ(find(w, "摘要", "包含", "'; delete"), "");
    EXPECT_EQ(column(w, "Income"), QStringList{"6"});
    EXPECT_EQ(count("Cash"), 3);

    QTimer::singleShot(0, QueryFrm, [] { QueryFrm->reject(); });
    ASSERT_EQ(ErrorOf([w] { w->atFind->trigger(); }), "");
    EXPECT_EQ(column(w, "Income"), QStringList{"6"});
}

// Delete asks, removes the one entry for good in a transaction and reads the list again; a
// failing delete keeps the entry and the list.
TEST_F(CashSearchTest, DeleteRemovesTheFocusedEntry)
{
    const QString first = writeCash(Zhang, Day1, "09:00:00", 1, 5);
    const QString second = writeCash(Li, Day1, "10:00:00", -1, 7, QStringLiteral("买'菜"));
    TCashSearchFrm *w = ShowMdiChild(CashSearchFrm);
    ASSERT_EQ(browse(w, Day1, Day1), "");
    w->qrySingle.rs().moveTo(1);

    dialogs().answerNo();
    EXPECT_EQ(ErrorOf([w] { w->atDelete->trigger(); }), "");
    EXPECT_EQ(count("Cash"), 2);

    exec("create function test_refuse() returns trigger language plpgsql as $$"
         " begin raise exception 'locked'; end $$;"
         "create trigger test_refuse before delete on Cash for each row execute function test_refuse();");
    dialogs().answerYes();
    EXPECT_EQ(ErrorOf([w] { w->atDelete->trigger(); }), "单据删除失败，请尝试重新操作！");
    EXPECT_EQ(count("Cash"), 2);
    EXPECT_EQ(w->qrySingle.rs().recordCount(), 2);
    EXPECT_EQ(w->qrySingle.rs().text("Cash_ID"), second);
    exec("drop trigger test_refuse on Cash");

    dialogs().clear();
    dialogs().answerYes();
    ASSERT_EQ(ErrorOf([w] { w->atDelete->trigger(); }), "");
    EXPECT_EQ(dialogs().texts(), (QStringList{"真的要删除此单据吗？", "单据删除成功！"}));
    EXPECT_EQ(dialogs().records().front().caption, "确认");
    EXPECT_EQ(count("Cash", "Cash_ID=" + Sql::quoted(second)), 0);
    EXPECT_EQ(column(w, "Cash_ID"), QStringList{first});

    // The only entry left: the list becomes empty and its sums zero; an empty list asks nothing.
    dialogs().answerYes();
    ASSERT_EQ(ErrorOf([w] { w->atDelete->trigger(); }), "");
    EXPECT_EQ(count("Cash"), 0);
    EXPECT_EQ(w->cgdSingle->rowCount(), 0);
    EXPECT_EQ(w->cgdSingle->footerText(w->cgdSingle->columnOf("Income")), "0.00");
    EXPECT_EQ(w->cgdSingle->footerText(w->cgdSingle->columnOf("Summary")), "0");
    dialogs().clear();
    EXPECT_EQ(ErrorOf([w] { w->atDelete->trigger(); }), "");
    EXPECT_TRUE(dialogs().texts().isEmpty());
}

// Export writes the fixed columns with their captions; Print previews the list.
TEST_F(CashSearchTest, ExportAndPrintTakeTheFixedColumns)
{
    writeTwoDays();
    QTemporaryDir dir;
    for (TSingleSearchFrm *w : {static_cast<TSingleSearchFrm *>(ShowMdiChild(CashSearchFrm)),
                                static_cast<TSingleSearchFrm *>(ShowMdiChild(SellerTotalFrm))}) {
        SCOPED_TRACE(w->windowTitle().toStdString());
        ASSERT_EQ(browse(w, Day1, Day2), "");
        const QString path = dir.filePath(w->windowTitle());
        dialogs().answerFile(path);
        dialogs().answerNo();
        ASSERT_EQ(ErrorOf([w] { w->atExport->trigger(); }), "");
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path + ".xlsx", QStringLiteral("xl/sharedStrings.xml")});
        ASSERT_TRUE(unzip.waitForFinished());
        const QString strings = QString::fromUtf8(unzip.readAllStandardOutput());
        EXPECT_TRUE(strings.contains(w->cgdSingle->caption(0))) << strings.toStdString();
        EXPECT_TRUE(strings.contains(Li));
        EXPECT_FALSE(strings.contains("Operate_Type"));
        EXPECT_FALSE(strings.contains("收支类别"));

        bool previewShown = false;
        QTimer::singleShot(0, [&] {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            previewShown = preview != nullptr;
            if (preview)
                preview->reject();
        });
        ASSERT_EQ(ErrorOf([w] { w->atPrint->trigger(); }), "");
        EXPECT_TRUE(previewShown);
    }
}

// The main window's actions open the four cash windows: the dialogs modally, the searches as
// single windows.
TEST_F(CashSearchTest, ActionsOpenTheCashWindows)
{
    ActionOpeners::open(QStringLiteral("atCashSearch"));
    ActionOpeners::open(QStringLiteral("atSellerTotal"));
    EXPECT_NE(CashSearchFrm, nullptr);
    EXPECT_NE(SellerTotalFrm, nullptr);
    for (const char *action : {"atCashIncome", "atCashOutgo"}) {
        QString caption;
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                caption = modal->windowTitle();
                modal->close();
            }
        });
        EXPECT_EQ(ErrorOf([&] { ActionOpeners::open(QLatin1String(action)); }), "");
        EXPECT_EQ(caption, QLatin1String(action) == QLatin1String("atCashIncome") ? "现金收入" : "现金支出");
    }
}

} // namespace
