/*
 * Tests the Tools backup and restore commands on a real catalog file. The fixture seeds a home,
 * makes shop/store.smc with one category, points App().catalogPath at it and opens it as a
 * CatalogDocument. Run calls a command the way the main window does. It passes a callback that
 * closes the document and BackupWindows callbacks that record each confirmation, caption and
 * progress label, then reopens the path named in the returned CatalogSwitch. The begin callback
 * checks that a command has already closed the catalog when its window opens. Files are compared
 * byte for byte before and after each command.
 */
#include "CatalogFixtures.h"

#include "store/Backup.h"
#include "store/CatalogDocument.h"
#include "store/Database.h"
#include "store/Schema.h"

#include "shell/AppState.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

using namespace storemill;
using namespace storemill::store;

namespace {

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.Seed();
        QDir().mkpath(home.Path(QStringLiteral("shop")));
        path = test::MakeCatalog(Shop(QStringLiteral("store.smc")));
        shell::App().catalogPath = path;
        AddCategory(QStringLiteral("Shoes"));
        Load();
    }
    void TearDown() override { doc.reset(); }

    QString Shop(const QString& name) const { return home.Path(QStringLiteral("shop/") + name); }

    void Load() {
        // The old document is dropped before the open, so it no longer holds the file when the
        // next one opens it.
        doc.reset();
        shell::Result<std::unique_ptr<CatalogDocument>> opened =
            CatalogDocument::Open(shell::App().catalogPath);
        ASSERT_TRUE(opened.Ok()) << opened.ErrorText().toStdString();
        doc = std::move(opened).Value();
    }

    void AddCategory(const QString& name) {
        // Writes through a separate Database handle, so callers reload the document afterwards.
        Database db(path);
        db.InsertRow(QString::fromLatin1(kCategoriesTable), Row{{QStringLiteral("Category"), name}});
    }

    QStringList Categories(const QString& file) {
        Database db(file, Database::Mode::ReadOnly);
        QStringList names;
        // Reads the names in Counter order, so two files can be compared as lists.
        for (const Row& row : db.Query(QStringLiteral("SELECT Category FROM categories ORDER BY Counter")))
            names << row.Text(QStringLiteral("Category"));
        return names;
    }

    // Runs a Tools command as the main window does: the open catalog closes
    // when the command asks, the windows record what they were shown, and
    // the catalog it names opens again.
    bool Run(CatalogSwitch (*command)(const std::function<void()>&, const BackupWindows&),
             bool confirm = true) {
        BackupWindows windows;
        // Each confirmation is recorded and answered with the confirm flag.
        windows.confirm = [this, confirm](BackupOperation operation) {
            confirmations.push_back(operation);
            return confirm;
        };
        windows.begin = [this](const QString& caption) {
            EXPECT_FALSE(doc) << "Form6 opens after the catalog has been closed";
            shown << QStringLiteral("caption: ") + caption;
        };
        windows.progress = [this](const QString& label) { shown << label; };
        windows.end = [this] { shown << QStringLiteral("end"); };
        // The close callback drops the document, so from then until Load it is null, which the
        // begin callback relies on.
        const CatalogSwitch next = command([this] { doc.reset(); }, windows);
        EXPECT_FALSE(next.endProgram);
        // An empty path means there is nothing to reopen. Otherwise the command must hand back the
        // same catalog path.
        if (!next.open.isEmpty()) {
            EXPECT_EQ(next.open, path);
            shell::App().catalogPath = next.open;
            Load();
        }
        // In these tests replaced is true only when the command ran to its end.
        return next.replaced;
    }

    test::TempHome home;
    QString path;
    // Null while a command has the catalog closed.
    std::unique_ptr<CatalogDocument> doc;
    std::vector<BackupOperation> confirmations;
    QStringList shown;
};

TEST(BackupNames, TheBackupDropsTheLastFourCharactersOfTheFileName) {
    // The last four characters of the file name give way to ".bak", so "storefront" becomes
    // "storef.bak". The swap file is always "~backup.tmp" in the catalog's folder.
    EXPECT_EQ(CatalogBackupPath(QStringLiteral("/shop/store.smc")), QStringLiteral("/shop/store.bak"));
    EXPECT_EQ(CatalogBackupPath(QStringLiteral("/shop/storefront")), QStringLiteral("/shop/storef.bak"));
    EXPECT_EQ(RestoreSwapPath(QStringLiteral("/shop/store.smc")), QStringLiteral("/shop/~backup.tmp"));
}

