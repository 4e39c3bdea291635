/*
 * Tests the print-style menu of the bill windows and the report designer, working on the purchase
 * receipt that BillTest seeds. StyleMenuTest writes a fixed set of style files into the test's
 * program folder. Its tests check that BuildStyleMenu lists them, that an item passes its file to
 * the window's design and print actions through their data, that a style can be copied over the
 * default, and what DesignerSaveReport does for save and save-as. DesignerTest instead installs
 * the styles with the set-up script and drives a real ReportDesigner by mouse and keyboard, using
 * the helpers in the second anonymous namespace. Dialog answers are queued on dialogs() before the
 * step that asks, and a modal step is registered before the call that opens the modal and blocks.
 */
#include "ReportFixture.h"
#include "support/UiDriving.h"

#include "platform/AppException.h"
#include "platform/report/ReportDesigner.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Gathers the action texts in menu order, so a whole menu can be compared with an expected list in
// one assertion.
QStringList captions(const QMenu *menu)
{
    QStringList list;
    for (const QAction *action : menu->actions())
        list << action->text();
    return list;
}

// Returns the first action whose text equals the caption, cast to TMenuItemEx. The result is null
// both when no caption matches and when the match is not a TMenuItemEx, so a caller that triggers
// it must already know the item exists.
TMenuItemEx *item(QMenu *menu, const QString &caption)
{
    for (QAction *action : menu->actions())
        if (action->text() == caption)
            return qobject_cast<TMenuItemEx *>(action);
    return nullptr;
}

} // namespace

class StyleMenuTest : public BillTest
{
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        // Seven files: two cgs defaults that differ only in case, two other cgs styles, two xsf
        // files and a text file. The cgs menu must therefore skip both defaults and ignore the
        // other kinds. Each file holds "style " plus its own name, so a copy over the default can
        // be recognised by its bytes.
        for (const char *name : {"default.cgs", "DEFAULT.CGS", "A4.cgs", "小票.cgs", "default.xsf", "x.xsf", "notes.txt"})
            ReportFixture::writeFile(stylePath(QString::fromUtf8(name)), QByteArray("style ") + name);
    }

    // The style names in the order the folder lists them.
    QStringList styles() const
    {
        QStringList names;
        // Unsorted keeps the file system's own order, and the tests compare the menu's order with
        // it. Both spellings of the default are dropped by an upper-case comparison, and
        // chopped(4) removes ".cgs": "A4.cgs" gives "A4". With the files from SetUp, that leaves
        // A4 and 小票.
        for (const QString &file : QDir(m_programDir.path()).entryList({QStringLiteral("*.cgs")}, QDir::Files, QDir::Unsorted))
            if (file.toUpper() != QLatin1String("DEFAULT.CGS"))
                names << file.chopped(4);
        return names;
    }

    // The menu and the two actions act as the bill window's print menu and its design and print
    // commands. BuildStyleMenu fills the menu, and its items reach the window only through these
    // two actions.
    QMenu menu;
    QAction design{QStringLiteral("design")};
    QAction print{QStringLiteral("print")};
};

TEST_F(StyleMenuTest, MenuListsEveryStyleOfTheKindOnceButTheDefault)
{
    // The menu is built twice, cleared in between, so the checks below show that a second opening
    // repeats no entries.
    for (int opening = 0; opening < 2; ++opening) {
        menu.clear();
        ReportObj->BuildStyleMenu(QStringLiteral("cgs"), &menu, &design, &print);
    }
    ASSERT_EQ(styles().size(), 2);
    // The expected menu is the two fixed entries followed by every non-default style at the top
    // level, in folder order.
    EXPECT_EQ(captions(&menu), QStringList({QStringLiteral("默认风格"), QStringLiteral("修改风格")}) + styles());
    auto *defaults = qobject_cast<TMenuItemEx *>(menu.actions().at(0));
    auto *designs = qobject_cast<TMenuItemEx *>(menu.actions().at(1));
    ASSERT_TRUE(defaults && designs && defaults->menu() && designs->menu());
    // The default entry carries no style file of its own; only the items in its submenu do.
    EXPECT_TRUE(defaults->StyleFile.isEmpty());
    EXPECT_EQ(captions(defaults->menu()), styles());
    EXPECT_EQ(captions(designs->menu()), styles());
    // The same style must carry the same kind and the file name with its extension in all three
    // places: the default submenu, the design submenu and the top level.
    for (QMenu *sub : {defaults->menu(), designs->menu(), &menu}) {
        TMenuItemEx *ticket = item(sub, QStringLiteral("小票"));
        ASSERT_NE(ticket, nullptr);
        EXPECT_EQ(ticket->StyleExt, QStringLiteral("cgs"));
        EXPECT_EQ(ticket->StyleFile, QStringLiteral("小票.cgs"));
    }

    menu.clear();
    // The folder holds no pdd files, so only the two fixed entries remain, and the default entry's
    // submenu is empty.
    ReportObj->BuildStyleMenu(QStringLiteral("pdd"), &menu, &design, &print);
    EXPECT_EQ(captions(&menu), QStringList({QStringLiteral("默认风格"), QStringLiteral("修改风格")}));
    EXPECT_TRUE(qobject_cast<TMenuItemEx *>(menu.actions().at(0))->menu()->actions().isEmpty());
}

