// Checkout benchmark: a scratch database with 1,000,000 materials; the checkout window's own
// code paths timed side by side with the raw libpq statements they stand against.
//   scan → line added and priced      vs  an indexed select of the material by Material_No
//   F12 storing and posting 20 lines  vs  one single-row insert with its commit (F12 ends by
//                                         starting the next sale, timed on its own as well)
//   opening the checkout window       vs  reading the whole catalogue once
#include "support/BenchSize.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"

#include "checkout/CustomerDisplay.h"
#include "checkout/SalePOSFrm.h"
#include "frame/CommonDm.h"
#include "frame/GlobalObjects.h"
#include "frame/PosApplication.h"
#include "frame/Public.h"
#include "platform/GuidText.h"
#include "platform/Settings.h"
#include "platform/SqlLiteral.h"
#include "programs/ActionRegistry.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// Every count except SaleLines passes through BenchSize::scaled.
const int Materials = BenchSize::scaled(1000000);
const int ScanRepeats = BenchSize::scaled(2000);
constexpr int SaleLines = 20;
const int SaleRepeats = BenchSize::scaled(200);
const int OpenRepeats = BenchSize::scaled(30);
// Fixed keys let fillCatalogue's rows and PublicObj refer to the same department and unit.
const QString Dept = QStringLiteral("{D0000000-0000-0000-0000-000000000001}");
const QString Unit = QStringLiteral("{U0000000-0000-0000-0000-000000000001}");

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double elapsedMs(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

QString materialCode(int n)
{
    // "69" plus eleven zero-padded digits, e.g. 42 gives "6900000000042". fillCatalogue builds the
    // same form with lpad, so every pick in 1..Materials names an existing material.
    return QStringLiteral("69%1").arg(n, 11, 10, QLatin1Char('0'));
}

// A plain libpq connection of its own: the baseline statements.
class RawConnection
{
public:
    // A separate session, so the baseline statements share no plans or transaction with the
    // application's connection.
    explicit RawConnection(const ConnectionParams &p)
    {
        const QByteArray host = p.host.toUtf8(), port = p.port.toUtf8(), db = p.database.toUtf8(),
                         user = p.user.toUtf8(), password = p.password.toUtf8();
        const char *keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char *values[] = {host.constData(), port.constData(), db.constData(), user.constData(),
                                password.constData(), nullptr};
        m_conn = PQconnectdbParams(keys, values, 0);
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
    }
    ~RawConnection() { PQfinish(m_conn); }

    void exec(const QString &sql)
    {
        // The result is cleared before the status check. The error text is taken from the
        // connection, which still holds it.
        PGresult *result = PQexec(m_conn, sql.toUtf8().constData());
        const ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        // Accepts both tuple and command results, so the same call serves the selects and the
        // inserts.
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            throw std::runtime_error(PQerrorMessage(m_conn));
    }

private:
    PGconn *m_conn = nullptr;
};

// Creates the minimum master data a sale needs, then generates every material in one server-side
// statement. For g = 1, the prices are 2, 3 and 2.5; they repeat with period 50.
void fillCatalogue(Connection &db)
{
    db.execute(QStringLiteral("insert into Department(Department_ID, Department_No, Department_Name) values(%1,'A','总店')")
                   .arg(Sql::quoted(Dept)));
    db.execute(QStringLiteral("insert into Customer(Customer_ID, Customer_No, Customer_Name, Customer_Type)"
                              " values(%1,'0','零售','客户')").arg(Sql::quoted(RetailCustomerKey)));
    db.execute(QStringLiteral("insert into Unit(Unit_ID, Unit_Name) values(%1,'个')").arg(Sql::quoted(Unit)));
    db.execute(QStringLiteral("insert into Operator(Operator_Name) values('小李')"));
    db.execute(QStringLiteral(
        "insert into Material(Material_ID, Material_No, Material_Name, Unit_ID, Std_Price, Retail_Price, Member_Price)"
        " select '{' || upper(gen_random_uuid()::text) || '}', '69' || lpad(g::text, 11, '0'), '商品' || g, %1,"
        " 1 + g % 50, 2 + g % 50, 1.5 + g % 50 from generate_series(1, %2) g")
                   .arg(Sql::quoted(Unit)).arg(Materials));
    // Gives the planner statistics on the filled catalogue before anything is timed.
    db.execute(QStringLiteral("analyze"));
}

void report(const char *what, double window, double raw, double target)
{
    // Example: 3 ms against 1 ms with target 2 gives ratio 3.00 and "MISSED".
    std::printf("%-44s %9.3f ms  vs raw %8.3f ms  ratio %6.2f  (target <= %.0f)  %s\n", what, window, raw,
                window / raw, target, window / raw <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    // Only a platform that is not already set falls back to offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    PosApplication app(argc, argv);
    registerActionOpeners();

    // Created outside the try, so the drop below runs after both success and failure.
    const QString database = TestDatabase::create();
    int exitCode = 0;
    try {
        Settings::setValue(Settings::ServerNameKey, TestDatabase::serverName());
        Settings::setValue(QStringLiteral("POS/Database"), database);
        Settings::setValue(Settings::DbUserKey, TestDatabase::user());
        Settings::setValue(Settings::DbPasswordKey, TestDatabase::password());
        auto dialogs = std::make_unique<ScriptedDialogs>();
        // A raw pointer is kept because ownership moves into Dialogs on the next line.
        ScriptedDialogs *answers = dialogs.get();
        Dialogs::install(std::move(dialogs));
        // These stack objects are destroyed at the end of the try, before the database is dropped.
        GlobalObjects globals;
        CustomerDisplayScope display;
        TCommonDm dataModule;
        PublicObj->DepartmentID = Dept;
        PublicObj->DepartmentName = QStringLiteral("总店");
        PublicObj->UserName = QStringLiteral("收银员");
        PublicObj->RetailCustomerID = RetailCustomerKey;

        std::printf("filling %d materials ...\n", Materials);
        std::fflush(stdout);
        const double fill = elapsedMs([&] { fillCatalogue(CommonDm->ADOCnt); });
        std::printf("filled in %.1f s\n", fill / 1000);
        RawConnection raw(TestDatabase::params(database));
        // A fixed seed picks the same codes on every run.
        std::mt19937 random(731804265);
        std::uniform_int_distribution<int> pick(1, Materials);

        // Opening the window, against one read of the whole catalogue.
        std::vector<double> opening;
        for (int i = 0; i < OpenRepeats; ++i)
            opening.push_back(elapsedMs([] { TSalePOSFrm window; }));
        const double catalogue = elapsedMs([&] { raw.exec(QStringLiteral("select * from Material")); });

        TSalePOSFrm window;
        // Tenders exactly the amount due with no change, so saving needs no tender input.
        window.setTenderStep([](double due, double &tendered, double &change) {
            tendered = due;
            change = 0;
            return true;
        });
        window.show();

        // Scanning, each scan beside a raw select of another random code.
        std::vector<double> scans, selects;
        // A yes is queued before every atNewNoteExecute call.
        answers->answerYes();
        window.atNewNoteExecute();
        for (int i = 0; i < ScanRepeats; ++i) {
            // Starts a new sale every SaleLines scans, so no sale grows past 20 lines; at i = 0 a
            // second new sale follows the one above.
            if (i % SaleLines == 0) {
                answers->answerYes();
                window.atNewNoteExecute();
            }
            const QString code = materialCode(pick(random));
            scans.push_back(elapsedMs([&] {
                window.edtBarcode->setText(code);
                window.edtBarcodeEnter();
            }));
            // Uses a different random code, so the raw select does not just reread the row the
            // scan touched.
            const QString other = materialCode(pick(random));
            selects.push_back(elapsedMs([&] {
                raw.exec(QStringLiteral("select * from Material where Material_No=") + Sql::quoted(other));
            }));
        }

        // F12 of a 20-line sale, each beside a raw single-row insert and commit.
        int rawNo = 0;
        // The 20 scans are untimed; only atSaveExecute and the raw insert are measured.
        const auto ringUp = [&](std::vector<double> &saves, std::vector<double> &inserts) {
            answers->answerYes();
            window.atNewNoteExecute();
            for (int line = 0; line < SaleLines; ++line) {
                window.edtBarcode->setText(materialCode(pick(random)));
                window.edtBarcodeEnter();
            }
            // Clearing first makes lastText the save's own message; any other text aborts the
            // benchmark.
            answers->clear();
            saves.push_back(elapsedMs([&] { window.atSaveExecute(); }));
            if (answers->lastText() != QStringLiteral("单据已保存！"))
                throw std::runtime_error("checkout failed: " + answers->lastText().toStdString());
            inserts.push_back(elapsedMs([&] {
                // rawNo numbers the raw rows B0, B1, and so on, one distinct Operate_No per
                // insert.
                raw.exec(QStringLiteral("insert into OperateMst(OperateMst_ID, Operate_No) values(%1, %2)")
                             .arg(Sql::quoted(NewGuidText()), Sql::quoted(QStringLiteral("B%1").arg(rawNo++))));
            }));
        };
        // First on document and stock tables that were empty when analysed: the session keeps
        // the plans the posting made for them while they grow.
        std::vector<double> saves, inserts;
        for (int i = 0; i < SaleRepeats; ++i)
            ringUp(saves, inserts);
        // Then as in a shop in use: the tables analysed, as autovacuum does within its first minute.
        CommonDm->ADOCnt.execute(QStringLiteral("analyze OperateMst, OperateDtl, Store, StoreMove"));
        std::vector<double> steadySaves, steadyInserts;
        for (int i = 0; i < SaleRepeats; ++i)
            ringUp(steadySaves, steadyInserts);
        // Starting a sale (the F1 steps that end every F12): its number is drawn and committed.
        std::vector<double> starts;
        for (int i = 0; i < SaleRepeats; ++i) {
            answers->answerYes();
            // Only the new-sale step is timed here, separate from any save.
            starts.push_back(elapsedMs([&] { window.atNewNoteExecute(); }));
        }
        // A yes is queued before closing the window.
        answers->answerYes();
        window.close();

        std::printf("\ncheckout benchmark, %d materials, medians\n", Materials);
        report("scan -> line added and priced (window)", median(scans), median(selects), 2);
        report("F12 store and post, 20 lines (window)", median(saves), median(inserts), 3);
        report("  the same with analysed tables", median(steadySaves), median(steadyInserts), 3);
        report("  of it the next sale's start (F1 steps)", median(starts), median(inserts), 3);
        // A difference of two medians, not the median of per-sale differences.
        report("  F12 without the next sale's start", median(saves) - median(starts), median(inserts), 3);
        std::printf("%-44s %9.3f ms  (one read of the whole catalogue: %.1f ms)\n", "opening the checkout window",
                    median(opening), catalogue);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "checkout benchmark failed: %s\n", error.what());
        exitCode = 1;
    }
    // Runs whether the try succeeded or not.
    TestDatabase::drop(database);
    return exitCode;
}
