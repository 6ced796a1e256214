// The generation run: what it rewrites, how it handles errors and cancels,
// stale files, the preview, and the refusal of unconfirmed preferences.

#include "GenerateFixture.h"

#include "generate/GenerateCommand.h"
#include "generate/PageFiles.h"
#include "generate/PageWriter.h"
#include "generate/ServerScripts.h"
#include "shell/Desktop.h"
#include "shell/Log.h"

#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>

using namespace storemill;
using generate::RunResult;
using shell::Answer;

namespace {

// A small store: two categories, one with a sub category, three items.
class SmallStore : public test::GenerateTest {
protected:
    // Seven pages result: the front, Kitchen and Garden, the Cups listing, and the mug, jug and
    // hose. The mug's 400 x 200 photo is marked as changed, the jug has no photo, and the hose
    // sits in Garden with a Null sub category.
    void SetUp() override {
        GenerateTest::SetUp();
        SetOrderingWithCookies();
        kitchen = AddCategory(QStringLiteral("Kitchen"));
        garden = AddCategory(QStringLiteral("Garden"));
        cups = AddSubCategory(QStringLiteral("Kitchen"), QStringLiteral("Cups"));
        mug = AddItem(QStringLiteral("Kitchen"), QStringLiteral("Cups"), QStringLiteral("Mug"),
                      {{QStringLiteral("Price"), 4.95},
                       {QStringLiteral("Photo"), test::StoredPhoto(400, 200)},
                       {QStringLiteral("Image Changed"), true}});
        jug = AddItem(QStringLiteral("Kitchen"), QStringLiteral("Cups"), QStringLiteral("Jug"),
                      {{QStringLiteral("Price"), 12.0}});
        hose =
            AddItem(QStringLiteral("Garden"), QVariant(), QStringLiteral("Hose"),
                    {{QStringLiteral("Price"), 10.0}, {QStringLiteral("Photo"), test::StoredPhoto(50, 80)}});
    }

    // Sets every page of the store to an old date, so that a rewrite shows.
    // (The pictures keep theirs: copies older than the template set's files
    // are copied again, as they should be.)
    void AgeStore() {
        // 400 days back is far enough that every page a run writes afterwards has a newer time
        // than any aged one.
        const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
        for (const auto& [name, time] : StoreFiles()) {
            if (!name.startsWith(QStringLiteral("images/")))
                std::filesystem::last_write_time(QFile::encodeName(Store(name)).toStdString(), old);
        }
    }

    // The files whose modification time changed since `before`, without the
    // order scripts (they are prepared again on every run).
    QStringList Rewritten(const std::map<QString, QDateTime>& before) const {
        // A file missing from before counts as rewritten. The list follows the map's name order,
        // which is why expected lists are sorted.
        QStringList changed;
        for (const auto& [name, time] : StoreFiles()) {
            if (name.startsWith(QStringLiteral("cgi-bin/")))
                continue;
            const auto old = before.find(name);
            if (old == before.end() || old->second != time)
                changed << name;
        }
        return changed;
    }

    // The size of a picture of the store.
    imaging::Size PictureSize(const QString& name) const {
        const auto bitmap = imaging::LoadFile(Store(name));
        EXPECT_TRUE(bitmap.Ok()) << name.toStdString();
        // A picture that fails to load is reported and gives a default Size, so the caller's
        // comparison fails instead of crashing.
        return bitmap.Ok() ? imaging::Size{bitmap.Value().Width(), bitmap.Value().Height()} : imaging::Size{};
    }

    // Takes a QVariant so that a test can store a Null name, which AddSubCategory's QString
    // parameter cannot express.
    void SetSubCategoryName(qint64 subCategory, const QVariant& name) {
        Db().UpdateRows(QString::fromLatin1(store::kSubCategoriesTable),
                        store::Row{{QStringLiteral("Sub Category"), name}}, QStringLiteral("[Counter] = ?"),
                        {subCategory});
    }

    bool Flag(qint64 item, const char* field) {
        // Dereferences the first row at once, so the item must exist.
        return Db()
            .QueryFirst({QStringLiteral("SELECT * FROM [products] WHERE [Counter] = ?"), {item}})
            ->Bool(QString::fromLatin1(field));
    }