TEST_F(StyleMenuTest, ItemsHandTheirStyleToTheWindowsActions)
{
    ReportObj->BuildStyleMenu(QStringLiteral("cgs"), &menu, &design, &print);
    QStringList calls;
    // The handlers read the action's data when they run. The expected calls therefore show that an
    // item sets the data before it triggers its action: a top-level item triggers print, and an
    // item under the second entry triggers design.
    QObject::connect(&design, &QAction::triggered, [&] { calls << "design " + design.data().toString(); });
    QObject::connect(&print, &QAction::triggered, [&] { calls << "print " + print.data().toString(); });
    item(&menu, QStringLiteral("A4"))->trigger();
    item(menu.actions().at(1)->menu(), QStringLiteral("小票"))->trigger();
    EXPECT_EQ(calls, QStringList({QStringLiteral("print A4.cgs"), QStringLiteral("design 小票.cgs")}));
}

TEST_F(StyleMenuTest, SetAsDefaultCopiesTheStyleOverTheDefault)
{
    ReportObj->BuildStyleMenu(QStringLiteral("cgs"), &menu, &design, &print);
    // An item under the first entry copies its style's bytes over default.cgs and keeps the source
    // file. No dialog is shown.
    item(menu.actions().at(0)->menu(), QStringLiteral("小票"))->trigger();
    EXPECT_EQ(ReportFixture::readFile(stylePath(QStringLiteral("default.cgs"))), QByteArray("style 小票.cgs"));
    EXPECT_EQ(ReportFixture::readFile(stylePath(QStringLiteral("小票.cgs"))), QByteArray("style 小票.cgs"));
    EXPECT_TRUE(dialogs().records().empty());

    menu.clear();
    // Once its content is also the default's, 小票 still appears as a style of its own when the menu
    // is rebuilt.
    ReportObj->BuildStyleMenu(QStringLiteral("cgs"), &menu, &design, &print);
    EXPECT_NE(item(&menu, QStringLiteral("小票")), nullptr);
}