TEST_F(BackupTest, BackupKeepsTheCatalogAsItWasAndCompactsTheWorkingFile) {
    // Space left free by deleted rows is what compaction gives back.
    {
        Database db(path);
        // 300 rows of 2000 characters, then deleted, leave free space in the file that compaction
        // can give back.
        for (int i = 0; i < 300; ++i)
            db.InsertRow(QString::fromLatin1(kCategoriesTable),
                         Row{{QStringLiteral("Category"), QStringLiteral("Scratch %1").arg(i)},
                             {QStringLiteral("Description"), QString(2000, u'x')}});
        db.Execute(QStringLiteral("DELETE FROM categories WHERE Category LIKE 'Scratch%'"));
    }
    Load();
    // The bytes are taken after the reload, so the backup must equal the file as it stood when the
    // command began.
    const QByteArray before = test::FileBytes(path);
    test::ScriptedPrompter prompter;
    ASSERT_TRUE(Run(BackupCatalogCommand));
    EXPECT_EQ(confirmations, std::vector<BackupOperation>{BackupOperation::Backup});
    // Three steps in a fixed order between the caption and the end.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("caption: Backup Catalog"),
                                  QStringLiteral("Deleting previous backup..."),
                                  QStringLiteral("Backing up catalog..."),
                                  QStringLiteral("Compacting catalog..."), QStringLiteral("end")}));
    EXPECT_TRUE(prompter.Messages().empty());
    EXPECT_EQ(test::FileBytes(Shop(QStringLiteral("store.bak"))), before);
    // A smaller working file is the sign that compaction took place.
    EXPECT_LT(QFile(path).size(), before.size());
    ASSERT_TRUE(doc);
    EXPECT_EQ(test::CategoryNames(*doc), QStringList{QStringLiteral("Shoes")});
    EXPECT_FALSE(test::HasSideFiles(path));
}

TEST_F(BackupTest, ASecondBackupReplacesTheFirst) {
    test::ScriptedPrompter prompter;
    ASSERT_TRUE(Run(BackupCatalogCommand));
    doc.reset();
    AddCategory(QStringLiteral("Bags"));
    Load();
    const QStringList justBefore = Categories(path);
    // The second backup must overwrite the first, after the "Deleting previous backup" step.
    ASSERT_TRUE(Run(BackupCatalogCommand));
    EXPECT_EQ(Categories(Shop(QStringLiteral("store.bak"))), justBefore);
    EXPECT_EQ(Categories(path), justBefore);
}

TEST_F(BackupTest, CancelLeavesTheOpenCatalogAlone) {
    test::ScriptedPrompter prompter;
    for (auto command : {BackupCatalogCommand, RestoreCatalogCommand}) {
        // Only a refusing confirm callback is given. The close callback must not run, so the
        // document stays open and no backup file appears.
        const CatalogSwitch next = command([this] { doc.reset(); },
                                           BackupWindows{[](BackupOperation) { return false; }, {}, {}, {}});
        EXPECT_TRUE(next.open.isEmpty());
        EXPECT_FALSE(next.replaced);
        EXPECT_TRUE(doc);
    }
    EXPECT_FALSE(QFile::exists(Shop(QStringLiteral("store.bak"))));
}

