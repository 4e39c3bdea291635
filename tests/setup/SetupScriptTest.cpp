#include "platform/SchemaStamp.h"
#include "report/ReportFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// What a command of the set-up script would build on a fresh clone: the script runs in a copy
// of the source tree whose cmake lists the build (ninja's dry run) and then stops the script.
class SetupScriptTest : public ::testing::Test
{
protected:
    static constexpr int Stopped = 97;

    void SetUp() override
    {
        const QDir source(QStringLiteral(VELMAR_SOURCE_DIR));
        const QDir clone(m_clone.path());
        for (const QString &name : source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (name.startsWith(QLatin1String("build")) || name.startsWith(QLatin1Char('.')) || name == QLatin1String("velmar.sh"))
                continue;
            ASSERT_TRUE(QFile::link(source.filePath(name), clone.filePath(name))) << name.toStdString();
        }
        // A copy, so that the script takes the clone for its root.
        ASSERT_TRUE(QFile::copy(source.filePath(QStringLiteral("velmar.sh")), clone.filePath(QStringLiteral("velmar.sh"))));

        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        ASSERT_FALSE(cmake.isEmpty());
        QFile wrapper(m_tools.filePath(QStringLiteral("cmake")));
        ASSERT_TRUE(wrapper.open(QIODevice::WriteOnly));
        // A build step prints the commands of the targets it names (all of them when it names
        // none) instead of running them; a dry run of ninja would stop at its globbing check.
        wrapper.write(QStringLiteral(R"(#!/bin/bash
if [[ $1 != --build ]]; then exec "%1" "$@"; fi
dir=$2
shift 2
targets=()
naming=0
for arg in "$@"; do
    if [[ $arg == --target ]]; then naming=1; continue; fi
    [[ $arg == -* ]] && naming=0
    (( naming )) && targets+=("$arg")
done
ninja -C "$dir" -t commands "${targets[@]}" || exit 1
exit %2
)").arg(cmake).arg(Stopped).toUtf8());
        wrapper.close();
        wrapper.setPermissions(wrapper.permissions() | QFileDevice::ExeOwner);
    }

    // The command's exit code and everything it printed.
    std::pair<int, QString> run(const QString &command)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), m_tools.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("VELMAR_JOBS"), QStringLiteral("1"));
        QProcess script;
        script.setProcessEnvironment(env);
        script.setProcessChannelMode(QProcess::MergedChannels);
        script.start(QStringLiteral("bash"), {QDir(m_clone.path()).filePath(QStringLiteral("velmar.sh")), command});
        if (!script.waitForFinished(300000))
            return {-1, QString::fromUtf8(script.readAll())};
        return {script.exitCode(), QString::fromUtf8(script.readAll())};
    }

    // What `program` printed on its standard output; the test fails unless it ended with status 0.
    static QString output(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.start(program, arguments);
        const bool finished = process.waitForFinished(300000);
        const QString printed = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            << program.toStdString() << ": " << process.readAllStandardError().toStdString();
        return printed;
    }

    QTemporaryDir m_clone;
    QTemporaryDir m_tools;
};

} // namespace

// The programs' commands build the three programs and nothing of the tests or benchmarks, which
// the commands that run them build.
TEST_F(SetupScriptTest, StartingAProgramOnAFreshCloneBuildsTheProgramsOnly)
{
    for (const char *command : {"start", "cashier", "sercon", "build"}) {
        SCOPED_TRACE(command);
        const auto [code, output] = run(QString::fromLatin1(command));
        ASSERT_EQ(code, Stopped) << output.toStdString();
        for (const char *program : {" -o Store ", " -o StoreCashier ", " -o Sercon "})
            EXPECT_TRUE(output.contains(QLatin1String(program))) << program;
        for (const char *other : {"tests/", "bench/", "gtest"})
            EXPECT_FALSE(output.contains(QLatin1String(other))) << other;
    }
}

// Copies made through a Mac carry "._<name>" files beside the real ones, and editors leave hidden
// files: none of them is a schema file. The build compiled them into its stamp while the set-up
// left them out, so every database the set-up made was refused by the programs.
TEST_F(SetupScriptTest, HiddenFilesInDbChangeNeitherStamp)
{
    const QDir clone(m_clone.path());
    const QDir source(QStringLiteral(VELMAR_SOURCE_DIR "/db"));
    ASSERT_TRUE(QFile::remove(clone.filePath(QStringLiteral("db"))));
    ASSERT_TRUE(clone.mkdir(QStringLiteral("db")));
    const QDir db(clone.filePath(QStringLiteral("db")));
    for (const QString &name : source.entryList(QDir::Files))
        ASSERT_TRUE(QFile::link(source.filePath(name), db.filePath(name))) << name.toStdString();
    const struct
    {
        const char *name;
        QByteArray bytes;
    } hidden[] = {
        {"._040_schema_stamp.sql", QByteArray::fromHex("00051607000200004d6163204f5320582020202020202020")},
        {".000_extensions.sql", "drop extension citext;"},
    };
    for (const auto &file : hidden) {
        QFile written(db.filePath(QString::fromLatin1(file.name)));
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(file.bytes);
    }

    // The build's stamp, as a build of this tree compiles it into the programs.
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    QTemporaryDir build;
    output(cmake, {QStringLiteral("-S"), clone.path(), QStringLiteral("-B"), build.path(), QStringLiteral("-G"), QStringLiteral("Ninja")});
    QFile generated(QDir(build.path()).filePath(QStringLiteral("generated/SchemaStampValue.h")));
    ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
    EXPECT_EQ(generated.readAll().split('"').value(1).toStdString(), SchemaStamp::current().toStdString());

    // The set-up's stamp, which every database it makes carries.
    EXPECT_EQ(output(QStringLiteral("bash"), {db.filePath(QStringLiteral("stamp.sh")), QStringLiteral("stamp")}).trimmed().toStdString(),
              SchemaStamp::current().toStdString());
}

// On a new installation the print menus' 修改风格 and 默认风格 list every style of a kind but its
// default: the styles step lays each kind's starter also as the style 标准, to change and make
// the default, and keeps a shop's own 标准.
TEST_F(SetupScriptTest, StylesStepLaysEveryKindsStarterAlsoAsAStyleToChange)
{
    const QDir starters(QStringLiteral(VELMAR_SOURCE_DIR "/styles"));
    QTemporaryDir folder;
    const QDir laid(folder.path());
    ASSERT_EQ(ReportFixture::installStyles(folder.path()), QString());
    for (const QString &kind : ReportFixture::MenuKinds) {
        const QByteArray starter = ReportFixture::readFile(starters.filePath(QStringLiteral("default.") + kind));
        ASSERT_FALSE(starter.isEmpty()) << kind.toStdString();
        EXPECT_EQ(ReportFixture::readFile(laid.filePath(QStringLiteral("标准.") + kind)), starter) << kind.toStdString();
    }

    const QByteArray own = ReportFixture::tradeStyle();
    ReportFixture::writeFile(laid.filePath(QStringLiteral("标准.cgs")), own);
    ASSERT_TRUE(QFile::remove(laid.filePath(QStringLiteral("标准.pdd"))));
    ASSERT_EQ(ReportFixture::installStyles(folder.path()), QString());
    EXPECT_EQ(ReportFixture::readFile(laid.filePath(QStringLiteral("标准.cgs"))), own);
    EXPECT_EQ(ReportFixture::readFile(laid.filePath(QStringLiteral("标准.pdd"))),
              ReportFixture::readFile(starters.filePath(QStringLiteral("default.pdd"))));
}