TEST_F(StyleMenuTest, SaveAndSaveAsOfTheDesigner)
{
    Report report;
    report.layout() = ReportLayout::fromJson(ReportFixture::tradeStyle(), QStringLiteral("fixture"));
    // The file name points at 小票.cgs, so a plain save (second argument false) writes the layout's
    // JSON there.
    report.setFileName(stylePath(QStringLiteral("小票.cgs")));
    const QByteArray a4 = ReportFixture::readFile(stylePath(QStringLiteral("A4.cgs")));

    EXPECT_TRUE(ReportObj->DesignerSaveReport(report, false));
    EXPECT_EQ(ReportFixture::readFile(stylePath(QStringLiteral("小票.cgs"))), report.layout().toJson());

    // The queued answers are taken in order: the name A4, then No to the overwrite question
    // because A4.cgs exists. The save returns false and A4.cgs keeps the bytes read before.
    dialogs().answerInput(QStringLiteral("A4"));
    dialogs().answerNo();
    EXPECT_FALSE(ReportObj->DesignerSaveReport(report, true));
    ASSERT_EQ(dialogs().records().size(), 2u);
    EXPECT_EQ(dialogs().records()[0].caption, QStringLiteral("另存为..."));
    EXPECT_EQ(dialogs().records()[0].text, QStringLiteral("请输入新风格的名称:"));
    EXPECT_EQ(dialogs().records()[1].text, QStringLiteral("风格名称已存在，是否覆盖原来的风格？"));
    EXPECT_EQ(dialogs().records()[1].caption, QStringLiteral("确认"));
    EXPECT_EQ(dialogs().records()[1].icon, DialogService::Icon::Question);
    EXPECT_EQ(ReportFixture::readFile(stylePath(QStringLiteral("A4.cgs"))), a4);

    // A cancelled input and an empty name both return false, and the report's file name stays on
    // 小票.cgs.
    dialogs().cancelInput();
    EXPECT_FALSE(ReportObj->DesignerSaveReport(report, true));
    dialogs().answerInput(QString());
    EXPECT_FALSE(ReportObj->DesignerSaveReport(report, true));
    EXPECT_EQ(report.fileName(), stylePath(QStringLiteral("小票.cgs")));

    // Names with a slash, a backslash or a parent-directory part raise AppException instead of
    // returning false. The folder still holds the seven files from SetUp, and no escape.cgs exists
    // outside it, so nothing was written.
    for (const QString &bad : {QStringLiteral("a/b"), QStringLiteral("../escape"), QStringLiteral(".."),
                               QStringLiteral("a\\b")}) {
        dialogs().answerInput(bad);
        try {
            ReportObj->DesignerSaveReport(report, true);
            ADD_FAILURE() << bad.toStdString();
        } catch (const AppException &error) {
            EXPECT_EQ(error.message(), QStringLiteral("新风格名称不是合法的文件名！"));
        }
    }
    EXPECT_EQ(QDir(m_programDir.path()).entryList(QDir::Files).size(), 7);
    EXPECT_FALSE(QFileInfo::exists(m_programDir.filePath(QStringLiteral("../escape.cgs"))));

    // The records are cleared so that lastText and back() reflect only this save-as. A new name
    // writes the JSON, moves the report's file name to the new file and shows a notice captioned
    // 提示.
    dialogs().clear();
    dialogs().answerInput(QStringLiteral("新风格"));
    EXPECT_TRUE(ReportObj->DesignerSaveReport(report, true));
    const QString saved = stylePath(QStringLiteral("新风格.cgs"));
    EXPECT_EQ(ReportFixture::readFile(saved), report.layout().toJson());
    EXPECT_EQ(report.fileName(), saved);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("另存为新风格成功！"));
    EXPECT_EQ(dialogs().records().back().caption, QStringLiteral("提示"));

    // After a save-as, a plain save goes to the new file: the width 80 appears in 新风格.cgs.
    report.layout().page.width = 80;
    EXPECT_TRUE(ReportObj->DesignerSaveReport(report, false));
    EXPECT_EQ(ReportFixture::readFile(saved), report.layout().toJson());

    dialogs().answerInput(QStringLiteral("A4"));
    // Yes to the overwrite question lets save-as replace A4.cgs with the current layout.
    dialogs().answerYes();
    EXPECT_TRUE(ReportObj->DesignerSaveReport(report, true));
    EXPECT_EQ(ReportFixture::readFile(stylePath(QStringLiteral("A4.cgs"))), report.layout().toJson());
}

TEST_F(StyleMenuTest, DesignerOpensOnTheStyleWithItsRestrictions)
{
    // The real trade style is written so that the designer can load 小票.cgs. The name 收据 is queued
    // for the save-as done inside the designer.
    ReportFixture::writeFile(stylePath(QStringLiteral("小票.cgs")), ReportFixture::tradeStyle());
    dialogs().answerInput(QStringLiteral("收据"));
    bool restricted = false;
    // The step is registered first because PrintTradeBill, with these arguments, opens the
    // designer modally and blocks until it closes. The designer counts as restricted when it has
    // neither actNew nor actOpen. Band 4 is the summary band of tradeStyle (title, header, master,
    // detail, summary).
    ReportFixture::onNextModal([&](QWidget *modal) {
        auto *designer = qobject_cast<ReportDesigner *>(modal);
        ASSERT_NE(designer, nullptr);
        restricted = !designer->findChild<QAction *>(QStringLiteral("actNew"))
                     && !designer->findChild<QAction *>(QStringLiteral("actOpen"));
        designer->selectBand(4);
        designer->addObject(ObjectType::Barcode);
        designer->grab().save(QStringLiteral("/tmp/report-designer.png"));
        designer->findChild<QAction *>(QStringLiteral("actSaveAs"))->trigger();
    });
    // The final true opens the designer on the receipt instead of printing it.
    ReportObj->PrintTradeBill(QStringLiteral("{GS1}"), QStringLiteral("小票.cgs"), false, true);

    EXPECT_TRUE(restricted);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("另存为新风格成功！"));
    Report saved;
    ASSERT_TRUE(saved.loadFromFile(stylePath(QStringLiteral("收据.cgs"))));
    EXPECT_EQ(saved.layout().bands.at(4).objects.last().type, ObjectType::Barcode);
    // StoreName is filled from the bill for the designer, yet the saved style does not contain it.
    // The original 小票.cgs is unchanged because save-as wrote to 收据.cgs.
    EXPECT_EQ(saved.variable(QStringLiteral("StoreName")), std::nullopt);
    EXPECT_EQ(ReportFixture::readFile(stylePath(QStringLiteral("小票.cgs"))), ReportFixture::tradeStyle());
}

