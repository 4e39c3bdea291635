/*
 * Tests printing from the purchase receipt window. The print button previews a posted receipt with
 * the default style. The print menu lists the style files found in a temporary program folder, and
 * its two submenus either preview or open a designer for the chosen style. The fixture points
 * POS_PROGRAM_DIR at a QTemporaryDir, adds a company row, and opens the window; teardown closes
 * every MDI child before unsetting the variable. watchNextModal records what the next modal window
 * held. triggerShowingNothing checks that an action opened no modal window and returns the
 * AppException message it threw, if any.
 */
#include "DocumentTest.h"

#include "report/ReportFixture.h"

#include "documents/PurchaseInFrm.h"
#include "platform/AppException.h"
#include "platform/SqlLiteral.h"
#include "platform/report/ReportDesigner.h"

#include <QMenu>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A purchase receipt window over a program folder of the test's own.
class DocumentPrintTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // An invalid temporary folder stops the set-up here, before any test writes style files
        // into it.
        ASSERT_TRUE(m_programDir.isValid());
        // The tests expect the menu and the print button to find style files through this folder,
        // so the variable is set before the window is shown.
        qputenv("POS_PROGRAM_DIR", m_programDir.path().toLocal8Bit());
        // The default-style bill is expected to show this company name.
        exec(QStringLiteral("insert into Company (Company_Name) values ('维尔马超市')"));
        window = ShowMdiChild(PurchaseInFrm);
    }
    void TearDown() override
    {
        // Children are closed while the variable and the base fixture are still in place.
        CloseAllMdiChildren();
        qunsetenv("POS_PROGRAM_DIR");
        DocumentTest::TearDown();
    }

    QString stylePath(const QString &file) const { return m_programDir.filePath(file); }

    void installSampleStyle(const QString &file)
    {
        // The folder macro joins the file name by literal concatenation. QFile::copy fails when
        // the target already exists, so each style is installed at most once per test.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMAR_TEST_STYLES_DIR "/") + file, stylePath(file)));
    }

    // A receipt of two lines, hung in the tables, then reopened and posted through the window.
    QString postReceipt()
    {
        // The two lines come to 10 × 2.5 + 4 × 3 = 25 + 12 = 37, the total the default bill must
        // show as 37.00.
        const QString id = writeDocument(QStringLiteral("GS"), 1, Provider, {{Cola, 10, 2.5}, {Tea, 4, 3}});
        window->OpenDocument(id);
        window->atSave->trigger();
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("单据已保存！"));
        return id;
    }

    // What the next modal window showed: its class and the bill the report held; closes it.
    struct Shown
    {
        bool preview = false;
        bool designer = false;
        QString style;
        QStringList texts;
    };
    // The shared pointer keeps the record alive inside the callback, which runs only when the
    // triggered action opens a modal window. A test reads the record after the trigger returns.
    std::shared_ptr<Shown> watchNextModal()
    {
        auto shown = std::make_shared<Shown>();
        ReportFixture::onNextModal([shown](QWidget *modal) {
            shown->preview = qobject_cast<QPrintPreviewDialog *>(modal) != nullptr;
            shown->designer = qobject_cast<ReportDesigner *>(modal) != nullptr;
            // Only the file name is kept, so a test compares it with the style's name and not its
            // folder.
            shown->style = QFileInfo(ReportObj->Report.fileName()).fileName();
            shown->texts = ReportObj->Report.prepared().texts();
        });
        return shown;
    }

    // Runs an action that must open no window (a modal one is closed and reported); answers
    // the message of its failure.
    QString triggerShowingNothing(QAction *action)
    {
        // A zero-delay timer fires at the first event-loop turn. That turn is inside any modal
        // loop the action starts, or else at the processEvents call below, so a modal window is
        // noticed and closed instead of blocking the test.
        auto opened = std::make_shared<bool>(false);
        QTimer::singleShot(0, [opened] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                *opened = true;
                modal->close();
            }
        });
        QString message;
        try {
            action->trigger();
        } catch (const AppException &error) {
            message = error.message();
        }
        // This delivers the timer when the action returned without entering an event loop.
        QCoreApplication::processEvents();
        EXPECT_FALSE(*opened) << action->text().toStdString();
        return message;
    }

    // Opens the print button's menu as a user does, then closes it.
    void openPrintMenu()
    {
        // Popping the menu up runs whatever the window does on opening it; the test expects the
        // menu to be rebuilt each time.
        window->pmPrint->popup(QPoint(0, 0));
        window->pmPrint->hide();
    }

    TMenuItemEx *menuItem(QMenu *menu, const QString &caption)
    {
        // Null comes back when no caption matches or when the matching action is not a
        // TMenuItemEx.
        for (QAction *action : menu->actions())
            if (action->text() == caption)
                return qobject_cast<TMenuItemEx *>(action);
        return nullptr;
    }

    static QStringList captions(const QMenu *menu)
    {
        QStringList list;
        for (const QAction *action : menu->actions())
            list << action->text();
        return list;
    }

    QTemporaryDir m_programDir;
    TPurchaseInFrm *window = nullptr;
};

} // namespace

