#include "DatabaseFixture.h"

#include "admin/BackupFrm.h"
#include "platform/DatabasePair.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QSaveFile>
#include <QTimer>

#include <atomic>
#include <vector>
#include <thread>

namespace {

const QString BackupDone = QStringLiteral("备份数据成功！");
const QString RestoreDone = QStringLiteral("恢复数据成功！");

class BackupTest : public DatabaseTest
{
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        m_window = std::make_unique<TBackupFrm>();
    }

    void TearDown() override
    {
        m_window.reset();
        Settings::setValue(Settings::PgBinDirKey, QString());
        DatabaseTest::TearDown();
    }

    TBackupFrm &window() { return *m_window; }

    // Runs an action of the dialog as its button does: an error ends up in the error box.
    void run(void (TBackupFrm::*action)())
    {
        try {
            (window().*action)();
        } catch (const AppException &error) {
            Dialogs::error(error.message());
        }
    }

    void backup(const QString &fileName)
    {
        dialogs().answerFile(fileName);
        run(&TBackupFrm::atBackupExecute);
    }

    void restore(const QString &fileName)
    {
        dialogs().answerFile(fileName);
        dialogs().answerYes();
        run(&TBackupFrm::atRestoreExecute);
    }

    bool databaseAcceptsConnections() const
    {
        Connection admin;
        admin.setParams(TestDatabase::params(QStringLiteral("postgres")));
        return admin.query(QStringLiteral("select datallowconn from pg_database where datname = ")
                           + Sql::quoted(databaseName()))->value(0).toBool();
    }

    int scratchDatabases() const
    {
        Connection admin;
        admin.setParams(TestDatabase::params(QStringLiteral("postgres")));
        return admin.query(QStringLiteral("select count(*) from pg_database where datname like %1")
                               .arg(Sql::quoted(Sql::likePattern(databaseName() + QStringLiteral("_")) + QStringLiteral("%"))))
            ->value(0).toInt();
    }

    // The server's client programs, one of them replaced by a script.
    void replaceTool(const QString &name, const QString &script)
    {
        const QString real = QStringLiteral("/usr/lib/postgresql/15/bin/");
        for (const char *tool : {"pg_dump", "pg_restore"})
            QFile::link(real + QLatin1String(tool), m_tools.filePath(QLatin1String(tool)));
        const QString path = m_tools.filePath(name);
        QFile::remove(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("#!/bin/sh\nREAL=" + real + name + "\n" + script).toUtf8());
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        Settings::setValue(Settings::PgBinDirKey, m_tools.path());
    }

    std::unique_ptr<TBackupFrm> m_window;
    QTemporaryDir m_tools;
};

void flipByte(const QString &path, qint64 at)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(at);
    char byte = 0;
    file.getChar(&byte);
    file.seek(at);
    file.putChar(char(byte ^ 0x5a));
}

} // namespace

TEST_F(BackupTest, ARestoredBackupHoldsEveryTableAsItWasAndTheProgramReadsItAgain)
{
    exec("insert into Company(Company_Name) values('维尔玛小店')");
    const QString before = contents();
    EXPECT_FALSE(db().isOpen());   // closed while the dialog is open

    backup(backupFile("周一"));   // the dialog's default extension
    ASSERT_EQ(dialogs().lastText(), BackupDone);
    EXPECT_NO_THROW(DatabasePair::ofDataFile(backupFile("周一.MDF")).verify());
    EXPECT_TRUE(window().atBackup->isEnabled() && window().atRestore->isEnabled() && window().atClose->isEnabled());

    auto till = session();
    post(*till, "XF", -1, Client, 7, 9);
    exec("delete from Customer where Customer_No='P01'");
    ASSERT_NE(contents(), before);
    const QString tillSession = till->query("select pg_backend_pid()::text as pid")->text("pid");

    restore(backupFile("周一.MDF"));
    ASSERT_EQ(dialogs().lastText(), RestoreDone);
    EXPECT_EQ(contents(), before);
    EXPECT_TRUE(databaseAcceptsConnections());
    EXPECT_EQ(scratchDatabases(), 0);
    // The till's session was ended; outside a transaction its next statement runs on a new
    // session, and the program's connection opens again on its next use.
    EXPECT_NE(till->query("select pg_backend_pid()::text as pid")->text("pid"), tillSession);
    CommonDm->qryPublic.close();
    CommonDm->qryPublic.setSql("select Company_Name from Company");
    CommonDm->qryPublic.open();
    EXPECT_EQ(CommonDm->qryPublic.rs().text("Company_Name"), "维尔玛小店");
}