TEST_F(StyleMenuTest, DesignerOnAVanishedStyleSavesUnderItsName)
{
    // No gone.cgs exists in the folder. The designer still opens, and a plain save creates the
    // file under that name.
    ReportFixture::onNextModal([&](QWidget *modal) {
        modal->findChild<QAction *>(QStringLiteral("actSave"))->trigger();
    });
    ReportObj->PrintTradeBill(QStringLiteral("{GS1}"), QStringLiteral("gone.cgs"), false, true);
    Report saved;
    EXPECT_TRUE(saved.loadFromFile(stylePath(QStringLiteral("gone.cgs"))));
}

// 修改风格, a variable's value typed into its cell, then Ctrl+S at once: the value typed is saved.
TEST_F(StyleMenuTest, DesignerSavesTheVariableStillBeingTyped)
{
    ReportFixture::writeFile(stylePath(QStringLiteral("小票.cgs")), ReportFixture::tradeStyle());
    WhenModal<ReportDesigner>([](ReportDesigner &designer) {
        // The guard rejects the designer even when an ASSERT returns early, so the blocking
        // PrintTradeBill call below always returns.
        const auto close = qScopeGuard([&designer] { designer.reject(); });
        auto *variables = designer.findChild<QTableWidget *>(QStringLiteral("variables"));
        ASSERT_NE(variables, nullptr);
        // PageRows starts at "10" in tradeStyle. "12" is typed into the value cell's open editor
        // and Ctrl+S is pressed without leaving the cell, so the saved 12 proves the save takes
        // the uncommitted text.
        const QList<QTableWidgetItem *> names = variables->findItems(QStringLiteral("PageRows"), Qt::MatchExactly);
        ASSERT_EQ(names.size(), 1);
        // The tab holding the table is made current so that the cell editor can be shown and take
        // the focus.
        designer.findChild<QTabWidget *>()->setCurrentWidget(variables->parentWidget());
        QTableWidgetItem *value = variables->item(names.first()->row(), 1);
        variables->setCurrentItem(value);
        variables->editItem(value);
        auto *editor = qobject_cast<QLineEdit *>(variables->indexWidget(variables->currentIndex()));
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        editor->selectAll();
        TypeText(editor, QStringLiteral("12"));
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    });
    ReportObj->PrintTradeBill(QStringLiteral("{GS1}"), QStringLiteral("小票.cgs"), false, true);

    Report saved;
    ASSERT_TRUE(saved.loadFromFile(stylePath(QStringLiteral("小票.cgs"))));
    EXPECT_EQ(saved.variable(QStringLiteral("PageRows")), std::optional<QString>(QStringLiteral("12")));
}

