/*
 * Drives start-up in a temporary home. InterpretCommandLine turns a command line into a catalog to
 * open or a pending autorun. StartApplication uses StartupHooks to create, load and seed a
 * catalog. RunAutorunDispatch runs the generate and publish steps and logs them. The hooks record
 * the path that start-up would load instead of loading it, and a ScriptedPrompter captures every
 * message for checking. App() and Settings() are process-wide, so loops that reuse the fixture
 * reset App() before each case.
 */
#include "support/TestSupport.h"

#include "app/Autorun.h"
#include "shell/AppState.h"
#include "shell/Log.h"
#include "shell/Settings.h"
#include "shell/Startup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::shell;
using storemill::test::ReadFileText;
using storemill::test::WriteFileText;

namespace {

// The title that every refused autorun message must carry.
const QString kInvalidTitle = QStringLiteral("Invalid AutoRun File");

// Each test gets a fresh home containing two catalogs, a text file and the default-catalog source,
// and a prompter that collects messages instead of showing them.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        // Start-up seeds the program directory; these tests provide their own files.
        SetResourceDirectory(home.Path(QStringLiteral("no-resources")));
        WriteFileText(home.Path(QStringLiteral("shop/a.smc")), "catalog");
        // The upper-case suffix checks that catalogs are recognised whatever the case of their
        // suffix.
        WriteFileText(home.Path(QStringLiteral("shop/x.SMC")), "catalog");
        // An existing file that is not a catalog; it stands for the "wrong type" case.
        WriteFileText(home.Path(QStringLiteral("shop/a.txt")), "text");
        // This is the content a newly created default catalog is copied from, as
        // FirstStartCreatesTheDefaultCatalog reads back.
        WriteFileText(home.Path(QStringLiteral("default.dat")), "empty catalog");
        // The trailing slash lets tests append file names directly.
        shop = home.Path(QStringLiteral("shop/"));
    }

    // Runs start-up with the given command line and records which catalog it opened.
    // Answers whether start-up went through.
    bool Start(const QString& commandLine) {
        // The command line is set globally first, because StartApplication reads it from there.
        SetCommandLine(commandLine);
        StartupHooks hooks;
        // The real creation routine is used, so a first start actually writes the default catalog
        // to disk.
        hooks.createDefaultCatalog = app::CreateDefaultCatalog;
        // Instead of loading anything, this records the path start-up settled on, and returning
        // true lets start-up carry on.
        hooks.loadCatalog = [this] {
            opened = App().catalogPath;
            return true;
        };
        // Only the first-category step of a new catalog calls this, so the flag shows whether that
        // step ran.
        hooks.addFirstCategory = [this] { addedCategory = true; };
        return StartApplication(hooks);
    }

    test::TempHome home;
    test::ScriptedPrompter prompter;
    QString shop;
    // Stays empty unless start-up reaches the load step.
    QString opened;
    bool addedCategory = false;
};

TEST_F(Startup, AcceptsAutorunKeywordsBySuffix) {
    // The keyword is matched at the end of the line regardless of case, even when no space comes
    // before it. Surrounding spaces are allowed, and the path may keep trailing spaces, which is
    // why the check below trims it.
    const std::pair<QString, QString> cases[] = {
        {shop + QStringLiteral("a.smc generate"), QStringLiteral("generate")},
        {shop + QStringLiteral("a.smc PUBLISH"), QStringLiteral("publish")},
        {shop + QStringLiteral("a.smcgenpub"), QStringLiteral("genpub")},
        {QStringLiteral("  ") + shop + QStringLiteral("a.smc   GenPub  "), QStringLiteral("genpub")},
    };
    for (const auto& [line, action] : cases) {
        SCOPED_TRACE(line.toStdString());
        // Clears the pending flags and file left by the previous case.
        App() = AppState{};
        InterpretCommandLine(line);
        EXPECT_TRUE(App().autoRunPending);
        EXPECT_EQ(App().autoRunAction, action);
        EXPECT_EQ(App().autoRunFile.trimmed(), shop + QStringLiteral("a.smc"));
    }
    // Accepted autorun lines raise no message at all.
    EXPECT_TRUE(prompter.Messages().empty());
}

