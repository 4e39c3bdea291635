#include "DocumentTest.h"
#include "support/UiDriving.h"

#include "documents/PurchaseInFrm.h"
#include "documents/PurchaseOrderFrm.h"
#include "documents/SaleOrderFrm.h"
#include "documents/SaleOutFrm.h"
#include "documents/StoreCheckExFrm.h"
#include "documents/StoreInFrm.h"
#include "documents/StoreOutFrm.h"
#include "documents/TransferFrm.h"
#include "masterdata/MaterialFrm.h"
#include "platform/GridView.h"
#include "platform/SqlLiteral.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

// A double click as the windowing system delivers it: press, release, a second press that is
// also a double click, release.
void doubleClick(QWidget *widget, QPoint pos)
{
    QWidget *top = widget->window();
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, pos));
}

// The picker as a clerk uses it: a moment to look (longer than a double click lasts), the good
// found by a part of its name, then a click on "增加并返回(R)". Meanwhile no cell editor of the
// document's grid has opened behind it.
void pickWhenShown(const QString &name, GridView *behind)
{
    WhenModal<TMaterialFrm>([name, behind](TMaterialFrm &picker) {
        QTest::qWait(QApplication::doubleClickInterval() * 2);
        EXPECT_FALSE(behind->isEditing()) << "a cell editor opened behind the picker";
        picker.edtMaterialName->setText(name);
        QTest::keyClick(picker.edtMaterialName, Qt::Key_Return);
        for (QPushButton *button : picker.findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("增加并返回(R)"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
        if (picker.isVisible()) {
            ADD_FAILURE() << "the picker stayed open";
            picker.reject();
        }
    });
}

class LineEntryTest : public DocumentTest
{
protected:
    void TearDown() override
    {
        CloseAllMdiChildren();
        DocumentTest::TearDown();
    }

    template <class T> T *open(T *&instance)
    {
        T *window = ShowMdiChild(instance);
        QApplication::setActiveWindow(window->window());
        EXPECT_EQ(ErrorOf([window] { window->atNewNote->trigger(); }), "");
        return window;
    }

    static QModelIndex cell(TDocumentFrm *window, int row, const QString &field)
    {
        return window->cgdSingle->model()->index(row, window->cgdSingle->columnOf(field));
    }
    static QPoint centre(TDocumentFrm *window, int row, const QString &field)
    {
        return window->cgdSingle->tableView()->visualRect(cell(window, row, field)).center();
    }
    static QString text(TDocumentFrm *window, int row, const QString &field)
    {
        return window->qryDetail->valueAt(row, window->qryDetail->fieldIndex(field)).toString();
    }
    static QWidget *viewport(TDocumentFrm *window) { return window->cgdSingle->tableView()->viewport(); }

    // Every line in the window holds its own key, the header's key and empty colour and spec.
    static void expectLineDefaults(TDocumentFrm *window, const QString &headerKey = QStringLiteral("OperateMst_ID"),
                                   const QString &lineKey = QStringLiteral("OperateDtl_ID"))
    {
        const QString header = window->qryMaster->text(headerKey);
        for (const QString &field : {headerKey, lineKey, QStringLiteral("Color"), QStringLiteral("Spec")})
            ASSERT_TRUE(window->qryDetail->hasField(field)) << field.toStdString();
        QStringList keys;
        for (int row = 0; row < window->qryDetail->recordCount(); ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(text(window, row, lineKey).size(), 38);
            EXPECT_EQ(text(window, row, headerKey), header);
            for (const char *field : {"Color", "Spec"})
                EXPECT_FALSE(window->qryDetail->valueAt(row, window->qryDetail->fieldIndex(QLatin1String(field))).isNull())
                    << field;
            keys << text(window, row, lineKey);
        }
        keys.removeDuplicates();
        EXPECT_EQ(keys.size(), window->qryDetail->recordCount());
    }

    void chooseProvider(TPurchaseInFrm *window)
    {
        const int index = window->lcbCustomerNo->findData(Provider);
        ASSERT_GE(index, 0);
        window->lcbCustomerNo->setCurrentIndex(index);
        emit window->lcbCustomerNo->activated(index);
    }

    // The stored lines of the receipt: material, unit, quantity, colour and spec, in line order;
    // a line without its keys reads "no keys".
    QString storedLines(const QString &header)
    {
        return scalar(QStringLiteral("select string_agg(case when OperateDtl_ID is null or OperateMst_ID is null"
                                     " then 'no keys' else Material_ID || ' ' || Unit_ID || ' ' || Qty::float8"
                                     " || ' [' || Color || '/' || Spec || ']' end, ', ' order by Record_Number)"
                                     " from OperateDtl where OperateMst_ID=%1").arg(Sql::quoted(header)))
            .toString();
    }
    QString stored(const QString &material, double qty)
    {
        return material + ' ' + Piece + ' ' + QString::number(qty) + QStringLiteral(" [/]");
    }
};

} // namespace

// A clerk starts a receipt, picks the provider and double-clicks the code cell of the blank line
// that is current; the picker adds green tea. The blank line stays as it was, the tea comes on
// a new line, and the receipt with a second line typed into the blank one is saved whole.
TEST_F(LineEntryTest, ReceiptLineAddedByDoubleClickOnTheCurrentCodeCellKeepsItsKeys)
{
    TPurchaseInFrm *window = open(PurchaseInFrm);
    chooseProvider(window);
    pickWhenShown(QStringLiteral("绿茶"), window->cgdSingle);
    doubleClick(viewport(window), centre(window, 0, QStringLiteral("Material_No")));
    QCoreApplication::processEvents();

    ASSERT_EQ(window->qryDetail->recordCount(), 2);
    EXPECT_FALSE(window->cgdSingle->isEditing());
    EXPECT_EQ(window->qryDetail->recNo(), 1);
    EXPECT_EQ(text(window, 0, QStringLiteral("Material_No")), "");
    EXPECT_EQ(text(window, 1, QStringLiteral("Material_Name")), "绿茶");
    EXPECT_EQ(text(window, 1, QStringLiteral("Qty")), "1");
    EXPECT_EQ(text(window, 1, QStringLiteral("Amount")), "3");
    expectLineDefaults(window);

    EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Material_No"), QStringLiteral("6901234567892"));
    EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Qty"), QStringLiteral("2"));
    EXPECT_EQ(ErrorOf([window] { window->atSave->trigger(); }).toStdString(), "");
    EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("单据已保存！")});
    EXPECT_EQ(storedLines(window->qryMaster->text(QStringLiteral("OperateMst_ID"))).toStdString(),
              (stored(Cola, 2) + ", " + stored(Tea, 1)).toStdString());
}

