/*
 * Checks the lookups of the shared PublicObj against a test database: material prices by price
 * class under the promotion rule, stock of the login warehouse, server time with its local-clock
 * fallback, the cash box write, capital digits, line splitting and version text. Each test seeds
 * rows through DbTest's exec, sets the PublicObj field the lookup reads (IsPromotion, DepartmentID
 * or IsSupportBox) and compares the result. The offline variant builds the data module itself,
 * after pointing the server name elsewhere.
 */
#include "support/DbTest.h"

#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/Settings.h"
#include "platform/SqlLiteral.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Adds a helper that writes one Material row whose ordinary prices are fixed, so every price class
// has a known number to expect.
class LookupTest : public DbTest
{
protected:
    // A material with every price class filled: 1, 10, 9, 8, 7, 6, 5.
    void addMaterial(const QString &id, const QVariant &promotionPrice, const QVariant &start, const QVariant &finish)
    {
        // Turns a date bound into SQL: an invalid QVariant becomes null, a QDateTime keeps its
        // time to the second and anything else is cut to a date. A test can therefore put a
        // promotion edge inside today, for example QDateTime(today, 23:59:59) is written as
        // today's date with 23:59:59.
        auto literal = [](const QVariant &value) {
            if (!value.isValid())
                return QStringLiteral("null");
            return Sql::quoted(value.typeId() == QMetaType::QDateTime ? value.toDateTime().toString("yyyy-MM-dd HH:mm:ss")
                                                                      : value.toDate().toString("yyyy-MM-dd"));
        };
        // Material_ID and Material_No both get the quoted id. The promotion price goes in unquoted
        // as a number, or as null when it is invalid.
        exec(QStringLiteral("insert into Material (Material_ID, Material_No, Std_Price, Retail_Price, Member_Price,"
                            " Wholesale_Price, Wholesale1_Price, Wholesale2_Price, Wholesale3_Price,"
                            " Promotion_Price, Start_Date, Finish_Date)"
                            " values (%1, %1, 1, 10, 9, 8, 7, 6, 5, %2, %3, %4)")
                 .arg(Sql::quoted(id), promotionPrice.isValid() ? promotionPrice.toString() : "null",
                      literal(start), literal(finish)));
    }
};

TEST_F(LookupTest, PriceClassesAndThePromotionRule)
{
    const QDate today = QDate::currentDate();
    // Runs from three days ago to today, so the finish day itself still counts as inside the
    // promotion.
    addMaterial("ENDS_TODAY", 4, today.addDays(-3), today);
    addMaterial("STARTS_TOMORROW", 4, today.addDays(1), today.addDays(5));
    addMaterial("NOT_LOWER", 12, today, today);
    addMaterial("NO_FINISH", 4, today, QVariant());
    addMaterial("EMPTY_PROMOTION", QVariant(), today, today);
    addMaterial("ZERO_PROMOTION", 0, today, today);
    addMaterial("ENDED", 4, today.addDays(-9), today.addDays(-1));
    // Starts at the last second of today, so at any earlier moment of today it has not started
    // yet.
    addMaterial("STARTS_LATER_TODAY", 4, QDateTime(today, QTime(23, 59, 59)), today.addDays(5));
    // Ends at the last second of today, so it is still running now.
    addMaterial("ENDS_LATER_TODAY", 4, today.addDays(-1), QDateTime(today, QTime(23, 59, 59)));

    struct Case { const char *id; unsigned priceClass; bool promotion; double price; };
    // Class 0 is Std_Price 1. Classes 1 and 2 give the promotion price 4 only when promotion is
    // on, the window covers now and 4 is below their own price; otherwise Retail 10 or Member 9.
    // Classes 3 to 6 give the wholesale prices 8 to 5 whatever the promotion. Class 7, an unknown
    // id and an empty id give 0. NOT_LOWER shows a promotion of 12 losing to 10 and 9, and a null
    // or zero promotion, a missing finish or a window outside now changes nothing.
    const std::vector<Case> cases{
        {"ENDS_TODAY", 0, true, 1},
        {"ENDS_TODAY", 1, true, 4},
        {"ENDS_TODAY", 2, true, 4},
        {"ENDS_TODAY", 3, true, 8},
        {"ENDS_TODAY", 4, true, 7},
        {"ENDS_TODAY", 5, true, 6},
        {"ENDS_TODAY", 6, true, 5},
        {"ENDS_TODAY", 7, true, 0},
        {"ENDS_TODAY", 1, false, 10},
        {"ENDS_TODAY", 2, false, 9},
        {"STARTS_TOMORROW", 1, true, 10},
        {"NOT_LOWER", 1, true, 10},
        {"NOT_LOWER", 2, true, 9},
        {"NO_FINISH", 1, true, 10},
        {"EMPTY_PROMOTION", 1, true, 10},
        {"EMPTY_PROMOTION", 2, true, 9},
        {"ZERO_PROMOTION", 1, true, 10},
        {"ENDED", 2, true, 9},
        {"STARTS_LATER_TODAY", 1, true, 10},
        {"ENDS_LATER_TODAY", 1, true, 4},
        {"NO_SUCH", 1, true, 0},
        {"", 1, true, 0},
    };
    for (const Case &c : cases) {
        // GetMaterialPrice reads IsPromotion, so it is set for each case; the streamed text names
        // the failing case.
        PublicObj->IsPromotion = c.promotion;
        EXPECT_DOUBLE_EQ(PublicObj->GetMaterialPrice(c.id, c.priceClass), c.price)
            << c.id << " class " << c.priceClass << " promotion " << c.promotion;
    }
}