TEST_F(BackupTest, RestoreSwapsTheFilesAndTwiceReturnsToTheStart) {
    test::ScriptedPrompter prompter;
    ASSERT_TRUE(Run(BackupCatalogCommand));
    doc.reset();
    AddCategory(QStringLiteral("Bags"));
    Load();
    const QByteArray working = test::FileBytes(path);
    const QByteArray backup = test::FileBytes(Shop(QStringLiteral("store.bak")));
    // A stale swap file sits in the way; restore must still work and leave none behind.
    test::WriteFileText(Shop(QStringLiteral("~backup.tmp")), "left over");

    shown.clear();
    // Restore swaps the two files: the working file becomes the backup taken before "Bags", and
    // the backup becomes the former working file. Doing it twice returns to the start.
    ASSERT_TRUE(Run(RestoreCatalogCommand));
    EXPECT_EQ(confirmations.back(), BackupOperation::Restore);
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("caption: Restore Catalog"),
                           QStringLiteral("Restoring catalog, please wait..."), QStringLiteral("end")}));
    EXPECT_EQ(test::CategoryNames(*doc), QStringList{QStringLiteral("Shoes")});
    doc.reset();
    EXPECT_EQ(test::FileBytes(path), backup);
    EXPECT_EQ(test::FileBytes(Shop(QStringLiteral("store.bak"))), working);
    EXPECT_FALSE(QFile::exists(Shop(QStringLiteral("~backup.tmp"))));
    Load();

    ASSERT_TRUE(Run(RestoreCatalogCommand));
    EXPECT_EQ(test::CategoryNames(*doc), (QStringList{QStringLiteral("Bags"), QStringLiteral("Shoes")}));
    doc.reset();
    EXPECT_EQ(test::FileBytes(path), working);
    EXPECT_EQ(test::FileBytes(Shop(QStringLiteral("store.bak"))), backup);
    EXPECT_TRUE(prompter.Messages().empty());
}

TEST_F(BackupTest, RestoreWithoutABackupSaysSoAndReopensTheCatalogUnchanged) {
    const QByteArray before = test::FileBytes(path);
    test::ScriptedPrompter prompter;
    // Without a backup the command returns false, shows one warning and still reopens the catalog
    // with its bytes unchanged.
    EXPECT_FALSE(Run(RestoreCatalogCommand));
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_EQ(prompter.Messages()[0].text,
              QStringLiteral("No backup copy for this catalog was found. Unable to restore from backup."));
    EXPECT_EQ(prompter.Messages()[0].title, QStringLiteral("Not Backup Found"));
    EXPECT_EQ(prompter.Messages()[0].icon, shell::Icon::Warning);
    ASSERT_TRUE(doc);
    doc.reset();
    EXPECT_EQ(test::FileBytes(path), before);
}

// A catalog whose pages are damaged cannot be compacted: its data are kept in
// the backup, the working file is that same file again, and the user is told.
TEST_F(BackupTest, AFailedCompactionLosesNothing) {
    // The document is closed so the raw bytes can be rewritten under it.
    doc.reset();
    {
        Database db(path);
        for (int i = 0; i < 200; ++i)
            db.InsertRow(QString::fromLatin1(kCategoriesTable),
                         Row{{QStringLiteral("Category"), QStringLiteral("Category %1").arg(i)},
                             {QStringLiteral("Description"), QString(500, u'd')}});
    }
    // Scribble over a page in the middle of the categories.
    QByteArray bytes = test::FileBytes(path);
    // Half the size, rounded down to a multiple of 4096, so the 4096 overwritten bytes start on a
    // 4096-byte boundary in the middle of the file.
    const qsizetype middle = bytes.size() / 2 / 4096 * 4096;
    for (qsizetype i = middle; i < middle + 4096; ++i)
        bytes[i] = static_cast<char>(0xA5);
    test::WriteFileText(path, bytes);
    const QByteArray before = test::FileBytes(path);

    test::ScriptedPrompter prompter;
    // Called with no close action and empty windows. The message shows the command still gets as
    // far as compaction.
    const CatalogSwitch next = BackupCatalogCommand([] {}, {});
    EXPECT_FALSE(next.replaced);
    // replaced is false, but the path is still named so the caller reopens the catalog.
    EXPECT_EQ(next.open, path);
    ASSERT_EQ(prompter.Messages().size(), 1u);
    const QString backup = Shop(QStringLiteral("store.bak"));
    EXPECT_EQ(prompter.Messages()[0].title, QStringLiteral("Backup Catalog"));
    EXPECT_TRUE(
        prompter.Messages()[0].text.startsWith(QStringLiteral("The catalog could not be compacted (")))
        << prompter.Messages()[0].text.toStdString();
    EXPECT_TRUE(prompter.Messages()[0].text.endsWith(
        QStringLiteral("). Your data are safe in the backup copy ") + backup +
        QStringLiteral("; the catalog was copied back from it unchanged.")))
        << prompter.Messages()[0].text.toStdString();
    // The backup and the working file both equal the damaged bytes, because the working file was
    // copied back from the backup.
    EXPECT_EQ(test::FileBytes(backup), before);
    EXPECT_EQ(test::FileBytes(path), before);
}

} // namespace
