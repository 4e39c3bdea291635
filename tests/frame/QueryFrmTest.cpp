/*
 * Tests TQueryFrm::BuildCondition, which opens a modal grid where the user enters condition lines
 * and writes a SQL condition text into its out parameter. Each test schedules a zero-delay timer,
 * with QueryFrm as its context, that fires inside the dialog's modal loop. That callback types
 * straight into dtvShow's model, presses buttons by caption or Ctrl shortcuts, and closes the
 * dialog by a successful 查询(F), Escape or reject. After BuildCondition returns, the tests compare
 * the text, the messages caught by dialogs(), and the rows the text selects from a real table.
 */
#include "support/DbTest.h"
#include "support/UiDriving.h"

#include "frame/DataManage.h"
#include "frame/Public.h"
#include "frame/QueryFrm.h"
#include "platform/RecordsetModel.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// One condition line as typed into grid columns 0 to 3: the relation to the line before, the
// field's caption, the comparison word and the value text. The first line's relation is not
// written, so "或者" on it yields no "or".
struct Line
{
    QString relation;
    QString label;
    QString compare;
    QString value;
};

// The caller's side: a table of goods read into a dataset whose columns carry captions.
class QueryFrmTest : public DbTest
{
protected:
    // The table has more columns than carry captions. Row C3 has a name that is SQL text and null
    // Qty and Create_Time, so "空值" matches only that row.
    void SetUp() override
    {
        DbTest::SetUp();
        exec("create table x (Material_No citext, Material_Name varchar(60), Qty numeric(19,6),"
             " Num integer, Is_Deleted boolean, Create_Time timestamp(0), Flow_No varchar(20),"
             " Color citext, Spec citext, Record_Number integer, Is_Hung boolean, Photo bytea,"
             " OperateMst_ID varchar(38), Operate_Type citext)");
        exec("insert into x(Material_No, Material_Name, Qty, Num, Is_Deleted, Create_Time) values"
             " ('A12', '苹果', 3, 1, false, '2008-3-5 9:07:00'),"
             " ('B7', 'O''Brien', 8, 2, true, '2008-3-6 0:00:00'),"
             " ('C3', '''; drop table x; --', null, 3, false, null)");
        goods = DataManage->OpenQuery("select * from x");
        // Columns that have a caption are offered by caption. Color and Spec are offered only when
        // PublicObj->ShowColor and ShowSpec are set, and Photo is never offered despite its
        // caption.
        const char *const captions[][2] = {
            {"Material_No", "商品编号"}, {"Material_Name", "商品名称"}, {"Qty", "数量"},
            {"Num", "序号"}, {"Is_Deleted", "作废"}, {"Create_Time", "创建时间"},
            {"Color", "颜色"}, {"Spec", "规格"}, {"Photo", "图片"},
        };
        for (const auto &caption : captions)
            goods->setDisplayLabel(caption[0], caption[1]);
    }

    // Matches the whole button text, shortcut suffix included. When no button matches, it records
    // a test failure and returns nullptr.
    static QPushButton *button(const QString &caption)
    {
        for (QPushButton *candidate : QueryFrm->findChildren<QPushButton *>())
            if (candidate->text() == caption)
                return candidate;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }

    static void press(const QString &caption) { QTest::mouseClick(button(caption), Qt::LeftButton); }

    // Writes through the model's setData, not through an editor widget. Columns follow Line: 0
    // relation, 1 caption, 2 comparison, 3 value.
    static void type(int row, int column, const QString &text)
    {
        QAbstractItemModel *model = QueryFrm->dtvShow->model();
        model->setData(model->index(row, column), text);
    }