    qint64 kitchen = 0, garden = 0, cups = 0, mug = 0, jug = 0, hose = 0;
};

TEST_F(SmallStore, ASecondRunRewritesOnlyTheOrderFormsAndAPriceChangeOnlyItsPages) {
    ASSERT_TRUE(Generate().Succeeded());
    EXPECT_TRUE(TemporaryFiles().isEmpty());
    // The flags of written pages and images are cleared.
    EXPECT_FALSE(Flag(mug, "changed"));
    EXPECT_FALSE(Flag(mug, "Image Changed"));
    EXPECT_FALSE(Flag(hose, "changed"));

    // Aging before the snapshot makes any write during the next run show up as a changed time.
    AgeStore();
    auto before = StoreFiles();
    const RunResult second = Generate();
    ASSERT_TRUE(second.Succeeded());
    // The run writes no page: each page it makes matches the file already there.
    EXPECT_EQ(second.pagesWritten, 0);
    EXPECT_EQ(second.pagesUpToDate, 7); // front, 2 categories, 1 sub category, 3 items
    EXPECT_EQ(second.imagesWritten, 0);
    EXPECT_EQ(Rewritten(before),
              (QStringList{QStringLiteral("initialorderform.htm"), QStringLiteral("orderform.htm")}));
    EXPECT_TRUE(TemporaryFiles().isEmpty());
    const QString log = test::ReadFileText(shell::App().logFilePath);
    EXPECT_TRUE(log.contains(QStringLiteral("Item page ") +
                             Store(QStringLiteral("items/item%1.htm").arg(jug)) +
                             QStringLiteral(" is up-to-date...")));
    EXPECT_TRUE(log.contains(QStringLiteral("Category page ") +
                             Store(QStringLiteral("cat%1.htm").arg(kitchen)) +
                             QStringLiteral(" is up-to-date...")));

    // Only the price changes and the changed mark stays clear. The run still rewrites the jug's
    // page and the Cups listing that shows its price. The Kitchen category and the front page
    // stay.
    SetItem(jug, QStringLiteral("Price"), 13.5);
    AgeStore();
    before = StoreFiles();
    ASSERT_TRUE(Generate().Succeeded());
    EXPECT_EQ(
        Rewritten(before),
        (QStringList{QStringLiteral("initialorderform.htm"), QStringLiteral("items/item%1.htm").arg(jug),
                     QStringLiteral("orderform.htm"), QStringLiteral("subcat%1.htm").arg(cups)}));
}

// An unattended run reads its listings while the catalog is opened; it takes
// those reads up only from a catalog that has not changed since.
TEST_F(SmallStore, ListingsReadBeforeTheRunAreTakenOnlyFromAnUnchangedCatalog) {
    // The early reads are started on the same file the document has open.
    generate::StartSideReadsEarly(Db().Path());
    ASSERT_TRUE(Generate().Succeeded());
    for (const qint64 item : {mug, jug, hose})
        EXPECT_TRUE(QFile::exists(Store(QStringLiteral("items/item%1.htm").arg(item))));
    // A run that reads everything itself finds every page as it would make it.
    const RunResult again = Generate();
    ASSERT_TRUE(again.Succeeded());
    EXPECT_EQ(again.pagesWritten, 0);
    EXPECT_EQ(again.pagesUpToDate, 7);

    // An item added after the early reads began is in the store all the same.
    generate::StartSideReadsEarly(Db().Path());
    // The catalog changes after the early reads started, so the run must not take them as they
    // are.
    const qint64 bowl = AddItem(QStringLiteral("Kitchen"), QStringLiteral("Cups"), QStringLiteral("Bowl"));
    ASSERT_TRUE(Generate().Succeeded());
    EXPECT_TRUE(QFile::exists(Store(QStringLiteral("items/item%1.htm").arg(bowl))));
    EXPECT_TRUE(Page(QStringLiteral("subcat%1.htm").arg(cups)).contains(QStringLiteral("Bowl")));
    // Drops whatever early reads are still pending, so none carries over to a later test.
    generate::DropEarlySideReads();
}

TEST_F(SmallStore, AForcedItemUpdateRewritesEveryItemPageOnceAndClearsTheMark) {
    ASSERT_TRUE(Generate().Succeeded());
    // The mark goes with the items' own marks when there are some to clear,
    // and on its own when there are none.
    for (const bool itemsMarked : {false, true}) {
        SCOPED_TRACE(itemsMarked ? "items marked as changed" : "no item marked");
        SetPrefs({{"Preferences force item page update", true}});
        // Sets or clears the changed mark on every item at once.
        Db().Execute(QStringLiteral("UPDATE [products] SET [changed] = ?"), {itemsMarked});
        AgeStore();
        auto before = StoreFiles();
        ASSERT_TRUE(Generate().Succeeded());
        QStringList items = Rewritten(before).filter(QStringLiteral("items/"));
        // All three item pages (mug, jug and hose) are rewritten even though the aged files
        // already held the same content.
        EXPECT_EQ(items.size(), 3);
        EXPECT_FALSE(opened.Document().Prefs().Bool(QStringLiteral("Preferences force item page update")));
        {
            // As stored, too: the record above may have been read again.
            store::Database look(catalog, store::Database::Mode::ReadOnly);
            const auto number = [&](const char* sql) {
                return look.Query(QString::fromLatin1(sql)).front().Int(QStringLiteral("n"));
            };
            // The flag is stored as an integer, so cleared reads back as 0.
            EXPECT_EQ(number("SELECT [Preferences force item page update] AS n FROM [preferences]"), 0);
            EXPECT_EQ(number("SELECT count(*) AS n FROM [products] WHERE [changed] <> 0"), 0);
        }
        // A further run must rewrite no item page, which shows the force mark did not survive.
        AgeStore();
        before = StoreFiles();
        ASSERT_TRUE(Generate().Succeeded());
        EXPECT_TRUE(Rewritten(before).filter(QStringLiteral("items/")).isEmpty());
    }
}

TEST_F(SmallStore, UnconfirmedPreferencesTouchNothing) {
    SetPrefs({{"Preferences Set", false}});
    const RunResult result = Generate();
    // started false with aborted true: the run stopped at the question, before any generation.
    EXPECT_FALSE(result.started);
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(result.openPreferences); // nobody answered: No
    // Not even the store directory is created.
    EXPECT_FALSE(QFileInfo::exists(storeDir));
    ASSERT_EQ(prompter.Messages().size(), 1u);
    const shell::Message& m = prompter.Messages()[0];
    EXPECT_EQ(m.title, QStringLiteral("Preferences Setup Required"));
    EXPECT_EQ(m.text,
              QStringLiteral("Before you can generate HTML you must update the preferences for this catalog, "
                             "would you like to display the catalog preferences now?"));
    EXPECT_EQ(m.buttons, shell::Buttons::YesNo);
    EXPECT_EQ(m.icon, shell::Icon::Question);

    // Yes only asks the caller to open the preferences; the store is still not generated.
    prompter.QueueAnswer(Answer::Yes);
    EXPECT_TRUE(Generate().openPreferences);
    EXPECT_FALSE(QFileInfo::exists(storeDir));
}

// The path is padded with a space on each side, and the verdicts still hold, so surrounding spaces
// do not hide a refused name. Refused are the run's own page names in any case, including their
// preview ~ forms, ~pindex.tmp, the items and cgi-bin folders, an existing directory, and the
// directory itself. Look-alikes such as cat_notes.htm or subcategory.htm pass.
TEST(StoreFrontPage, NamesOfTheRunsOwnPagesAndFoldersAreRefused) {
    test::TempHome home;
    const QString dir = home.Path(QStringLiteral("shop/"));
    // Makes front.htm a directory, for the case that refuses a directory.
    QDir().mkpath(dir + QStringLiteral("front.htm"));
    const struct {
        const char* name;
        bool refused;
    } cases[] = {
        {"index.htm", false},
        {"catalog.htm", false},
        {"cat_notes.htm", false},
        {"orders.htm", false},
        {"subcategory.htm", false},
        {"shop.html", false},
        {"cat9.htm", true},
        {"CAT12.HTM", true},
        {"cat7~.htm", true},
        {"subcat9.htm", true},
        {"orderform.htm", true},
        {"InitialOrderForm.html", true},
        {"searchresults.htm", true},
        {"ordercomplete.htm", true},
        {"index~.htm", true},
        {"~pindex.tmp", true},
        {"items", true},
        {"cgi-bin", true},
        {"front.htm", true}, // a directory
        {"", true},          // the path names the directory itself
    };
    for (const auto& c : cases) {
        const std::optional<shell::Failure> problem =
            generate::StoreFrontPageProblem(u' ' + dir + QString::fromLatin1(c.name) + u' ');
        // The case name is streamed so a failure shows which entry broke.
        EXPECT_EQ(problem.has_value(), c.refused) << c.name;
        if (problem) {
            EXPECT_EQ(problem->title, QStringLiteral("Invalid Name")) << c.name;
        }
    }
    // Without a directory the run's own check of the store directory speaks.
    EXPECT_FALSE(generate::StoreFrontPageProblem(QStringLiteral("cat9.htm")));
    // An empty path is not refused here either.
    EXPECT_FALSE(generate::StoreFrontPageProblem(QString()));
}

TEST_F(SmallStore, AStoreFrontNamedLikeAGeneratedPageOrADirectoryLeavesTheStoreAlone) {
    ASSERT_TRUE(Generate().Succeeded());
    // The snapshot taken after a good run must survive every refused attempt below, file times
    // included.
    const std::map<QString, QDateTime> before = StoreFiles();
    const QString categoryPage = QStringLiteral("cat") + QString::number(kitchen) + QStringLiteral(".htm");
    for (const QString& front : {categoryPage, QStringLiteral("orderform.htm"), QStringLiteral("images")}) {
        SetPrefs({{"HTML File", storeDir + front}});
        for (const bool preview : {false, true}) {
            // The count is taken before each attempt so exactly one new message can be checked.
            const size_t asked = prompter.Messages().size();
            const RunResult result = preview ? generate::GeneratePreview(opened.Document())
                                             : generate::GenerateStore(opened.Document());
            // Called on the refused result too, so a preview that did start would not leave its
            // files behind.
            generate::CleanUpPreview(result);
            EXPECT_FALSE(result.started) << front.toStdString();
            ASSERT_EQ(prompter.Messages().size(), asked + 1) << front.toStdString();
            EXPECT_TRUE(prompter.Messages().back().text.contains(front))
                << prompter.Messages().back().text.toStdString();
            EXPECT_EQ(StoreFiles(), before) << front.toStdString();

            // A run started without the command refuses the same way.
            generate::GenerationRun run(opened.Document(), generate::RunOptions{preview, {}});
            run.GenerateCatalog();
            EXPECT_TRUE(run.Aborted());
            EXPECT_EQ(run.ErrorCount(), 1);
            EXPECT_EQ(StoreFiles(), before) << front.toStdString();
        }
    }
}

// A disabled sub category named Old holds a kettle, so the test also checks that the kettle gets
// no page while its category's listings are skipped.
TEST_F(SmallStore, ASubCategoryWithoutANameIsAnErrorAndListsNothingOfItsCategory) {
    const qint64 oldCups = AddSubCategory(QStringLiteral("Kitchen"), QStringLiteral("Old"), QString(),
                                          QVariant(), false, /*disabled=*/true);
    const qint64 kettle = AddItem(QStringLiteral("Kitchen"), QStringLiteral("Old"), QStringLiteral("Kettle"));
    for (const QVariant& name : {QVariant(QString()), QVariant()}) {
        SCOPED_TRACE(name.isNull() ? "Null name" : "empty name");
        // Each pass starts from an empty store, so the existence checks see only what this pass
        // wrote.
        QDir(storeDir).removeRecursively();
        // Made with a name and then renamed, because AddSubCategory cannot take a Null name.
        const qint64 unnamed = AddSubCategory(QStringLiteral("Kitchen"), QStringLiteral("x"));
        SetSubCategoryName(unnamed, name);
        const size_t asked = prompter.Messages().size();
        // Yes lets the run recover and go on after the Kitchen category.
        prompter.QueueAnswer(Answer::Yes);
        const RunResult result = Generate();
        EXPECT_TRUE(result.completed);
        EXPECT_EQ(result.errors, 1);
        ASSERT_EQ(prompter.Messages().size(), asked + 1);
        // The expected message text is matched only at its start.
        EXPECT_TRUE(prompter.Messages().back().text.startsWith(
            QStringLiteral("Storemill HTML Generation error: 94 Invalid use of Null")))
            << prompter.Messages().back().text.toStdString();
        EXPECT_FALSE(QFileInfo::exists(Store(QStringLiteral("subcat%1.htm").arg(unnamed))));
        EXPECT_FALSE(QFileInfo::exists(Store(QStringLiteral("items/item%1.htm").arg(kettle))));
        EXPECT_FALSE(QFileInfo::exists(Store(QStringLiteral("subcat%1.htm").arg(oldCups))));
        // The run went on after the category.
        EXPECT_TRUE(QFileInfo::exists(Store(QStringLiteral("cat%1.htm").arg(garden))));
        // No item page is written twice with two breadcrumbs: a second run finds them all up to date.
        AgeStore();
        const std::map<QString, QDateTime> aged = StoreFiles();
        prompter.QueueAnswer(Answer::Yes);
        // This run meets the same error, so Yes is queued again. Only its item pages are checked,
        // not its result.
        Generate();
        for (const QString& page : Rewritten(aged))
            EXPECT_FALSE(page.startsWith(QStringLiteral("items/"))) << page.toStdString();
        // Removes this pass's unnamed sub category so that the next pass has exactly one.
        Db().Execute(QStringLiteral("DELETE FROM [sub categories] WHERE [Counter] = ?"), {unnamed});
    }
}

TEST_F(SmallStore, AnUndecodablePhotoAsksAndTheRunGoesOnAfterItsCategoryOnYes) {
    // Bytes that do not decode as an image. Image Changed stays as the fixture set it, so the run
    // tries to make the mug's pictures.
    SetItem(mug, QStringLiteral("Photo"), QByteArray("this is not a picture"));
    prompter.QueueAnswer(Answer::Yes);
    const RunResult result = Generate();
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.errors, 1);
    EXPECT_FALSE(result.Succeeded());
    ASSERT_EQ(prompter.Messages().size(), 1u);
    const shell::Message& m = prompter.Messages()[0];
    EXPECT_EQ(m.title, QStringLiteral("Error"));
    EXPECT_EQ(m.buttons, shell::Buttons::YesNo);
    EXPECT_TRUE(m.text.startsWith(
        QStringLiteral("Storemill HTML Generation error: 20007 The image could not be read")))
        << m.text.toStdString();
    EXPECT_TRUE(m.text.endsWith(
        QStringLiteral(".  Would you like to attempt to recover and continue with HTML generation?")));
    // The log records the same error in its own capitalised form.
    EXPECT_TRUE(test::ReadFileText(shell::App().logFilePath)
                    .contains(QStringLiteral("Storemill HTML Generation ERROR: 20007.  ")));
    // The rest of the kitchen is skipped; the garden and the store front are built.
    EXPECT_FALSE(QFileInfo::exists(Store(QStringLiteral("cat%1.htm").arg(kitchen))));
    EXPECT_FALSE(QFileInfo::exists(Store(QStringLiteral("subcat%1.htm").arg(cups))));
    EXPECT_TRUE(QFileInfo::exists(Store(QStringLiteral("cat%1.htm").arg(garden))));
    EXPECT_TRUE(QFileInfo::exists(Store(QStringLiteral("items/item%1.htm").arg(hose))));
    EXPECT_TRUE(QFileInfo::exists(Store(QStringLiteral("index.htm"))));
    EXPECT_TRUE(TemporaryFiles().isEmpty());
    // The mark stays set, so a later run tries these pictures again.
    EXPECT_TRUE(Flag(mug, "Image Changed")); // its pictures were never made
}