TEST_F(BackupTest, ABackupTakenWhileTillsPostHoldsOneMomentWithItsStockAndBalances)
{
    std::atomic<bool> stop = false;
    std::atomic<int> posted = 0;
    std::thread till([this, &stop, &posted] {
        auto connection = session();
        while (!stop) {
            post(*connection, "XF", -1, Client, 1, 9);
            ++posted;
        }
    });
    while (posted < 20)
        std::this_thread::yield();
    const int before = posted;
    backup(backupFile("busy.MDF"));
    const int after = posted;
    stop = true;
    till.join();
    ASSERT_EQ(dialogs().lastText(), BackupDone);

    restore(backupFile("busy.MDF"));
    ASSERT_EQ(dialogs().lastText(), RestoreDone);
    const int sales = read("select count(*) from OperateMst where Code_Type='XF' and not Is_Hung").toInt();
    EXPECT_GE(sales, before);
    EXPECT_LE(sales, after + 1);
    // Every posted sale is there whole, and stock and balance are those of exactly these sales.
    EXPECT_EQ(read("select count(*) from OperateMst m where not exists"
                   " (select 1 from OperateDtl d where d.OperateMst_ID = m.OperateMst_ID)").toInt(), 0);
    EXPECT_EQ(read("select count(*) from OperateMst where Is_Hung").toInt(), 0);
    EXPECT_DOUBLE_EQ(read("select Qty from Store").toDouble(), 1000 - sales);
    EXPECT_DOUBLE_EQ(read("select Amount from Store").toDouble(), (1000 - sales) * 3.0);
    EXPECT_DOUBLE_EQ(read(QStringLiteral("select udf_CustomerBalance(%1)").arg(Sql::quoted(Client))).toDouble(), 50 + 9.0 * sales);
    EXPECT_DOUBLE_EQ(read("select sum(m.Store_Dir * d.Qty) from OperateMst m join OperateDtl d using (OperateMst_ID)"
                          " where not m.Is_Hung").toDouble(),
                     read("select Qty from Store").toDouble());
}

TEST_F(BackupTest, UnusablePairsAndTheShopsOwnFileAreRefusedBeforeAnythingChanges)
{
    backup(backupFile("good.MDF"));
    exec("insert into Unit(Unit_Name) values('箱')");
    backup(backupFile("other.MDF"));
    ASSERT_EQ(dialogs().lastText(), BackupDone);
    const auto copy = [this](const QString &from, const QString &to) {
        QFile::remove(backupFile(to));
        ASSERT_TRUE(QFile::copy(backupFile(from), backupFile(to)));
    };
    struct Case
    {
        const char *what;
        std::function<void()> make;
        QString chosen;
        QString message;   // the whole message, or its start
    };
    const QString mismatch = QStringLiteral("数据库文件%1与日志文件%2不配套或已损坏，不能使用！")
                                 .arg(backupFile("x.MDF"), backupFile("x.LDF"));
    const Case cases[] = {
        {"damaged archive", [&] { copy("good.MDF", "x.MDF"); copy("good.LDF", "x.LDF"); flipByte(backupFile("x.MDF"), 200); },
         backupFile("x.MDF"), mismatch},
        {"missing log file", [&] { copy("good.MDF", "x.MDF"); QFile::remove(backupFile("x.LDF")); },
         backupFile("x.MDF"), QStringLiteral("找不到数据库日志文件") + backupFile("x.LDF")},
        {"missing data file", [&] { QFile::remove(backupFile("x.MDF")); copy("good.LDF", "x.LDF"); },
         backupFile("x.MDF"), QStringLiteral("找不到数据库文件") + backupFile("x.MDF")},
        {"manifest of another archive", [&] { copy("good.MDF", "x.MDF"); copy("other.LDF", "x.LDF"); },
         backupFile("x.MDF"), mismatch},
        {"no manifest at all", [&] { copy("good.MDF", "x.MDF"); copy("good.MDF", "x.LDF"); },
         backupFile("x.MDF"), mismatch},
        {"the shop's own data file", [] {}, programFile("VELMARERP_DATA.mdf"), QStringLiteral("此文件不是数据库备份文件！")},
    };
    exec("insert into Company(Company_Name) values('现在的数据')");
    const QString before = contents();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        dialogs().clear();
        dialogs().answerFile(c.chosen);
        run(&TBackupFrm::atRestoreExecute);   // refused before the question
        EXPECT_EQ(dialogs().lastText(), c.message);
        EXPECT_EQ(dialogs().pendingAnswers(), 0);
    }
    EXPECT_EQ(contents(), before);

    // An archive the restore tool cannot read, though its manifest vouches for it.
    {
        QSaveFile garbage(backupFile("junk.MDF"));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
        ASSERT_TRUE(garbage.commit());
    }
    copy("good.LDF", "junk.LDF");
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(QByteArray(4096, 'x'), QCryptographicHash::Sha256).toHex());
    QFile manifest(backupFile("junk.LDF"));
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
    manifest.write((DatabasePair::manifestTag() + "\nsize=4096\nsha256=" + digest + "\n").toUtf8());
    manifest.close();
    dialogs().clear();
    restore(backupFile("junk.MDF"));
    EXPECT_TRUE(dialogs().lastText().startsWith(QStringLiteral("数据库文件") + backupFile("junk.MDF") + QStringLiteral("已损坏，不能使用")))
        << dialogs().lastText().toStdString();
    EXPECT_EQ(contents(), before);
}

