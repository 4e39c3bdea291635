// Speed of the cash book, cashier results and transfer searches on a year of data: 200,000
// documents with 1,000,000 lines and 50,000 cash entries. For one month, each window's own
// statement, the window's action end to end and the bare SQL of the same rows are timed; the
// median of five runs is printed.

#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include "checkout/CashInComeFrm.h"
#include "checkout/CashSearchFrm.h"
#include "checkout/SellerTotalFrm.h"
#include "frame/CommonDm.h"
#include "frame/GlobalObjects.h"
#include "frame/MdiChild.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "platform/Settings.h"
#include "searches/TransferInSearchFrm.h"
#include "searches/TransferOutSearchFrm.h"

#include <QAction>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const char *const Dept = "{D0000000-0000-0000-0000-000000000000}";

// Documents 1..150000 are till sales, then back-office deliveries, receipts, stock-ins and
// -outs, transfers out and their transfer-in halves; five lines each, every tenth checkout
// sale with a return line; one in fifty documents hung (transfers never). Dates spread over
// 2025, times over the shop's day.
const char *const Generator = R"SQL(
begin;
select udf_SetDocumentGate(true);
insert into Department (Department_ID, Department_No, Department_Name)
select '{D0000000-0000-0000-0000-00000000000' || d || '}', chr(65 + d), '仓库' || d from generate_series(0, 2) d;
insert into Unit (Unit_ID, Unit_Name) values ('{U0000000-0000-0000-0000-000000000000}', '个');
insert into Customer (Customer_ID, Customer_No, Customer_Name, Customer_Type)
values ('{00000000-0000-0000-0000-000000000000}', '0', '零售', '客户');
insert into Customer (Customer_ID, Customer_No, Customer_Name, Customer_Type)
select '{C0000000-0000-0000-0000-' || lpad(c::text, 12, '0') || '}', 'C' || c, '客户' || c,
       case when c <= 200 then '客户' else '供应商' end
  from generate_series(1, 250) c;
insert into Material (Material_ID, Material_No, Material_Name, Unit_ID, Std_Price, Retail_Price)
select '{M0000000-0000-0000-0000-' || lpad(m::text, 12, '0') || '}', 'M' || m, '商品' || m,
       '{U0000000-0000-0000-0000-000000000000}', 1 + m % 40, 2 + m % 50
  from generate_series(0, 1999) m;

create temporary table g on commit drop as
select i,
       case when i <= 150000 then 'XF' when i <= 165000 then 'XF' when i <= 180000 then 'GS'
            when i <= 188000 then (case when i % 2 = 0 then 'RK' else 'CK' end)
            when i <= 194000 then 'DB' else 'DR' end as code,
       i <= 150000 as till,
       date '2025-01-01' + ((case when i > 194000 then i - 6000 else i end) * 7919) % 365 as day,
       (case when i > 194000 then i - 6000 else i end) % 3 as dept
  from generate_series(1, 200000) i;

insert into OperateMst (OperateMst_ID, Operate_No, Operate_Type, Store_Dir, Operate_Date, Customer_ID, Discount,
                        Is_Cash, Is_Hung, Department_ID, TransferDept_ID, Operator, Original_No, Creator,
                        Create_Time, Gathering, Card_No)
select '{' || lpad(to_hex(i), 8, '0') || '-0000-4000-8000-000000000000}',
       code || chr(65 + (case when code = 'DR' then (dept + 1) % 3 else dept end)) || to_char(day, 'YYMMDD')
            || lpad(i::text, 7, '0'),
       case code when 'XF' then '销售发货' when 'GS' then '采购收货' when 'RK' then '其他入库'
                 when 'CK' then '其他出库' when 'DB' then '调拨出' else '调拨入' end,
       case when code in ('XF', 'CK', 'DB') then -1 else 1 end,
       day,
       case when till then '{00000000-0000-0000-0000-000000000000}'
            when code = 'XF' then '{C0000000-0000-0000-0000-' || lpad((1 + i % 200)::text, 12, '0') || '}'
            when code = 'GS' then '{C0000000-0000-0000-0000-' || lpad((201 + i % 50)::text, 12, '0') || '}' end,
       case when i % 7 = 0 then 95 else 100 end,
       till,
       code not in ('DB', 'DR') and i % 50 = 0,
       '{D0000000-0000-0000-0000-00000000000' || (case when code = 'DR' then (dept + 1) % 3 else dept end) || '}',
       case when code = 'DB' then '{D0000000-0000-0000-0000-00000000000' || (dept + 1) % 3 || '}'
            when code = 'DR' then '{D0000000-0000-0000-0000-00000000000' || dept || '}' end,
       '', case when code = 'DR' then 'DB' || chr(65 + dept) || to_char(day, 'YYMMDD') || lpad((i - 6000)::text, 7, '0') end,
       '收银员' || (i % 6),
       day + time '08:00' + (i % 50400) * interval '1 second',
       case when till and i % 50 <> 0 then 100 end,
       case when till then '' end
  from g;