namespace {

// The question the designer asks when a change would be lost on closing. A run that asks shows it
// twice: once answered No, once answered Yes.
const QString CloseQuestion = QStringLiteral("更改后的数据未保存，真的要关闭窗口吗？");

// A field of a window, found by the caption beside it.
template <class Field>
Field *field(QWidget &window, const QString &caption)
{
    // The label's text must match the caption exactly. The result is null when the buddy is of
    // another type, and the test fails when no label matches.
    for (QLabel *label : window.findChildren<QLabel *>())
        if (label->text() == caption)
            return qobject_cast<Field *>(label->buddy());
    ADD_FAILURE() << "no field " << caption.toStdString();
    return nullptr;
}

void clickTab(QWidget &window, const QString &caption)
{
    // Uses the first QTabWidget in the window and clicks each matching tab's centre, as a person
    // would. An unknown caption clicks nothing.
    QTabBar *bar = window.findChild<QTabWidget *>()->tabBar();
    for (int tab = 0; tab < bar->count(); ++tab)
        if (bar->tabText(tab) == caption)
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
}

void clickTool(QWidget &window, const char *action)
{
    // The action is found by object name, then the toolbar button showing it, so the click goes
    // through the toolbar like a person's click.
    QWidget *button = window.findChild<QToolBar *>()->widgetForAction(window.findChild<QAction *>(QLatin1String(action)));
    ASSERT_NE(button, nullptr) << action;
    QTest::mouseClick(button, Qt::LeftButton);
}

void clickButton(QWidget &window, const QString &caption)
{
    // Every push button with that text is clicked, not only the first one.
    for (QPushButton *button : window.findChildren<QPushButton *>())
        if (button->text() == caption)
            QTest::mouseClick(button, Qt::LeftButton);
}

void clickRow(QWidget &window, const char *list, int row)
{
    auto *view = window.findChild<QListWidget *>(QLatin1String(list));
    ASSERT_NE(view, nullptr) << list;
    QListWidgetItem *item = view->item(row);
    ASSERT_NE(item, nullptr) << list << " " << row;
    // Scrolling first keeps the item's rectangle inside the viewport, so the click lands on the
    // item.
    view->scrollToItem(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
}

// Clicks the first band holding an object of `type`, then that object.
void clickObject(QWidget &window, const ReportLayout &layout, ObjectType type)
{
    // Searches bands in order, then their objects. The band and object indexes are used directly
    // as rows of the designer's bands and objects lists.
    for (int band = 0; band < layout.bands.size(); ++band)
        for (int object = 0; object < layout.bands.at(band).objects.size(); ++object)
            if (layout.bands.at(band).objects.at(object).type == type) {
                clickRow(window, "bands", band);
                clickRow(window, "objects", object);
                return;
            }
    ADD_FAILURE() << "no object of the type in the layout";
}

// Types over what a box or line shows; an empty text erases it.
void typeOver(QWidget *box, const QString &text)
{
    // Select all, then Backspace, empties the box before typing, so an empty text leaves the box
    // blank.
    box->setFocus();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(box))
        spin->selectAll();
    else if (auto *line = qobject_cast<QLineEdit *>(box))
        line->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    TypeText(box, text);
}

// The number a box shows, as a person types it.
QString numberIn(const QAbstractSpinBox *box)
{
    // A QSpinBox is read as its integer value. Any other box is assumed to be a QDoubleSpinBox,
    // whose cleanText drops prefix and suffix.
    if (const auto *whole = qobject_cast<const QSpinBox *>(box))
        return QString::number(whole->value());
    return qobject_cast<const QDoubleSpinBox *>(box)->cleanText();
}

// What the focused field is given next, as a person types it, then Enter or Tab (which a cell's
// editor hands to its view through the event loop).
void typeIntoFocus(const QString &text, Qt::Key end)
{
    TypeText(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), end);
    // Without this call the next step could run before the view has taken the value from the
    // editor.
    QCoreApplication::processEvents();
}

} // namespace

// A program folder laid down by the set-up's styles step, and the purchase receipt's print menu
// as its window builds it: an item under 修改风格 opens its style in the designer on the receipt.
class DesignerTest : public BillTest
{
protected:
    void SetUp() override
    {
        BillTest::SetUp();
        // The script's styles step must succeed, signalled by an empty string. m_installed keeps
        // 标准.cgs as installed, so tests can prove a file was left unwritten. The design action
        // opens the receipt in the designer with the style file held in its data.
        ASSERT_EQ(ReportFixture::installStyles(m_programDir.path()), QString());
        m_installed = standard();
        QObject::connect(&design, &QAction::triggered, [this] {
            ReportObj->PrintTradeBill(QStringLiteral("{GS1}"), design.data().toString(), false, true);
        });
    }

    QMenu *openMenu(const QString &kind)
    {
        // Clearing first makes each call produce one fresh menu.
        menu.clear();
        ReportObj->BuildStyleMenu(kind, &menu, &design, &print);
        return &menu;
    }

    // 修改风格, then 标准; `step` runs in the designer, which is put away after it if still open.
    void designStandard(const std::function<void(ReportDesigner &)> &step)
    {
        // Entry 1 is 修改风格. The step is registered before the trigger, which blocks in the modal
        // designer. Hiding a designer that is still open ends its modal run, so the trigger
        // returns.
        TMenuItemEx *standardItem = item(openMenu(QStringLiteral("cgs"))->actions().at(1)->menu(), QStringLiteral("标准"));
        ASSERT_NE(standardItem, nullptr);
        WhenModal<ReportDesigner>([step](ReportDesigner &designer) {
            step(designer);
            if (designer.isVisible())
                designer.hide();
        });
        standardItem->trigger();
    }

    QByteArray standard() const { return ReportFixture::readFile(stylePath(QStringLiteral("标准.cgs"))); }