TEST_F(LookupTest, MaterialIdHoldingQuotesStaysALiteral)
{
    // The id holds a quote and a comment marker. Class 3 must still give 8, and the table must
    // still hold its single row, which shows the id was compared as a value.
    addMaterial("x'; drop table Material; --", QVariant(), QVariant(), QVariant());
    PublicObj->IsPromotion = false;
    EXPECT_DOUBLE_EQ(PublicObj->GetMaterialPrice("x'; drop table Material; --", 3), 8);
    EXPECT_EQ(count("Material"), 1);
}

TEST_F(LookupTest, StockQuantityOfTheLoginWarehouse)
{
    // Color and spec of one Store row are empty strings rather than null, so the lookup has to
    // match empty text.
    exec("insert into Material (Material_ID, Material_No) values ('{M1}', 'M1')");
    exec("insert into Store (Department_ID, Material_ID, Color, Spec, Qty) values"
         " ('{D1}', '{M1}', '', '', 5), ('{D1}', '{M1}', '红', 'XL', 2.5), ('{D2}', '{M1}', '', '', 40)");
    struct Case { QString department, material, color, spec; double qty; };
    // Quantities come only from rows of DepartmentID: spec xl finds the row stored as XL, a color
    // with no matching spec gives 0, another warehouse gives its own 40, and an unknown warehouse
    // or an empty material gives 0.
    const std::vector<Case> cases{
        {"{D1}", "{M1}", "", "", 5},
        {"{D1}", "{M1}", "红", "xl", 2.5},
        {"{D1}", "{M1}", "红", "", 0},
        {"{D2}", "{M1}", "", "", 40},
        {"{D3}", "{M1}", "", "", 0},
        {"{D1}", "", "", "", 0},
    };
    for (const Case &c : cases) {
        PublicObj->DepartmentID = c.department;
        EXPECT_DOUBLE_EQ(PublicObj->GetStockQty(c.material, c.color, c.spec), c.qty)
            << c.department.toStdString() << c.color.toStdString() << c.spec.toStdString();
    }
}

TEST_F(LookupTest, StockQuantityWithoutWarehouseDoesNotTouchTheDatabase)
{
    // The shared query's SQL is set to a marker first; if it is still the marker afterwards, no
    // statement was prepared for an empty warehouse.
    CommonDm->qryPublic.setSql("marker");
    PublicObj->DepartmentID.clear();
    EXPECT_DOUBLE_EQ(PublicObj->GetStockQty("{M1}", "", ""), 0);
    EXPECT_EQ(CommonDm->qryPublic.sql(), "marker");
}

TEST_F(LookupTest, ServerTimeIsTheServersClock)
{
    // The server's time cut to whole seconds; the value read must have no milliseconds and lie 0
    // to 60 seconds later.
    const QDateTime server = scalar("select localtimestamp(0)").toDateTime();
    const QDateTime read = PublicObj->GetServerTime();
    ASSERT_TRUE(read.isValid());
    EXPECT_EQ(read.time().msec(), 0);
    EXPECT_LE(server.secsTo(read), 60);
    EXPECT_GE(server.secsTo(read), 0);
}

