/*
 * Writes stock documents straight into OperateMst, OperateDtl and CheckDtl as hung documents, then
 * posts them through the database procedures, all on a connection the caller chooses. writeHeader
 * derives the direction, partner and target warehouse from the code; writeLine and writeCheck add
 * the one line; post wraps writing and posting in one transaction and turns a non-empty Status
 * into a rollback and an empty result. stockOf and faults read the Store row and the invariants
 * view back on the main connection, which SetUp opens after adding the second warehouse.
 */
#include "StockTest.h"
#include "support/TestDatabase.h"

#include "platform/GuidText.h"
#include "platform/SqlLiteral.h"

// Adds the second warehouse, then opens the connection main() returns; main() must not be used
// before this runs.
void StockTest::SetUp()
{
    DocumentTest::SetUp();
    exec(QStringLiteral("insert into Department(Department_ID, Department_No, Department_Name) values(%1,'B','分店')")
             .arg(Sql::quoted(Branch)));
    m_main = connect();
}

// Each call opens a new session, apart from main(), so a case can hold row locks or post as
// another till would; the caller owns it.
std::unique_ptr<Connection> StockTest::connect()
{
    auto connection = std::make_unique<Connection>();
    connection->setParams(TestDatabase::params(databaseName()));
    return connection;
}

QString StockTest::writeHeader(Connection &c, const QString &code, const QString &dept, const QDate &date)
{
    const QString id = NewGuidText();
    // XF, CK and DB take goods out (-1); GS, RK, PD and any other code add them (+1).
    const int dir = code == "XF" || code == "CK" || code == "DB" ? -1 : 1;
    const QString partner = code == "GS" ? Sql::quoted(Provider) : code == "XF" ? Sql::quoted(Client) : QStringLiteral("null");
    // A transfer goes to the other of the two warehouses: from Dept to Branch, from anything else
    // to Dept.
    const QString toDept = code == "DB" ? Sql::quoted(dept == Dept ? Branch : Dept) : QStringLiteral("null");
    // Operate_No is the code plus the 36 characters of the GUID inside its braces, so each
    // document gets its own number; Is_Hung is true so stock moves only when a procedure posts it.
    c.execute(QStringLiteral("insert into OperateMst(OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date,"
                             " Customer_ID, Discount, Is_Hung, Department_ID, TransferDept_ID, Creator, Create_Time)"
                             " values(%1,%2,'测试',%3,%4,%5,100,true,%6,%7,'张三',localtimestamp(0))")
                  .arg(Sql::quoted(id), Sql::quoted(code + id.mid(1, 36)), QString::number(dir),
                       Sql::quoted(date.toString(Qt::ISODate)), partner, Sql::quoted(dept), toDept));
    return id;
}

QString StockTest::writeLine(Connection &c, const QString &code, const QString &dept, const QString &material,
                             double qty, double price, const QDate &date)
{
    const QString id = writeHeader(c, code, dept, date);
    // Amount is qty times price, so 10 at 4 writes 40.
    c.execute(QStringLiteral("insert into OperateDtl(OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                             " values(%1,%2,%3,%4,%5,%6)")
                  .arg(Sql::quoted(id), Sql::quoted(material), Sql::quoted(Piece), Sql::number(qty),
                       Sql::number(price), Sql::number(qty * price)));
    return id;
}

QString StockTest::writeCheck(Connection &c, const QString &dept, const QString &material, double counted)
{
    const QString id = writeHeader(c, "PD", dept, QDate::currentDate());
    // The book quantity is the Store sum at writing time, 0 when there is no row; the line's Qty
    // is the difference, so counting 7 against a book of 10 writes -3.
    const double book = c.query(QStringLiteral("select coalesce(sum(Qty), 0) as Qty from Store where Department_ID=%1"
                                               " and Material_ID=%2").arg(Sql::quoted(dept), Sql::quoted(material)))
                            ->number(QStringLiteral("Qty"));
    c.execute(QStringLiteral("insert into CheckDtl(OperateMst_ID, Material_ID, Unit_ID, Store_Qty, Check_Qty, Qty)"
                             " values(%1,%2,%3,%4,%5,%6)")
                  .arg(Sql::quoted(id), Sql::quoted(material), Sql::quoted(Piece), Sql::number(book),
                       Sql::number(counted), Sql::number(counted - book)));
    return id;
}

QString StockTest::run(Connection &c, const QString &procedure, const QString &id)
{
    return c.query(QStringLiteral("select Status from %1(%2)").arg(procedure, Sql::quoted(id)))->text(QStringLiteral("Status"));
}

QString StockTest::post(Connection &c, const QString &code, const QString &dept, const QString &material,
                        double qty, double price, const QDate &date)
{
    // PD first builds its check detail and goes on only if that gave an empty Status; DB posts
    // through usp_Transfer, every other code through usp_BaseOperate.
    c.beginTrans();
    try {
        const QString id = code == "PD" ? writeCheck(c, dept, material, qty) : writeLine(c, code, dept, material, qty, price, date);
        QString status = code == "PD" ? run(c, "usp_CreateCheckDetail", id) : QString();
        if (status.isEmpty())
            status = run(c, code == "DB" ? "usp_Transfer" : "usp_BaseOperate", id);
        // A refusal rolls back the header and line as well, so nothing of the refused document
        // stays.
        if (!status.isEmpty()) {
            c.rollbackTrans();
            return QString();
        }
        c.commitTrans();
        return id;
    } catch (...) {
        // The write or procedure may have failed after the transaction had already ended, so
        // rollback runs only while one is open; the error then goes on to the test.
        if (c.inTransaction())
            c.rollbackTrans();
        throw;
    }
}

QString StockTest::reprice(Connection &c, const QString &dept, const QString &material, double price)
{
    const RecordsetPtr row = c.query(QStringLiteral("select Store_ID from Store where Department_ID=%1 and Material_ID=%2")
                                         .arg(Sql::quoted(dept), Sql::quoted(material)));
    // Returns a refusal text itself rather than calling usp_ChangePrice without a row.
    if (row->isEmpty())
        return QStringLiteral("库存已不存在！");
    return c.query(QStringLiteral("select Status from usp_ChangePrice(%1,%2,'张三')")
                       .arg(Sql::quoted(row->text(QStringLiteral("Store_ID"))), Sql::number(price)))
        ->text(QStringLiteral("Status"));
}

double StockTest::stockOf(const QString &dept, const QString &material, const QString &column)
{
    return scalar(QStringLiteral("select %1 from Store where Department_ID=%2 and Material_ID=%3")
                      .arg(column, Sql::quoted(dept), Sql::quoted(material))).toDouble();
}

QStringList StockTest::faults()
{
    QStringList found;
    try {
        // Sorted by row and then text, so whole lists compare equal to expected ones.
        const RecordsetPtr rows = main().query(QStringLiteral("select Fault from uv_StockFault order by Store_ID, Fault"));
        for (rows->first(); !rows->eof(); rows->next())
            found << rows->text(QStringLiteral("Fault"));
    } catch (const std::exception &e) {
        found << QString::fromUtf8(e.what());       // a test goes on with its other checks
    }
    return found;
}