    static ReportLayout layoutOf(const QByteArray &style) { return ReportLayout::fromJson(style, QStringLiteral("style")); }
    // The layout the designer is editing, so clickObject picks the rows the designer shows.
    static const ReportLayout &designed() { return ReportObj->Report.layout(); }

    QByteArray m_installed;
    QMenu menu;
    QAction design{QStringLiteral("design")};
    QAction print{QStringLiteral("print")};
};

// On a new installation every kind's 修改风格 offers the style 标准; a shop changes its bill
// there, saves it, and makes it the default with 默认风格.
TEST_F(DesignerTest, AShopChangesItsBillOnANewInstallationAndMakesItTheDefault)
{
    // After installation, both submenus of every kind in MenuKinds list only 标准.
    for (const QString &kind : ReportFixture::MenuKinds) {
        openMenu(kind);
        EXPECT_EQ(captions(menu.actions().at(0)->menu()), QStringList{QStringLiteral("标准")}) << kind.toStdString();
        EXPECT_EQ(captions(menu.actions().at(1)->menu()), QStringList{QStringLiteral("标准")}) << kind.toStdString();
    }
    // The installed title band must not already be 30 high, so the check after saving shows the
    // save took effect.
    ASSERT_NE(layoutOf(m_installed).bands.at(0).height, 30);

    QString opened;
    designStandard([&](ReportDesigner &designer) {
        opened = ReportObj->Report.fileName();
        clickRow(designer, "bands", 0);
        typeOver(field<QAbstractSpinBox>(designer, QStringLiteral("高度")), QStringLiteral("30"));
        clickTool(designer, "actSave");
        clickTool(designer, "actClose");
        EXPECT_FALSE(designer.isVisible());
    });
    EXPECT_EQ(opened, stylePath(QStringLiteral("标准.cgs")));
    EXPECT_EQ(layoutOf(standard()).bands.at(0).height, 30);
    // Saving 标准 leaves default.cgs alone. Only the first entry copies 标准 over it, and no dialog is
    // shown.
    EXPECT_NE(ReportFixture::readFile(stylePath(QStringLiteral("default.cgs"))), standard());

    item(openMenu(QStringLiteral("cgs"))->actions().at(0)->menu(), QStringLiteral("标准"))->trigger();
    EXPECT_EQ(ReportFixture::readFile(stylePath(QStringLiteral("default.cgs"))), standard());
    EXPECT_TRUE(dialogs().records().empty());
}

