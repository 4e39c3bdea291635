// What posting and taking back cost on the benchmark's year, in a copy of the year's database
// (dropped at the end) so the year stays as it was built. The year spreads its lines thinly, so
// the copy first gets one busy stock row (support/busy_row.sql: 5,500 events through the posting
// procedures, among them a few hundred transfers to another warehouse and back). Then:
//   taking back the earliest and the latest posted receipt of the busiest stock row as the back
//   office does (the take-back's transaction, then the queue's steps until nothing is pending),
//   and the longest a till waits for that row meanwhile (the longest hold of its lock); beside
//   the queue, what the windows pay to name what is pending right after the take-back: the
//   count of the pending rows and the check of one transfer-in bill
//   a 20-line checkout sale stored and posted (F12, its number drawn before)  vs  one raw
//   insert with its commit
//   eight tills selling, with and without the back office taking receipts back meanwhile
// VELMAR_BENCH_TILL_SECONDS sets the length of each tills' run (60 s by default).

#include "support/BenchSize.h"
#include "support/TestDatabase.h"
#include "support/YearData.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int Tills = 8;
const int SaleRepeats = BenchSize::scaled(50);
const int BusyEvents = BenchSize::scaled(5500);
const QString Retail = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A new key as an SQL literal.
QString newKey()
{
    static std::atomic<long long> next{1};
    return QStringLiteral("'{B0000000-0000-0000-0000-%1}'").arg(next++, 12, 10, QLatin1Char('0'));
}

QString literal(const std::string &text) { return QStringLiteral("'%1'").arg(QString::fromStdString(text)); }

int tillSeconds()
{
    const int given = qEnvironmentVariableIntValue("VELMAR_BENCH_TILL_SECONDS");
    return given > 0 ? given : BenchSize::small() ? 1 : 60;
}

// The busiest stock row of warehouse A, the goods the tills sell most, and the receipts of
// those goods in posting order.
struct Year
{
    std::string busiestStore;
    std::string department;
    std::vector<std::string> goods;     // Material_ID
    std::vector<std::string> units;
    std::vector<std::string> receipts;  // OperateMst_ID, earliest first
    std::string transferIn;             // the latest transfer-in of the busy goods into the other warehouse
};

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// The stock row of warehouse A with the most events of the year gets a busy year of its own.
void layBusyRow(RawDb &db)
{
    const QString store = db.scalar(QStringLiteral(
        "select v.Store_ID from StoreMove v join Department d on d.Department_ID = v.Department_ID "
        "where d.Department_No = 'A' group by v.Store_ID order by count(*) desc, v.Store_ID limit 1"));
    db.execute(readText(QStringLiteral(VELMAR_BENCH_DIR "/support/busy_row.sql")));
    db.execute(QStringLiteral("call pg_temp.lay_busy_row('%1', %2)").arg(store).arg(BusyEvents));
    // only what the postings wrote: a whole-database analyze warns of every system table
    db.execute(QStringLiteral("analyze OperateMst, OperateDtl, Store, StoreMove, StoreMonth, PartnerMonth, Code_Counter"));
}

Year readYear(RawDb &db)
{
    Year year;
    year.department = db.scalar(QStringLiteral("select Department_ID from Department where Department_No = 'A'")).toStdString();
    const RawDb::Rows busy = db.rows(QStringLiteral(
        "select v.Store_ID, s.Material_ID, m.Unit_ID from StoreMove v join Store s on s.Store_ID = v.Store_ID "
        "join Material m on m.Material_ID = s.Material_ID where v.Department_ID = %1 "
        "group by v.Store_ID, s.Material_ID, m.Unit_ID order by count(*) desc limit 40")
                                          .arg(literal(year.department)));
    year.busiestStore = busy.front()[0];
    for (const auto &row : busy) {
        year.goods.push_back(row[1]);
        year.units.push_back(row[2]);
    }
    const RawDb::Rows receipts = db.rows(QStringLiteral(
        "select l.OperateMst_ID from StoreMove v join OperateDtl l on l.Post_No = v.Post_No "
        "join OperateMst h on h.OperateMst_ID = l.OperateMst_ID and h.Code_Type = 'GS' "
        "where v.Store_ID = %1 group by l.OperateMst_ID order by min(v.Post_No)")
                                              .arg(literal(year.busiestStore)));
    for (const auto &row : receipts)
        year.receipts.push_back(row[0]);
    year.transferIn = db.scalar(QStringLiteral(
        "select l.OperateMst_ID from OperateDtl l join OperateMst h on h.OperateMst_ID = l.OperateMst_ID "
        "where h.Code_Type = 'DR' and h.Department_ID <> %1 and l.Material_ID = %2 order by l.Post_No desc limit 1")
                                          .arg(literal(year.department), literal(year.goods.front()))).toStdString();
    return year;
}

