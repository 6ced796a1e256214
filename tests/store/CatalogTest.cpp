#include "CatalogFixtures.h"
#include "support/TestSupport.h"

#include "shell/AppState.h"
#include "shell/Settings.h"
#include "store/Catalog.h"
#include "store/CatalogCommands.h"
#include "store/CatalogDocument.h"
#include "store/IntactCatalogs.h"
#include "store/Queries.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace storemill;
using namespace storemill::store;
using shell::Answer;

namespace {

const QString kUnableTitle = QStringLiteral("Unable to open catalog");

// Leaves a catalog as a program killed in the middle of writing it leaves it:
// a child process rewrites the categories in one transaction with a cache too
// small to hold the change, so that changed pages reach the file before the
// commit, and is killed there. The file's rollback journal is then hot.
void KillDuringWrite(const QString& catalog) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        Database db(catalog);
        db.Execute(QStringLiteral("PRAGMA cache_size = 5"));
        db.Execute(QStringLiteral("BEGIN"));
        db.Execute(QStringLiteral("DELETE FROM categories"));
        for (int i = 0; i < 2000; ++i)
            db.InsertRow(QString::fromLatin1(kCategoriesTable),
                         Row{{QStringLiteral("Category"), QStringLiteral("Half written %1").arg(i)},
                             {QStringLiteral("Description"), QString(400, u'x')}});
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GT(QFileInfo(catalog + QStringLiteral("-journal")).size(), 0);
}

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.Seed();
        QDir().mkpath(home.Path(QStringLiteral("shop")));
        path = test::MakeCatalog(home.Path(QStringLiteral("shop/store.smc")));
        shell::App().catalogPath = path;
    }
    void TearDown() override { CloseCatalog(); }

    // Opens App().catalogPath as start-up does; a refusal fails the test.
    void LoadCatalog() {
        CloseCatalog();
        shell::Result<std::unique_ptr<CatalogDocument>> opened =
            CatalogDocument::Open(shell::App().catalogPath);
        ASSERT_TRUE(opened.Ok()) << opened.ErrorText().toStdString();
        doc = std::move(opened).Value();
    }
    void CloseCatalog() { doc.reset(); }
    bool CatalogIsOpen() const { return doc != nullptr; }

    // Runs a File command as the main window does: the open catalog closes
    // when the command asks, and the catalog it names opens next.
    bool Run(const std::function<CatalogSwitch(const std::function<void()>&)>& command) {
        const CatalogSwitch next = command([this] { CloseCatalog(); });
        EXPECT_FALSE(next.endProgram);
        if (!next.open.isEmpty()) {
            shell::App().catalogPath = next.open;
            LoadCatalog();
        }
        return next.replaced;
    }

    QString Shop(const QString& name) const { return home.Path(QStringLiteral("shop/") + name); }

    void AddCategories(const QString& catalog, const QStringList& names) {
        Database db(catalog);
        Transaction t(db);
        for (const QString& name : names)
            db.InsertRow(QString::fromLatin1(kCategoriesTable), Row{{QStringLiteral("Category"), name}});
        t.Commit();
    }

    QStringList OpenCategories() const { return test::CategoryNames(*doc); }

    test::TempHome home;
    test::ScriptedPrompter prompter;
    QString path;
    std::unique_ptr<CatalogDocument> doc;
};

TEST_F(CatalogTest, LoadsAGoodCatalogWithEverythingLaterWindowsNeed) {
    AddCategories(path, {QStringLiteral("Zebra"), QStringLiteral("apple"), QStringLiteral("Mango")});
    shell::Settings().orderBy = 3;
    LoadCatalog();
    ASSERT_TRUE(CatalogIsOpen());
    EXPECT_TRUE(prompter.Messages().empty());
    EXPECT_EQ(doc->Version(), QStringLiteral("150"));
    EXPECT_EQ(doc->PageExtension(), QStringLiteral(".htm"));
    EXPECT_EQ(doc->ThemeDirectory(), shell::App().defaultTemplateDir);
    EXPECT_EQ(doc->SortOrder(), 3);
    EXPECT_EQ(doc->SortField(), QStringLiteral("Catalog Number"));
    EXPECT_EQ(OpenCategories(),
              (QStringList{QStringLiteral("apple"), QStringLiteral("Mango"), QStringLiteral("Zebra")}));

    // Entry order, a page extension from "HTML File" and a sort order out of range.
    Preferences& prefs = doc->Prefs();
    prefs.BeginEdit();
    prefs.Set(QStringLiteral("Preferences Sort Cats Alphabetically"), false);
    prefs.Set(QStringLiteral("HTML File"), QStringLiteral("C:\\Web\\shop\\index.html"));
    prefs.Update();
    shell::Settings().orderBy = 7;
    LoadCatalog();
    EXPECT_EQ(OpenCategories(),
              (QStringList{QStringLiteral("Zebra"), QStringLiteral("apple"), QStringLiteral("Mango")}));
    EXPECT_EQ(doc->PageExtension(), QStringLiteral(".html"));
    EXPECT_EQ(doc->SortOrder(), 0);
    EXPECT_EQ(doc->SortField(), QStringLiteral("Product Name"));
}