class LookupOfflineTest : public LookupTest
{
protected:
    // Keeps the fixture from starting the data module, so the test can change the server name
    // before createDataModule.
    bool startDataModule() const override { return false; }
};

TEST_F(LookupOfflineTest, ServerTimeFallsBackToTheLocalClockSilently)
{
    Settings::setValue(Settings::ServerNameKey, QStringLiteral("127.0.0.1\\1"));
    createDataModule();
    dialogs().clear();
    // One second earlier, so a fallback time taken in the same second still passes.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QDateTime read = PublicObj->GetServerTime();
    EXPECT_GE(read, before);
    // The fallback shows no dialog, while a price lookup on the same dead connection throws an
    // AppException with the connection message.
    EXPECT_TRUE(dialogs().texts().isEmpty());
    try {
        PublicObj->GetMaterialPrice("{M1}", 1);
        ADD_FAILURE() << "no error";
    } catch (const AppException &error) {
        EXPECT_EQ(error.message(), "连接服务器失败，请检查服务器是否已启动！");
    }
}

TEST_F(LookupTest, CashBoxGetsTheFiveBytesOnlyWhenSupported)
{
    QTemporaryDir dir;
    const QString device = dir.filePath("lp0");
    // An ordinary empty file stands in for the port; its size shows whether anything was written.
    QFile(device).open(QIODevice::WriteOnly);
    Settings::setValue("Devices/CashBox", device);

    PublicObj->IsSupportBox = false;
    PublicObj->OpenCashBox();
    EXPECT_EQ(QFileInfo(device).size(), 0);

    PublicObj->IsSupportBox = true;
    PublicObj->OpenCashBox();
    QFile written(device);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // With support on, exactly these five bytes are written once.
    EXPECT_EQ(written.readAll(), QByteArray::fromHex("1B70006464"));

    // No device: nothing shown, nothing created.
    const QString missing = dir.filePath("no-port");
    Settings::setValue("Devices/CashBox", missing);
    PublicObj->OpenCashBox();
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_TRUE(dialogs().texts().isEmpty());
}

TEST_F(LookupTest, CapitalDigits)
{
    // Digits 0 to 9 map one to one; the minus, the letter, the dot and the space all fall back to
    // the capital of 0.
    const QString digits = "0123456789-a. ";
    const QStringList capitals{"零", "壹", "贰", "叄", "肆", "伍", "陆", "柒", "捌", "玖", "零", "零", "零", "零"};
    for (int i = 0; i < digits.size(); ++i)
        EXPECT_EQ(PublicObj->DigitToCapital(digits.at(i)), capitals.at(i)) << i;
}

TEST_F(LookupTest, SplitLinesCutsTenBytePieces)
{
    struct Case { QString text, lines; };
    // Lines hold at most ten bytes, a Chinese character counting two and a Latin letter one,
    // joined by CRLF with none at the end. Six characters make 12 bytes, so five go on the first
    // line and one on the second. In the last case A plus four characters is 9 bytes; the next
    // would make 11, so the line ends at 9.
    const std::vector<Case> cases{
        {"", ""},
        {"商品资料管理", "商品资料管\r\n理"},
        {"一二三四五六七八九十甲乙", "一二三四五\r\n六七八九十\r\n甲乙"},
        {"一二三四五", "一二三四五"},
        {"ABCDEFGHIJKL", "ABCDEFGHIJ\r\nKL"},
        {"A商品资料管理", "A商品资料\r\n管理"},        // a character is never cut in two
    };
    for (const Case &c : cases)
        EXPECT_EQ(PublicObj->SplitLines(c.text), c.lines) << c.text.toStdString();
}

TEST_F(LookupTest, VersionText)
{
    // The version of the test executable is read the same way as the application's own version; a
    // file without version data gives an empty text and a missing file gives -1.
    EXPECT_EQ(PublicObj->GetAppVersion(), "3.0.0.1");
    EXPECT_EQ(GetFileVersionText(QCoreApplication::applicationFilePath()), "3.0.0.1");
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.txt");
    QFile(plain).open(QIODevice::WriteOnly);
    EXPECT_EQ(GetFileVersionText(plain), "");
    EXPECT_EQ(GetFileVersionText(dir.filePath("missing")), "-1");
}
