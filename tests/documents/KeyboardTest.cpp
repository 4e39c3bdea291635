#include "DocumentTest.h"

#include "documents/PurchaseInFrm.h"
#include "platform/GridView.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Keys reach whatever has the focus, one after the other without waiting, as a barcode
// scanner sends them.
void scan(const QString &keys)
{
    for (const QChar c : keys) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, char(c.unicode()));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

class KeyboardTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        window = ShowMdiChild(PurchaseInFrm);
        QApplication::setActiveWindow(window->window());
    }
    void TearDown() override
    {
        CloseAllMdiChildren();
        DocumentTest::TearDown();
    }

    TPurchaseInFrm *window = nullptr;
};

} // namespace

// A new document puts the focus on its number; a new line on its code cell, so a scanned code
// goes straight into the new line, line after line.
TEST_F(KeyboardTest, ScannedCodesAfterNewLineLandInTheNewLines)
{
    window->atNewNote->trigger();
    EXPECT_EQ(QApplication::focusWidget(), window->dedtOrderNo);

    QTableView *table = window->cgdSingle->tableView();
    const QStringList codes{QStringLiteral("6901234567892"), QStringLiteral("T100"), QStringLiteral("K200")};
    for (const QString &code : codes) {
        window->atNew->trigger();
        EXPECT_EQ(QApplication::focusWidget(), table);
        EXPECT_EQ(window->cgdSingle->columnField(table->currentIndex().column()).toLower(), QStringLiteral("material_no"));
        scan(code);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(window->qryDetail->recordCount(), 4);         // the document's blank line and three scanned
    const QStringList names{QStringLiteral("可乐"), QStringLiteral("绿茶"), QStringLiteral("蛋糕")};
    for (int i = 0; i < 3; ++i) {
        const int row = i + 1;
        EXPECT_EQ(window->qryDetail->valueAt(row, window->qryDetail->fieldIndex(QStringLiteral("Material_No"))).toString(),
                  codes[i]);
        EXPECT_EQ(window->qryDetail->valueAt(row, window->qryDetail->fieldIndex(QStringLiteral("Material_Name"))).toString(),
                  names[i]);
    }
}