TEST_F(DocumentPrintTest, PostedReceiptPreviewsItsBillWithTheDefaultStyle)
{
    installSampleStyle(QStringLiteral("default.cgs"));
    const QString id = postReceipt();
    // The bill header must carry the number the database stored for this receipt.
    const QString number = scalar("select Operate_No from OperateMst where OperateMst_ID=" + Sql::quoted(id)).toString();
    // Clearing here lets the last check prove that printing itself showed no message.
    dialogs().clear();

    const auto shown = watchNextModal();
    window->atPrint->trigger();

    EXPECT_TRUE(shown->preview);
    EXPECT_EQ(shown->style, QStringLiteral("default.cgs"));
    // Each expected text must be a whole text item of the prepared report, not a substring of one.
    for (const QString &expected : {QStringLiteral("采购入库单"), QStringLiteral("维尔马超市"), QStringLiteral("单号：") + number,
                                    QStringLiteral("可乐"), QStringLiteral("绿茶"), QStringLiteral("6901234567892"),
                                    QStringLiteral("T100"), QStringLiteral("合计金额：37.00")})
        EXPECT_TRUE(shown->texts.contains(expected)) << expected.toStdString() << "\n"
                                                     << shown->texts.join('|').toStdString();
    EXPECT_TRUE(dialogs().records().empty());
}