TEST_F(Startup, RefusesBadAutorunFiles) {
    const QString cases[] = {
        shop + QStringLiteral("a.txt generate"),                    // exists, wrong type
        shop + QStringLiteral("missing.smc generate"),              // does not exist
        QStringLiteral("\"") + shop + QStringLiteral("a.smc\" generate"), // quotes are not removed
        QStringLiteral("generate"),                                 // keyword without a path
    };
    for (const QString& line : cases) {
        SCOPED_TRACE(line.toStdString());
        App() = AppState{};
        const size_t before = prompter.Messages().size();
        // A refused line gives no catalog to open, leaves autorun off, and adds exactly one
        // warning.
        EXPECT_TRUE(InterpretCommandLine(line).isEmpty());
        EXPECT_FALSE(App().autoRunPending);
        ASSERT_EQ(prompter.Messages().size(), before + 1);
        const Message& m = prompter.Messages().back();
        EXPECT_EQ(m.title, kInvalidTitle);
        EXPECT_EQ(m.icon, Icon::Warning);
        // The message embeds whatever autoRunFile held after parsing, so the quoted case shows its
        // quote kept in place.
        EXPECT_EQ(m.text, QStringLiteral("The file specified for this autorun session (") + App().autoRunFile +
                              QStringLiteral(") does not exist, or is of the wrong type, please check the file "
                                             "and try again."));
    }
    // The keyword-only case leaves autoRunFile empty, so its message shows empty parentheses.
    EXPECT_TRUE(prompter.Messages().back().text.contains(QStringLiteral("()")));
}

TEST_F(Startup, CatalogNamedAloneIsOpenedOrIgnored) {
    // A catalog path on its own is returned for opening whatever its suffix case. A non-catalog or
    // missing file yields an empty result and, unlike autorun, no message.
    EXPECT_EQ(InterpretCommandLine(shop + QStringLiteral("x.SMC")), shop + QStringLiteral("x.SMC"));
    EXPECT_TRUE(InterpretCommandLine(shop + QStringLiteral("a.txt")).isEmpty());
    EXPECT_TRUE(InterpretCommandLine(shop + QStringLiteral("nothere.smc")).isEmpty());
    EXPECT_TRUE(prompter.Messages().empty());

    ASSERT_TRUE(Start(shop + QStringLiteral("x.SMC")));
    EXPECT_EQ(opened, shop + QStringLiteral("x.SMC"));
    // Opening an existing catalog skips the first-category step, which only a newly created
    // catalog gets.
    EXPECT_FALSE(addedCategory);
}

// A catalog the command line names by a relative path is remembered by its
// full path, so that the next start finds it from any directory.
TEST_F(Startup, ACatalogNamedByARelativePathIsRememberedInFull) {
    // Saved so the working directory can be restored; the cases change it to make the bare names
    // resolve inside shop.
    const QString startDirectory = QDir::currentPath();
    for (const QString& name : {QStringLiteral("x.SMC"), QStringLiteral("a.smc")}) {
        // A bare catalog name tests plain opening, and the same kind of name with "generate" tests
        // the autorun path.
        const QString line = name == u"a.smc" ? name + QStringLiteral(" generate") : name;
        SCOPED_TRACE(line.toStdString());
        App().catalogPath.clear();
        ASSERT_TRUE(QDir::setCurrent(shop));
        const bool started = Start(line);
        // Unloading and restoring the directory come before the assertion on started, so a failed
        // start does not leave the process inside shop.
        UnloadMainWindow();
        ASSERT_TRUE(QDir::setCurrent(startDirectory));
        ASSERT_TRUE(started);

        // Clearing the in-memory value and reading the settings back from disk means remembered
        // can only come from what start-up saved.
        Settings().lastOpenFile.clear();
        GetSaveSettings(QStringLiteral("Get"));
        const QString remembered = Settings().lastOpenFile;
        EXPECT_TRUE(QDir::isAbsolutePath(remembered)) << remembered.toStdString();
        // Canonical paths are compared because the temporary directory may be reached through a
        // link, which would make the spellings differ.
        EXPECT_EQ(QFileInfo(remembered).canonicalFilePath().toStdString(),
                  QFileInfo(shop + name).canonicalFilePath().toStdString());
        EXPECT_EQ(opened, remembered);
    }
}

TEST_F(Startup, FirstStartCreatesTheDefaultCatalog) {
    // Empty command line and no settings: start-up copies default.dat to stmill.smc in the program
    // directory, marks it new, adds the first category, and opens the activity log inside the log
    // directory.
    ASSERT_TRUE(Start(QString()));
    const QString created = App().appDir + QStringLiteral("stmill.smc");
    EXPECT_EQ(opened, created);
    EXPECT_EQ(ReadFileText(created), QStringLiteral("empty catalog"));
    EXPECT_TRUE(App().newCatalogCreated);
    EXPECT_TRUE(addedCategory);
    EXPECT_TRUE(QDir(LogDirectory()).exists());
    EXPECT_TRUE(App().logFilePath.startsWith(LogDirectory()));
}