TEST_F(CatalogTest, AnEmptyPreferencesTableGetsItsRowOnOpening) {
    test::ExecuteOn(path, QStringLiteral("DELETE FROM preferences"));
    LoadCatalog();
    EXPECT_EQ(doc->Version(), QStringLiteral("150"));
    Database look(path, Database::Mode::ReadOnly);
    EXPECT_EQ(look.Query(PreferencesRows()).size(), 1u);
}

TEST_F(CatalogTest, RefusedFilesAreLeftExactlyAsTheyWere) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        QString expected; // a part of the message after the path
    };
    const QString notCatalog = QStringLiteral(". The file is not a Storemill catalog or it is damaged (");
    const Case cases[] = {
        {"newer version",
         [](const QString& p) {
             test::MakeCatalog(p);
             test::ExecuteOn(p, QStringLiteral("UPDATE preferences SET version = '151'"));
         },
         QStringLiteral(
             ". This catalog was created with a newer version of Storemill. Please obtain the newest "
             "version of Storemill to open this file.")},
        {"newer version in WAL mode",
         [](const QString& p) {
             test::MakeCatalog(p);
             Database db(p);
             db.Query(QStringLiteral("PRAGMA journal_mode = WAL"));
             db.Execute(QStringLiteral("UPDATE preferences SET version = '151'"));
         },
         QStringLiteral("newer version of Storemill")},
        {"newer version, empty preferences table",
         [](const QString& p) {
             Database db(p, Database::Mode::Create);
             CreateCatalogSchema(db);
             db.SetColumnDefault(QStringLiteral("preferences"), QStringLiteral("Version"),
                                 QStringLiteral("160"));
         },
         QStringLiteral("newer version of Storemill")},
        {"older version no upgrade step starts from",
         [](const QString& p) {
             test::MakeCatalog(p);
             test::ExecuteOn(p, QStringLiteral("UPDATE preferences SET version = '065'"));
         },
         QStringLiteral("older version of Storemill (catalog version 065)")},
        {"empty file", [](const QString& p) { test::WriteFileText(p, QByteArray()); },
         notCatalog + QStringLiteral("the file is empty).")},
        {"text file", [](const QString& p) { test::WriteFileText(p, "Catalog notes\nshoes, bags\n"); },
         notCatalog + QStringLiteral("file is not a database).")},
        {"truncated catalog",
         [](const QString& p) {
             test::MakeCatalog(p);
             QFile file(p);
             ASSERT_TRUE(file.resize(file.size() / 2));
         },
         notCatalog},
        {"corrupted catalog",
         [](const QString& p) {
             test::MakeCatalog(p);
             QFile file(p);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.seek(4096);
             file.write(QByteArray(8192, '\xAB'));
         },
         notCatalog},
        {"database without preferences",
         [](const QString& p) {
             Database db(p, Database::Mode::Create);
             db.Execute(QStringLiteral("CREATE TABLE notes (text TEXT)"));
         },
         notCatalog},
        {"unreadable version",
         [](const QString& p) {
             test::MakeCatalog(p);
             test::ExecuteOn(p, QStringLiteral("UPDATE preferences SET version = '1.5'"));
         },
         notCatalog + QStringLiteral("its version can not be read).")},
        {"missing file", [](const QString&) {}, QStringLiteral(". The file does not exist.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = Shop(QStringLiteral("refused.smc"));
        QFile::remove(file);
        c.make(file);
        const QByteArray before = test::FileBytes(file);
        const bool existed = QFile::exists(file);
        const shell::Result<std::unique_ptr<CatalogDocument>> opened = CatalogDocument::Open(file);
        ASSERT_FALSE(opened.Ok());
        const shell::Failure& message = opened.Error();
        EXPECT_EQ(message.title, kUnableTitle);
        EXPECT_EQ(message.icon, shell::Icon::Warning);
        EXPECT_TRUE(message.message.startsWith(QStringLiteral("Unable to open the catalog ") + file))
            << message.message.toStdString();
        EXPECT_TRUE(message.message.contains(c.expected)) << message.message.toStdString();
        // The caller shows the refusal; opening shows nothing itself.
        EXPECT_TRUE(prompter.Messages().empty());
        EXPECT_EQ(QFile::exists(file), existed);
        EXPECT_EQ(test::FileBytes(file), before);
        EXPECT_FALSE(test::HasSideFiles(file));
    }
}

TEST_F(CatalogTest, AReadOnlyCatalogIsMadeWritableAndLogged) {
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    LoadCatalog();
    EXPECT_TRUE(CatalogIsOpen());
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::WriteOwner);
    // Log lines end in CR LF.
    const QStringList lines = test::ReadFileText(shell::App().logFilePath).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].trimmed().endsWith(
        QStringLiteral("Resetting read only attribute on database file ") + path + u'.'));
    EXPECT_TRUE(lines[1].trimmed().endsWith(
        QStringLiteral("Attributes reset successfully, continuing to load database.")));

    // A read-only file of a newer version is refused without even its attribute changed.
    CloseCatalog();
    test::ExecuteOn(path, QStringLiteral("UPDATE preferences SET version = '151'"));
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    EXPECT_FALSE(CatalogDocument::Open(path).Ok());
    EXPECT_EQ(QFile::permissions(path) & QFileDevice::WriteOwner, 0);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A catalog written with an earlier default text keeps it, whether its row