insert into OperateDtl (OperateMst_ID, Material_ID, Unit_ID, Color, Spec, Qty, Price, Amount, Rebate, Cost_Price)
select '{' || lpad(to_hex(i), 8, '0') || '-0000-4000-8000-000000000000}',
       '{M0000000-0000-0000-0000-' || lpad(((i * 31 + k * 17) % 2000)::text, 12, '0') || '}',
       '{U0000000-0000-0000-0000-000000000000}', '', '',
       q.qty, q.price, q.qty * q.price, case when till then 100 end,
       case when i % 50 <> 0 or code in ('DB', 'DR') then q.price end
  from g
 cross join generate_series(1, 5) k
 cross join lateral (select (case when till and k = 5 and i % 10 = 0 then -1 else 1 end) * (1 + (i + k) % 5) as qty,
                            (1 + (i + k) % 50)::numeric as price) q;

insert into Cash (Direction, Operate_Date, Summary, Amount, Creator, Create_Time)
select case when c % 3 = 0 then -1 else 1 end, date '2025-01-01' + (c * 7919) % 365,
       '摘要' || (c % 40), 1 + c % 500, '收银员' || (c % 6),
       date '2025-01-01' + (c * 7919) % 365 + time '08:00' + (c % 50400) * interval '1 second'
  from generate_series(1, 50000) c;
select udf_SetDocumentGate(false);
commit;
analyze;
)SQL";

double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// Milliseconds of the median of five runs, after one run to warm the caches.
double timeOf(const std::function<void()> &step)
{
    step();
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        step();
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(runs);
}

struct Measure
{
    const char *name;
    QString statement;                  // the window's own statement
    std::function<void()> action;       // the window's action, end to end
    QString bare;                       // the same rows written straight over the tables
};

const QString From = QStringLiteral("'2025-6-1'");
const QString To = QStringLiteral("'2025-6-30'");

QString month(const char *column)
{
    const QString c = QLatin1String(column);
    return c + QStringLiteral(">=") + From + QStringLiteral(" and ") + c + QStringLiteral("<=") + To;
}

void browseJune(TSingleSearchFrm *w)
{
    w->deFromDate->setDate(QDate(2025, 6, 1));
    w->deToDate->setDate(QDate(2025, 6, 30));
    w->atBrowse->trigger();
}

void browseJune(TDocumentSearchFrm *w, TDocumentSearchFrm::Page page)
{
    w->pcView->setCurrentIndex(page);
    w->deFromDate->setDate(QDate(2025, 6, 1));
    w->deToDate->setDate(QDate(2025, 6, 30));
    w->atBrowse->trigger();
}

QString transferBare(bool out, bool lines)
{
    const QString code = out ? QStringLiteral("'DB'") : QStringLiteral("'DR'");
    if (!lines)
        return QStringLiteral("select m.*, d.Department_Name, t.Department_Name as TransferDept_Name,"
                              " (select sum(l.Qty) from OperateDtl l where l.OperateMst_ID=m.OperateMst_ID) as Qty,"
                              " (select sum(l.Amount) from OperateDtl l where l.OperateMst_ID=m.OperateMst_ID) as Amount"
                              " from OperateMst m left join Department d on d.Department_ID=m.Department_ID"
                              " left join Department t on t.Department_ID=m.TransferDept_ID"
                              " where m.Code_Type=") + code + QStringLiteral(" and m.Department_ID='") + QLatin1String(Dept)
            + QStringLiteral("' and ") + month("m.Operate_Date") + QStringLiteral(" order by m.Operate_No desc");
    return QStringLiteral("select m.OperateMst_ID, m.Operate_No, m.Operate_Date, l.Record_Number, mt.Material_No,"
                          " mt.Material_Name, u.Unit_Name, l.Qty, l.Price, l.Amount"
                          " from OperateMst m join OperateDtl l on l.OperateMst_ID=m.OperateMst_ID"
                          " left join Material mt on mt.Material_ID=l.Material_ID left join Unit u on u.Unit_ID=l.Unit_ID"
                          " where m.Code_Type=") + code + QStringLiteral(" and m.Department_ID='") + QLatin1String(Dept)
        + QStringLiteral("' and ") + month("m.Operate_Date") + QStringLiteral(" order by m.Operate_No desc, l.Record_Number");
}

