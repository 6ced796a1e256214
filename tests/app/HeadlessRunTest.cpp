/*
 * Runs the built program as a child process with a throwaway home directory and checks its exit
 * status and output. Version and help exit with 0. An unknown option, a refused autorun request,
 * or a start with nothing to do exits with 2. The last test calls ParseArguments directly to check
 * how options and the remaining words are split.
 */
#include "support/TestSupport.h"

#include "app/CommandLine.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storemill;

namespace {

using test::ProgramRun;
using test::RunStoremill;

// One temporary home serves all three runs. Exit status 2 is what an unrecognised option produces.
TEST(HeadlessRun, VersionAndHelp) {
    QTemporaryDir home;
    const ProgramRun version = RunStoremill({QStringLiteral("--version")}, home.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, QStringLiteral("storemill 1.5\n"));
    const ProgramRun help = RunStoremill({QStringLiteral("--help")}, home.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("generate|publish|genpub")));
    const ProgramRun bad = RunStoremill({QStringLiteral("--frobnicate")}, home.path());
    EXPECT_EQ(bad.status, 2);
}

TEST(HeadlessRun, InvalidAutorunRequestsExitWithTwo) {
    QTemporaryDir home;
    test::WriteFileText(home.filePath(QStringLiteral("notes.txt")), "x");
    // Three ways to be refused: a catalog path that does not exist, an existing file of the wrong
    // type, and an action keyword with no path at all.
    const QStringList cases[] = {
        {home.filePath(QStringLiteral("missing.smc")), QStringLiteral("generate")},
        {home.filePath(QStringLiteral("notes.txt")), QStringLiteral("publish")},
        {QStringLiteral("genpub")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const ProgramRun r = RunStoremill(args, home.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Invalid AutoRun File"))) << r.err.toStdString();
        // When "not available" is absent, the refusal came before any generate or publish step was
        // attempted.
        EXPECT_FALSE(r.err.contains(QStringLiteral("not available"))) << "nothing may run";
    }
    // The refusal is in the activity log too.
    const QString logs = home.filePath(QStringLiteral("catlogs"));
    // At least one file must exist in the home's log directory after the refused runs.
    EXPECT_FALSE(QDir(logs).entryList(QDir::Files).isEmpty());
}

TEST(HeadlessRun, NothingToDoWithoutADisplay) {
    QTemporaryDir home;
    // With no arguments and no display there is nothing to do, so the program exits with 2 and
    // points to --help.
    const ProgramRun r = RunStoremill({}, home.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--help")));
}

TEST(CommandLine, OptionsComeFirst) {
    // After the options, the remaining words are joined with single spaces, so a path containing a
    // space reaches commandLine intact.
    const app::Options o = app::ParseArguments(
        {QStringLiteral("--headless"), QStringLiteral("/tmp/My Shop/a.smc"), QStringLiteral("generate")});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.commandLine, QStringLiteral("/tmp/My Shop/a.smc generate"));
    // A lone "--" ends option parsing, so a following dashed word becomes the command line rather
    // than an unknown option.
    const app::Options dashed = app::ParseArguments({QStringLiteral("--"), QStringLiteral("--odd.smc")});
    EXPECT_EQ(dashed.commandLine, QStringLiteral("--odd.smc"));
    EXPECT_TRUE(dashed.error.isEmpty());
}

} // namespace