TEST_F(BackupTest, TheShopsOwnFilesMustBeThereAndCannotBeTheTarget)
{
    const QString live = programFile("velmarERP_Data.MDF");
    backup(programFile("VELMARERP_DATA.MDF"));
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("目标文件不允许更改，请使用其它文件名！"));
    EXPECT_EQ(QFileInfo(live).size(), 0);

    const struct
    {
        const char *removed;
        QString message;
    } cases[] = {
        {"velmarERP_Log.LDF", QStringLiteral("找不到数据库日志文件velmarERP_Log.LDF")},
        {"velmarERP_Data.MDF", QStringLiteral("找不到数据库文件velmarERP_Data.MDF")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.removed);
        QFile::remove(programFile(c.removed));
        for (auto action : {&TBackupFrm::atBackupExecute, &TBackupFrm::atRestoreExecute}) {
            dialogs().clear();
            run(action);   // no file dialog is shown
            EXPECT_EQ(dialogs().texts(), QStringList{c.message});
            EXPECT_EQ(dialogs().records().size(), 1u);
        }
    }
}

TEST_F(BackupTest, AnExistingBackupIsReplacedOnlyWhenTheUserSaysSo)
{
    backup(backupFile("old.MDF"));
    const QByteArray oldManifest = [&] { QFile f(backupFile("old.LDF")); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    exec("insert into Company(Company_Name) values('后来的数据')");

    dialogs().clear();
    dialogs().answerFile(backupFile("old.MDF"));
    dialogs().answerNo();
    run(&TBackupFrm::atBackupExecute);
    EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("备份文件已存在，是否覆盖原来的文件？")});
    // Asked once: the save dialog leaves the question to the program.
    ASSERT_EQ(dialogs().records().front().kind, QStringLiteral("save"));
    EXPECT_EQ(dialogs().records().front().overwrite, DialogService::Overwrite::CallerAsks);
    QFile kept(backupFile("old.LDF"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), oldManifest);

    // Only the data file is asked about: a lone log file is replaced without a question.
    QFile::remove(backupFile("old.MDF"));
    dialogs().clear();
    backup(backupFile("old.MDF"));
    EXPECT_EQ(dialogs().texts(), QStringList{BackupDone});
    EXPECT_NO_THROW(DatabasePair::ofDataFile(backupFile("old.MDF")).verify());

    // A restore answered No changes nothing.
    dialogs().clear();
    dialogs().answerFile(backupFile("old.MDF"));
    dialogs().answerNo();
    const QString now = contents();
    run(&TBackupFrm::atRestoreExecute);
    EXPECT_EQ(dialogs().texts().size(), 1);
    EXPECT_EQ(contents(), now);
}

