#include "ReportFixture.h"
#include "support/UiDriving.h"

#include "platform/AppException.h"
#include "platform/report/ReportDesigner.h"

#include <QMenu>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

QStringList captions(const QMenu *menu)
{
    QStringList list;
    for (const QAction *action : menu->actions())
        list << action->text();
    return list;
}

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
        for (const char *name : {"default.cgs", "DEFAULT.CGS", "A4.cgs", "小票.cgs", "default.xsf", "x.xsf", "notes.txt"})
            ReportFixture::writeFile(stylePath(QString::fromUtf8(name)), QByteArray("style ") + name);
    }

    // The style names in the order the folder lists them.
    QStringList styles() const
    {
        QStringList names;
        for (const QString &file : QDir(m_programDir.path()).entryList({QStringLiteral("*.cgs")}, QDir::Files, QDir::Unsorted))
            if (file.toUpper() != QLatin1String("DEFAULT.CGS"))
                names << file.chopped(4);
        return names;
    }

    QMenu menu;
    QAction design{QStringLiteral("design")};
    QAction print{QStringLiteral("print")};
};

TEST_F(StyleMenuTest, MenuListsEveryStyleOfTheKindOnceButTheDefault)
{
    for (int opening = 0; opening < 2; ++opening) {
        menu.clear();
        ReportObj->BuildStyleMenu(QStringLiteral("cgs"), &menu, &design, &print);
    }
    ASSERT_EQ(styles().size(), 2);
    EXPECT_EQ(captions(&menu), QStringList({QStringLiteral("默认风格"), QStringLiteral("修改风格")}) + styles());
    auto *defaults = qobject_cast<TMenuItemEx *>(menu.actions().at(0));
    auto *designs = qobject_cast<TMenuItemEx *>(menu.actions().at(1));
    ASSERT_TRUE(defaults && designs && defaults->menu() && designs->menu());
    EXPECT_TRUE(defaults->StyleFile.isEmpty());
    EXPECT_EQ(captions(defaults->menu()), styles());
    EXPECT_EQ(captions(designs->menu()), styles());
    for (QMenu *sub : {defaults->menu(), designs->menu(), &menu}) {
        TMenuItemEx *ticket = item(sub, QStringLiteral("小票"));
        ASSERT_NE(ticket, nullptr);
        EXPECT_EQ(ticket->StyleExt, QStringLiteral("cgs"));
        EXPECT_EQ(ticket->StyleFile, QStringLiteral("小票.cgs"));
    }

    menu.clear();
    ReportObj->BuildStyleMenu(QStringLiteral("pdd"), &menu, &design, &print);
    EXPECT_EQ(captions(&menu), QStringList({QStringLiteral("默认风格"), QStringLiteral("修改风格")}));
    EXPECT_TRUE(qobject_cast<TMenuItemEx *>(menu.actions().at(0))->menu()->actions().isEmpty());
}

TEST_F(StyleMenuTest, ItemsHandTheirStyleToTheWindowsActions)
{
    ReportObj->BuildStyleMenu(QStringLiteral("cgs"), &menu, &design, &print);
    QStringList calls;
    QObject::connect(&design, &QAction::triggered, [&] { calls << "design " + design.data().toString(); });
    QObject::connect(&print, &QAction::triggered, [&] { calls << "print " + print.data().toString(); });
    item(&menu, QStringLiteral("A4"))->trigger();
    item(menu.actions().at(1)->menu(), QStringLiteral("小票"))->trigger();
    EXPECT_EQ(calls, QStringList({QStringLiteral("print A4.cgs"), QStringLiteral("design 小票.cgs")}));
}