    // Enters the lines as a user would, presses "查询(F)" and, when the dialog is still open
    // (a refusal), runs `whileOpen` and cancels. Returns the condition handed back.
    QString ask(const QList<Line> &lines, const std::function<void()> &whileOpen = {})
    {
        // Capturing by reference is sound because ask stays inside BuildCondition until the dialog
        // closes. The dialog starts with one row, so only later lines need 新增(A).
        QTimer::singleShot(0, QueryFrm, [&] {
            for (int i = 0; i < lines.size(); ++i) {
                if (i > 0)
                    press("新增(A)");
                type(i, 0, lines[i].relation);
                type(i, 1, lines[i].label);
                type(i, 2, lines[i].compare);
                type(i, 3, lines[i].value);
            }
            press("查询(F)");
            // The dialog still showing after 查询(F) means a value was refused. Escape then cancels,
            // so BuildCondition hands back "".
            if (QueryFrm->isVisible()) {
                if (whileOpen)
                    whileOpen();
                QTest::keyClick(QueryFrm->dtvShow, Qt::Key_Escape);
            }
        });
        // This seed shows whether BuildCondition overwrote the out parameter; both a cancel and a
        // refusal leave "".
        QString condition = "untouched";
        QueryFrm->BuildCondition(goods.get(), condition);
        return condition;
    }

    // Runs the condition on the server, which proves it is valid SQL there. Ordering by
    // Material_No keeps the names in A12, B7, C3 order.
    QStringList matchingNames(const QString &condition)
    {
        QStringList names;
        const RecordsetPtr rows = db().query("select Material_Name from x where " + condition
                                             + " order by Material_No");
        for (rows->first(); !rows->eof(); rows->next())
            names << rows->text("Material_Name");
        return names;
    }

    // The dataset passed to BuildCondition; its captions decide which columns are offered.
    RecordsetPtr goods;
};

} // namespace

