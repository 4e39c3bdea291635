/*
 * Builds the fixture for the search tests and the helpers they share. SetUp seeds two departments,
 * a provider, a unit and two materials, and logs the user into the first department through
 * PublicObj. The helpers write documents straight into OperateMst/OperateDtl, post them through a
 * stored procedure, read stock back and stage awkward stock states. takeServerAway saves the live
 * connection parameters in m_server and bringServerBack restores them, so the two must be called
 * in that order. TearDown closes every MDI child before the base teardown runs.
 */
#include "SearchTest.h"

#include "frame/MdiChild.h"
#include "frame/Public.h"
#include "platform/AppException.h"
#include "platform/Connection.h"
#include "platform/GuidText.h"
#include "platform/SqlLiteral.h"
#include "support/TestDatabase.h"

#include <QAction>

void SearchTest::SetUp()
{
    DbTest::SetUp();
    exec(QStringLiteral("insert into Department(Department_ID, Department_No, Department_Name)"
                        " values(%1,'A','总店'), (%2,'B','分店')")
             .arg(Sql::quoted(Dept), Sql::quoted(OtherDept)));
    exec(QStringLiteral("insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type, Init_Amount)"
                        " values(%1,'P01','东方食品','供应商',0)")
             .arg(Sql::quoted(Provider)));
    exec(QStringLiteral("insert into Unit(Unit_ID, Unit_Name) values(%1,'瓶')").arg(Sql::quoted(Piece)));
    exec(QStringLiteral("insert into Material(Material_ID, Material_No, Material_Name, Unit_ID, Std_Price, Material_Type)"
                        " values(%1,'C100','可乐',%3,2.5,'原材料'), (%2,'T100','绿茶',%3,3,'原材料')")
             .arg(Sql::quoted(Cola), Sql::quoted(Tea), Sql::quoted(Piece)));
    // The application then acts as if logged into Dept, the same department that stockQty and the
    // default arguments of the helpers use.
    PublicObj->DepartmentID = Dept;
    PublicObj->DepartmentName = QStringLiteral("总店");
    PublicObj->UserName = QStringLiteral("张三");
}

void SearchTest::TearDown()
{
    // Windows a test left open are closed while the test database still exists.
    CloseAllMdiChildren();
    DbTest::TearDown();
}

