/*
 * Builds the shared fixture for document tests and small readers over it. SetUp seeds a warehouse,
 * two partners, a unit and three materials, and logs the frame user into that warehouse.
 * writeDocument puts a hung document straight into OperateMst and OperateDtl, bypassing windows
 * and procedures. The stock, balance and status helpers read single values back through scalar(),
 * and waitUntilBlocked lets a test wait until another session stalls on a lock.
 */
#include "DocumentTest.h"

#include "frame/Public.h"
#include "platform/GuidText.h"
#include "platform/SqlLiteral.h"

#include <chrono>
#include <thread>

void DocumentTest::SetUp()
{
    DbTest::SetUp();
    exec(QStringLiteral("insert into Department(Department_ID, Department_No, Department_Name) values(%1,'A','总店')")
             .arg(Sql::quoted(Dept)));
    // The provider starts with an opening amount of 100 and the customer with 50.
    exec(QStringLiteral("insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type, Init_Amount)"
                        " values(%1,'P01','东方食品','供应商',100), (%2,'C01','西街超市','客户',50)")
             .arg(Sql::quoted(Provider), Sql::quoted(Client)));
    exec(QStringLiteral("insert into Unit(Unit_ID, Unit_Name) values(%1,'瓶')").arg(Sql::quoted(Piece)));
    // The materials are Cola, Tea (number T100, which tests type into Material_No) and Cake
    // (K200), all in the one unit.
    exec(QStringLiteral("insert into Material(Material_ID, Material_No, Material_Name, Unit_ID, Std_Price, Material_Type)"
                        " values(%1,'6901234567892','可乐',%4,2.5,'原材料'),"
                        " (%2,'T100','绿茶',%4,3,'原材料'),"
                        " (%3,'K200','蛋糕',%4,8,'产成品')")
             .arg(Sql::quoted(Cola), Sql::quoted(Tea), Sql::quoted(Cake), Sql::quoted(Piece)));
    // PublicObj may be null, so the login fields are set only when the frame object exists.
    if (PublicObj) {
        PublicObj->DepartmentID = Dept;
        PublicObj->DepartmentName = QStringLiteral("总店");
        PublicObj->UserName = QStringLiteral("张三");
    }
}

QString DocumentTest::writeDocument(const QString &code, int storeDir, const QString &partner,
                                    const std::vector<Line> &lines, Connection *connection,
                                    double discount, bool cash)
{
    const QString id = NewGuidText();
    // The counter belongs to the fixture instance and is zero-padded to 12 digits. The first "GS"
    // document is numbered GSA000000000001.
    const QString number = QStringLiteral("%1A%2").arg(code).arg(++m_documents, 12, 10, QLatin1Char('0'));
    // Writes on the given connection when there is one, otherwise on the test's own.
    auto run = [&](const QString &sql) {
        if (connection)
            connection->execute(sql);
        else
            exec(sql);
    };
    // The header is always hung and dated today. An empty partner is written as SQL null rather
    // than an empty string.
    run(QStringLiteral("insert into OperateMst(OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date,"
                       " Customer_ID, Discount, Is_Cash, Is_Hung, Department_ID, Creator, Create_Time)"
                       " values(%1,%2,'测试',%3,localtimestamp(0)::date,%4,%5,%6,true,%7,'张三',localtimestamp(0))")
            .arg(Sql::quoted(id), Sql::quoted(number), QString::number(storeDir),
                 partner.isEmpty() ? QStringLiteral("null") : Sql::quoted(partner), Sql::number(discount),
                 Sql::boolean(cash), Sql::quoted(Dept)));
    for (const Line &line : lines) {
        // Each line's amount is qty × price: 3 at 10 is stored as 30. Every line uses the Piece
        // unit.
        run(QStringLiteral("insert into OperateDtl(OperateDtl_ID, OperateMst_ID, Material_ID, Unit_ID, Qty, Price, Amount)"
                           " values(%1,%2,%3,%4,%5,%6,%7)")
                .arg(Sql::quoted(NewGuidText()), Sql::quoted(id), Sql::quoted(line.material), Sql::quoted(Piece),
                     Sql::number(line.qty), Sql::number(line.price), Sql::number(line.qty * line.price)));
    }
    return id;
}

double DocumentTest::stock(const QString &column, const QString &material)
{
    // column is spliced in as a name, not a value, so it must be a Store column. The three callers
    // below pass fixed names.
    return scalar(QStringLiteral("select %1 from Store where Department_ID=%2 and Material_ID=%3")
                      .arg(column, Sql::quoted(Dept), Sql::quoted(material))).toDouble();
}

double DocumentTest::stockQty(const QString &material) { return stock(QStringLiteral("Qty"), material); }
double DocumentTest::stockPrice(const QString &material) { return stock(QStringLiteral("Price"), material); }
double DocumentTest::stockAmount(const QString &material) { return stock(QStringLiteral("Amount"), material); }

double DocumentTest::balance(const QString &partner)
{
    return scalar(QStringLiteral("select udf_CustomerBalance(%1)").arg(Sql::quoted(partner))).toDouble();
}

QString DocumentTest::postStatus(const QString &procedure, const QString &id)
{
    // Reads the Status column of the procedure's result for document id.
    return scalar(QStringLiteral("select Status from %1(%2)").arg(procedure, Sql::quoted(id))).toString();
}

void DocumentTest::waitUntilBlocked()
{
    // Polls up to 2000 times at 10 ms, about 20 seconds. Any session of this database waiting on a
    // lock ends the wait.
    for (int i = 0; i < 2000; ++i) {
        if (scalar("select count(*) from pg_stat_activity where datname=current_database()"
                   " and wait_event_type='Lock'").toInt() > 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Reached only when no session was seen waiting within the polling time.
    FAIL() << "the second session never waited for the first";
}