// The server hands back column names in lower case, so the conditions name them so.
TEST_F(QueryFrmTest, ConditionTexts)
{
    struct Case { QList<Line> lines; QString condition; QStringList matches; };
    // Text and dates are quoted, with inner quotes doubled. Text values keep their spaces (" B7
    // "), while an integer's " 2 " is trimmed. Booleans accept 1 and 0 and become true and false.
    // An "or" join carries two spaces. "非空值" ignores its value "x". Material_No is citext, so
    // 'a12' matches A12.
    const Case cases[] = {
        {{{"并且", "商品编号", "包含", "12"}, {"或者", "数量", "大于", "5"}},
         "material_no LIKE '%12%' or  qty > 5", {"苹果", "O'Brien"}},
        {{{"并且", "数量", "空值", ""}}, "qty is null", {"'; drop table x; --"}},
        {{{"并且", "数量", "非空值", "x"}}, "qty is not null", {"苹果", "O'Brien"}},
        {{{"或者", "商品编号", "等于", "a12"}}, "material_no = 'a12'", {"苹果"}},
        {{{"并且", "商品编号", "等于", ""}}, "material_no = ''", {}},
        {{{"并且", "商品编号", "不等于", " B7 "}}, "material_no <> ' B7 '", {"苹果", "O'Brien", "'; drop table x; --"}},
        {{{"并且", "商品名称", "等于", "O'Brien"}}, "material_name = 'O''Brien'", {"O'Brien"}},
        {{{"并且", "商品名称", "等于", "'; drop table x; --"}},
         "material_name = '''; drop table x; --'", {"'; drop table x; --"}},
        {{{"并且", "商品名称", "包含", "'; drop"}}, "material_name LIKE '%''; drop%'", {"'; drop table x; --"}},
        {{{"并且", "作废", "等于", "1"}}, "is_deleted = true", {"O'Brien"}},
        {{{"并且", "作废", "等于", "0"}, {"并且", "序号", "小于等于", " 2 "}},
         "is_deleted = false and num <= 2", {"苹果"}},
        {{{"并且", "创建时间", "大于等于", "2008-3-5 12:00"}}, "create_time >= '2008-3-5 12:00'", {"O'Brien"}},
        {{{"并且", "创建时间", "小于", "2008-3-6"}, {"或者", "数量", "小于", "-1.5e3"}},
         "create_time < '2008-3-6' or  qty < -1.5e3", {"苹果"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        const QString condition = ask(c.lines);
        EXPECT_EQ(condition, c.condition);
        EXPECT_TRUE(dialogs().texts().isEmpty()) << dialogs().lastText().toStdString();
        // Messages are cleared per case, so each case's check sees only its own messages.
        dialogs().clear();
        EXPECT_EQ(matchingNames(condition), c.matches);
    }
    // Three rows remaining shows the quoted values only ever ran as literals.
    EXPECT_EQ(count("x"), 3);   // the table is still there, with its rows
}

TEST_F(QueryFrmTest, InvalidValuesAreRefusedAndTheDialogStaysOpen)
{
    struct Case { QList<Line> lines; QString message; };
    // Blank values are refused for comparisons that need one. Num is an integer column, so 1.5 and
    // 99999999999 fail. Booleans take only 0 or 1. Reals refuse separators, nan and trailing text.
    // Dates must exist, so 2008-2-30 fails.
    const Case cases[] = {
        {{{"并且", "数量", "大于", "  "}}, "字段“数量”的值不能为空字符！"},
        {{{"并且", "创建时间", "等于", ""}}, "字段“创建时间”的值不能为空字符！"},
        {{{"并且", "序号", "等于", "1.5"}}, "字段值“1.5”不是有效的整数！"},
        {{{"并且", "序号", "等于", "99999999999"}}, "字段值“99999999999”不是有效的整数！"},
        {{{"并且", "作废", "等于", "true"}}, "字段值“true”不是有效的布尔类型！"},
        {{{"并且", "作废", "等于", "2"}}, "字段值“2”不是有效的布尔类型！"},
        {{{"并且", "数量", "等于", "abc"}}, "字段值“abc”不是有效的实数！"},
        {{{"并且", "数量", "等于", "1,000"}}, "字段值“1,000”不是有效的实数！"},
        {{{"并且", "数量", "等于", "nan"}}, "字段值“nan”不是有效的实数！"},
        {{{"并且", "数量", "等于", "0; drop table x"}}, "字段值“0; drop table x”不是有效的实数！"},
        {{{"并且", "创建时间", "等于", "2008-2-30"}}, "字段值“2008-2-30”不是有效的日期！"},
        {{{"并且", "创建时间", "等于", "now()"}}, "字段值“now()”不是有效的日期！"},
        // the first refused line is reported
        {{{"并且", "序号", "等于", "1"}, {"并且", "数量", "大于", "x"}, {"并且", "序号", "等于", "y"}},
         "字段值“x”不是有效的实数！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        bool stayedOpen = false;
        // whileOpen runs only while a refusal keeps the dialog shown; ask then presses Escape.
        const QString condition = ask(c.lines, [&] { stayedOpen = QueryFrm->isVisible(); });
        EXPECT_TRUE(stayedOpen);
        // Exactly one message, for the first refused line. Line three, which is also bad, is never
        // reported.
        EXPECT_EQ(dialogs().texts(), QStringList{c.message});
        EXPECT_EQ(condition, "");
        dialogs().clear();
    }
}

TEST_F(QueryFrmTest, CancelAndClosedDatasetGiveEmptyText)
{
    QString condition = "untouched";
    // A null dataset returns "" at once without opening the dialog; no timer is waiting here to
    // close one.
    QueryFrm->BuildCondition(nullptr, condition);
    EXPECT_EQ(condition, "");

    // A value typed and then cancelled with Escape is discarded.
    QTimer::singleShot(0, QueryFrm, [] {
        type(0, 3, "12");
        QTest::keyClick(QueryFrm->dtvShow, Qt::Key_Escape);
    });
    condition = "untouched";
    QueryFrm->BuildCondition(goods.get(), condition);
    EXPECT_EQ(condition, "");
    EXPECT_FALSE(QueryFrm->isVisible());
}

TEST_F(QueryFrmTest, ActionsAndOfferedColumns)
{
    QStringList offered;
    int rowsAfterClear = -1;
    bool openAfterEmptyFind = false;
    // The first call leaves a typed row behind, so the next call can show that the dialog starts
    // fresh.
    const QString condition = ask({{"并且", "商品编号", "等于", "A12"}}, [] {});
    ASSERT_EQ(condition, "material_no = 'A12'");

    // Each call starts from one fresh row, whatever the last call left.
    QTimer::singleShot(0, QueryFrm, [&] {
        // The cast relies on the grid's model being a RecordsetModel.
        RecordsetModel *model = static_cast<RecordsetModel *>(QueryFrm->dtvShow->model());
        EXPECT_EQ(model->rowCount(), 1);
        const QStringList fresh{model->index(0, 0).data().toString(), model->index(0, 1).data().toString(),
                                model->index(0, 2).data().toString(), model->index(0, 3).data().toString()};
        // A fresh row holds 并且, the first offered caption, 等于 and an empty value.
        EXPECT_EQ(fresh, (QStringList{"并且", "商品编号", "等于", ""}));

        const QModelIndex fieldCell = model->index(0, 1);
        QueryFrm->dtvShow->setCurrentIndex(fieldCell);
        QueryFrm->dtvShow->edit(fieldCell);
        if (auto *box = qobject_cast<QComboBox *>(QueryFrm->dtvShow->indexWidget(fieldCell)))
            for (int i = 0; i < box->count(); ++i)
                offered << box->itemText(i);

        // Rows 1 and 2 are added, row 2 gets a value, and row 1 is deleted as the current row. The
        // typed row then sits at index 1, which shows that delete removes the current row, not the
        // last one.
        press("新增(A)");
        press("新增(A)");
        type(2, 3, "third");
        QueryFrm->dtvShow->setCurrentIndex(model->index(1, 0));
        press("删除(D)");
        EXPECT_EQ(model->rowCount(), 2);
        EXPECT_EQ(model->index(1, 3).data().toString(), "third");
        // 清空(C) leaves zero rows. 查询(F) on no lines keeps the dialog open and writes no condition,
        // so reject is needed to end it.
        press("清空(C)");
        rowsAfterClear = model->rowCount();
        press("查询(F)");
        openAfterEmptyFind = QueryFrm->isVisible();
        QueryFrm->reject();
    });
    QString cancelled;
    QueryFrm->BuildCondition(goods.get(), cancelled);
    EXPECT_EQ(offered, (QStringList{"商品编号", "商品名称", "数量", "序号", "作废", "创建时间"}));
    EXPECT_EQ(rowsAfterClear, 0);
    EXPECT_TRUE(openAfterEmptyFind);
    EXPECT_EQ(cancelled, "");
    EXPECT_TRUE(dialogs().texts().isEmpty());

    // Colour and spec columns are offered where the warehouse shows them.
    PublicObj->ShowColor = true;
    PublicObj->ShowSpec = true;
    EXPECT_EQ(ask({{"并且", "颜色", "等于", "红"}, {"并且", "规格", "空值", ""}}),
              "color = '红' and spec is null");
}

TEST_F(QueryFrmTest, SharedLabelResolvesToTheLastColumn)
{
    // Two columns now share one caption; the later column in dataset order wins.
    goods->setDisplayLabel("Material_Name", "商品编号");
    EXPECT_EQ(ask({{"并且", "商品编号", "等于", "苹果"}}), "material_name = '苹果'");
    // CompareOperator is static and maps comparison words to SQL pieces without a dialog.
    EXPECT_EQ(TQueryFrm::CompareOperator("包含"), "LIKE");
    EXPECT_EQ(TQueryFrm::CompareOperator("非空值"), "NOTNULL");
}

// The shortcuts work from the grid, where the user's focus is while typing the lines.
TEST_F(QueryFrmTest, ShortcutsRunTheActionsFromTheGrid)
{
    struct Step { int key; int rowsAfter; };
    // Ctrl+A adds a row, Ctrl+D deletes the current one and Ctrl+C clears all. Ctrl+F with no rows
    // keeps the dialog open, and the last Ctrl+A adds a fresh default row.
    const Step steps[] = {
        {Qt::Key_A, 2}, {Qt::Key_A, 3}, {Qt::Key_D, 2}, {Qt::Key_C, 0}, {Qt::Key_F, 0}, {Qt::Key_A, 1},
    };
    QList<int> rows;
    bool openAfterFind = false;
    QTimer::singleShot(0, QueryFrm, [&] {
        // Shortcuts reach the grid only once the dialog's window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(QueryFrm));
        QueryFrm->dtvShow->setFocus();
        QueryFrm->dtvShow->setCurrentIndex(QueryFrm->dtvShow->model()->index(0, 0));
        for (const Step &step : steps) {
            QTest::keyClick(QueryFrm->dtvShow, Qt::Key(step.key), Qt::ControlModifier);
            rows << QueryFrm->dtsShow->recordCount();
        }
        openAfterFind = QueryFrm->isVisible();
        // Ctrl+F on the single default row gives "material_no = ''" and closes the dialog; Escape
        // runs only if it did not.
        QTest::keyClick(QueryFrm->dtvShow, Qt::Key_F, Qt::ControlModifier);
        if (QueryFrm->isVisible())
            QTest::keyClick(QueryFrm->dtvShow, Qt::Key_Escape);
    });
    QString condition;
    QueryFrm->BuildCondition(goods.get(), condition);
    QList<int> expected;
    for (const Step &step : steps)
        expected << step.rowsAfter;
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(openAfterFind);
    EXPECT_EQ(condition, "material_no = ''");
}

// In a condition's value being typed, Ctrl+C copies and Ctrl+A selects, as in every field,
// where they used to empty the conditions and add a row; 查询(F)'s shortcut still runs from it.
TEST_F(QueryFrmTest, CopyAndSelectAllInAValueBeingTypedWorkOnItsText)
{
    // Clearing the clipboard means its text can come only from the Ctrl+C below.
    QGuiApplication::clipboard()->clear();
    QString selected;
    QString copied;
    QList<int> rows;
    QTimer::singleShot(0, QueryFrm, [&] {
        EXPECT_TRUE(QTest::qWaitForWindowActive(QueryFrm));
        QTableView *view = QueryFrm->dtvShow;
        view->setFocus();
        view->setCurrentIndex(view->model()->index(0, 3));
        // Making the value cell current is expected to open a line-edit editor. Without one, the
        // test fails and Escape still ends the modal loop.
        auto *value = qobject_cast<QLineEdit *>(view->indexWidget(view->currentIndex()));
        if (!value) {
            ADD_FAILURE() << "the value has no editor";
            QTest::keyClick(view, Qt::Key_Escape);
            return;
        }
        TypeText(value, "abc");
        QTest::keyClick(value, Qt::Key_A, Qt::ControlModifier);
        selected = value->selectedText();
        // The row count staying 1 after Ctrl+A and Ctrl+C shows neither added a row nor cleared
        // the lines.
        rows << QueryFrm->dtsShow->recordCount();
        QTest::keyClick(value, Qt::Key_C, Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
        rows << QueryFrm->dtsShow->recordCount();
        // Ctrl+F from inside the editor commits "abc" before building the condition.
        QTest::keyClick(value, Qt::Key_F, Qt::ControlModifier);
        if (QueryFrm->isVisible())
            QTest::keyClick(view, Qt::Key_Escape);
    });
    QString condition;
    QueryFrm->BuildCondition(goods.get(), condition);
    EXPECT_EQ(selected, "abc");
    EXPECT_EQ(copied, "abc");
    EXPECT_EQ(rows, QList<int>({1, 1}));
    EXPECT_EQ(condition, "material_no = 'abc'");
}

// Keys are never offered; a dataset without any captions offers its other columns by name.
TEST_F(QueryFrmTest, KeysAreNeverOfferedAndUncaptionedDatasetsOfferTheirNames)
{
    // This dataset has no captions. OperateMst_ID is left out, and the other columns are offered
    // by the lower-case names the server returns.
    const RecordsetPtr plain = DataManage->OpenQuery("select OperateMst_ID, Operate_Type, Qty from x");
    QStringList offered;
    QTimer::singleShot(0, QueryFrm, [&] {
        const QModelIndex fieldCell = QueryFrm->dtvShow->model()->index(0, 1);
        QueryFrm->dtvShow->setCurrentIndex(fieldCell);
        QueryFrm->dtvShow->edit(fieldCell);
        if (auto *box = qobject_cast<QComboBox *>(QueryFrm->dtvShow->indexWidget(fieldCell)))
            for (int i = 0; i < box->count(); ++i)
                offered << box->itemText(i);
        QueryFrm->reject();
    });
    QString condition;
    QueryFrm->BuildCondition(plain.get(), condition);
    EXPECT_EQ(offered, (QStringList{"operate_type", "qty"}));
}