// Item pages are written beside the run; one that cannot be written is still
// asked about, and the rest of the store is written.
TEST_F(SmallStore, AnItemPageThatCannotBeWrittenAsksAndKeepsItsChangedMark) {
    ASSERT_TRUE(Generate().Succeeded());
    const QString jugPage = Store(QStringLiteral("items/item%1.htm").arg(jug));
    // The page is removed and replaced by a non-empty directory of the same name, which a rename
    // of the finished page cannot replace.
    ASSERT_TRUE(QFile::remove(jugPage));
    ASSERT_TRUE(QDir().mkpath(jugPage + QStringLiteral("/in-the-way")));
    SetItem(jug, QStringLiteral("Price"), 13.5);
    // Both items are marked, so the test can compare which mark is cleared and which is kept.
    SetItem(jug, QStringLiteral("changed"), true);
    SetItem(hose, QStringLiteral("Price"), 11.0);
    SetItem(hose, QStringLiteral("changed"), true);
    prompter.QueueAnswer(Answer::Yes);
    const RunResult result = Generate();
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.errors, 1);
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_TRUE(prompter.Messages()[0].text.startsWith(
        QStringLiteral("Storemill HTML Generation error: 75 Path/File access error (")))
        << prompter.Messages()[0].text.toStdString();
    EXPECT_TRUE(prompter.Messages()[0].text.contains(QStringLiteral("item%1.htm").arg(jug)));
    // The hose's page was still written with its new price after the jug's failure.
    EXPECT_TRUE(test::ReadFileText(Store(QStringLiteral("items/item%1.htm").arg(hose)))
                    .contains(QStringLiteral("11.00")));
    // The jug's mark stays because its page never reached the disk; the hose's is cleared.
    EXPECT_TRUE(Flag(jug, "changed"));
    EXPECT_FALSE(Flag(hose, "changed"));
    EXPECT_TRUE(TemporaryFiles().isEmpty());
    // Once the way is clear, the next run writes it.
    ASSERT_TRUE(QDir(jugPage).removeRecursively());
    ASSERT_TRUE(Generate().Succeeded());
    EXPECT_TRUE(test::ReadFileText(jugPage).contains(QStringLiteral("13.50")));
    EXPECT_FALSE(Flag(jug, "changed"));
}

TEST_F(SmallStore, NoToTheErrorQuestionEndsTheRunAtOnce) {
    ASSERT_TRUE(Generate().Succeeded());
    // A stale page that a completed run would remove.
    test::WriteFileText(Store(QStringLiteral("items/item999.htm")), "old");
    // The garden comes first (categories by name) and fails.
    SetItem(hose, QStringLiteral("Photo"), QByteArray("this is not a picture"));
    // Without the mark the run would not try to decode the new photo, and so would meet no error.
    SetItem(hose, QStringLiteral("Image Changed"), true);
    SetItem(jug, QStringLiteral("Price"), 13.5);
    // Set here so the test can see it is left set when the run ends early.
    SetPrefs({{"Preferences force item page update", true}});
    prompter.QueueAnswer(Answer::No);
    const RunResult result = Generate();
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.errors, 1);
    // Stale pages are removed only by a completed run.
    EXPECT_TRUE(QFileInfo::exists(Store(QStringLiteral("items/item999.htm"))));
    EXPECT_TRUE(opened.Document().Prefs().Bool(QStringLiteral("Preferences force item page update")));
    EXPECT_TRUE(TemporaryFiles().isEmpty());
    // The kitchen is never reached.
    EXPECT_FALSE(Page(QStringLiteral("items/item%1.htm").arg(jug)).contains(QStringLiteral("$13.50")));
}

TEST_F(SmallStore, ZeroColumnsAskInsteadOfCrashing) {
    SetPrefs({{"Preferences number of columns", 0}});
    // Yes lets the run go on after the error.
    prompter.QueueAnswer(Answer::Yes);
    const RunResult result = Generate();
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.errors, 1);
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_TRUE(prompter.Messages()[0].text.startsWith(
        QStringLiteral("Storemill HTML Generation error: 11 Division by zero.")));
    // The front page, whose listing divides by the column count, is not written. The order form,
    // made apart from the listings, still is.
    EXPECT_FALSE(QFileInfo::exists(Store(QStringLiteral("index.htm"))));
    EXPECT_TRUE(QFileInfo::exists(Store(QStringLiteral("orderform.htm"))));
}

// Presses Cancel as soon as the first category page is being made.
class CancelAtFirstCategory final : public shell::ProgressObserver {
public:
    // Reacts to the first status naming a category. Categories go by name, so that is Garden.
    void Progress(const shell::ProgressState& progress) override {
        if (progress.status.startsWith(QStringLiteral("Generating category: ")))
            m_cancel = true;
    }
    // Stays true once set, so every check after the first category sees the request.
    bool CancelRequested() override { return m_cancel; }

private:
    bool m_cancel = false;
};

