// What a document window costs: opening the purchase receipt window (its look-up lists) with
// 100,000 and with 1,000,000 materials, time and memory; typing a code on the 1st and the 20th
// line; and saving a 20-line document through the change-set writer beside one raw insert.

#include "support/BenchSize.h"
#include "support/ScriptedDialogs.h"
#include "support/TestDatabase.h"
#include "support/YearData.h"

#include "documents/PurchaseInFrm.h"
#include "frame/CommonDm.h"
#include "frame/DataManage.h"
#include "frame/GlobalObjects.h"
#include "frame/Public.h"
#include "platform/GuidText.h"
#include "platform/Settings.h"
#include "platform/SqlLiteral.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>

namespace {

// Seeds a fresh database with one department numbered A, one unit, one partner and %1 generated
// materials, where %1 is filled in by QString::arg in main. Each code is '69' plus the counter
// padded to 11 digits, so i = 123 gives 6900000000123. The standard price cycles with i % 997, so
// i = 1000 gives 1 + 3 / 10.0 = 1.3. The closing analyze refreshes the planner's statistics before
// anything is timed.
const char *const Catalogue = R"(
insert into Department (Department_ID, Department_No, Department_Name) values ('{D0000000-0000-0000-0000-000000000001}', 'A', '总店');
insert into Unit (Unit_ID, Unit_Name) values ('{U0000000-0000-0000-0000-000000000001}', '个');
insert into Customer (Customer_ID, Customer_No, Customer_Name, Customer_Type) values ('{P0000000-0000-0000-0000-000000000001}', 'P01', '供应商', '供应商');
insert into Material (Material_ID, Material_No, Material_Name, Unit_ID, Std_Price, Retail_Price, Wholesale_Price,
                      Wholesale1_Price, Wholesale2_Price, Wholesale3_Price, Material_Type)
select '{' || upper(gen_random_uuid()::text) || '}', '69' || lpad(i::text, 11, '0'), '商品' || i,
       '{U0000000-0000-0000-0000-000000000001}', 1 + (i % 997) / 10.0, 2, 2, 2, 2, 2, '产成品'
  from generate_series(1, %1) i;
analyze;
)";

// Resident and peak memory of this process in MB.
double memoryMb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    // If the status file cannot be opened, the result is 0, the same as when no line starts with
    // the key.
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A status line looks like "VmRSS:   204800 kB". The text after the key is trimmed, and its
    // first word, in kB, is divided by 1024, so this example gives 200 MB.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Writing 5 to /proc/self/clear_refs resets the kernel's peak resident size (VmHWM), so a later