// 关闭, Esc and the window's × ask before a change is dropped; No keeps the designer open, Yes
// closes it and writes nothing. Only what differs from the style as loaded is a change: looking
// around, or a width typed and typed back, closes without a question.
TEST_F(DesignerTest, ClosingAsksBeforeDroppingAChange)
{
    // Each of the four changes is run with each of the three ways of closing, twelve runs in all.
    // An asking run shows two questions and a silent run none, and 标准 equals the installed file
    // after every run.
    const struct
    {
        const char *change;
        bool asks;
        std::function<void(ReportDesigner &)> make;
    } changes[] = {
        {"a variable typed and confirmed", true,
         [](ReportDesigner &designer) {
             clickTab(designer, QStringLiteral("变量"));
             clickButton(designer, QStringLiteral("增加变量"));
             typeIntoFocus(QStringLiteral("Note"), Qt::Key_Return);
         }},
        {"a band 30 high", true,
         [](ReportDesigner &designer) {
             typeOver(field<QAbstractSpinBox>(designer, QStringLiteral("高度")), QStringLiteral("30"));
         }},
        {"a font changed", true,
         [](ReportDesigner &designer) {
             clickObject(designer, designed(), ObjectType::Text);
             typeOver(field<QLineEdit>(designer, QStringLiteral("字体")), QStringLiteral("楷体"));
         }},
        {"a width typed and typed back", false,
         [](ReportDesigner &designer) {
             clickObject(designer, designed(), ObjectType::Line);
             clickTab(designer, QStringLiteral("页面设置"));
             auto *width = field<QAbstractSpinBox>(designer, QStringLiteral("纸张宽度"));
             const QString shown = numberIn(width);
             // 300 is typed and the shown value is typed back, so the layout ends equal to the
             // loaded one and closing must not ask.
             typeOver(width, QStringLiteral("300"));
             typeOver(width, shown);
         }},
    };
    const struct
    {
        const char *way;
        std::function<void(ReportDesigner &)> close;
    } closes[] = {
        {"关闭", [](ReportDesigner &designer) { clickTool(designer, "actClose"); }},
        {"Esc", [](ReportDesigner &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"×", [](ReportDesigner &designer) { designer.close(); }},
    };
    for (const auto &change : changes)
        for (const auto &close : closes) {
            SCOPED_TRACE(std::string(change.change) + ", " + close.way);
            // Clearing per run makes texts() count only this run's questions.
            dialogs().clear();
            designStandard([&](ReportDesigner &designer) {
                change.make(designer);
                if (change.asks) {
                    dialogs().answerNo();
                    close.close(designer);
                    EXPECT_TRUE(designer.isVisible());
                    ASSERT_EQ(dialogs().texts(), QStringList{CloseQuestion});
                    EXPECT_EQ(dialogs().records().back().caption, QStringLiteral("报表设计器"));
                    dialogs().answerYes();
                }
                close.close(designer);
                EXPECT_FALSE(designer.isVisible());
            });
            EXPECT_EQ(dialogs().texts(), change.asks ? QStringList({CloseQuestion, CloseQuestion}) : QStringList());
            EXPECT_EQ(standard(), m_installed);
        }
}

// A number box erased is refused by its name at 保存 and at 另存为, with the focus back in it;
// nothing is written.
TEST_F(DesignerTest, AnErasedNumberIsRefusedByNameAndNothingSaved)
{
    // Fourteen number boxes. Boxes that belong to an object need an object of that type selected
    // first. Each box is erased and left with Tab; then both 保存 and 另存为 must give exactly one
    // message naming the box, put the focus back in it and leave it unacceptable.
    const struct
    {
        const char *caption;
        const char *tab;
        std::optional<ObjectType> object;
    } boxes[] = {
        {"纸张宽度", "页面设置", {}}, {"纸张高度", "页面设置", {}}, {"左边距", "页面设置", {}},
        {"上边距", "页面设置", {}},   {"右边距", "页面设置", {}},   {"下边距", "页面设置", {}},
        {"高度", "栏目", {}},         {"左", "栏目", ObjectType::Text}, {"上", "栏目", ObjectType::Text},
        {"宽", "栏目", ObjectType::Text}, {"高", "栏目", ObjectType::Text}, {"字号", "栏目", ObjectType::Text},
        {"小数位", "栏目", ObjectType::Text}, {"线宽", "栏目", ObjectType::Line},
    };
    const QStringList files = QDir(m_programDir.path()).entryList(QDir::Files);
    designStandard([&](ReportDesigner &designer) {
        for (const auto &erased : boxes) {
            const QString caption = QString::fromUtf8(erased.caption);
            SCOPED_TRACE(erased.caption);
            clickTab(designer, QString::fromUtf8(erased.tab));
            if (erased.object)
                clickObject(designer, designed(), *erased.object);
            auto *box = field<QAbstractSpinBox>(designer, caption);
            ASSERT_NE(box, nullptr);
            const QString shown = numberIn(box);
            typeOver(box, QString());
            // Moving the focus away lets the later focus check show that the refusal moved it
            // back.
            QTest::keyClick(box, Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), box);
            for (const char *save : {"actSave", "actSaveAs"}) {
                dialogs().clear();
                clickTool(designer, save);
                EXPECT_EQ(dialogs().texts(), QStringList{caption + QStringLiteral("不允许为空！")}) << save;
                EXPECT_EQ(dialogs().records().size(), 1u) << save;
                EXPECT_EQ(QApplication::focusWidget(), box) << save;
                EXPECT_FALSE(box->hasAcceptableInput()) << save;
            }
            // Restoring the number means the next box's saves fail only because of that box.
            typeOver(box, shown);
        }
        clickTool(designer, "actClose");
    });
    // Both 标准.cgs and the folder's file list are unchanged, so nothing was written by either save.
    EXPECT_EQ(standard(), m_installed);
    EXPECT_EQ(QDir(m_programDir.path()).entryList(QDir::Files), files);
}

// 增加变量 puts the focus into the new variable's cell: its name and value are typed at once.
TEST_F(DesignerTest, AnAddedVariableTakesWhatIsTypedNext)
{
    designStandard([&](ReportDesigner &designer) {
        clickTab(designer, QStringLiteral("变量"));
        clickButton(designer, QStringLiteral("增加变量"));
        // Tab moves from the name cell to the value cell. The value is typed with its quotes, an
        // expression like the Title variable in tradeStyle.
        typeIntoFocus(QStringLiteral("Slogan"), Qt::Key_Tab);
        typeIntoFocus(QStringLiteral("'多谢惠顾'"), Qt::Key_Return);
        clickTool(designer, "actSave");
    });
    Report saved;
    ASSERT_TRUE(saved.loadFromFile(stylePath(QStringLiteral("标准.cgs"))));
    EXPECT_EQ(saved.variable(QStringLiteral("Slogan")), std::optional<QString>(QStringLiteral("'多谢惠顾'")));
}