TEST_F(BackupTest, AFailingRestoreToolLeavesTheDatabaseAsItWasAndUsable)
{
    // Reading the archive (its list, its stamp) works; restoring it fails.
    const std::string readsArchive = "case $1 in --list|--data-only) exec \"$REAL\" \"$@\";; esac\n";
    backup(backupFile("good.MDF"));
    exec("insert into Company(Company_Name) values('现在的数据')");
    const QString before = contents();
    const struct
    {
        const char *what;
        std::string script;
        QString said;
    } cases[] = {
        {"fails at once", readsArchive + "echo 'pg_restore: error: disk full' >&2\nexit 1\n",
         QStringLiteral("：pg_restore: error: disk full")},
        {"killed after restoring", readsArchive + "\"$REAL\" \"$@\"\nkill -9 $$\n",
         QStringLiteral("：pg_restore异常结束")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        replaceTool("pg_restore", QString::fromStdString(c.script));
        dialogs().clear();
        restore(backupFile("good.MDF"));
        EXPECT_EQ(dialogs().lastText(), QStringLiteral("恢复数据失败，数据库未作更改") + c.said);
        EXPECT_FALSE(dialogs().shown(RestoreDone));
        EXPECT_EQ(contents(), before);
        EXPECT_TRUE(databaseAcceptsConnections());
        EXPECT_EQ(scratchDatabases(), 0);
        EXPECT_TRUE(window().atRestore->isEnabled() && window().atClose->isEnabled());
    }
}

TEST_F(BackupTest, AFailingBackupLeavesTheEarlierPairWhole)
{
    backup(backupFile("week.MDF"));
    const QString manifest = backupFile("week.LDF");
    const QByteArray earlier = [&] { QFile f(manifest); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    replaceTool("pg_dump", "for a; do case $a in --file=*) echo partial > \"${a#--file=}\";; esac; done\nexit 1\n");
    dialogs().clear();
    dialogs().answerFile(backupFile("week.MDF"));
    dialogs().answerYes();
    run(&TBackupFrm::atBackupExecute);
    EXPECT_TRUE(dialogs().lastText().startsWith(QStringLiteral("备份数据失败"))) << dialogs().lastText().toStdString();
    EXPECT_NO_THROW(DatabasePair::ofDataFile(backupFile("week.MDF")).verify());
    QFile kept(manifest);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), earlier);
    EXPECT_EQ(QDir(m_backupDir.path()).entryList(QDir::Files).size(), 2);   // no scraps
}

TEST_F(BackupTest, WhileTheWorkRunsTheWindowAnswersButItsActionsAndClosingWait)
{
    // pg_dump waits until the test has looked at the window (half a minute at most).
    const QString looked = m_tools.filePath("looked");
    replaceTool("pg_dump", QStringLiteral("i=0; while [ ! -e '%1' ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                                          "exec \"$REAL\" \"$@\"\n").arg(looked));
    window().show();
    struct Seen
    {
        bool actionsOff = false, progressShown = false, stayedOpen = false;
        QString step;
    } seen;
    std::function<void()> look = [&] {
        if (!window().pbProgress->isVisible()) {
            QTimer::singleShot(10, look);
            return;
        }
        seen.actionsOff = !window().atBackup->isEnabled() && !window().atRestore->isEnabled() && !window().atClose->isEnabled();
        seen.progressShown = true;
        seen.step = window().lblProgress->text();
        window().reject();   // Esc
        window().close();
        seen.stayedOpen = window().isVisible();
        touch(looked);
    };
    QTimer::singleShot(0, look);
    backup(backupFile("slow.MDF"));
    EXPECT_EQ(dialogs().lastText(), BackupDone);
    EXPECT_TRUE(seen.progressShown);
    EXPECT_TRUE(seen.actionsOff);
    EXPECT_EQ(seen.step, QStringLiteral("正在备份数据……"));
    EXPECT_TRUE(seen.stayedOpen);
    EXPECT_FALSE(window().pbProgress->isVisible());
    EXPECT_TRUE(window().atBackup->isEnabled() && window().atClose->isEnabled());
}

