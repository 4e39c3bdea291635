// The cash book, cashier results and transfer searches on the shop's year (support/YearData):
// for one month, each window's action end to end (statement, rows, grid) beside its statement
// alone; medians of five runs. SearchBench sets the statements beside plain SQL of the same rows.

#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"
#include "support/YearData.h"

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
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Sorts a copy and takes the middle element: index 2 of five runs.
double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// Milliseconds of the median of five runs, after one run to warm the caches.
double timeOf(const std::function<void()> &step)
{
    // The first run warms caches and is not counted.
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

// One table row: a label, the statement timed alone with its row count, and the window's action
// timed end to end.
struct Measure
{
    const char *name;
    QString statement;                  // the window's own statement
    std::function<void()> action;       // the window's action, end to end
};

QDate day(const char *text)
{
    // The pattern accepts one-digit months and days as well as two-digit ones.
    return QDate::fromString(QLatin1String(text), QStringLiteral("yyyy-M-d"));
}

QString month()
{
    // Both bounds are inclusive.
    return QStringLiteral("Operate_Date>='%1' and Operate_Date<='%2'")
        .arg(QLatin1String(YearData::MonthFrom), QLatin1String(YearData::MonthTo));
}

void browseMonth(TSingleSearchFrm *w)
{
    w->deFromDate->setDate(day(YearData::MonthFrom));
    w->deToDate->setDate(day(YearData::MonthTo));
    // Triggers the same browse action a user would, after setting the range.
    w->atBrowse->trigger();
}

void browseMonth(TDocumentSearchFrm *w, TDocumentSearchFrm::Page page)
{
    // Switches page first, so the browse fills the page being measured.
    w->pcView->setCurrentIndex(page);
    w->deFromDate->setDate(day(YearData::MonthFrom));
    w->deToDate->setDate(day(YearData::MonthTo));
    w->atBrowse->trigger();
}

// Chooses the Full view, with Record_Number as a second sort key, for the detailed page, and the
// Mst view for the layered page. Example: uv_TransferOut with lines false gives "select * from
// uv_TransferOutMst where Department_ID='…' and (…) order by Operate_No desc".
QString transferPage(const char *view, const QString &dept, bool lines)
{
    return QStringLiteral(" select * from %1%2 where Department_ID='%3' and (%4) order by Operate_No desc%5")
        .arg(QLatin1String(view), lines ? QStringLiteral("Full") : QStringLiteral("Mst"), dept, month(),
             lines ? QStringLiteral(", Record_Number") : QString());
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir configHome;
    // Settings written below go into a temporary directory that is removed at exit, where Qt reads
    // XDG_CONFIG_HOME.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    // Lets the windows be created without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PosApplication app(argc, argv);
    Dialogs::install(std::make_unique<ScriptedDialogs>());

    const QString database = YearData::database();
    // Connection settings are written before GlobalObjects and TCommonDm are created below.
    Settings::setValue(Settings::ServerNameKey, TestDatabase::serverName());
    Settings::setValue(QStringLiteral("POS/Database"), database);
    Settings::setValue(Settings::DbUserKey, TestDatabase::user());
    Settings::setValue(Settings::DbPasswordKey, TestDatabase::password());
    auto globals = std::make_unique<GlobalObjects>();
    auto dataModule = std::make_unique<TCommonDm>();
    Connection &db = CommonDm->ADOCnt;
    // Warehouse A's key, used both in the transfer statements and as the current department.
    const QString dept = db.query(QStringLiteral("select Department_ID from Department where Department_No='A'"))
                             ->text(QStringLiteral("Department_ID"));
    PublicObj->DepartmentID = dept;
    PublicObj->UserName = QStringLiteral("收银员1");

    // Each window is opened once and reused for the warm-up run and the five timed runs.
    TCashSearchFrm *cash = ShowMdiChild(CashSearchFrm);
    TSellerTotalFrm *seller = ShowMdiChild(SellerTotalFrm);
    TTransferOutSearchFrm *out = ShowMdiChild(TransferOutSearchFrm);
    TTransferInSearchFrm *in = ShowMdiChild(TransferInSearchFrm);
    const Measure measures[] = {
        {"收支查询 (cash search)",
         QStringLiteral("select * from uv_Cash Where ") + month() + QStringLiteral(" order by Create_Time"),
         [&] { browseMonth(cash); }},
        {"收银员业绩查询 (cashier results)",
         QStringLiteral("select * from uv_SellerTotal Where ") + month() + QStringLiteral(" order by Begin_Time"),
         [&] { browseMonth(seller); }},
        {"调拨出库查询, layered page", transferPage("uv_TransferOut", dept, false),
         [&] { browseMonth(out, TDocumentSearchFrm::MasterDetailPage); }},
        {"调拨出库查询, detailed page", transferPage("uv_TransferOut", dept, true),
         [&] { browseMonth(out, TDocumentSearchFrm::SinglePage); }},
        {"调拨入库查询, layered page", transferPage("uv_TransferIn", dept, false),
         [&] { browseMonth(in, TDocumentSearchFrm::MasterDetailPage); }},
        {"调拨入库查询, detailed page", transferPage("uv_TransferIn", dept, true),
         [&] { browseMonth(in, TDocumentSearchFrm::SinglePage); }},
        {"现金收入 opening (summary list of the year)", QStringLiteral("Select Summary from Cash where Direction=1"),
         [] { TCashInComeFrm dialog; }},
    };

    std::printf("Year of data: %s; warehouse A; month %s to %s; medians in ms\n\n", qPrintable(database),
                YearData::MonthFrom, YearData::MonthTo);
    std::printf("| window | rows | statement | window's action |\n|---|---:|---:|---:|\n");
    for (const Measure &m : measures) {
        int rows = 0;
        // rows keeps the count from the last run; each run returns the same rows.
        const double statement = timeOf([&] { rows = db.query(m.statement)->recordCount(); });
        const double action = timeOf(m.action);
        std::printf("| %s | %d | %.1f | %.1f |\n", m.name, rows, statement, action);
    }

    // Teardown runs in reverse order of creation: windows, then the data module, then the globals.
    CloseAllMdiChildren();
    dataModule.reset();
    globals.reset();
    return 0;
}