// Cancel is an abort with no error: errors stays 0.
TEST_F(SmallStore, CancelEndsTheRunWithoutRemovingStalePages) {
    ASSERT_TRUE(Generate().Succeeded());
    test::WriteFileText(Store(QStringLiteral("cat999.htm")), "old");
    SetPrefs({{"Preferences force item page update", true}});
    SetItem(jug, QStringLiteral("Price"), 13.5);
    CancelAtFirstCategory observer;
    const RunResult result = generate::GenerateStore(opened.Document(), &observer);
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(result.errors, 0);
    // A cancelled run removes no stale page.
    EXPECT_TRUE(QFileInfo::exists(Store(QStringLiteral("cat999.htm"))));
    EXPECT_TRUE(TemporaryFiles().isEmpty());
    // The force mark stays set and the jug's page is not rewritten, because the run stopped at
    // Garden before reaching the Kitchen.
    EXPECT_TRUE(opened.Document().Prefs().Bool(QStringLiteral("Preferences force item page update")));
    EXPECT_FALSE(Page(QStringLiteral("items/item%1.htm").arg(jug)).contains(QStringLiteral("$13.50")));
}

// A window that counts the runs it gave way to and answers every question
// itself with one answer.
class AnsweringWindow final : public shell::ProgressObserver {
public:
    // Every question gets the same answer.
    explicit AnsweringWindow(Answer answer) : m_answer(answer) {}
    // Counts the calls through which the run takes the window over.
    void RunStarting() override { ++runsStarted; }
    Answer Ask(const shell::Message& message) override {
        asked.push_back(message);
        return m_answer;
    }

    int runsStarted = 0;
    std::vector<shell::Message> asked;

private:
    Answer m_answer;
};