TEST_F(Startup, MissingLastCatalogFallsBackWithoutReplacingDefault) {
    // An existing default catalog holding user data, plus settings that point at a catalog that
    // has since been deleted.
    WriteFileText(App().appDir + QStringLiteral("stmill.smc"), "my data");
    WriteFileText(SettingsFilePath(), ("[General Info]\nLastOpenFile=" + shop.toUtf8() + "deleted.smc\n"));
    // Start-up falls back to the default catalog and leaves its contents untouched; no category is
    // added because nothing new was created.
    ASSERT_TRUE(Start(QString()));
    EXPECT_EQ(opened, App().appDir + QStringLiteral("stmill.smc"));
    EXPECT_EQ(ReadFileText(opened), QStringLiteral("my data"));
    EXPECT_FALSE(addedCategory);
}

TEST_F(Startup, AutorunOpensItsCatalogAndSkipsTheFirstCategory) {
    // Without default.dat a catalog could not be created, so success here shows that autorun
    // opened its own catalog.
    QFile::remove(home.Path(QStringLiteral("default.dat")));
    ASSERT_TRUE(Start(shop + QStringLiteral("a.smc genpub")));
    EXPECT_EQ(opened, shop + QStringLiteral("a.smc"));
    EXPECT_TRUE(App().autoRunPending);

    // Re-entry (Open): no autorun again, the caller's path is kept.
    EXPECT_TRUE(RestartApplication(shop + QStringLiteral("x.SMC"), {}));
    EXPECT_FALSE(App().autoRunPending);
    EXPECT_FALSE(App().restartInProgress);
    EXPECT_EQ(App().catalogPath, shop + QStringLiteral("x.SMC"));
}

TEST_F(Startup, MissingDefaultCatalogEndsTheProgram) {
    QFile::remove(home.Path(QStringLiteral("default.dat")));
    // Nothing to open and nothing to copy: start-up fails before the loader is called and shows
    // exactly one error.
    EXPECT_FALSE(Start(QString()));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(prompter.Titles(), QStringList{QStringLiteral("Unable To Create New Database")});
    EXPECT_EQ(prompter.Messages().back().text,
              QStringLiteral("Storemill was unable to create a new database, please reinstall Storemill to fix "
                             "this problem, the program can not continue."));
}

TEST_F(Startup, AutorunDispatchWritesTwoTerseLinesAndReportsErrors) {
    // At the Terse level only the start and completion lines are written.
    Settings().loggingLevel = QStringLiteral("Terse");
    App().catalogPath = shop + QStringLiteral("a.smc");
    App().autoRunPending = true;
    App().autoRunAction = QStringLiteral("genpub");
    QStringList ran;
    // generate reports failure and publish reports success, so the dispatch result reflects the
    // failed step.
    AutorunCommands commands{[&] {
                                 ran << QStringLiteral("generate");
                                 return false;
                             },
                             [&] {
                                 ran << QStringLiteral("publish");
                                 return true;
                             }};
    // genpub runs both steps, and the result is 1 because one step failed.
    EXPECT_EQ(RunAutorunDispatch(commands), 1);
    // A failed generation does not stop the publish step.
    EXPECT_EQ(ran, (QStringList{QStringLiteral("generate"), QStringLiteral("publish")}));
    EXPECT_TRUE(App().autoRunActive);
    EXPECT_FALSE(App().autoRunPending);
    // The log lines end in CRLF; empty pieces are dropped so that the trailing line end does not
    // count as a line.
    const QStringList lines = ReadFileText(App().logFilePath).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" - Starting 'genpub' AutoRun event for catalog ") + shop +
                                  QStringLiteral("a.smc.")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" - Completed AutoRun event.")));

    // Nothing pending: nothing runs.
    ran.clear();
    // Autorun is no longer pending after the first dispatch, so this call returns 0 without
    // running anything.
    EXPECT_EQ(RunAutorunDispatch(commands), 0);
    EXPECT_TRUE(ran.isEmpty());

    App().autoRunPending = true;
    App().autoRunAction = QStringLiteral("publish");
    // A publish-only action runs just that step, and its success gives 0.
    EXPECT_EQ(RunAutorunDispatch(commands), 0);
    EXPECT_EQ(ran, QStringList{QStringLiteral("publish")});
}

} // namespace