// The bill's values (the balance in capitals, its sign, the warehouse) are shown in the designer
// but are not the style's: saved, the style keeps only what the person set.
TEST_F(DesignerTest, ASavedStyleKeepsOnlyWhatThePersonSet)
{
    designStandard([&](ReportDesigner &designer) {
        auto *variables = designer.findChild<QTableWidget *>(QStringLiteral("variables"));
        // CapitalAmount appears in the designer's table, yet the saved 标准 must re-serialise equal
        // to the installed one.
        ASSERT_EQ(variables->findItems(QStringLiteral("CapitalAmount"), Qt::MatchExactly).size(), 1);
        clickTool(designer, "actSave");
        dialogs().answerInput(QStringLiteral("分店"));
        clickTool(designer, "actSaveAs");
        // The warehouse's name typed by the person is the style's own.
        clickTab(designer, QStringLiteral("变量"));
        QTableWidgetItem *store = variables->findItems(QStringLiteral("StoreName"), Qt::MatchExactly).value(0);
        ASSERT_NE(store, nullptr);
        QTableWidgetItem *value = variables->item(store->row(), 1);
        variables->setCurrentItem(value);
        variables->editItem(value);
        // The existing StoreName value is erased, then the person's own value is typed and
        // confirmed, so it becomes part of 分店.cgs.
        typeOver(QApplication::focusWidget(), QString());
        typeIntoFocus(QStringLiteral("'分店'"), Qt::Key_Return);
        clickTool(designer, "actSave");
    });
    // Comparing re-serialised JSON ignores formatting differences between the installed file and
    // the saved one.
    EXPECT_EQ(layoutOf(standard()).toJson(), layoutOf(m_installed).toJson());
    const ReportLayout branch = layoutOf(ReportFixture::readFile(stylePath(QStringLiteral("分店.cgs"))));
    // 分店.cgs is expected to hold StoreName as its only variable, with the value the person typed.
    ASSERT_EQ(branch.variables.size(), 1);
    EXPECT_EQ(branch.variables.at(0).name, QStringLiteral("StoreName"));
    EXPECT_EQ(branch.variables.at(0).value, QStringLiteral("'分店'"));
}

// A designer free to start a new layout or open another file (the label and list layouts) asks
// before it drops a change that way; an unchanged layout is left without a question.
TEST_F(DesignerTest, NewAndOpenAskBeforeDroppingAChange)
{
    const QString DropQuestion = QStringLiteral("已有的数据未保存，是否放弃已有数据的更改？");
    Report labels;
    // The label layout is designed through `labels` itself, so its bands show what actNew and
    // actOpen did.
    ASSERT_TRUE(labels.loadFromFile(stylePath(QStringLiteral("产品条码.fr3"))));
    ASSERT_FALSE(labels.layout().bands.isEmpty());
    WhenModal<ReportDesigner>([&](ReportDesigner &designer) {
        // actNew on an unchanged layout empties it without a question.
        clickTool(designer, "actNew");
        EXPECT_TRUE(labels.layout().bands.isEmpty());
        EXPECT_TRUE(dialogs().records().empty());

        // Adding a band is a change. New and Open answered No both keep it (one band); then New
        // answered Yes empties the layout, three questions in all.
        clickButton(designer, QStringLiteral("增加栏目"));
        dialogs().answerNo();
        clickTool(designer, "actNew");
        dialogs().answerNo();
        clickTool(designer, "actOpen");
        EXPECT_EQ(labels.layout().bands.size(), 1);
        dialogs().answerYes();
        clickTool(designer, "actNew");
        EXPECT_TRUE(labels.layout().bands.isEmpty());
        EXPECT_EQ(dialogs().records().size(), 3u);
        EXPECT_EQ(dialogs().texts(), QStringList({DropQuestion, DropQuestion, DropQuestion}));
        clickTool(designer, "actClose");
        EXPECT_FALSE(designer.isVisible());
    });
    // design opens the designer modally, which is why WhenModal was registered above.
    labels.design(DesignerSettings{});
}
