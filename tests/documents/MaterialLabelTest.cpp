#include "StockTest.h"

#include "platform/SqlLiteral.h"

namespace {

using MaterialLabelTest = StockTest;

} // namespace

// The label datasets of an order, a stock document and a check sheet: one label per whole unit of
// each line (a part unit makes one, a return counts by its size), in line order; a check sheet's
// labels carry the standard price.
TEST_F(MaterialLabelTest, OneLabelPerUnitOfEachLineInLineOrder)
{
    exec(QStringLiteral("insert into OrderMst(OrderMst_ID, Order_No) values('{O1}', 'GD26010100001')"));
    exec(QStringLiteral("insert into OrderDtl(OrderMst_ID, Material_ID, Unit_ID, Qty, Price) values"
                        "('{O1}', %1, %3, 2, 4), ('{O1}', %2, %3, 0.5, 6)")
             .arg(Sql::quoted(Cola), Sql::quoted(Tea), Sql::quoted(Piece)));
    const QString sale = writeLine(main(), "XF", Dept, Cola, -2, 9);
    main().execute(QStringLiteral("insert into OperateDtl(OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                                  " values(%1, %2, %3, 1.2, 7, 8.4)")
                       .arg(Sql::quoted(sale), Sql::quoted(Tea), Sql::quoted(Piece)));
    const QString sheet = writeCheck(main(), Dept, Tea, 2);

    struct Case { const char *call; QString id; QStringList labels; };
    const Case cases[] = {
        {"usp_OrderMaterial", "{O1}", {"1 6901234567892 4", "2 6901234567892 4", "3 T100 6"}},
        {"usp_OperateMaterial", sale, {"1 6901234567892 9", "2 6901234567892 9", "3 T100 7", "4 T100 7"}},
        {"usp_CheckMaterial", sheet, {"1 T100 3", "2 T100 3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        const RecordsetPtr rows = main().query(QStringLiteral("select * from %1(%2)").arg(QString::fromUtf8(c.call), Sql::quoted(c.id)));
        QStringList labels;
        for (rows->first(); !rows->eof(); rows->next())
            labels << QStringLiteral("%1 %2 %3").arg(rows->text("Label_No"), rows->text("Material_No"),
                                                     QString::number(rows->number("Price")));
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(rows->fieldCount(), 9);
    }
}