// holds the text or an empty table will take it from the file's own default.
TEST_F(CatalogTest, OpeningKeepsTheThankYouTextACatalogHolds) {
    const QString field = QStringLiteral("Order Form Submit Thank You");
    const QString earlier = QStringLiteral(
        "Thank your for ordering from our catalog your order has been received and will be processed soon.");
    for (const bool emptyTable : {false, true}) {
        SCOPED_TRACE(emptyTable ? "empty preferences table" : "stored row");
        test::MakeCatalog(path);
        {
            Database db(path);
            db.SetColumnDefault(QStringLiteral("preferences"), field, earlier);
            db.Execute(emptyTable
                           ? QStringLiteral("DELETE FROM preferences")
                           : QStringLiteral("UPDATE preferences SET [Order Form Submit Thank You] = ?"),
                       emptyTable ? QVariantList{} : QVariantList{earlier});
        }
        LoadCatalog();
        ASSERT_TRUE(CatalogIsOpen());
        EXPECT_EQ(doc->Prefs().Text(field), earlier);
        CloseCatalog();
    }
}

// Refusals that come only after the first look (no upgrade step for an older
// version, an unusable default template set) leave the file as it was: still
// read-only, its empty preferences table still empty, and nothing logged.
TEST_F(CatalogTest, ACatalogRefusedAfterTheFirstLookIsLeftAsItWas) {
    struct Case {
        const char* name;
        const char* sql;
        bool readOnly;
        bool templatesGone;
        QString expected; // a part of the message
    };
    const QString older = QStringLiteral("older version of Storemill (catalog version 065)");
    const QString noTemplates = QStringLiteral("The default template has been deleted");
    const Case cases[] = {
        {"read-only, older version", "UPDATE preferences SET version = '065'", true, false, older},
        {"read-only, empty preferences, no templates", "DELETE FROM preferences", true, true, noTemplates},
        {"empty preferences, no templates", "DELETE FROM preferences", false, true, noTemplates},
    };
    const QString templates = shell::App().defaultTemplateDir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(shell::App().logFilePath);
        const QString file = test::MakeCatalog(Shop(QStringLiteral("refused.smc")));
        test::ExecuteOn(file, QString::fromLatin1(c.sql));
        if (c.readOnly)
            QFile::setPermissions(file, QFileDevice::ReadOwner);
        shell::App().defaultTemplateDir = c.templatesGone ? Shop(QStringLiteral("no-templates/")) : templates;
        const QByteArray before = test::FileBytes(file);
        const QFileDevice::Permissions permissions = QFile::permissions(file);

        const shell::Result<std::unique_ptr<CatalogDocument>> opened = CatalogDocument::Open(file);
        shell::App().defaultTemplateDir = templates;
        ASSERT_FALSE(opened.Ok());
        EXPECT_TRUE(opened.ErrorText().contains(c.expected)) << opened.ErrorText().toStdString();
        EXPECT_EQ(QFile::permissions(file), permissions);
        EXPECT_EQ(test::FileBytes(file), before);
        EXPECT_FALSE(test::HasSideFiles(file));
        EXPECT_FALSE(QFile::exists(shell::App().logFilePath));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// A file another program holds, or one this user may not read, is refused with
// a message that says so instead of calling it damaged; the Open command's
// first look says the same.
TEST_F(CatalogTest, ACatalogInUseOrNotReadableSaysWhy) {
    struct Case {
        const char* name;
        QString expected;
        std::function<std::unique_ptr<Database>(const QString&)> hold; // what keeps the file from us
    };
    const Case cases[] = {
        {"locked by another program",
         QStringLiteral(". The file is in use by another program; close that program and try again."),
         [](const QString& p) {
             auto other = std::make_unique<Database>(p);
             other->Execute(QStringLiteral("BEGIN EXCLUSIVE"));
             return other;
         }},
        {"not readable", QStringLiteral(". The file can not be opened: permission denied."),
         [](const QString& p) {
             QFile::setPermissions(p, QFileDevice::Permissions());
             return std::unique_ptr<Database>();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = test::MakeCatalog(Shop(QStringLiteral("held.smc")));
        std::unique_ptr<Database> holder = c.hold(file);
        if (!holder && QFileInfo(file).isReadable()) {
            // The superuser reads any file.
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            GTEST_SKIP() << "running as root: file permissions do not apply";
        }
        const shell::Result<std::unique_ptr<CatalogDocument>> opened = CatalogDocument::Open(file);
        ASSERT_FALSE(opened.Ok());
        EXPECT_EQ(opened.ErrorText().toStdString(),
                  (QStringLiteral("Unable to open the catalog ") + file + c.expected).toStdString());

        shell::App().catalogPath = path;
        LoadCatalog();
        test::ScriptedPrompter script;
        script.QueueFile(file);
        EXPECT_FALSE(Run(OpenCatalogCommand));
        ASSERT_EQ(script.Messages().size(), 1u);
        EXPECT_EQ(script.Messages().front().text.toStdString(), opened.ErrorText().toStdString());
        CloseCatalog();
        holder.reset();
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// A write cut short by a crash is rolled back when the catalog is next opened,
// read-only or not; what the file held before the write is what opens.
TEST_F(CatalogTest, AWriteCutShortByACrashIsRolledBackOnOpening) {
    AddCategories(path, {QStringLiteral("Shoes"), QStringLiteral("Bags")});
    KillDuringWrite(path);
    LoadCatalog();
    ASSERT_TRUE(CatalogIsOpen());
    EXPECT_EQ(OpenCategories(), (QStringList{QStringLiteral("Bags"), QStringLiteral("Shoes")}));
    CloseCatalog();
    EXPECT_FALSE(test::HasSideFiles(path));

    // A file the crash left read-only and that is then refused: rolled back
    // all the same, and still read-only.
    test::ExecuteOn(path, QStringLiteral("UPDATE preferences SET version = '151'"));
    KillDuringWrite(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    const shell::Result<std::unique_ptr<CatalogDocument>> refused = CatalogDocument::Open(path);
    ASSERT_FALSE(refused.Ok());
    EXPECT_TRUE(refused.ErrorText().contains(QStringLiteral("newer version of Storemill")))
        << refused.ErrorText().toStdString();
    EXPECT_EQ(QFile::permissions(path) & QFileDevice::WriteOwner, 0);
    EXPECT_FALSE(test::HasSideFiles(path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Database look(path, Database::Mode::ReadOnly);
    EXPECT_EQ(look.Query(QStringLiteral("PRAGMA quick_check")).front().Text(QStringLiteral("quick_check")),
              QStringLiteral("ok"));
    EXPECT_EQ(look.Query(QStringLiteral("SELECT * FROM categories")).size(), 2u);
}

// A catalog this program let go of is not scanned again at its next opening,
// but any change made to it since, by whatever program, has it scanned.
TEST_F(CatalogTest, OnlyACatalogLeftAsThisProgramLeftItSkipsTheIntegrityScan) {
    const auto damage = [](const QString& file) {
        QFile bytes(file);
        ASSERT_TRUE(bytes.open(QIODevice::ReadWrite));
        bytes.seek(4096);
        bytes.write(QByteArray(8192, '\xAB'));
    };
    const auto keepModificationTime = [](const QString& file, const std::function<void()>& change) {
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
        change();
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    };
    LoadCatalog();
    EXPECT_FALSE(KnownIntact(path)); // not let go of yet
    CloseCatalog();
    EXPECT_TRUE(KnownIntact(path));
    LoadCatalog();
    CloseCatalog();
    EXPECT_TRUE(KnownIntact(path));

    // Another program's commit.
    AddCategories(path, {QStringLiteral("Shoes")});
    EXPECT_FALSE(KnownIntact(path));
    LoadCatalog();
    CloseCatalog();
    ASSERT_TRUE(KnownIntact(path));

    // Damage that keeps the size and the modification time is still seen.
    keepModificationTime(path, [&] { damage(path); });
    EXPECT_FALSE(KnownIntact(path));
    const shell::Result<std::unique_ptr<CatalogDocument>> refused = CatalogDocument::Open(path);
    ASSERT_FALSE(refused.Ok());
    EXPECT_TRUE(refused.ErrorText().contains(QStringLiteral("it is damaged")))
        << refused.ErrorText().toStdString();

    // Another file at the same path is a file of its own.
    const QString other = Shop(QStringLiteral("other.smc"));
    test::MakeCatalog(other);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(other, path));
    EXPECT_FALSE(KnownIntact(path));
}

// New and Save As: the dialog, the questions and the file that ends up open.
TEST_F(CatalogTest, NewAndSaveAsAskBeforeOverwriting) {
    struct Case {
        const char* name;
        bool saveAs;
        QStringList files; // answers to the file dialogs; a null text cancels
        std::vector<Answer> answers;
        QStringList titles; // the messages shown, in order
        int dialogs;
        bool replaced;
        QString opened; // the catalog open afterwards (file name in shop/)
    };
    const QString other = QStringLiteral("other.smc");
    const QString fresh = QStringLiteral("fresh.smc");
    const QString overwrite = QStringLiteral("Overwrite existing file?");
    const QString cantOverwrite = QStringLiteral("Can't Overwrite Open File");
    const Case cases[] = {
        {"new, cancelled", false, {QString()}, {}, {}, 1, false, QStringLiteral("store.smc")},
        {"new over the open catalog, then cancelled",
         false,
         {QStringLiteral("store.smc"), QString()},
         {},
         {cantOverwrite},
         2,
         false,
         QStringLiteral("store.smc")},
        {"new over another file, No, then a fresh name",
         false,
         {other, fresh},
         {Answer::No},
         {overwrite},
         2,
         true,
         fresh},
        {"new over another file, Yes", false, {other}, {Answer::Yes}, {overwrite}, 1, true, other},
        {"save as, cancelled", true, {QString()}, {}, {}, 1, false, QStringLiteral("store.smc")},
        {"save as over the open catalog, then a fresh name",
         true,
         {QStringLiteral("store.smc"), fresh},
         {},
         {cantOverwrite},
         2,
         true,
         fresh},
        {"save as over another file, Yes", true, {other}, {Answer::Yes}, {overwrite}, 1, true, other},
    };
    AddCategories(path, {QStringLiteral("Shoes")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell::App().catalogPath = path;
        LoadCatalog();
        test::MakeCatalog(Shop(other));
        AddCategories(Shop(other), {QStringLiteral("Other's own")});
        QFile::remove(Shop(fresh));
        const QByteArray original = test::FileBytes(path);

        test::ScriptedPrompter script;
        for (const QString& f : c.files)
            script.QueueFile(f.isNull() ? QString() : Shop(f));
        for (Answer a : c.answers)
            script.QueueAnswer(a);
        const bool replaced = Run(c.saveAs ? SaveCatalogAsCommand : NewCatalogCommand);

        EXPECT_EQ(replaced, c.replaced);
        EXPECT_EQ(script.Titles(), c.titles);
        ASSERT_EQ(static_cast<int>(script.Dialogs().size()), c.dialogs);
        const shell::FileDialog& dialog = script.Dialogs().front();
        EXPECT_EQ(dialog.title,
                  c.saveAs ? QStringLiteral("Save Catalog As") : QStringLiteral("Create New Catalog"));
        EXPECT_EQ(dialog.filter, QStringLiteral("Storemill Files (*.smc)|*.smc"));
        EXPECT_EQ(QDir(dialog.directory), QDir(Shop(QString())));
        EXPECT_EQ(dialog.fileName, c.saveAs ? path : QString());
        EXPECT_FALSE(dialog.mustExist);
        for (const shell::Message& m : script.Messages()) {
            if (m.title == overwrite) {
                EXPECT_EQ(m.text,
                          Shop(other) + (c.saveAs ? QStringLiteral(" already exists, are you sure you wish "
                                                                   "to overwrite the file?")
                                                  : QStringLiteral(" already exists, are you sure you wish "
                                                                   "to overwrite this file, with a new "
                                                                   "empty catalog?")));
                EXPECT_EQ(m.buttons, shell::Buttons::YesNo);
                EXPECT_EQ(m.defaultAnswer, Answer::No);
            } else {
                EXPECT_EQ(m.text, QStringLiteral("You can not overwrite the currently open file"));
            }
        }

        ASSERT_TRUE(CatalogIsOpen());
        EXPECT_EQ(shell::App().catalogPath, Shop(c.opened));
        EXPECT_EQ(test::FileBytes(path), original) << "the catalog that was open stays as it was";
        const QStringList expected = !c.replaced ? QStringList{QStringLiteral("Shoes")}
                                     : c.saveAs  ? QStringList{QStringLiteral("Shoes")}
                                                 : QStringList{};
        EXPECT_EQ(OpenCategories(), expected);
        CloseCatalog();
    }
}

TEST_F(CatalogTest, OpenReplacesTheCatalogOnlyWithAnotherCatalog) {
    AddCategories(path, {QStringLiteral("Shoes")});
    const QString other = test::MakeCatalog(Shop(QStringLiteral("other.smc")));
    AddCategories(other, {QStringLiteral("Bags")});
    test::WriteFileText(Shop(QStringLiteral("notes.smc")), "not a catalog");
    struct Case {
        const char* name;
        QString file; // null: cancel
        bool replaced;
        QStringList titles;
        QStringList categories;
    };
    const Case cases[] = {
        {"cancelled", QString(), false, {}, {QStringLiteral("Shoes")}},
        {"the open catalog", QStringLiteral("STORE.SMC"), false, {}, {QStringLiteral("Shoes")}},
        {"not a catalog", QStringLiteral("notes.smc"), false, {kUnableTitle}, {QStringLiteral("Shoes")}},
        {"another catalog", QStringLiteral("other.smc"), true, {}, {QStringLiteral("Bags")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell::App().catalogPath = path;
        LoadCatalog();
        test::ScriptedPrompter script;
        script.QueueFile(c.file.isNull() ? QString() : Shop(c.file));
        EXPECT_EQ(Run(OpenCatalogCommand), c.replaced);
        EXPECT_EQ(script.Titles(), c.titles);
        ASSERT_EQ(script.Dialogs().size(), 1u);
        EXPECT_TRUE(script.Dialogs().front().mustExist);
        EXPECT_EQ(script.Dialogs().front().filter, QStringLiteral("Storemill Files (*.smc)|*.smc"));
        ASSERT_TRUE(CatalogIsOpen());
        EXPECT_EQ(OpenCategories(), c.categories);
        EXPECT_EQ(test::FileBytes(Shop(QStringLiteral("notes.smc"))), QByteArray("not a catalog"));
        CloseCatalog();
    }
}

// The real program, unattended and without a display, asked to generate a
// catalog it must refuse.
TEST(CatalogHeadless, GenerateOnARefusedCatalogExitsWithOneAndLeavesTheFile) {
    QTemporaryDir home;
    const QString newer = test::MakeCatalog(home.filePath(QStringLiteral("newer.smc")));
    test::ExecuteOn(newer, QStringLiteral("UPDATE preferences SET version = '151'"));
    const QString text = home.filePath(QStringLiteral("notes.smc"));
    test::WriteFileText(text, "not a catalog\n");
    for (const QString& catalog : {newer, text}) {
        SCOPED_TRACE(catalog.toStdString());
        const QByteArray before = test::FileBytes(catalog);
        const test::ProgramRun run = test::RunStoremill({catalog, QStringLiteral("generate")}, home.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(
            run.err.contains(kUnableTitle + QStringLiteral(": Unable to open the catalog ") + catalog))
            << run.err.toStdString();
        EXPECT_EQ(test::FileBytes(catalog), before);
        EXPECT_FALSE(test::HasSideFiles(catalog));
    }
}

} // namespace