// A till that stores while a restore runs is refused at once, whether its session was open
// before or it connects meanwhile, so its sale stays on its screen for another try. Whatever a
// till was told was stored is in the restored database: nothing acknowledged goes missing.
TEST_F(BackupTest, AStoreDuringARestoreIsRefusedOrKeptNeverAcknowledgedAndLost)
{
    backup(backupFile("before.MDF"));
    auto openTill = session();
    openTill->query(QStringLiteral("select 1"));
    std::vector<std::unique_ptr<Connection>> tills;
    tills.push_back(std::move(openTill));
    tills.push_back(session());
    int acknowledged = 0;
    int refused = 0;
    QStringList refusals;
    const auto storeDuringRestore = [&](const QString &step) {
        if (step != QStringLiteral("正在恢复数据……"))
            return;
        for (auto &till : tills) {
            try {
                till->execute(QStringLiteral("insert into Company(Company_Name) values('恢复时的销售')"));
                ++acknowledged;
            } catch (const DbException &error) {
                ++refused;
                refusals << error.message();
            }
        }
    };
    DatabaseTools::restore(TestDatabase::params(databaseName()), DatabasePair::ofDataFile(backupFile("before.MDF")),
                           storeDuringRestore);
    EXPECT_EQ(acknowledged + refused, 2);
    EXPECT_EQ(read(QStringLiteral("select count(*) from Company where Company_Name = '恢复时的销售'")).toInt(), acknowledged);
    EXPECT_EQ(refused, 2);
    // The till is told in Chinese why, before the server's own words.
    for (const QString &refusal : refusals)
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("数据库正在恢复或断开，暂时不能连接"))) << refusal.toStdString();
    EXPECT_TRUE(databaseAcceptsConnections());
    tills.front()->execute(QStringLiteral("insert into Company(Company_Name) values('恢复后的销售')"));   // back to work
    EXPECT_EQ(read(QStringLiteral("select count(*) from Company where Company_Name = '恢复后的销售'")).toInt(), 1);
}

// The live pair is the shop's database files whatever the path names them by: another spelling
// of the folder, a link to a file or to the folder, or a pair whose other half is a live file.
TEST_F(BackupTest, TheLivePairIsNeverABackupTargetWhateverThePathCallsIt)
{
    for (const char *name : {"velmarERP_Data.MDF", "velmarERP_Log.LDF"}) {
        QFile file(programFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("live ") + name);
    }
    ASSERT_TRUE(QDir(m_programDir.path()).mkdir("sub"));
    ASSERT_TRUE(QFile::link(programFile("velmarERP_Data.MDF"), backupFile("link.MDF")));
    ASSERT_TRUE(QFile::link(programFile("velmarERP_Log.LDF"), backupFile("half.LDF")));
    ASSERT_TRUE(QFile::link(m_programDir.path(), backupFile("shop")));
    const struct
    {
        const char *what;
        QString chosen;
    } cases[] = {
        {"a dot in the path", m_programDir.path() + "/./velmarERP_Data.MDF"},
        {"a folder and back", m_programDir.path() + "/sub/../velmarERP_Data.MDF"},
        {"a doubled slash", m_programDir.path() + "//velmarERP_Data.MDF"},
        {"a link to the data file", backupFile("link.MDF")},
        {"a link to the folder", backupFile("shop/velmarERP_Data.MDF")},
        {"a pair whose log file is the live one", backupFile("half.MDF")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs().clear();
        dialogs().answerFile(c.chosen);
        run(&TBackupFrm::atBackupExecute);
        EXPECT_EQ(dialogs().texts(), QStringList{QStringLiteral("目标文件不允许更改，请使用其它文件名！")});
        for (const char *name : {"velmarERP_Data.MDF", "velmarERP_Log.LDF"}) {
            QFile file(programFile(name));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), QByteArray("live ") + name);
        }
    }
}