// The other ways a line comes in, by the picker from the blank area or by 增加 with a code still
// in its cell editor: each line keeps its keys and what was typed into it, and the receipt is
// saved whole.
TEST_F(LineEntryTest, EveryWayALineComesInKeepsTheLinesApart)
{
    struct Case
    {
        const char *name;
        std::function<void(TPurchaseInFrm *)> add;    // on a new receipt, its blank line current
        QStringList codes;                            // of the two lines afterwards
        std::function<void(TPurchaseInFrm *)> finish; // what the clerk types before saving
        std::function<QString()> stored;
    };
    const std::vector<Case> cases{
        {"picker, double click on the blank area below the lines",
         [](TPurchaseInFrm *window) {
             pickWhenShown(QStringLiteral("绿茶"), window->cgdSingle);
             doubleClick(viewport(window), QPoint(20, viewport(window)->height() - 10));
         },
         {"", "T100"},
         [](TPurchaseInFrm *window) {
             EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Material_No"), QStringLiteral("6901234567892"));
             EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Qty"), QStringLiteral("2"));
         },
         [this] { return stored(Cola, 2) + ", " + stored(Tea, 1); }},
        {"增加 with a code still in the cell editor",
         [](TPurchaseInFrm *window) {
             TypeText(OpenCellEditor(window->cgdSingle, 0, QStringLiteral("Material_No")), QStringLiteral("T100"));
             window->atNew->trigger();
         },
         {"T100", "T100"},
         [](TPurchaseInFrm *window) {
             EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Qty"), QStringLiteral("2"));
             EnterIntoCell(window->cgdSingle, 1, QStringLiteral("Qty"), QStringLiteral("1"));
         },
         [this] { return stored(Tea, 2) + ", " + stored(Tea, 1); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs().clear();
        CloseAllMdiChildren();
        TPurchaseInFrm *window = open(PurchaseInFrm);
        chooseProvider(window);
        c.add(window);
        QCoreApplication::processEvents();
        ASSERT_EQ(window->qryDetail->recordCount(), 2);
        EXPECT_EQ(window->qryDetail->recNo(), 1);
        for (int row = 0; row < 2; ++row)
            EXPECT_EQ(text(window, row, QStringLiteral("Material_No")), c.codes.at(row));
        expectLineDefaults(window);
        c.finish(window);
        EXPECT_EQ(ErrorOf([window] { window->atSave->trigger(); }).toStdString(), "");
        EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("单据已保存！")});
        EXPECT_EQ(storedLines(window->qryMaster->text(QStringLiteral("OperateMst_ID"))).toStdString(),
                  c.stored().toStdString());
    }
}

// 保存 pressed while a quantity is still in its cell editor: the quantity counts, and the checks
// still walk every line from the first, so a blank first line is refused, not sent to the server.
TEST_F(LineEntryTest, SaveWithAQuantityStillInTheEditorChecksEveryLine)
{
    TPurchaseInFrm *window = open(PurchaseInFrm);
    chooseProvider(window);
    window->atNew->trigger();
    EnterIntoCell(window->cgdSingle, 1, QStringLiteral("Material_No"), QStringLiteral("T100"));
    TypeText(OpenCellEditor(window->cgdSingle, 1, QStringLiteral("Qty")), QStringLiteral("5"));

    EXPECT_EQ(ErrorOf([window] { window->atSave->trigger(); }).toStdString(), "商品名称不允许为空！");
    EXPECT_EQ(window->qryDetail->recNo(), 0);
    EXPECT_EQ(text(window, 1, QStringLiteral("Qty")), "5");
    EXPECT_EQ(count(QStringLiteral("OperateDtl")), 0);

    EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Material_No"), QStringLiteral("6901234567892"));
    TypeText(OpenCellEditor(window->cgdSingle, 0, QStringLiteral("Qty")), QStringLiteral("2"));
    EXPECT_EQ(ErrorOf([window] { window->atSave->trigger(); }).toStdString(), "");
    EXPECT_EQ(storedLines(window->qryMaster->text(QStringLiteral("OperateMst_ID"))).toStdString(),
              (stored(Cola, 2) + ", " + stored(Tea, 5)).toStdString());
}