// peak read covers only what happens after this call. If the open fails, the old peak stays.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// nsecsElapsed keeps the fraction, so 2,500,000 ns becomes 2.5 ms.
double sinceMs(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// Builds one session for the window code: connection settings for the given database, scripted
// dialogs, the global objects and the data module, then warehouse A's ID and the user name in
// PublicObj. Each benchmark function builds its own Program and drops it on return.
class Program
{
public:
    explicit Program(const QString &database)
    {
        // The connection settings are all written before GlobalObjects and TCommonDm are
        // constructed.
        Settings::setValue(Settings::ServerNameKey, TestDatabase::serverName());
        Settings::setValue(QStringLiteral("POS/Database"), database);
        Settings::setValue(Settings::DbUserKey, TestDatabase::user());
        Settings::setValue(Settings::DbPasswordKey, TestDatabase::password());
        // Dialogs::install takes ownership of the ScriptedDialogs through the unique_ptr.
        Dialogs::install(std::make_unique<ScriptedDialogs>());
        m_globals = std::make_unique<GlobalObjects>();
        m_dataModule = std::make_unique<TCommonDm>();
        // The department comes from the row whose Department_No is 'A'. In the small database this
        // is the one row the Catalogue seeds.
        const RecordsetPtr dept = CommonDm->ADOCnt.query(QStringLiteral("select Department_ID from Department where Department_No='A'"));
        PublicObj->DepartmentID = dept->text(QStringLiteral("Department_ID"));
        PublicObj->UserName = QStringLiteral("bench");
    }

private:
    // Members are destroyed in reverse order of declaration, so the data module goes before the
    // global objects.
    std::unique_ptr<GlobalObjects> m_globals;
    std::unique_ptr<TCommonDm> m_dataModule;
};

void openWindow(QTextStream &out, const QString &label, const QString &database)
{
    Program program(database);
    // One round trip before the memory baseline and the clock, so the first query's cost stays out
    // of the window's figures.
    CommonDm->ADOCnt.query(QStringLiteral("select 1"));
    const double before = memoryMb("VmRSS:");
    // The peak is reset after the baseline is read, so peak minus before is the highest growth
    // while the window opens.
    resetPeak();
    QElapsedTimer clock;
    clock.start();
    auto *window = new TPurchaseInFrm;
    window->show();
    // Pending events from show() are processed before the clock is read, so their cost is part of
    // the opening time.
    QApplication::processEvents();
    const double openMs = sinceMs(clock);
    const double after = memoryMb("VmRSS:");
    const double peak = memoryMb("VmHWM:");
    // The materials column is the row count of the window's material list, so it reports what was
    // loaded, whatever the label says.
    out << "| open the purchase receipt window, " << label << " | " << window->qryMaterial->recordCount() << " | "
        << QString::number(openMs, 'f', 0) << " ms | " << QString::number(after - before, 'f', 0) << " MB | "
        << QString::number(peak - before, 'f', 0) << " MB |\n" << Qt::flush;

    // Typing a code on line 1 and on line 20 of a new document.
    window->atNewNote->trigger();
    // A reference, so the appends and moves below act on the window's own detail recordset.
    Recordset &lines = *window->qryDetail;
    // The 20 highest codes, highest first. moveTo(n) gives the line being typed its own code.
    const RecordsetPtr codes = CommonDm->ADOCnt.query(QStringLiteral("select Material_No from uv_Material order by Material_No desc limit 20"));
    std::vector<double> lookups;
    for (int n = 0; n < 20; ++n) {
        if (n > 0) {
            lines.append();
            lines.post();
        }
        lines.last();
        codes->moveTo(n);
        QElapsedTimer look;
        look.start();
        lines.setValue(QStringLiteral("Material_No"), codes->text(QStringLiteral("Material_No")));
        lines.setValue(QStringLiteral("Qty"), 1);
        window->SendMessage(WM_MATERIALCHANGED);
        lookups.push_back(sinceMs(look));
    }
    out << "| typing a code, line 1 / line 20, " << label << " | | " << QString::number(lookups.front(), 'f', 3) << " / "
        << QString::number(lookups.back(), 'f', 3) << " ms | | |\n" << Qt::flush;
    // Both sides are cancelled before the window is deleted, so the typed document leaves no
    // pending changes.
    window->qryMaster->cancelChanges();
    window->qryDetail->cancelChanges();
    delete window;
}

// A 20-line document saved as the document windows do (header and lines through the
// change-set writer in one transaction), beside the same rows in one raw statement.
void saveDocument(QTextStream &out, const QString &database)
{
    Program program(database);
    Connection &db = CommonDm->ADOCnt;
    // The same 20 materials feed every run of both the change-set save and the raw insert.
    const RecordsetPtr materials = db.query(QStringLiteral("select Material_ID, Unit_ID from Material limit 20"));
    auto fill = [&](Recordset &master, Recordset &detail) {
        const QString id = NewGuidText();
        master.append();
        master.setValue(QStringLiteral("OperateMst_ID"), id);
        // The ID text from its second character, 8 characters long. An ID starting "{1A2B3C4D-"
        // gives GSZ1A2B3C4D.
        master.setValue(QStringLiteral("Operate_No"), QStringLiteral("GSZ") + id.mid(1, 8));
        master.setValue(QStringLiteral("Is_Hung"), true);
        master.post();
        // One detail row per material, each with quantity 1, price 2.5 and amount 2.5.
        for (materials->first(); !materials->eof(); materials->next()) {
            detail.append();
            detail.setValue(QStringLiteral("OperateDtl_ID"), NewGuidText());
            detail.setValue(QStringLiteral("OperateMst_ID"), id);
            detail.setValue(QStringLiteral("Material_ID"), materials->text(QStringLiteral("Material_ID")));
            detail.setValue(QStringLiteral("Unit_ID"), materials->text(QStringLiteral("Unit_ID")));
            detail.setValue(QStringLiteral("Color"), QString());
            detail.setValue(QStringLiteral("Spec"), QString());
            detail.setValue(QStringLiteral("Qty"), 1.0);
            detail.setValue(QStringLiteral("Price"), 2.5);
            detail.setValue(QStringLiteral("Amount"), 2.5);
            detail.post();
        }
    };
    std::vector<double> saves;
    std::vector<double> raws;
    // Seven runs. After sorting, index 7 / 2 = 3 is the median of each series.
    for (int run = 0; run < 7; ++run) {
        // where 1>1 matches no row, so this gives empty recordsets with the tables' columns to
        // append to.
        RecordsetPtr master = DataManage->OpenQuery(QStringLiteral("select * from OperateMst Where 1>1"));
        RecordsetPtr detail = DataManage->OpenQuery(QStringLiteral("select * from uv_OperateDtl Where 1>1"));
        fill(*master, *detail);
        // The clock starts after fill, so only writing the header and lines is timed.
        QElapsedTimer clock;
        clock.start();
        // Header changes are applied before line changes, both inside one transaction.
        db.runInTransaction([&] {
            DataManage->ApplyChanges(QStringLiteral("OperateMst"), *DataManage->GetChanges(*master));
            DataManage->ApplyChanges(QStringLiteral("OperateDtl"), *DataManage->GetChanges(*detail));
        });
        saves.push_back(sinceMs(clock));

        const QString id = NewGuidText();
        // The raw path sends one text holding begin, a header insert, one multi-row insert of all
        // lines, and commit, under a new ID each run.
        QString sql = QStringLiteral("begin; insert into OperateMst(OperateMst_ID, Operate_No, Is_Hung) values(%1, 'GSZ', true);"
                                     " insert into OperateDtl(OperateDtl_ID, OperateMst_ID, Material_ID, Unit_ID, Color, Spec, Qty, Price, Amount) values")
                          .arg(Sql::quoted(id));
        QStringList rows;
        for (materials->first(); !materials->eof(); materials->next())
            rows << QStringLiteral("(%1,%2,%3,%4,'','',1,2.5,2.5)").arg(Sql::quoted(NewGuidText()), Sql::quoted(id),
                                                                  Sql::quoted(materials->text(QStringLiteral("Material_ID"))),
                                                                  Sql::quoted(materials->text(QStringLiteral("Unit_ID"))));
        sql += rows.join(QLatin1Char(',')) + QStringLiteral("; commit;");
        clock.restart();
        db.execute(sql);
        raws.push_back(sinceMs(clock));
    }
    std::sort(saves.begin(), saves.end());
    std::sort(raws.begin(), raws.end());
    const double save = saves[saves.size() / 2];
    const double raw = raws[raws.size() / 2];
    // The ratio is save over raw: 12.0 ms against 3.0 ms prints 4.0×.
    out << "| save of a 20-line document (change-set writer) / one raw insert + commit | | " << QString::number(save, 'f', 2)
        << " / " << QString::number(raw, 'f', 2) << " ms (" << QString::number(save / raw, 'f', 1) << "×) | | |\n" << Qt::flush;
}

} // namespace

int main(int argc, char **argv)
{
    // The program's settings of this run stay apart from the user's.
    QTemporaryDir settings;
    // This must happen before the QApplication is constructed. The temporary directory is removed
    // when main returns.
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out << "| document window | materials listed | time | memory kept | memory peak |\n|---|---:|---:|---:|---:|\n" << Qt::flush;

    const int materials = BenchSize::scaled(100000);
    const QString small = TestDatabase::create();
    {
        // The seeding connection lives only in this block, so it is closed before the window
        // benchmarks open their own sessions.
        Connection db;
        db.setParams(TestDatabase::params(small));
        db.execute(QString::fromUtf8(Catalogue).arg(materials));
    }
    openWindow(out, QStringLiteral("%1 materials").arg(materials), small);
    saveDocument(out, small);
    // The small database is dropped before the second window opens on the year's database.
    TestDatabase::drop(small);
    // The label carries the nominal scaled count. The materials column shows how many the year's
    // database actually lists.
    openWindow(out, QStringLiteral("%1 materials").arg(BenchSize::scaled(1000000)), YearData::database());
    return 0;
}
