#include "support/TestSupport.h"

#include "app/CommandLine.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storemill;

namespace {

struct RunResult {
    int status = -1;
    QString out;
    QString err;
};

// Runs the real program without any display, in a program directory of its own.
RunResult RunStoremill(const QStringList& arguments, const QString& home) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("STOREMILL_HOME"), home);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(STOREMILL_BINARY), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(HeadlessRun, VersionAndHelp) {
    QTemporaryDir home;
    const RunResult version = RunStoremill({QStringLiteral("--version")}, home.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, QStringLiteral("storemill 1.5\n"));
    const RunResult help = RunStoremill({QStringLiteral("--help")}, home.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("generate|publish|genpub")));
    const RunResult bad = RunStoremill({QStringLiteral("--frobnicate")}, home.path());
    EXPECT_EQ(bad.status, 2);
}

TEST(HeadlessRun, InvalidAutorunRequestsExitWithTwo) {
    QTemporaryDir home;
    test::WriteFileText(home.filePath(QStringLiteral("notes.txt")), "x");
    const QStringList cases[] = {
        {home.filePath(QStringLiteral("missing.smc")), QStringLiteral("generate")},
        {home.filePath(QStringLiteral("notes.txt")), QStringLiteral("publish")},
        {QStringLiteral("genpub")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const RunResult r = RunStoremill(args, home.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Invalid AutoRun File"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("not available"))) << "nothing may run";
    }
    // The refusal is in the activity log too.
    const QString logs = home.filePath(QStringLiteral("catlogs"));
    EXPECT_FALSE(QDir(logs).entryList(QDir::Files).isEmpty());
}

TEST(HeadlessRun, NothingToDoWithoutADisplay) {
    QTemporaryDir home;
    const RunResult r = RunStoremill({}, home.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--help")));
}

TEST(CommandLine, OptionsComeFirst) {
    const app::Options o = app::ParseArguments(
        {QStringLiteral("--headless"), QStringLiteral("/tmp/My Shop/a.smc"), QStringLiteral("generate")});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.commandLine, QStringLiteral("/tmp/My Shop/a.smc generate"));
    const app::Options dashed = app::ParseArguments({QStringLiteral("--"), QStringLiteral("--odd.smc")});
    EXPECT_EQ(dashed.commandLine, QStringLiteral("--odd.smc"));
    EXPECT_TRUE(dashed.error.isEmpty());
}

} // namespace