// Each case makes the run ask exactly one question and answers No through the given window, so the
// run stops at that first question.
TEST_F(SmallStore, AGivenObserverIsAskedTheRunsQuestionsAndMessages) {
    struct Case {
        const char* name;
        bool preview;
        std::function<void()> arrange;
        const char* title;
        int runsStarted; // a preview clears the window before its refusal, a run only when it goes ahead
        bool started;
    } cases[] = {
        {"unconfirmed preferences", false,
         [&] {
             SetPrefs({{"Preferences Set", false}});
         },
         "Preferences Setup Required", 0, false},
        {"unconfirmed preferences, preview", true,
         [&] {
             SetPrefs({{"Preferences Set", false}});
         },
         "Preferences Setup Required", 1, false},
        {"the error question", false,
         [&] {
             SetPrefs({{"Preferences number of columns", 0}});
         },
         "Error", 1, true},
        {"a missing skeleton", false,
         [&] {
             // The item skeleton is set aside; it is put back at the end of the case.
             QFile::rename(themeDir + QStringLiteral("item.dat"), themeDir + QStringLiteral("item.aside"));
         },
         "Template File Missing", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(storeDir).removeRecursively();
        c.arrange();
        // No ends the run at the first question, so exactly one message is expected.
        AnsweringWindow window(Answer::No);
        const RunResult result = c.preview ? generate::GeneratePreview(opened.Document(), &window)
                                           : generate::GenerateStore(opened.Document(), &window);
        generate::CleanUpPreview(result);
        EXPECT_EQ(result.started, c.started);
        EXPECT_FALSE(result.completed);
        EXPECT_EQ(window.runsStarted, c.runsStarted);
        ASSERT_EQ(window.asked.size(), 1u);
        EXPECT_EQ(window.asked[0].title, QString::fromLatin1(c.title));
        // The fixture's prompter stays empty: with an observer given, every question goes to the
        // window.
        EXPECT_TRUE(prompter.Messages().empty());
        EXPECT_FALSE(QFileInfo::exists(Store(QStringLiteral("index.htm"))));

        // Puts back what any case changed, so the next case starts from the fixture's settings.
        SetPrefs({{"Preferences Set", true}, {"Preferences number of columns", 2}});
        // Fails harmlessly in the cases that set nothing aside.
        QFile::rename(themeDir + QStringLiteral("item.aside"), themeDir + QStringLiteral("item.dat"));
    }
}

// The order scripts carry the compact search form of the last run that built
// one, handed from run to run by the caller.
TEST_F(SmallStore, TheOrderScriptsKeepTheSearchFormTheLastRunBuilt) {
    // Finds the line of the generated setup script that declares the search form, or gives an
    // empty string when there is none.
    const auto setupLine = [&] {
        for (const QString& line : Page(QStringLiteral("cgi-bin/stmill.setup")).split(u'\n')) {
            if (line.startsWith(QStringLiteral("our $stml_search_form_html")))
                return line;
        }
        return QString();
    };
    // The form goes into the Perl string through EscapePerlText, inside the P and BlockQuote
    // wrapper.
    const auto expectedLine = [](const QString& form) {
        return QStringLiteral("our $stml_search_form_html = \"<P><BlockQuote>") +
               generate::EscapePerlText(form) + QStringLiteral("</BlockQuote>\";");
    };
    const QString form = QStringLiteral(
        "<FORM METHOD=\"post\" ACTION=\"http://shop.example/cgi-bin/stmill.cgi\"><INPUT TYPE=\"HIDDEN\" "
        "NAME=\"search_request_button\" value=\"Search\"><INPUT TYPE=\"text\" NAME=\"keywords\" SIZE=\"10\" "
        "MAXLENGTH=\"40\" aria-label=\"Search Our Site:\"> <INPUT TYPE=\"submit\" "
        "NAME=\"search_request_button\" "
        "VALUE=\"Search\"></FORM>");

    // Never built in this session: the scripts carry an empty form.
    SetPrefs({{"Preferences Display Search Form", false}});
    // The form is switched off and none was handed in, so the run has no form to carry.
    RunResult result = Generate();
    ASSERT_TRUE(result.Succeeded());
    EXPECT_TRUE(result.compactSearchForm.isEmpty());
    EXPECT_EQ(setupLine(), expectedLine(QString()));

    SetPrefs({{"Preferences Display Search Form", true}});
    // With the form switched on, the run builds it, returns it and writes it into the setup
    // script.
    result = Generate();
    ASSERT_TRUE(result.Succeeded());
    EXPECT_EQ(result.compactSearchForm, form);
    EXPECT_EQ(setupLine(), expectedLine(form));

    // Neither a preview nor a run with the form switched off builds one: both
    // hand on the form they were given.
    result = generate::GeneratePreview(opened.Document(), nullptr, result.compactSearchForm);
    generate::CleanUpPreview(result);
    EXPECT_EQ(result.compactSearchForm, form);
    SetPrefs({{"Preferences Display Search Form", false}});
    // A run that builds no form writes the form it was handed into the scripts and returns it
    // unchanged.
    result = generate::GenerateStore(opened.Document(), nullptr, result.compactSearchForm);
    ASSERT_TRUE(result.Succeeded());
    EXPECT_EQ(result.compactSearchForm, form);
    EXPECT_EQ(setupLine(), expectedLine(form));
}

TEST_F(SmallStore, StalePagesAndPicturesGoAndOtherFilesStay) {
    ASSERT_TRUE(Generate().Succeeded());
    // Names in the run's own page and picture patterns for counters that do not exist, the
    // upper-case CAT998.HTM included.
    const QStringList stale = {QStringLiteral("items/item999.htm"),     QStringLiteral("images/item999.jpg"),
                               QStringLiteral("images/sm-item999.jpg"), QStringLiteral("cat999.htm"),
                               QStringLiteral("subcat999.htm"),         QStringLiteral("CAT998.HTM")};
    // Look-alikes that fall outside those patterns: other stems, a .html extension, a non-numeric
    // item name.
    const QStringList kept = {QStringLiteral("cat_notes.htm"),        QStringLiteral("items/item_x.htm"),
                              QStringLiteral("catalog.htm"),          QStringLiteral("images/item_back.gif"),
                              QStringLiteral("images/itemphoto.jpg"), QStringLiteral("cat999.html")};
    for (const QString& name : stale + kept)
        test::WriteFileText(Store(name), "x");
    // A photo removed, an item deleted, a category disabled.
    SetItem(hose, QStringLiteral("Photo"), QByteArray());
    Db().Execute(QStringLiteral("DELETE FROM [products] WHERE [Counter] = ?"), {jug});
    // -1 is stored as the disabled value.
    Db().Execute(QStringLiteral("UPDATE [categories] SET [Disabled] = -1 WHERE [Counter] = ?"), {garden});
    ASSERT_TRUE(Generate().Succeeded());
    for (const QString& name : stale)
        EXPECT_FALSE(QFileInfo::exists(Store(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(Store(name))) << name.toStdString();
    const auto exists = [&](const QString& pattern, qint64 counter) {
        return QFileInfo::exists(Store(pattern.arg(counter)));
    };
    EXPECT_FALSE(exists(QStringLiteral("items/item%1.htm"), jug));
    EXPECT_FALSE(exists(QStringLiteral("cat%1.htm"), garden));
    // The hose stays enabled: its page stays, its pictures go.
    EXPECT_TRUE(exists(QStringLiteral("items/item%1.htm"), hose));
    EXPECT_FALSE(exists(QStringLiteral("images/item%1.jpg"), hose));
    EXPECT_FALSE(exists(QStringLiteral("images/sm-item%1.jpg"), hose));
    // The mug's pictures are not stale and stay.
    EXPECT_TRUE(exists(QStringLiteral("images/item%1.jpg"), mug));
}

TEST_F(SmallStore, PicturesFollowTheSizeRules) {
    // Both picture kinds are limited to 100 x 100 and 300 x 300, with resampling on.
    SetPrefs({{"Preferences item thumbnail max width", 100},
              {"Preferences item thumbnail max height", 100},
              {"Preferences item image  max width", 300},
              {"Preferences item image  max height", 300},
              {"Preferences resample item images", true}});
    ASSERT_TRUE(Generate().Succeeded());
    const auto size = [&](const QString& name) { return PictureSize(name); };
    // 400 x 200 halves to fit 100 wide, giving 100 x 50, and scales to 300 x 150 for the larger
    // limit.
    EXPECT_EQ(size(QStringLiteral("images/sm-item%1.jpg").arg(mug)), (imaging::Size{100, 50}));
    EXPECT_EQ(size(QStringLiteral("images/item%1.jpg").arg(mug)), (imaging::Size{300, 150}));
    // At 50 x 80 the hose already fits, so the thumbnail keeps that size and is not enlarged.
    EXPECT_EQ(size(QStringLiteral("images/sm-item%1.jpg").arg(hose)), (imaging::Size{50, 80}));

    SetPrefs({{"Preferences resample item images", false}});
    // Marked so the run remakes the mug's picture under the new setting.
    SetItem(mug, QStringLiteral("Image Changed"), true);
    ASSERT_TRUE(Generate().Succeeded());
    // With resampling off, the full picture keeps the photo's 400 x 200 even though it exceeds the
    // 300 x 300 limit.
    EXPECT_EQ(size(QStringLiteral("images/item%1.jpg").arg(mug)), (imaging::Size{400, 200}));
}

TEST_F(SmallStore, ALongListingGetsEveryPictureAtItsSizeAndRemakesOnlyAChangedOne) {
    SetPrefs({{"Preferences display thumbnail", true},
              {"Preferences item thumbnail max width", 60},
              {"Preferences item thumbnail max height", 60},
              {"Preferences item image  max width", 200},
              {"Preferences item image  max height", 200},
              {"Preferences resample item images", true}});
    // More items than the pictures made ahead at a time, in shapes of all kinds.
    std::vector<std::pair<qint64, imaging::Size>> listed;
    for (int n = 0; n < 19; ++n) {
        // Width grows by 37 and height shrinks by 17 per item: n = 0 is 120 x 400, n = 18 is 786 x
        // 94. Shapes run from tall to wide.
        const imaging::Size photo{120 + 37 * n, 400 - 17 * n};
        listed.emplace_back(AddItem(QStringLiteral("Kitchen"), QStringLiteral("Cups"),
                                    QStringLiteral("Cup %1").arg(n),
                                    {{QStringLiteral("Price"), 1.0 + n},
                                     {QStringLiteral("Photo"), test::StoredPhoto(photo.width, photo.height)},
                                     {QStringLiteral("Image Changed"), true}}),
                            photo);
    }
    ASSERT_TRUE(Generate().Succeeded());
    for (const auto& [item, photo] : listed) {
        SCOPED_TRACE(item);
        // FitWithin gives the expected size: 120 x 400 in 200 x 200 scales by 0.5 to 60 x 200, and
        // its thumbnail in 60 x 60 is 18 x 60.
        EXPECT_EQ(PictureSize(QStringLiteral("images/item%1.jpg").arg(item)),
                  imaging::FitWithin(photo, {200, 200}));
        EXPECT_EQ(PictureSize(QStringLiteral("images/sm-item%1.jpg").arg(item)),
                  imaging::FitWithin(photo, {60, 60}));
    }
    EXPECT_TRUE(TemporaryFiles().isEmpty());

    const qint64 changed = listed[13].first;
    // A 90 x 30 photo already fits within 200 x 200; within 60 x 60 it scales to 60 x 20.
    SetItem(changed, QStringLiteral("Photo"), test::StoredPhoto(90, 30));
    SetItem(changed, QStringLiteral("Image Changed"), true);
    const RunResult second = Generate();
    ASSERT_TRUE(second.Succeeded());
    // Only the changed item's two pictures are made again; the other eighteen items' pictures are
    // left.
    EXPECT_EQ(second.imagesWritten, 2);
    EXPECT_EQ(PictureSize(QStringLiteral("images/item%1.jpg").arg(changed)), (imaging::Size{90, 30}));
    EXPECT_EQ(PictureSize(QStringLiteral("images/sm-item%1.jpg").arg(changed)), (imaging::Size{60, 20}));
    EXPECT_TRUE(Page(QStringLiteral("subcat%1.htm").arg(cups))
                    .contains(QStringLiteral("sm-item%1.jpg").arg(changed)));
}

TEST_F(SmallStore, AThumbnailFollowsAPhotoChangedWhileThumbnailsWereOff) {
    SetPrefs({{"Preferences display thumbnail", true},
              {"Preferences item thumbnail max width", 100},
              {"Preferences item thumbnail max height", 100}});
    ASSERT_TRUE(Generate().Succeeded());
    const QString thumbnail = QStringLiteral("images/sm-item%1.jpg").arg(mug);
    EXPECT_EQ(PictureSize(thumbnail), (imaging::Size{100, 50}));

    SetPrefs({{"Preferences display thumbnail", false}});
    SetItem(mug, QStringLiteral("Photo"), test::StoredPhoto(100, 400));
    SetItem(mug, QStringLiteral("Image Changed"), true);
    ASSERT_TRUE(Generate().Succeeded());
    // The mark is cleared even though no thumbnail was shown on this run.
    EXPECT_FALSE(Flag(mug, "Image Changed"));
    EXPECT_FALSE(Page(QStringLiteral("subcat%1.htm").arg(cups)).contains(QStringLiteral("sm-item")));

    SetPrefs({{"Preferences display thumbnail", true}});
    ASSERT_TRUE(Generate().Succeeded());
    // The thumbnail is remade from the 100 x 400 photo although its mark is clear: scaled by 0.25
    // it is 25 x 100.
    EXPECT_EQ(PictureSize(thumbnail), (imaging::Size{25, 100}));
}

TEST_F(SmallStore, ButtonGraphicsUnderTheirOwnNamesAreUsedOnThePages) {
    // Two from the template set under other names, three of the merchant's own.
    QFile::copy(themeDir + QStringLiteral("addcart.gif"), themeDir + QStringLiteral("buy.gif"));
    QFile::copy(themeDir + QStringLiteral("addcartlg.gif"), themeDir + QStringLiteral("buy-large.gif"));
    const QString own = home.Path(QStringLiteral("own/"));
    QDir().mkpath(own);
    for (const char* name : {"basket.gif", "pay.gif", "home.gif"})
        QFile::copy(themeDir + QStringLiteral("viewcart.gif"), own + QString::fromLatin1(name));
    SetPrefs({{"Images Add Cart", QStringLiteral("buy.gif")},
              {"Images Add To Cart Large", QStringLiteral("buy-large.gif")},
              {"Images View Cart", own + QStringLiteral("basket.gif")},
              {"Images Check Out", own + QStringLiteral("pay.gif")},
              {"Images Return To Store Front", own + QStringLiteral("home.gif")}});
    // The generation pass comes first, so the preview then runs over a store that was already
    // generated.
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "generation");
        const RunResult result = preview ? generate::GeneratePreview(opened.Document())
                                         : generate::GenerateStore(opened.Document());
        ASSERT_TRUE(result.Succeeded());
        // A preview names its pages with its own extension, so the pages are looked up with
        // whatever the run used.
        const QString e = result.pageExtension;
        const QString listing = Page(QStringLiteral("subcat%1").arg(cups) + e);
        const QString item = Page(QStringLiteral("items/item%1").arg(mug) + e);
        const QString pages = listing + item + Page(QStringLiteral("index.htm"));
        EXPECT_TRUE(listing.contains(QStringLiteral("images/buy.gif\""))) << listing.toStdString();
        EXPECT_TRUE(item.contains(QStringLiteral("images/buy-large.gif\""))) << item.toStdString();
        for (const char* shown : {"images/basket.gif\"", "images/pay.gif\"", "images/home.gif\""})
            EXPECT_TRUE(listing.contains(QString::fromLatin1(shown))) << shown;
        // None of the standard button names may appear, since every one was replaced.
        for (const char* standard : {"addcart", "addcartlg", "viewcart", "checkout", "gostorefront"})
            EXPECT_FALSE(pages.contains(QStringLiteral("images/") + QString::fromLatin1(standard) + u'.'))
                << standard;
        // Every named graphic is copied into images under its own name, wherever it came from.
        for (const char* copied : {"buy.gif", "buy-large.gif", "basket.gif", "pay.gif", "home.gif"})
            EXPECT_TRUE(QFileInfo::exists(Store(QStringLiteral("images/") + QString::fromLatin1(copied))))
                << copied;
        // Restores the store after the preview pass.
        generate::CleanUpPreview(result);
    }
}

TEST_F(SmallStore, APreviewUsesTemporaryNamesAndPutsTheStoreBack) {
    // A generated store first, so the test can see the preview park the real front page and put it
    // back.
    ASSERT_TRUE(Generate().Succeeded());
    const QByteArray front = test::ReadBytes(Store(QStringLiteral("index.htm")));
    const auto before = StoreFiles();

    const RunResult preview = generate::GeneratePreview(opened.Document());
    ASSERT_TRUE(preview.completed);
    EXPECT_EQ(preview.errors, 0);
    EXPECT_EQ(preview.pageExtension, QStringLiteral("~.htm"));
    EXPECT_EQ(preview.frontPagePath, Store(QStringLiteral("index.htm")));
    // The real front page is parked under this name while the preview's own page takes index.htm.
    EXPECT_TRUE(QFileInfo::exists(Store(QStringLiteral("~pindex.tmp"))));
    for (const QString& name :
         {QStringLiteral("cat%1~.htm").arg(kitchen), QStringLiteral("subcat%1~.htm").arg(cups),
          QStringLiteral("items/item%1~.htm").arg(mug), QStringLiteral("initialorderform~.htm"),
          QStringLiteral("orderform~.htm"), QStringLiteral("searchresults~.htm"),
          QStringLiteral("ordercomplete~.htm")})
        EXPECT_TRUE(QFileInfo::exists(Store(name))) << name.toStdString();
    const QString previewFront = Page(QStringLiteral("index.htm"));
    EXPECT_TRUE(previewFront.contains(QStringLiteral("<A HREF=\"cat%1~.htm\">").arg(kitchen)));
    EXPECT_TRUE(
        previewFront.contains(QStringLiteral("<FORM METHOD=\"post\" ACTION=\"./searchresults~.htm\">")));
    EXPECT_TRUE(previewFront.contains(
        QStringLiteral("<A HREF=\"initialorderform~.htm\"><IMG SRC=\"images/checkout.gif\" BORDER=\"0\" "
                       "alt=\"Check Out Now\" width=\"115\" height=\"28\"></A>")));
    const QString item = Page(QStringLiteral("items/item%1~.htm").arg(mug));
    // The preview item page has a bare FORM and no add-to-cart button, so its button image is
    // shown without the form that would send the order.
    EXPECT_TRUE(item.contains(QStringLiteral("<FORM>")));
    EXPECT_TRUE(item.contains(
        QStringLiteral("\r\n<IMG SRC=\"../images/addcartlg.gif\" BORDER=\"0\" alt=\"Add To Cart\" "
                       "width=\"172\" height=\"38\"></TD></TR>")));
    EXPECT_FALSE(item.contains(QStringLiteral("add_to_cart_button")));
    EXPECT_TRUE(
        Page(QStringLiteral("initialorderform~.htm"))
            .contains(QStringLiteral("<FORM ACTION=\"./orderform~.htm\" Method=\"POST\" Target=\"_top\">")));
    EXPECT_TRUE(Page(QStringLiteral("orderform~.htm"))
                    .contains(QStringLiteral("<FORM ACTION=\"./ordercomplete~.htm\" Method=\"POST\">")));

    // This local hides the fixture's member of the same name for the rest of the test, so no
    // document call follows it.
    QString opened;
    QString workingDirectory;
    // Catches the open request instead of starting a browser. The handler returns 42.
    shell::SetShellOpenHandler([&](const QString& target, const QString& directory) {
        opened = target;
        workingDirectory = directory;
        return 42;
    });
    // OpenPreviewInBrowser must report a value above 32 for the handler's 42.
    EXPECT_GT(generate::OpenPreviewInBrowser(preview), 32);
    shell::SetShellOpenHandler({});
    EXPECT_EQ(opened, Store(QStringLiteral("index.htm")));
    // The working directory is the store directory without its trailing slash.
    EXPECT_EQ(workingDirectory + u'/', storeDir);
    EXPECT_TRUE(generate::PreviewCompleteText(opened).startsWith(
        QStringLiteral(
            "Preview complete! If your web browser does not automatically start in a few seconds you can "
            "double click on the file ") +
        opened + QStringLiteral(".  When viewing")));

    generate::CleanUpPreview(preview);
    // Cleanup puts the parked front page back byte for byte.
    EXPECT_EQ(test::ReadBytes(Store(QStringLiteral("index.htm"))), front);
    std::map<QString, QDateTime> after = StoreFiles();
    for (const auto& [name, time] : after)
        EXPECT_FALSE(name.contains(QStringLiteral("~"))) << name.toStdString();
    // With no ~ name left and the same count, the store holds the same set of files as before.
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(SmallStore, APreviewOfANewStoreLeavesNoPreviewPageBehind) {
    const RunResult preview = generate::GeneratePreview(opened.Document());
    ASSERT_TRUE(preview.completed);
    // There was no front page to park.
    EXPECT_FALSE(preview.frontPageParked);
    generate::CleanUpPreview(preview);
    // Cleanup removes the preview's front page and leaves none in its place.
    EXPECT_FALSE(QFileInfo::exists(Store(QStringLiteral("index.htm"))));
    for (const auto& [name, time] : StoreFiles())
        EXPECT_FALSE(name.contains(QStringLiteral("~"))) << name.toStdString();
}

TEST_F(SmallStore, AwkwardTextAndNullFieldsMakeSoundPages) {
    const QString longText = QString(QStringLiteral("Très <long> & \"quoted\" text. ")).repeated(4000);
    // Inserted directly rather than through AddItem, so no changed mark is set and every other
    // field keeps its default.
    const qint64 odd =
        Db().InsertRow(QString::fromLatin1(store::kProductsTable),
                       store::Row{{QStringLiteral("Category"), QStringLiteral("Garden")},
                                  {QStringLiteral("Product Name"), QStringLiteral("Äpfel & Birnen")},
                                  {QStringLiteral("Description"), longText}});
    // An upgraded catalog leaves fields Null.
    Db().Execute(
        QStringLiteral("UPDATE [products] SET [Price] = NULL, [Weight] = NULL, [Catalog Number] = NULL, "
                       "[Image Placement] = NULL, [Label As New] = NULL, [changed] = NULL, "
                       "[Image Quality] = NULL WHERE [Counter] = ?"),
        {odd});
    Db().Execute(QStringLiteral("UPDATE [categories] SET [Description] = NULL, [Label As New] = NULL"));
    ASSERT_TRUE(Generate().Succeeded());
    const QString page = Page(QStringLiteral("items/item%1.htm").arg(odd));
    // The name is written as it stands inside the bold tag, while the description and the form
    // field are HTML-escaped.
    EXPECT_TRUE(page.contains(QStringLiteral("<B>Äpfel & Birnen</B>")));
    EXPECT_TRUE(page.contains(QStringLiteral("Très &lt;long&gt; &amp; &quot;quoted&quot; text.")));
    EXPECT_TRUE(page.contains(QStringLiteral("NAME=\"item-%1|Äpfel &amp; Birnen||Garden|0|0\"").arg(odd)));
    // The whole repeated text reaches the page without being cut short.
    EXPECT_GT(page.size(), longText.size());
    // The bytes on disk are UTF-8.
    EXPECT_TRUE(test::ReadBytes(Store(QStringLiteral("items/item%1.htm").arg(odd))).contains("\xC3\x84pfel"));
}

TEST_F(SmallStore, TemplateFilesGraphicsAndTheBrandingIconAreCopiedWhenTheyDiffer) {
    // A merchant's own header picture, named with its path, and one that is gone.
    const QString own = home.Path(QStringLiteral("pictures/banner.gif"));
    test::WriteFileText(own, "GIF89a own banner");
    SetPrefs({{"Images Store Front Header", own},
              {"Images Category Header", home.Path(QStringLiteral("pictures/missing.gif"))}});
    // The missing header is the single error, and the run still completes.
    const RunResult result = Generate();
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.errors, 1);
    ASSERT_EQ(prompter.Titles(), QStringList{QStringLiteral("Missing Template File")});
    EXPECT_EQ(prompter.Messages()[0].text, QStringLiteral("Unable to locate template graphic file ") +
                                               home.Path(QStringLiteral("pictures/missing.gif")) +
                                               QStringLiteral(", please check the catalog preferences."));
    EXPECT_EQ(test::ReadBytes(Store(QStringLiteral("images/banner.gif"))), QByteArray("GIF89a own banner"));
    // The branding icon is written under a fixed name, copied from stmlogo.dat in the program
    // directory.
    EXPECT_EQ(test::ReadBytes(Store(QStringLiteral("images/stmill.gif"))),
              test::ReadBytes(shell::App().appDir + QStringLiteral("stmlogo.dat")));
    for (const QString& name : QDir(themeDir).entryList(QDir::Files)) {
        // Every file of the template set except .dat and .ini files goes into images.
        const bool copied = !name.endsWith(QStringLiteral(".dat")) && !name.endsWith(QStringLiteral(".ini"));
        EXPECT_EQ(QFileInfo::exists(Store(QStringLiteral("images/") + name)), copied) << name.toStdString();
    }
    EXPECT_TRUE(Page(QStringLiteral("index.htm")).contains(QStringLiteral("<IMG SRC=\"images/banner.gif\"")));

    // A template file whose copy was changed is copied again, even when its
    // date and size say nothing.
    const QString copy = Store(QStringLiteral("images/new.gif"));
    QByteArray bytes = test::ReadBytes(copy);
    // XOR with 0x55 always changes the byte, and the file keeps its size.
    bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 0x55);
    const QDateTime time = QFileInfo(copy).fileTime(QFileDevice::FileModificationTime);
    test::WriteFileText(copy, bytes);
    {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Puts back the old modification time so that neither date nor size gives the change away.
        file.setFileTime(time, QFileDevice::FileModificationTime);
    }
    Generate();
    // The damaged copy is replaced from the template set.
    EXPECT_EQ(test::ReadBytes(copy), test::ReadBytes(themeDir + QStringLiteral("new.gif")));
    EXPECT_TRUE(test::ReadFileText(shell::App().logFilePath)
                    .contains(QStringLiteral("Comparison of new.gif to ") + copy +
                              QStringLiteral(" complete, updating template file.")));
}