QString SearchTest::writeDocument(const QString &code, const std::vector<Line> &lines, const QString &department,
                                  int daysAgo)
{
    const QString id = NewGuidText();
    // The number is the code, then "A", then the fixture's counter padded with zeros to 12 digits.
    // For example, the third document of series "GS" gets "GSA000000000003". The counter is never
    // reset within a test, so numbers stay unique.
    const QString number = QStringLiteral("%1A%2").arg(code).arg(++m_documents, 12, 10, QLatin1Char('0'));
    // Every document is written hung, with Store_Dir 1 and the purchase-receipt type whatever
    // `code` is. Its date is today's date minus daysAgo days, so 3 gives three days ago.
    exec(QStringLiteral("insert into OperateMst(OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date,"
                        " Customer_ID, Is_Hung, Department_ID, Creator, Create_Time)"
                        " values(%1,%2,'采购收货',1,localtimestamp(0)::date - %3,%4,true,%5,'张三',localtimestamp(0))")
             .arg(Sql::quoted(id), Sql::quoted(number), QString::number(daysAgo), Sql::quoted(Provider),
                  Sql::quoted(department)));
    // Each line's Amount is qty times price. For example, 4 at 2.5 is stored as 10. Every line
    // uses the Piece unit.
    for (const Line &line : lines)
        exec(QStringLiteral("insert into OperateDtl(OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                            " values(%1,%2,%3,%4,%5,%6)")
                 .arg(Sql::quoted(id), Sql::quoted(line.material), Sql::quoted(Piece), Sql::number(line.qty),
                      Sql::number(line.price), Sql::number(line.qty * line.price)));
    return id;
}

QString SearchTest::writeReceipt(const std::vector<Line> &lines, bool hung, const QString &department)
{
    const QString id = writeDocument(QStringLiteral("GS"), lines, department);
    // Posting succeeds when usp_BaseOperate returns an empty Status. A non-empty status fails the
    // expectation, but the id is still returned.
    if (!hung) {
        EXPECT_EQ(runProcedure(QStringLiteral("usp_BaseOperate"), id), "");
    }
    return id;
}

QString SearchTest::runProcedure(const QString &procedure, const QString &id)
{
    // This returns the procedure's Status as text. Callers treat an empty string as success.
    return scalar(QStringLiteral("select Status from %1(%2)").arg(procedure, Sql::quoted(id))).toString();
}

double SearchTest::stockQty(const QString &material)
{
    // Only stock of the login department Dept is summed. coalesce turns "no stock row" into 0
    // instead of a null.
    return scalar(QStringLiteral("select coalesce(sum(Qty), 0) from Store where Department_ID=%1 and Material_ID=%2")
                      .arg(Sql::quoted(Dept), Sql::quoted(material))).toDouble();
}

namespace {

// This returns subquery text, not a key. Each statement it is spliced into looks up the Store row
// again when that statement runs.
QString stockRowOf(const QString &material, const QString &department)
{
    return QStringLiteral("(select Store_ID from Store where Department_ID=%1 and Material_ID=%2)")
        .arg(Sql::quoted(department), Sql::quoted(material));
}

} // namespace

void SearchTest::leaveProvisional(const QString &material, const QString &department)
{
    const QString row = stockRowOf(material, department);
    // The row is queued for replay from its earliest StoreMove post number. Its price and amount
    // are then raised by 1 and 7. The starting price and amount of its ChangePrice rows are raised
    // the same way, so all of them stay off until the queue is run.
    exec("insert into StoreReplay(Store_ID, From_No) select Store_ID, min(Post_No) from StoreMove where Store_ID="
         + row + " group by Store_ID");
    exec("update Store set Price = Price + 1, Amount = Amount + 7 where Store_ID=" + row);
    exec("update ChangePrice set From_Price = From_Price + 1, From_Amount = From_Amount + 7 where Store_ID=" + row);
}

std::unique_ptr<Connection> SearchTest::holdStockRow(const QString &material, const QString &department)
{
    // This is a second connection to the same test database. The row lock taken by select ... for
    // update lasts as long as the holder's transaction stays open.
    auto holder = std::make_unique<Connection>();
    holder->setParams(TestDatabase::params(databaseName()));
    holder->beginTrans();
    holder->execute("select 1 from Store where Store_ID=" + stockRowOf(material, department) + " for update");
    return holder;
}

void SearchTest::takeServerAway()
{
    // The live parameters are saved first so that bringServerBack can restore them. If
    // bringServerBack were called before this, it would set whatever m_server held at the start.
    m_server = db().params();
    ConnectionParams down = m_server;
    down.host = QStringLiteral("127.0.0.1");
    down.port = QStringLiteral("1");
    db().setParams(down);
}

void SearchTest::bringServerBack()
{
    db().setParams(m_server);
}

QString SearchTest::failure(QAction *action)
{
    return failure([action] { action->trigger(); });
}

QString SearchTest::failure(const std::function<void()> &step)
{
    // Only AppException is caught and turned into its message. An empty result means the step
    // finished without one. Any other exception propagates to the test.
    try {
        step();
    } catch (const AppException &e) {
        return e.message();
    }
    return {};
}

QStringList SearchTest::keys(const RecordsetPtr &rows)
{
    QStringList result;
    // A null recordset yields an empty list. Otherwise the keys come back in row order, with
    // OperateMst_ID looked up for each row.
    if (!rows)
        return result;
    for (int row = 0; row < rows->recordCount(); ++row)
        result << rows->valueAt(row, rows->fieldIndex(QStringLiteral("OperateMst_ID"))).toString();
    return result;
}
