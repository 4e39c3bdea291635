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