TEST_F(SmallStore, MissingSkeletonsEndTheRunOrAreSkippedAsTheyMatter) {
    struct Case {
        const char* file;
        const char* title;
        const char* text;
        // The first pass always starts from an empty store.
        bool storeFrontAfterwards; // with the page generated before
    } cases[] = {
        {"item.dat", "Template File Missing",
         "Unable to continue, the template file item.dat is missing, please check your catalog preferences.",
         false},
        {"initialorderform.dat", "Missing Template File",
         "Unable to locate the initial order form template file, please check your catalog preferences.",
         true},
        {"orderform.dat", "Missing Template File",
         "Unable to locate template order form file, please check your catalog preferences.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QDir(storeDir).removeRecursively();
        const QString skeleton = themeDir + QString::fromLatin1(c.file);
        const QString aside = skeleton + QStringLiteral(".aside");
        QFile::rename(skeleton, aside);
        // This pass's message is read from this ScriptedPrompter rather than from the fixture's.
        test::ScriptedPrompter messages;
        RunResult result = Generate();
        EXPECT_FALSE(result.completed);
        EXPECT_EQ(result.errors, 1);
        ASSERT_EQ(messages.Messages().size(), 1u);
        EXPECT_EQ(messages.Messages()[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(messages.Messages()[0].text, QString::fromLatin1(c.text));
        // No skeleton case gets as far as the front page on a store built from nothing.
        EXPECT_FALSE(QFileInfo::exists(Store(QStringLiteral("index.htm"))));

        // Once the page was generated, its missing skeleton no longer stops the run.
        QFile::rename(aside, skeleton);
        ASSERT_TRUE(Generate().Succeeded());
        // The front page is removed so the check below sees only what this run writes.
        QFile::remove(Store(QStringLiteral("index.htm")));
        QFile::rename(skeleton, aside);
        result = Generate();
        // A missing item skeleton still ends the run; a missing order form skeleton no longer
        // does, once the form was generated before.
        EXPECT_EQ(result.completed, c.storeFrontAfterwards);
        EXPECT_EQ(QFileInfo::exists(Store(QStringLiteral("index.htm"))), c.storeFrontAfterwards);
        QFile::rename(aside, skeleton);
    }
}

TEST(FilesEqual, ComparesWholeContentsOfNonEmptyFiles) {
    test::TempHome home;
    const QString dir = home.Path(QStringLiteral("cmp/"));
    const auto file = [&](const char* name, const QByteArray& bytes) {
        test::WriteFileText(dir + QString::fromLatin1(name), bytes);
        return dir + QString::fromLatin1(name);
    };
    // 1500 bytes, with variants that differ only in the first or only in the last byte, so each
    // end of the contents is compared.
    const QByteArray big(1500, 'a');
    QByteArray bigLastDiffers = big;
    bigLastDiffers[1499] = 'b';
    QByteArray bigFirstDiffers = big;
    bigFirstDiffers[0] = 'b';
    const QByteArray block(512, 'z');
    struct Case {
        const char* name;
        QString a;
        QString b;
        bool equal;
    } cases[] = {
        {"both missing", dir + QStringLiteral("none1"), dir + QStringLiteral("none2"), false},
        {"one missing", file("a1", "abc"), dir + QStringLiteral("none3"), false},
        {"two empty files", file("e1", ""), file("e2", ""), false},
        {"same short text", file("s1", "abc"), file("s2", "abc"), true},
        {"other length", file("l1", "abc"), file("l2", "abcd"), false},
        {"same long text", file("b1", big), file("b2", big), true},
        {"last byte differs", file("b3", big), file("b4", bigLastDiffers), false},
        {"first byte differs", file("b5", big), file("b6", bigFirstDiffers), false},
        {"exactly one block", file("k1", block), file("k2", block), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(generate::FilesEqual(c.a, c.b), c.equal) << c.name;
}

TEST(PageFiles, FileErrorsAreNamed) {
    const struct {
        int errorNumber;
        QFileDevice::FileError error;
        const char* qtText;
        const char* text;
    } cases[] = {
        {ENOSPC, QFileDevice::WriteError, "Unknown error", "No space left on device"},
        {ENOSPC, QFileDevice::WriteError, "", "No space left on device"},
        {EACCES, QFileDevice::OpenError, "Permission denied", "Permission denied"},
        {0, QFileDevice::WriteError, "No space left on device", "No space left on device"},
        {0, QFileDevice::WriteError, "Unknown error", "Write error"},
        {0, QFileDevice::ReadError, "", "Read error"},
        {0, QFileDevice::ResourceError, "Unknown error", "Out of resources"},
        {0, QFileDevice::UnspecifiedError, "", "Unknown error"},
    };
    // An errno, when present, decides the text whatever Qt said. With none, Qt's text is used
    // unless it is empty or "Unknown error", in which case the error kind decides.
    for (const auto& c : cases)
        EXPECT_EQ(generate::FileErrorText(c.errorNumber, c.error, QString::fromLatin1(c.qtText)),
                  QString::fromLatin1(c.text))
            << c.text;
}

// A full disk stands in as /dev/full behind the name a write goes to first.
TEST(PageFiles, AWriteThatFindsTheDiskFullSaysSo) {
    // /dev/full is a device whose writes always fail with no space left, so the test needs it to
    // exist.
    if (!QFileInfo(QStringLiteral("/dev/full")).exists())
        GTEST_SKIP() << "no /dev/full";
    test::TempHome home;
    const QString dir = home.Path(QStringLiteral("full/"));
    QDir().mkpath(dir);
    const QString source = dir + QStringLiteral("source.gif");
    test::WriteFileText(source, "GIF89a");
    const struct {
        const char* name;
        const char* temporary; // the name that is written first
        std::function<void()> write;
    } cases[] = {
        {"a short page", "a.htm.tmp",
         [&] { generate::WriteFileAtomically(dir + QStringLiteral("a.htm"), "<p>"); }},
        {"a long page", "b.htm.tmp",
         [&] { generate::WriteFileAtomically(dir + QStringLiteral("b.htm"), QByteArray(1 << 20, 'x')); }},
        {"a copied graphic", "c.gif.tmp",
         [&] { generate::CopyFileReplacing(source, dir + QStringLiteral("c.gif")); }},
        {"a category page", "cat1.tmp",
         [&] {
             // The temporary name is passed in explicitly, so the link below is set on that name.
             generate::WritePageComparingByFile(dir + QStringLiteral("cat1.tmp"),
                                                dir + QStringLiteral("cat1.htm"),
                                                QStringLiteral("Category page "), "<p>");
         }},
        {"an item page replaced from the writer's thread", "item2.htm.tmp",
         [&] {
             // An old page already exists, so the writer has to replace it.
             test::WriteFileText(dir + QStringLiteral("item2.htm"), "old");
             generate::PageWriter writer;
             writer.Write(dir + QStringLiteral("item2.htm"), "<p>", 0, 0, -1);
             // Finish is called inside the lambda, so an error from the writer's thread must come
             // back to this thread as a RunError by the time Finish returns.
             writer.Finish();
         }},
        {"an item page", "item1.htm.tmp",
         [&] {
             generate::WritePageComparingInMemory(dir + QStringLiteral("item1.htm"),
                                                  QStringLiteral("Item page "), "<p>");
         }},
        {"a site map", "sitemap.xml.tmp",
         [&] {
             generate::WritePageComparingInBlocks(dir + QStringLiteral("sitemap.xml"),
                                                  QStringLiteral("Site map "),
                                                  [](const auto& sink) { sink("<urlset/>"); });
         }},
    };
    for (const auto& c : cases) {
        const QString temporary = dir + QString::fromLatin1(c.temporary);
        // The name written first is made a link to /dev/full, so that first write fails with the
        // disk-full error.
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), temporary));
        try {
            c.write();
            // Reaching this line means the write threw nothing.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const generate::RunError& error) {
            EXPECT_EQ(error.Number(), generate::kErrorPathFileAccess) << c.name;
            // The description must carry the system text in parentheses.
            EXPECT_TRUE(error.Description().contains(QStringLiteral(": No space left on device)")))
                << c.name << ": " << error.Description().toStdString();
        }
        // Removes the link before the next case.
        QFile::remove(temporary);
    }
}

} // namespace

// A page made a block at a time is compared with its file block by block:
// the same blocks leave the file alone, a change anywhere rewrites it whole.
TEST(PageBlocks, AnUnchangedPageKeepsItsFileAndAChangedBlockRewritesIt) {
    test::TempHome home;
    const QString path = home.Path(QStringLiteral("sitemap.xml"));
    QList<QByteArray> parts{"<urlset>", "<url>a</url>", "<url>b</url>", "</urlset>"};
    // Captures parts by reference, so changing parts below changes what the next write produces.
    const generate::PageBlocks blocks = [&](const auto& sink) {
        for (const QByteArray& part : parts)
            sink(part);
    };
    const auto write = [&] {
        return generate::WritePageComparingInBlocks(path, QStringLiteral("Site map "), blocks);
    };
    ASSERT_TRUE(write());
    // The blocks are written one after another, and the page ends with a CR LF.
    EXPECT_EQ(test::ReadBytes(path), QByteArray("<urlset><url>a</url><url>b</url></urlset>\r\n"));
    const QFileInfo first(path);
    // false: the blocks match the file, so nothing is written.
    EXPECT_FALSE(write());
    EXPECT_EQ(QFileInfo(path).lastModified(), first.lastModified());
    // The metadata change time is unchanged too, so the file was not rewritten or touched.
    EXPECT_EQ(QFileInfo(path).fileTime(QFileDevice::FileMetadataChangeTime),
              first.fileTime(QFileDevice::FileMetadataChangeTime));

    for (const auto& [change, expected] : std::initializer_list<std::pair<int, const char*>>{
             {1, "<urlset><url>A</url><url>b</url></urlset>\r\n"},  // same size, a middle block differs
             {2, "<urlset><url>A</url><url>bb</url></urlset>\r\n"}, // a longer file
         }) {
        // Case 1 keeps the size and changes a middle block; case 2 makes the file longer.
        parts[change] = change == 1 ? QByteArray("<url>A</url>") : QByteArray("<url>bb</url>");
        EXPECT_TRUE(write()) << change;
        EXPECT_EQ(test::ReadBytes(path), QByteArray(expected)) << change;
        // Writing the same blocks again changes nothing.
        EXPECT_FALSE(write()) << change;
    }
}

// A template set comes from elsewhere: only its GIF, JPEG and PNG pictures go
// into the store, whatever the other files are called or point to.
TEST_F(SmallStore, OnlyPicturesOfTheTemplateSetReachTheStore) {
    // A private file outside the template set, which links inside the set point to.
    const QString secret = home.Path(QStringLiteral("private/notes.txt"));
    test::WriteFileText(secret, "the merchant's own notes");
    test::WriteFileText(themeDir + QStringLiteral("readme.txt"), "about this set");
    // Named like a GIF but not an image.
    test::WriteFileText(themeDir + QStringLiteral("fake.gif"), "not a picture at all");
    QDir().mkpath(themeDir + QStringLiteral("buttons"));
    // Two GIF names that are links to the private file, one at the top of the set and one in a
    // subfolder.
    ASSERT_TRUE(QFile::link(secret, themeDir + QStringLiteral("logo.gif")));
    ASSERT_TRUE(QFile::link(secret, themeDir + QStringLiteral("buttons/pay.gif")));
    // A real picture in a subfolder of the set, named in the preferences by its path.
    QFile::copy(themeDir + QStringLiteral("checkout.gif"), themeDir + QStringLiteral("buttons/go.gif"));
    SetPrefs({{"Images Check Out", themeDir + QStringLiteral("buttons/pay.gif")},
              {"Images View Cart", themeDir + QStringLiteral("buttons/go.gif")}});
    // Only completion is checked, not Succeeded, because the refused files may count as errors.
    ASSERT_TRUE(Generate().completed);
    for (const char* refused : {"readme.txt", "fake.gif", "logo.gif", "pay.gif"})
        EXPECT_FALSE(QFileInfo::exists(Store(QStringLiteral("images/") + QString::fromLatin1(refused))))
            << refused;
    // The real picture in the subfolder is copied, as are the set's own pictures.
    for (const char* copied : {"go.gif", "checkout.gif", "new.gif"})
        EXPECT_TRUE(QFileInfo::exists(Store(QStringLiteral("images/") + QString::fromLatin1(copied))))
            << copied;
    // The log names the file that only looks like a GIF.
    EXPECT_TRUE(test::ReadFileText(shell::App().logFilePath)
                    .contains(QStringLiteral("The template file ") + themeDir +
                              QStringLiteral("fake.gif is not a GIF, JPEG or PNG image")));
}