const QString SellerBare = QStringLiteral(
    "select Creator, Operate_Date, min(t) as Begin_Time, max(t) as End_Time, sum(q) as Sum_Qty, sum(a) as Sum_Amount,"
    " sum(i) as InCome, sum(o) as OutGo, sum(a) + sum(i) - sum(o) as Final_Amount from ("
    " select m.Creator, m.Operate_Date, m.Create_Time as t, sum(l.Qty) as q, sum(l.Amount) * m.Discount / 100 as a,"
    " 0 as i, 0 as o from OperateMst m join OperateDtl l on l.OperateMst_ID=m.OperateMst_ID"
    " where m.Code_Type='XF' and not m.Is_Hung and m.Gathering is not null and %1"
    " group by m.OperateMst_ID"
    " union all select Creator, Operate_Date, Create_Time, 0, 0, case when Direction=1 then Amount else 0 end,"
    " case when Direction=-1 then Amount else 0 end from Cash where %2) x"
    " group by Creator, Operate_Date order by Begin_Time");

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PosApplication app(argc, argv);
    Dialogs::install(std::make_unique<ScriptedDialogs>());

    const QString database = TestDatabase::create();
    Settings::setValue(Settings::ServerNameKey, TestDatabase::serverName());
    Settings::setValue(QStringLiteral("POS/Database"), database);
    Settings::setValue(Settings::DbUserKey, TestDatabase::user());
    Settings::setValue(Settings::DbPasswordKey, TestDatabase::password());
    {
        QElapsedTimer generation;
        generation.start();
        Connection own;
        own.setParams(TestDatabase::params(database));
        own.execute(QString::fromUtf8(Generator));
        std::printf("CashBench: a year of data in %.1f s: %d documents, %d lines, %d cash entries\n",
                    double(generation.elapsed()) / 1000, own.query("select count(*) from OperateMst")->value(0).toInt(),
                    own.query("select count(*) from OperateDtl")->value(0).toInt(),
                    own.query("select count(*) from Cash")->value(0).toInt());
    }

    auto globals = std::make_unique<GlobalObjects>();
    auto dataModule = std::make_unique<TCommonDm>();
    PublicObj->DepartmentID = QLatin1String(Dept);
    PublicObj->UserName = QStringLiteral("收银员1");
    Connection &db = CommonDm->ADOCnt;

    TCashSearchFrm *cash = ShowMdiChild(CashSearchFrm);
    TSellerTotalFrm *seller = ShowMdiChild(SellerTotalFrm);
    TTransferOutSearchFrm *out = ShowMdiChild(TransferOutSearchFrm);
    TTransferInSearchFrm *in = ShowMdiChild(TransferInSearchFrm);
    const Measure measures[] = {
        {"收支查询 (cash search)",
         QStringLiteral("select * from uv_Cash Where ") + month("Operate_Date") + QStringLiteral(" order by Create_Time"),
         [&] { browseJune(cash); },
         QStringLiteral("select Cash_ID, Operate_Date, Summary, case when Direction=1 then Amount else 0 end as Income,"
                        " case when Direction=-1 then Amount else 0 end as OutGo, Remark, Creator, Create_Time"
                        " from Cash where ") + month("Operate_Date") + QStringLiteral(" order by Create_Time")},
        {"收银员业绩查询 (cashier results)",
         QStringLiteral("select * from uv_SellerTotal Where ") + month("Operate_Date") + QStringLiteral(" order by Begin_Time"),
         [&] { browseJune(seller); }, SellerBare.arg(month("m.Operate_Date"), month("Operate_Date"))},
        {"调拨出库查询, layered page",
         QStringLiteral(" select * from uv_TransferOutMst where Department_ID='") + QLatin1String(Dept)
             + QStringLiteral("' and (") + month("Operate_Date") + QStringLiteral(") order by Operate_No desc"),
         [&] { browseJune(out, TDocumentSearchFrm::MasterDetailPage); }, transferBare(true, false)},
        {"调拨出库查询, detailed page",
         QStringLiteral(" select * from uv_TransferOutFull where Department_ID='") + QLatin1String(Dept)
             + QStringLiteral("' and (") + month("Operate_Date") + QStringLiteral(") order by Operate_No desc, Record_Number"),
         [&] { browseJune(out, TDocumentSearchFrm::SinglePage); }, transferBare(true, true)},
        {"调拨入库查询, layered page",
         QStringLiteral(" select * from uv_TransferInMst where Department_ID='") + QLatin1String(Dept)
             + QStringLiteral("' and (") + month("Operate_Date") + QStringLiteral(") order by Operate_No desc"),
         [&] { browseJune(in, TDocumentSearchFrm::MasterDetailPage); }, transferBare(false, false)},
        {"调拨入库查询, detailed page",
         QStringLiteral(" select * from uv_TransferInFull where Department_ID='") + QLatin1String(Dept)
             + QStringLiteral("' and (") + month("Operate_Date") + QStringLiteral(") order by Operate_No desc, Record_Number"),
         [&] { browseJune(in, TDocumentSearchFrm::SinglePage); }, transferBare(false, true)},
        {"现金收入 summary list (whole year)",
         QStringLiteral("Select Summary from Cash where Direction=1"),
         [] { TCashInComeFrm dialog; },
         QStringLiteral("Select Summary from Cash where Direction=1")},
    };

    std::printf("%-36s %8s %10s %10s %10s %7s\n", "window (June 2025)", "rows", "statement", "window", "bare SQL",
                "ratio");
    for (const Measure &m : measures) {
        int rows = 0;
        const double statement = timeOf([&] { rows = db.query(m.statement)->recordCount(); });
        const double action = timeOf(m.action);
        const double bare = timeOf([&] { db.query(m.bare); });
        std::printf("%-36s %8d %8.1fms %8.1fms %8.1fms %6.2fx\n", m.name, rows, statement, action, bare,
                    statement / bare);
    }

    CloseAllMdiChildren();
    dataModule.reset();
    globals.reset();
    TestDatabase::drop(database);
    return 0;
}