// Every document window adds the picked good as the receipt does: on a new line of its own, with
// its keys, the blank line it started with left as it was.
TEST_F(LineEntryTest, EveryDocumentWindowTakesThePickedGoodOnANewLine)
{
    struct Window
    {
        const char *name;
        std::function<TDocumentFrm *()> open;
        QString headerKey = QStringLiteral("OperateMst_ID");
        QString lineKey = QStringLiteral("OperateDtl_ID");
    };
    const std::vector<Window> windows{
        {"批发出货", [this] { return open(SaleOutFrm); }},
        {"采购订单", [this] { return open(PurchaseOrderFrm); }, QStringLiteral("OrderMst_ID"), QStringLiteral("OrderDtl_ID")},
        {"批发订单", [this] { return open(SaleOrderFrm); }, QStringLiteral("OrderMst_ID"), QStringLiteral("OrderDtl_ID")},
        {"入库", [this] { return open(StoreInFrm); }},
        {"出库", [this] { return open(StoreOutFrm); }},
        {"商品盘点", [this] { return open(StoreCheckExFrm); }, QStringLiteral("OperateMst_ID"), QStringLiteral("CheckDtl_ID")},
        {"调拨", [this] { return open(TransferFrm); }},
    };
    for (const Window &kind : windows) {
        SCOPED_TRACE(kind.name);
        TDocumentFrm *window = kind.open();
        pickWhenShown(QStringLiteral("绿茶"), window->cgdSingle);
        doubleClick(viewport(window), centre(window, 0, QStringLiteral("Material_No")));
        QCoreApplication::processEvents();
        ASSERT_EQ(window->qryDetail->recordCount(), 2);
        EXPECT_EQ(window->qryDetail->recNo(), 1);
        EXPECT_EQ(text(window, 0, QStringLiteral("Material_No")), "");
        EXPECT_EQ(text(window, 1, QStringLiteral("Material_Name")), "绿茶");
        expectLineDefaults(window, kind.headerKey, kind.lineKey);
        CloseAllMdiChildren();
    }
}

// A clerk corrects the price of the good in the picker and, the price still in its cell editor,
// clicks 增加并返回: the good is saved with that price and the new line carries it.
TEST_F(LineEntryTest, PickerTakesThePriceStillInItsCellEditor)
{
    TPurchaseInFrm *window = open(PurchaseInFrm);
    WhenModal<TMaterialFrm>([](TMaterialFrm &picker) {
        picker.edtMaterialName->setText(QStringLiteral("绿茶"));
        QTest::keyClick(picker.edtMaterialName, Qt::Key_Return);
        if (auto *price = qobject_cast<QLineEdit *>(OpenCellEditor(picker.cgdMaterial, 0, QStringLiteral("Std_Price")))) {
            price->selectAll();
            TypeText(price, QStringLiteral("4"));
        }
        picker.atAddClose->trigger();
    });
    doubleClick(viewport(window), QPoint(20, viewport(window)->height() - 10));

    ASSERT_EQ(window->qryDetail->recordCount(), 2);
    EXPECT_EQ(text(window, 1, QStringLiteral("Price")), "4");
    EXPECT_EQ(scalar(QStringLiteral("select Std_Price::float8 from Material where Material_ID=%1").arg(Sql::quoted(Tea)))
                  .toDouble(), 4);
}

// A code cell opened and left as it was is no change: the line keeps the price typed for it,
// where the look-up used to run again and put back the standard price.
TEST_F(LineEntryTest, ACodeCellLeftAsItWasKeepsItsLine)
{
    TPurchaseInFrm *window = open(PurchaseInFrm);
    EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Material_No"), QStringLiteral("T100"));
    EnterIntoCell(window->cgdSingle, 0, QStringLiteral("Price"), QStringLiteral("9"));
    QTableView *table = window->cgdSingle->tableView();
    table->setFocus();
    table->setCurrentIndex(cell(window, 0, QStringLiteral("Material_No")));
    QTest::keyClick(table, Qt::Key_F2);
    ASSERT_TRUE(window->cgdSingle->isEditing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->cgdSingle->isEditing());
    EXPECT_EQ(text(window, 0, QStringLiteral("Material_Name")), QStringLiteral("绿茶"));
    EXPECT_EQ(text(window, 0, QStringLiteral("Price")), QStringLiteral("9"));
}