// A bill printed from its preview into a PDF file, as a person makes one, reads as printed:
// ideographs as ideographs, the number whole, "ffi" as three letters, Arabic script joined,
// characters outside the BMP.
TEST_F(DocumentPrintTest, BillPrintedFromThePreviewToAPdfFileReadsAsPrinted)
{
    if (!ReportFixture::havePdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    // The first name holds a character outside the BMP (a surrogate pair in UTF-16) and the
    // letters "ffi". The second is in Arabic script, whose letters join.
    const QString office = QStringLiteral("Office"), uyghur = QStringLiteral("ئۇيغۇرچە"), beyondBmp = QStringLiteral("𠮷野");
    exec(QStringLiteral("update Material set Material_Name=%1 where Material_ID=%2;"
                        "update Material set Material_Name=%3 where Material_ID=%4")
             .arg(Sql::quoted(beyondBmp + QStringLiteral(" ") + office), Sql::quoted(Cola), Sql::quoted(uyghur), Sql::quoted(Tea)));
    installSampleStyle(QStringLiteral("default.cgs"));
    const QString id = postReceipt();
    const QString number = scalar("select Operate_No from OperateMst where OperateMst_ID=" + Sql::quoted(id)).toString();
    const QString pdf = stylePath(QStringLiteral("bill.pdf"));

    // The fixture prints the next preview to this file instead of showing it; pdfText then reads
    // the file back with pdftotext.
    ReportFixture::printNextPreviewToPdf(pdf);
    window->atPrint->trigger();

    const QString text = ReportFixture::pdfText(pdf);
    for (const QString &expected : {QStringLiteral("采购入库单"), QStringLiteral("单号：") + number, QStringLiteral("金额"),
                                    QStringLiteral("日期"), QStringLiteral("第1页"), office, uyghur, beyondBmp})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
}

TEST_F(DocumentPrintTest, WithoutADocumentNothingIsPrintedAndAnUnsavedOneHasNoBill)
{
    installSampleStyle(QStringLiteral("default.cgs"));
    // A second style is written so that the menu has an "A4" item in both its top level and its
    // design submenu.
    ReportFixture::writeFile(stylePath(QStringLiteral("A4.cgs")), ReportFixture::tradeStyle());
    openPrintMenu();
    // The second top-level action holds the design submenu; the first holds the print submenu.
    QMenu *designs = window->pmPrint->actions().at(1)->menu();
    // With no document open, the print button and both "A4" items must neither open a window nor
    // throw.
    for (QAction *action : {window->atPrint, static_cast<QAction *>(menuItem(window->pmPrint, QStringLiteral("A4"))),
                            static_cast<QAction *>(menuItem(designs, QStringLiteral("A4")))}) {
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(triggerShowingNothing(action), QString());
    }
    EXPECT_TRUE(dialogs().records().empty());

    // A started document is not in the database yet.
    window->atNewNote->trigger();
    EXPECT_EQ(triggerShowingNothing(window->atPrint), QStringLiteral("没有需要打印的数据！"));
}

TEST_F(DocumentPrintTest, StyleMenuListsTheKindsStylesAndPrintsOrDesignsTheChosenOne)
{
    // Of these six files, the two default names differ only in case and both stay off the menu,
    // and the ".xsf" files do not match "*.cgs". That leaves two styles, "A4" and "小票".
    for (const char *name : {"default.cgs", "DEFAULT.CGS", "A4.cgs", "小票.cgs", "default.xsf", "x.xsf"})
        ReportFixture::writeFile(stylePath(QString::fromUtf8(name)), ReportFixture::tradeStyle());
    QStringList styles;
    // The directory's own unsorted order is expected, so the menu must list styles in that order
    // too.
    for (const QString &file : QDir(m_programDir.path()).entryList({QStringLiteral("*.cgs")}, QDir::Files, QDir::Unsorted))
        if (file.toUpper() != QLatin1String("DEFAULT.CGS"))
            styles << file.chopped(4);
    ASSERT_EQ(styles.size(), 2);

    openPrintMenu();
    openPrintMenu();        // rebuilt on each opening, not added to
    // The two submenu captions come first, then one item per style.
    EXPECT_EQ(captions(window->pmPrint), QStringList({QStringLiteral("默认风格"), QStringLiteral("修改风格")}) + styles);
    EXPECT_EQ(captions(window->pmPrint->actions().at(0)->menu()), styles);
    EXPECT_EQ(captions(window->pmPrint->actions().at(1)->menu()), styles);

    postReceipt();
    auto shown = watchNextModal();
    // A top-level style item previews the bill with that style.
    menuItem(window->pmPrint, QStringLiteral("A4"))->trigger();
    EXPECT_TRUE(shown->preview);
    EXPECT_EQ(shown->style, QStringLiteral("A4.cgs"));
    EXPECT_TRUE(shown->texts.contains(QStringLiteral("维尔马超市采购入库单"))) << shown->texts.join('|').toStdString();
    EXPECT_TRUE(shown->texts.contains(QStringLiteral("绿茶")));

    shown = watchNextModal();
    // An item in the design submenu opens ReportDesigner on that style instead of a preview.
    menuItem(window->pmPrint->actions().at(1)->menu(), QStringLiteral("小票"))->trigger();
    EXPECT_TRUE(shown->designer);
    EXPECT_EQ(shown->style, QStringLiteral("小票.cgs"));

    // A new style file shows at the next opening.
    ReportFixture::writeFile(stylePath(QStringLiteral("窄.cgs")), ReportFixture::tradeStyle());
    openPrintMenu();
    EXPECT_NE(menuItem(window->pmPrint, QStringLiteral("窄")), nullptr);
    // The count is two submenus plus three styles: "A4", "小票" and the new "窄".
    EXPECT_EQ(window->pmPrint->actions().size(), 5);
}