QString copyYear()
{
    RawDb admin(TestDatabase::params(QStringLiteral("postgres")));
    const QString copy = YearData::database() + QStringLiteral("_posting");
    admin.execute(QStringLiteral("drop database if exists %1 with (force)").arg(copy));
    // The other benchmarks may be reading the year right now; a copy waits until nobody is.
    for (int attempt = 1;; ++attempt) {
        try {
            admin.execute(QStringLiteral("create database %1 template %2").arg(copy, YearData::database()));
            return copy;
        } catch (const std::exception &) {
            if (attempt == 300)
                throw;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
}

void dropCopy(const QString &copy)
{
    RawDb admin(TestDatabase::params(QStringLiteral("postgres")));
    admin.execute(QStringLiteral("drop database if exists %1 with (force)").arg(copy));
}

// The number a checkout sale is stored under, drawn when the sale starts.
QString drawNumber(RawDb &db, const Year &year)
{
    return db.scalar(QStringLiteral("select StoreCode from usp_CreateStoreCode(%1, 'XF')").arg(literal(year.department)));
}

// A checkout sale stored as the till sends it at F12: in one transaction the number kept
// unique, the header, the lines in one statement (each under a savepoint, as the change-set
// writer sends new rows), the posting, the stored version and the commit.
void store(RawDb &db, const Year &year, const QString &number, const std::vector<int> &goods)
{
    const QString id = newKey();
    db.execute(QStringLiteral("begin"));
    db.scalar(QStringLiteral("select udf_FreeStoreCode(%1, '%2')").arg(literal(year.department), number));
    db.execute(QStringLiteral(
        "savepoint velmar_rows; insert into OperateMst (OperateMst_ID, Operate_No, Operate_Type, Store_Dir, "
        "Operate_Date, Customer_ID, Discount, Is_Cash, Department_ID, Creator, Create_Time, Gathering, Card_No) "
        "values (%1, '%2', '零售', -1, localtimestamp(0)::date, '%3', 100, true, %4, '收银员1', localtimestamp(0), "
        "100, ''); release savepoint velmar_rows")
                   .arg(id, number, Retail, literal(year.department)));
    QStringList lines;
    for (int g : goods)
        lines << QStringLiteral("(%1, %2, %3, %4, 1, 9.5, 9.5, 100)")
                     .arg(newKey(), id, literal(year.goods[g]), literal(year.units[g]));
    db.execute(QStringLiteral("savepoint velmar_rows; insert into OperateDtl (OperateDtl_ID, OperateMst_ID, "
                              "Material_ID, Unit_ID, Qty, Price, Amount, Rebate) values %1; "
                              "release savepoint velmar_rows")
                   .arg(lines.join(QLatin1Char(','))));
    const QString status = db.scalar(QStringLiteral("select Status from usp_BaseOperate(%1)").arg(id));
    if (!status.isEmpty())
        throw std::runtime_error(status.toStdString());
    db.scalar(QStringLiteral("select Row_Version from OperateMst where OperateMst_ID = %1").arg(id));
    db.execute(QStringLiteral("commit"));
}

// A checkout sale from its start: the number drawn, then stored.
void sell(RawDb &db, const Year &year, const std::vector<int> &goods)
{
    store(db, year, drawNumber(db, year), goods);
}

// The longest a till that wants the row waits while `over` is false: the till takes the row
// and lets it go again and again, timing each wait for it.
double tillWait(RawDb &till, const std::string &store, const std::atomic<bool> &over)
{
    const QString lock = QStringLiteral("select 1 from Store where Store_ID = %1 for update").arg(literal(store));
    double longest = 0;
    while (!over) {
        till.execute(QStringLiteral("begin"));
        longest = std::max(longest, till.timeMs(lock));
        till.execute(QStringLiteral("rollback"));
    }
    return longest;
}

// Runs the queue as the back office does after a take-back, one step a transaction, until
// nothing is pending or every queued row is held by another session.
void runQueue(RawDb &backOffice)
{
    while (backOffice.scalar(QStringLiteral("select case when Held > 0 then 0 else Queued end from usp_RunStockReplay()")).toInt() > 0) {
    }
}

// A procedure of the Status convention in a transaction of its own; a refusal ends the
// benchmark, so a refused take-back is never timed as a quick one.
void runWithStatus(RawDb &db, const QString &procedure, const QString &id)
{
    db.execute(QStringLiteral("begin"));
    const QString status = db.scalar(QStringLiteral("select Status from %1(%2)").arg(procedure, literal(id.toStdString())));
    if (!status.isEmpty()) {
        db.execute(QStringLiteral("rollback"));
        throw std::runtime_error(procedure.toStdString() + ": " + status.toStdString());
    }
    db.execute(QStringLiteral("commit"));
}

QString earliestReceipt(RawDb &db, const Year &year)
{
    return db.scalar(QStringLiteral(
        "select l.OperateMst_ID from StoreMove v join OperateDtl l on l.Post_No = v.Post_No "
        "join OperateMst h on h.OperateMst_ID = l.OperateMst_ID and h.Code_Type = 'GS' "
        "where v.Store_ID = %1 order by v.Post_No limit 1").arg(literal(year.busiestStore)));
}

struct TakeBack
{
    double committed = 0;   // the take-back's transaction, to its commit
    double count = 0;       // counting the pending rows right after it
    int pending = 0;        // how many there were
    double bill = 0;        // whether one transfer-in bill is pending, right after it
    double queue = 0;       // the queue's steps after it, until nothing is pending
    double held = 0;        // the longest a till waited for the row meanwhile
};

// One take-back of a receipt as the back office makes it, then the receipt posted again (at the
// end of the history, where it no longer costs a replay).
TakeBack takeBack(RawDb &backOffice, RawDb &till, const Year &year, const QString &receipt)
{
    std::atomic<bool> over{false};
    auto wait = std::async(std::launch::async, [&] { return tillWait(till, year.busiestStore, over); });
    TakeBack result;
    QElapsedTimer clock;
    clock.start();
    runWithStatus(backOffice, QStringLiteral("usp_HangOperate"), receipt);
    result.committed = double(clock.nsecsElapsed()) / 1e6;
    clock.start();
    result.pending = backOffice.scalar(QStringLiteral("select count(*) from uv_StockPending")).toInt();
    result.count = double(clock.nsecsElapsed()) / 1e6;
    result.bill = backOffice.timeMs(QStringLiteral("select udf_DocumentPending(%1)").arg(literal(year.transferIn)));
    clock.start();
    runQueue(backOffice);
    result.queue = double(clock.nsecsElapsed()) / 1e6;
    over = true;
    result.held = wait.get();
    runWithStatus(backOffice, QStringLiteral("usp_BaseOperate"), receipt);
    return result;
}

void takeBackRows(QTextStream &out, const ConnectionParams &params, const Year &year)
{
    out << "| take-back of a receipt of the busiest row | later events | take-back to its commit | pending rows counted "
           "after it | a transfer-in bill's pending check | queue after it | till's longest wait for the row |\n"
           "|---|---:|---:|---:|---:|---:|---:|\n";
    RawDb db(params), backOffice(params), till(params);
    double latest = 0;
    for (const bool earliest : {false, true}) {
        auto receipt = [&] { return earliest ? earliestReceipt(db, year) : QString::fromStdString(year.receipts.back()); };
        const QString later = db.scalar(QStringLiteral(
            "select count(*) from StoreMove where Store_ID = %1 and Post_No > (select min(v.Post_No) from StoreMove v "
            "join OperateDtl l on l.Post_No = v.Post_No where l.OperateMst_ID = %2 and v.Store_ID = %1)")
                                            .arg(literal(year.busiestStore), literal(receipt().toStdString())));
        takeBack(backOffice, till, year, receipt());  // warms the caches and the sessions
        std::vector<double> committed, count, bill, queue, held;
        int pending = 0;
        for (int i = 0; i < 3; ++i) {
            const TakeBack t = takeBack(backOffice, till, year, receipt());
            committed.push_back(t.committed);
            count.push_back(t.count);
            bill.push_back(t.bill);
            queue.push_back(t.queue);
            held.push_back(t.held);
            pending = t.pending;
        }
        out << (earliest ? "earliest" : "latest") << " | " << later << " | "
            << QString::number(median(committed), 'f', 1) << " ms | " << QString::number(median(count), 'f', 1)
            << " ms (" << pending << " rows) | " << QString::number(median(bill), 'f', 1) << " ms | "
            << QString::number(median(queue), 'f', 1) << " ms | " << QString::number(median(held), 'f', 1) << " ms";
        if (!earliest)
            latest = median(held);
        else if (latest > 0)
            out << " (" << QString::number(median(held) / latest, 'f', 1) << "x the latest)";
        out << " |\n" << Qt::flush;
    }
}

void saleRow(QTextStream &out, const ConnectionParams &params, const Year &year)
{
    RawDb db(params);
    std::vector<int> goods(20);
    for (int i = 0; i < 20; ++i)
        goods[i] = i;
    std::vector<double> sale, raw;
    QElapsedTimer clock;
    for (int i = 0; i < SaleRepeats; ++i) {
        const QString number = drawNumber(db, year);
        clock.start();
        store(db, year, number, goods);
        sale.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.start();
        db.execute(QStringLiteral("insert into Cash (Cash_ID, Direction, Operate_Date, Summary, Amount, Creator, "
                                  "Create_Time) values (%1, 1, localtimestamp(0)::date, 'bench', 1, 'bench', "
                                  "localtimestamp(0))")
                       .arg(newKey()));
        raw.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    out << "\n| 20-line checkout sale stored and posted | one raw insert + commit | ratio |\n|---:|---:|---:|\n"
        << QString::number(median(sale), 'f', 2) << " ms | " << QString::number(median(raw), 'f', 2) << " ms | "
        << QString::number(median(sale) / median(raw), 'f', 1) << "x |\n" << Qt::flush;
}

struct TillRun
{
    long sales = 0;
    long givenUp = 0;
    long takeBacks = 0;
};

// Eight tills, each selling two of the busy goods and three others per sale; with take-backs the
// back office hangs a receipt of those goods, runs the queue and posts the receipt again, once a
// second.
TillRun tills(const ConnectionParams &params, const Year &year, bool withTakeBacks)
{
    std::atomic<bool> stop{false};
    std::atomic<long> sales{0}, givenUp{0}, takeBacks{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Tills; ++t) {
        threads.emplace_back([&, t] {
            RawDb db(params);
            db.execute(QStringLiteral("set lock_timeout = '10s'"));
            std::mt19937 random(t);
            std::uniform_int_distribution<int> busy(0, 4), other(5, int(year.goods.size()) - 1);
            while (!stop) {
                try {
                    sell(db, year, {busy(random), other(random), other(random), other(random), busy(random)});
                    ++sales;
                } catch (const std::exception &) {
                    ++givenUp;
                    db.execute(QStringLiteral("rollback"));
                }
            }
        });
    }
    std::string refused;
    if (withTakeBacks) {
        threads.emplace_back([&] {
            RawDb db(params);
            std::size_t next = 0;
            try {
                while (!stop) {
                    const QString id = QString::fromStdString(year.receipts[next++ % year.receipts.size()]);
                    runWithStatus(db, QStringLiteral("usp_HangOperate"), id);
                    runQueue(db);
                    runWithStatus(db, QStringLiteral("usp_BaseOperate"), id);
                    ++takeBacks;
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                }
            } catch (const std::exception &e) {
                refused = e.what();
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::seconds(tillSeconds()));
    stop = true;
    for (auto &thread : threads)
        thread.join();
    if (!refused.empty())
        throw std::runtime_error(refused);
    return {sales, givenUp, takeBacks};
}

void tillRows(QTextStream &out, const ConnectionParams &params, const Year &year)
{
    out << "\n| eight tills, " << tillSeconds() << " s | sales a minute | given up | take-backs |\n|---|---:|---:|---:|\n"
        << Qt::flush;
    double without = 0;
    for (const bool withTakeBacks : {false, true}) {
        const TillRun run = tills(params, year, withTakeBacks);
        const double perMinute = double(run.sales) * 60.0 / tillSeconds();
        out << (withTakeBacks ? "with take-backs" : "without take-backs") << " | " << QString::number(perMinute, 'f', 0);
        if (withTakeBacks)
            out << " (" << QString::number(100.0 * perMinute / without, 'f', 0) << " % of without)";
        else
            without = perMinute;
        out << " | " << run.givenUp << " | " << run.takeBacks << " |\n" << Qt::flush;
    }
}

} // namespace

int main()
{
    QTextStream out(stdout);
    const QString copy = copyYear();
    const ConnectionParams params = TestDatabase::params(copy);
    try {
        RawDb db(params);
        layBusyRow(db);
        const Year year = readYear(db);
        takeBackRows(out, params, year);
        saleRow(out, params, year);
        tillRows(out, params, year);
    } catch (const std::exception &e) {
        out << "failed: " << e.what() << "\n";
        dropCopy(copy);
        return 1;
    }
    dropCopy(copy);
    return 0;
}