// A pair holds the whole shop, the users' password hashes too: a backup and a detached pair
// are readable by their owner alone from the moment they exist.
TEST_F(BackupTest, BackupsAndDetachedPairsAreTheirOwnersAlone)
{
    const auto ownerOnly = [](const QString &path) {
        return QFileInfo(path).permissions()
            == (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    };
    backup(backupFile("shop.MDF"));
    ASSERT_EQ(dialogs().lastText(), BackupDone);
    DatabaseTools::detach(TestDatabase::params(databaseName()), DatabasePair::ofDataFile(backupFile("detached.MDF")));
    for (const char *name : {"shop.MDF", "shop.LDF", "detached.MDF", "detached.LDF"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(ownerOnly(backupFile(name))) << std::oct << int(QFileInfo(backupFile(name)).permissions());
    }
    // Attached again, the pair's manifest is rewritten with the database's name and stays so.
    EXPECT_TRUE(DatabaseTools::attach(TestDatabase::params(databaseName()), DatabasePair::ofDataFile(backupFile("detached.MDF")),
                                      {}, QStringLiteral("连接数据库失败")));
    EXPECT_TRUE(ownerOnly(backupFile("detached.LDF")));
}

// A backup of a database made from another db/ restored as it was, and the shop's saves failed
// without a cause. It is refused from the archive's own stamp, before the user is asked to
// replace the data and before the tills are shut out, with nothing advised that would delete the
// shop's data in use.
TEST_F(BackupTest, ABackupOfAnotherVersionIsRefusedAndTheDatabaseStays)
{
    const QString previous = TestDatabase::createOfPreviousVersion();
    const struct
    {
        const char *what;
        QString database;
        const char *sql;
    } cases[] = {
        {"another stamp", TestDatabase::create(), "update SchemaStamp set Stamp = repeat('0', 64)"},
        {"no stamp", TestDatabase::create(), "delete from SchemaStamp"},
        {"older than the stamp", TestDatabase::create(), "drop table SchemaStamp"},
        {"the previous version", previous, nullptr},
    };
    exec("insert into Company(Company_Name) values('现在的数据')");
    const QString before = contents();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.database.isEmpty())
            continue;   // no history of the repository at hand
        if (c.sql) {
            Connection other;
            other.setParams(TestDatabase::params(c.database));
            other.execute(QString::fromLatin1(c.sql));
        }
        const QString file = backupFile(QString::fromLatin1(c.what) + QStringLiteral(".MDF"));
        DatabaseTools::backup(TestDatabase::params(c.database), DatabasePair::ofDataFile(file));
        TestDatabase::drop(c.database);
        const QString refusal = QStringLiteral("未恢复数据：数据库文件") + file
            + QStringLiteral("中的数据库是由另一版本的程序建立的，本版本的程序不使用它，也不会升级它。"
                             "它只能用建立它的那一版程序恢复。当前使用的数据库未作任何更改。");

        // The dialog refuses it at once: no question, one box.
        dialogs().clear();
        dialogs().answerFile(file);
        run(&TBackupFrm::atRestoreExecute);
        EXPECT_EQ(dialogs().texts(), QStringList{refusal});
        EXPECT_FALSE(dialogs().lastText().contains(QStringLiteral("resetdb")));

        // The restore itself, at every step it reports: the database still open to the tills, a
        // till still storing, no copy made.
        QStringList steps;
        bool closedMeanwhile = false;
        bool copyMeanwhile = false;
        int storedMeanwhile = 0;
        const auto watch = [&](const QString &step) {
            steps << step;
            closedMeanwhile = closedMeanwhile || !databaseAcceptsConnections();
            copyMeanwhile = copyMeanwhile || scratchDatabases() > 0;
            session()->execute(QStringLiteral("insert into Unit(Unit_Name) values('恢复前的货')"));
            ++storedMeanwhile;
        };
        try {
            DatabaseTools::restore(TestDatabase::params(databaseName()), DatabasePair::ofDataFile(file), watch);
            ADD_FAILURE() << "restored";
        } catch (const OtherVersionPair &error) {
            EXPECT_EQ(error.message(), refusal);
        }
        EXPECT_EQ(steps, QStringList{QStringLiteral("正在检查备份文件……")});
        EXPECT_FALSE(closedMeanwhile);
        EXPECT_FALSE(copyMeanwhile);
        EXPECT_EQ(read(QStringLiteral("select count(*) from Unit where Unit_Name = '恢复前的货'")).toInt(), storedMeanwhile);
        exec("delete from Unit where Unit_Name = '恢复前的货'");

        EXPECT_EQ(contents(), before);
        EXPECT_TRUE(databaseAcceptsConnections());
        EXPECT_EQ(scratchDatabases(), 0);
    }
}