TEST_F(StyleMenuTest, SetAsDefaultCopiesTheStyleOverTheDefault)
{
    ReportObj->BuildStyleMenu(QStringLiteral("cgs"), &menu, &design, &print);
    item(menu.actions().at(0)->menu(), QStringLiteral("小票"))->trigger();
    EXPECT_EQ(ReportFixture::readFile(stylePath(QStringLiteral("default.cgs"))), QByteArray("style 小票.cgs"));
    EXPECT_EQ(ReportFixture::readFile(stylePath(QStringLiteral("小票.cgs"))), QByteArray("style 小票.cgs"));
    EXPECT_TRUE(dialogs().records().empty());

    menu.clear();
    ReportObj->BuildStyleMenu(QStringLiteral("cgs"), &menu, &design, &print);
    EXPECT_NE(item(&menu, QStringLiteral("小票")), nullptr);
}

TEST_F(StyleMenuTest, SaveAndSaveAsOfTheDesigner)
{
    Report report;
    report.layout() = ReportLayout::fromJson(ReportFixture::tradeStyle(), QStringLiteral("fixture"));
    report.setFileName(stylePath(QStringLiteral("小票.cgs")));
    const QByteArray a4 = ReportFixture::readFile(stylePath(QStringLiteral("A4.cgs")));

    EXPECT_TRUE(ReportObj->DesignerSaveReport(report, false));
    EXPECT_EQ(ReportFixture::readFile(stylePath(QStringLiteral("小票.cgs"))), report.layout().toJson());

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

    dialogs().cancelInput();
    EXPECT_FALSE(ReportObj->DesignerSaveReport(report, true));
    dialogs().answerInput(QString());
    EXPECT_FALSE(ReportObj->DesignerSaveReport(report, true));
    EXPECT_EQ(report.fileName(), stylePath(QStringLiteral("小票.cgs")));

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

    dialogs().clear();
    dialogs().answerInput(QStringLiteral("新风格"));
    EXPECT_TRUE(ReportObj->DesignerSaveReport(report, true));
    const QString saved = stylePath(QStringLiteral("新风格.cgs"));
    EXPECT_EQ(ReportFixture::readFile(saved), report.layout().toJson());
    EXPECT_EQ(report.fileName(), saved);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("另存为新风格成功！"));
    EXPECT_EQ(dialogs().records().back().caption, QStringLiteral("提示"));

    report.layout().page.width = 80;
    EXPECT_TRUE(ReportObj->DesignerSaveReport(report, false));
    EXPECT_EQ(ReportFixture::readFile(saved), report.layout().toJson());

    dialogs().answerInput(QStringLiteral("A4"));
    dialogs().answerYes();
    EXPECT_TRUE(ReportObj->DesignerSaveReport(report, true));
    EXPECT_EQ(ReportFixture::readFile(stylePath(QStringLiteral("A4.cgs"))), report.layout().toJson());
}

TEST_F(StyleMenuTest, DesignerOpensOnTheStyleWithItsRestrictions)
{
    ReportFixture::writeFile(stylePath(QStringLiteral("小票.cgs")), ReportFixture::tradeStyle());
    dialogs().answerInput(QStringLiteral("收据"));
    bool restricted = false;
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
    ReportObj->PrintTradeBill(QStringLiteral("{GS1}"), QStringLiteral("小票.cgs"), false, true);

    EXPECT_TRUE(restricted);
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("另存为新风格成功！"));
    Report saved;
    ASSERT_TRUE(saved.loadFromFile(stylePath(QStringLiteral("收据.cgs"))));
    EXPECT_EQ(saved.layout().bands.at(4).objects.last().type, ObjectType::Barcode);
    EXPECT_EQ(saved.variable(QStringLiteral("StoreName")), std::nullopt);
    EXPECT_EQ(ReportFixture::readFile(stylePath(QStringLiteral("小票.cgs"))), ReportFixture::tradeStyle());
}

TEST_F(StyleMenuTest, DesignerOnAVanishedStyleSavesUnderItsName)
{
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
        const auto close = qScopeGuard([&designer] { designer.reject(); });
        auto *variables = designer.findChild<QTableWidget *>(QStringLiteral("variables"));
        ASSERT_NE(variables, nullptr);
        const QList<QTableWidgetItem *> names = variables->findItems(QStringLiteral("PageRows"), Qt::MatchExactly);
        ASSERT_EQ(names.size(), 1);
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