// Should the archive's stamp read right and its data not, the restored copy is checked too, and
// it never replaces the database in use.
TEST_F(BackupTest, ACopyOfAnotherVersionIsNeverSwappedInWhateverTheArchiveSaid)
{
    backup(backupFile("old.MDF"));
    ASSERT_EQ(dialogs().lastText(), BackupDone);
    exec("insert into Company(Company_Name) values('现在的数据')");
    const QString before = contents();
    // The restore writes another stamp into the copy it makes.
    replaceTool("pg_restore", "case \"$*\" in *--dbname=*) \"$REAL\" \"$@\" || exit $?\n"
                              "  for a; do case $a in --dbname=*) db=${a#--dbname=};; esac; done\n"
                              "  PGDATABASE=$db /usr/lib/postgresql/15/bin/psql -qc \"update SchemaStamp set Stamp = repeat('0', 64)\";;\n"
                              "*) exec \"$REAL\" \"$@\";; esac\n");
    dialogs().clear();
    restore(backupFile("old.MDF"));
    EXPECT_EQ(dialogs().lastText(), QStringLiteral("未恢复数据：数据库文件") + backupFile("old.MDF")
                                        + QStringLiteral("中的数据库是由另一版本的程序建立的，本版本的程序不使用它，也不会升级它。"
                                                         "它只能用建立它的那一版程序恢复。当前使用的数据库未作任何更改。"));
    EXPECT_EQ(contents(), before);
    EXPECT_TRUE(databaseAcceptsConnections());
    EXPECT_EQ(scratchDatabases(), 0);
}

namespace {

// What this process has read, its tools that have ended included (/proc/self/io).
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

// 恢复 checked the whole pair before its question without a word on the window (minutes on a
// large archive), then checked it all again after the answer. Now it reads the archive through
// once before the question, showing that step meanwhile, and after the answer only the restore
// reads it. Should the files change while the question is up, they are checked again.
TEST_F(BackupTest, ARestoreChecksThePairOnceBeforeItsQuestionAndShowsIt)
{
    // Enough data that reading the archive through stands out from whatever else is read.
    exec("create table Filler as select md5(g::text) || md5((-g)::text) as t from generate_series(1, 100000) g");
    backup(backupFile("big.MDF"));
    ASSERT_EQ(dialogs().lastText(), BackupDone);
    const qint64 archive = QFileInfo(backupFile("big.MDF")).size();
    ASSERT_GT(archive, 2000000);
    ASSERT_GE(bytesRead(), 0);
    const QString question = QStringLiteral("恢复数据将用备份文件中的数据替换当前数据库中的全部数据，是否继续？");

    QStringList shown;   // the steps the window showed, and the question among them
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QString step = window().lblProgress->text();
        if (!step.isEmpty() && (shown.isEmpty() || shown.last() != step))
            shown << step;
    });
    watch.start(1);
    const qint64 start = bytesRead();
    qint64 readBeforeQuestion = -1;
    dialogs().whileShown([&](const QString &text) {
        if (text == question) {
            readBeforeQuestion = bytesRead() - start;
            shown << text;
        }
    });
    dialogs().clear();
    restore(backupFile("big.MDF"));
    const qint64 readAfterQuestion = bytesRead() - start - readBeforeQuestion;
    ASSERT_EQ(dialogs().lastText(), RestoreDone);
    const QString checking = QStringLiteral("正在检查备份文件……");
    EXPECT_EQ(shown.mid(0, 2), (QStringList{checking, question}));
    EXPECT_EQ(shown.count(checking), 1) << shown.join(QLatin1Char(' ')).toStdString();
    EXPECT_GE(readBeforeQuestion, archive);
    EXPECT_LT(readAfterQuestion, archive * 3 / 2) << "archive of " << archive << " bytes";

    exec("insert into Company(Company_Name) values('现在的数据')");
    const QString before = contents();
    dialogs().whileShown([&](const QString &text) {
        if (text == question)
            flipByte(backupFile("big.MDF"), archive / 2);
    });
    dialogs().clear();
    restore(backupFile("big.MDF"));
    dialogs().whileShown({});
    EXPECT_EQ(dialogs().texts(), (QStringList{question, QStringLiteral("数据库文件%1与日志文件%2不配套或已损坏，不能使用！")
                                                            .arg(backupFile("big.MDF"), backupFile("big.LDF"))}));
    EXPECT_EQ(contents(), before);
    EXPECT_TRUE(databaseAcceptsConnections());
}
