/*
 * Tests the item operations of the catalog editor: adding, deleting, renaming, copying and moving
 * items, the name character check, wildcard matching and item search. The fixture seeds a catalog
 * with two categories, the Green and Black sub categories, five products and three option values,
 * opens it, and records every Changed event so tests can check the latest announcement. Questions
 * and name prompts are answered by a ScriptedPrompter, which must be given its answers and texts
 * before the call that asks; the messages and prompts it saw are inspected afterwards. Product
 * counts are read with raw SQL through Count.
 */
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "editing/ItemOps.h"

#include "store/Database.h"
#include "store/PreferenceFields.h"
#include "store/Schema.h"

#include <gtest/gtest.h>

#include <optional>

using namespace storemill;
using editing::BrowseTo;
using editing::Place;

namespace {

// Line break used inside the expected message texts.
const QString kCrLf = QStringLiteral("\r\n");

// Lets table rows hold non-ASCII names as UTF-8 literals.
QString U(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

// Tea & Coffee with Green (Bancha, Matcha, Kettle) and Black (Assam); Tools
// without sub categories (Kettle). Bancha has a photo and two option values.
class ItemOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home.Seed();
        const QString path = m_home.Path(QStringLiteral("shop.smc"));
        store::WriteEmptyCatalog(path);
        {
            store::Database db(path);
            // Forwards the SQL together with any bound parameters, which is how the photo bytes
            // reach the table.
            const auto run = [&db](const char* sql, const QVariantList& params = {}) {
                db.Execute(QString::fromUtf8(sql), params);
            };
            run("INSERT INTO [Categories] ([Category]) VALUES ('Tea & Coffee'), ('Tools')");
            run("INSERT INTO [Sub Categories] ([Category], [Sub Category]) VALUES ('Tea & Coffee', 'Green'), "
                "('Tea & Coffee', 'Black')");
            // Bancha is inserted first and so is the item the option rows call 1. The -1 values
            // fill Label As New, Disabled, changed and Image Changed, and the copy test reads the
            // first two back as true.
            run("INSERT INTO [Products] ([Product Name], [Category], [Sub Category], [Price], [Catalog "
                "Number], "
                "[Short Description], [Description], [Weight], [Photo], [Image Quality], [Image Placement], "
                "[Label As New], [Disabled], [changed], [Image Changed]) "
                "VALUES ('Bancha', 'Tea & Coffee', 'Green', 5.25, 'B-1', 'Short', 'Long' || char(13, 10) || "
                "'text', 0.5, ?, 40, 'Left', -1, -1, -1, -1)",
                {m_photo});
            // Matcha, Kettle and Assam follow. The Green Kettle is the item 3 named by an option
            // row below.
            run("INSERT INTO [Products] ([Product Name], [Category], [Sub Category], [changed]) VALUES "
                "('Matcha', 'Tea & Coffee', 'Green', 0), ('Kettle', 'Tea & Coffee', 'Green', 0), "
                "('Assam', 'Tea & Coffee', 'Black', 0)");
            // No sub category is given, so Tools' Kettle has none. It shares its name with the
            // Green Kettle.
            run("INSERT INTO [Products] ([Product Name], [Category], [changed]) VALUES ('Kettle', 'Tools', "
                "0)");
            // Two Size values for Bancha and one for the Green Kettle.
            run("INSERT INTO [Options - Product] ([Product ID], [Option], [Option Value], [Price "
                "Difference]) "
                "VALUES (1, 'Size', 'Small', 0), (1, 'Size', 'Large', 2.5), (3, 'Size', 'Tall', 1)");
        }
        ASSERT_TRUE(m_catalog.Open(path));
        // Connected only after Open, so m_events holds only what the test's own calls announce.
        QObject::connect(&Doc(), &store::CatalogDocument::Changed,
                         [this](const store::ChangeEvent& event) { m_events.push_back(event); });
    }

    store::CatalogDocument& Doc() { return m_catalog.Document(); }
    // Finds an item by exact name in one place. A missing name fails the test and returns a
    // default row.
    store::ItemRow ItemNamed(const QString& category, const QString& subCategory, const QString& name) {
        for (const store::ItemRow& row : Doc().ItemsOf(category, subCategory)) {
            if (row.name == name)
                return row;
        }
        ADD_FAILURE() << "no item " << name.toStdString();
        return {};
    }
    QStringList Names(const QString& category, const QString& subCategory) {
        QStringList names;
        for (const store::ItemRow& row : Doc().ItemsOf(category, subCategory))
            names << row.name;
        return names;
    }
    // The query must name its count n, since that column is read.
    qint64 Count(const char* sql) {
        return Doc().Db().QueryFirst({QString::fromUtf8(sql), {}})->Int(QStringLiteral("n"));
    }

    // Places are a category plus a sub category, which is empty when there is none.
    const Place m_green{QStringLiteral("Tea & Coffee"), QStringLiteral("Green")};
    const Place m_tools{QStringLiteral("Tools"), QString()};
    // The explicit length keeps the bytes that follow the first zero byte.
    const QByteArray m_photo = QByteArray("\xff\xd8\x00\x01photo\x00\xff\xd9", 13);
    test::TempHome m_home;
    test::ScriptedPrompter m_prompter;
    test::OpenedCatalog m_catalog;
    std::vector<store::ChangeEvent> m_events;
};

// Names are stored as typed apart from trimmed spaces, so apostrophes, semicolons and SQL-like
// text are kept as plain data. Only the double quote, <, > and | are refused, under a Warning
// icon. A name already used in the same place is refused under a Stop icon, whatever its case or
// surrounding spaces.
TEST_F(ItemOpsTest, AddsNamesAsDataAndRefusesTheFourCharacters) {
    const QString illegal = QStringLiteral("Item names may not contain the following special characters: ") +
                            kCrLf + kCrLf + QStringLiteral("<   >   \"  | ") + kCrLf + kCrLf +
                            QStringLiteral("Please remove these special characters from the item name.");
    const QString exists = QStringLiteral("That product name already exists in this category, ") + kCrLf +
                           QStringLiteral("please select a different name.");
    const struct {
        const char* typed;
        const char* stored; // nullptr: refused
        const char* title;
    } cases[] = {
        {"O'Brien's Tea", "O'Brien's Tea", nullptr},
        {"  Café crème  ", "Café crème", nullptr},
        {"x'); DROP TABLE [products]; --", "x'); DROP TABLE [products]; --", nullptr},
        {"Half/half \\ & more", "Half/half \\ & more", nullptr},
        {"Assam", "Assam", nullptr}, // only in Black so far
        {"Tea \"Special\"", nullptr, "Illegal Characters"},
        {"<b>bold", nullptr, "Illegal Characters"},
        {"Pipe | pipe", nullptr, "Illegal Characters"},
        {"BANCHA", nullptr, "Already exists..."},
        {" matcha ", nullptr, "Already exists..."},
        {"o'brien's tea", nullptr, "Already exists..."},
    };
    for (const auto& c : cases) {
        const shell::Result<BrowseTo> added = editing::AddItem(Doc(), m_green, U(c.typed));
        if (c.stored) {
            ASSERT_TRUE(added.Ok()) << c.typed;
            EXPECT_EQ(added.Value().item, U(c.stored));
            EXPECT_EQ(added.Value().stage, BrowseTo::Stage::Items);
            const store::ItemRow row = ItemNamed(m_green.category, m_green.subCategory, U(c.stored));
            EXPECT_TRUE(row.changed);
            EXPECT_FALSE(row.labelAsNew);
            EXPECT_EQ(m_events.back().kind, store::ChangeKind::Added);
            EXPECT_EQ(m_events.back().id, row.counter);
        } else {
            ASSERT_FALSE(added.Ok()) << c.typed;
            EXPECT_EQ(added.Error().title, U(c.title));
            // The expected message depends on which refusal the row's title names.
            EXPECT_EQ(added.Error().message, c.title == std::string("Illegal Characters") ? illegal : exists);
            EXPECT_EQ(added.Error().icon, c.title == std::string("Illegal Characters") ? shell::Icon::Warning
                                                                                       : shell::Icon::Stop);
        }
    }
    // Five seeded rows plus the five accepted names, which also shows the DROP TABLE text removed
    // nothing.
    EXPECT_EQ(Count("SELECT count(*) AS n FROM [products]"), 10);
}

// In the first test the new item's labelAsNew stayed false; with this preference switched on it is
// set.
TEST_F(ItemOpsTest, AddsToACategoryWithoutSubCategoriesAndLabelsNewByThePreferences) {
    Doc().ChangePreferences(
        [](store::Preferences& prefs) { prefs.Set(store::Pref::PreferencesAutoLabelAsNew, true); });
    // The name of an item of another place is free here.
    ASSERT_TRUE(editing::AddItem(Doc(), m_tools, QStringLiteral("Bancha")).Ok());
    const store::ItemRow added = ItemNamed(QStringLiteral("Tools"), QString(), QStringLiteral("Bancha"));
    EXPECT_TRUE(added.labelAsNew);
    // With no sub category the column holds NULL rather than an empty string.
    EXPECT_TRUE(Doc()
                    .Db()
                    .QueryFirst({QStringLiteral("SELECT [Sub Category] FROM [products] WHERE [Counter] = ?"),
                                 {added.counter}})
                    ->IsNull(QStringLiteral("Sub Category")));
    // KETTLE clashes with Tools' own Kettle regardless of case.
    EXPECT_FALSE(editing::AddItem(Doc(), m_tools, QStringLiteral("KETTLE")).Ok());
}

// A No answer leaves the item in place, and the recorded question's text, title, YesNo buttons,
// Stop icon and No default are checked.
TEST_F(ItemOpsTest, DeletesOnlyOnYesAndTakesTheOptionValuesAlong) {
    const store::ItemRow bancha = ItemNamed(m_green.category, m_green.subCategory, QStringLiteral("Bancha"));
    m_prompter.QueueAnswer(shell::Answer::No);
    EXPECT_FALSE(editing::DeleteItem(Doc(), bancha));
    EXPECT_TRUE(Doc().Item(bancha.counter).has_value());
    const shell::Message& asked = m_prompter.Messages().back();
    EXPECT_EQ(
        asked.text,
        QStringLiteral("You are about to permanently delete this item. Are you sure you want to do this?"));
    EXPECT_EQ(asked.title, QStringLiteral("Delete Item?"));
    EXPECT_EQ(asked.buttons, shell::Buttons::YesNo);
    EXPECT_EQ(asked.icon, shell::Icon::Stop);
    EXPECT_EQ(asked.defaultAnswer, shell::Answer::No);

    // On Yes the item and its own option values go, while the Green Kettle's value stays.
    m_prompter.QueueAnswer(shell::Answer::Yes);
    EXPECT_TRUE(editing::DeleteItem(Doc(), bancha));
    EXPECT_FALSE(Doc().Item(bancha.counter).has_value());
    EXPECT_TRUE(Doc().OptionsOfItem(bancha.counter).empty());
    EXPECT_EQ(Doc().OptionsOfItem(3).size(), 1u);
    // Five seeded rows minus Bancha.
    EXPECT_EQ(Count("SELECT count(*) AS n FROM [products]"), 4);
    EXPECT_EQ(m_events.back().kind, store::ChangeKind::Removed);
}

// The cases run in order on the same item, each starting from the name the previous case left.
// Rename refuses only the four characters AddItem refuses, so apostrophes pass.
TEST_F(ItemOpsTest, RenamesWithinThePlaceAndMarksTheItemChanged) {
    const store::ItemRow matcha = ItemNamed(m_green.category, m_green.subCategory, QStringLiteral("Matcha"));
    const struct {
        const char* typed;
        const char* stored; // nullptr: a duplicate; "!" refused characters; "" nothing to do
    } cases[] = {
        {"Matcha", ""},
        {"bancha", nullptr},
        {"Uji \"Gold\"", "!"},
        {"a > b", "!"},
        {"ASSAM", "ASSAM"}, // Assam is in another sub category
        {"  Uji 'Gold' grade  ", "Uji 'Gold' grade"},
        {"uji 'GOLD' grade", "uji 'GOLD' grade"}, // its own name in other case
        {"Tee für zwei; DELETE FROM products", "Tee für zwei; DELETE FROM products"},
    };
    // The stored code sorts each case: "!" is a character refusal, nullptr a duplicate, "" a name
    // left as it is.
    for (const auto& c : cases) {
        // Reread each time so current carries the name the previous case stored.
        const store::ItemRow current = *Doc().Item(matcha.counter);
        const auto renamed = editing::RenameItem(Doc(), m_green, current, U(c.typed));
        if (c.stored && std::string(c.stored) == "!") {
            ASSERT_FALSE(renamed.Ok()) << c.typed;
            EXPECT_EQ(renamed.Error().title, QStringLiteral("Illegal Characters"));
            EXPECT_EQ(Doc().Item(matcha.counter)->name, current.name);
            continue;
        }
        if (!c.stored) {
            ASSERT_FALSE(renamed.Ok()) << c.typed;
            EXPECT_EQ(renamed.Error().message,
                      QStringLiteral("That product name already exists in the current "
                                     "category. Please enter a unique name for this product."));
            EXPECT_EQ(renamed.Error().title, QStringLiteral("Invalid Name"));
            EXPECT_EQ(Doc().Item(matcha.counter)->name, current.name);
            continue;
        }
        ASSERT_TRUE(renamed.Ok()) << c.typed;
        // Renaming to the unchanged name succeeds with no place to browse to, and the item is not
        // marked changed.
        if (std::string(c.stored).empty()) {
            EXPECT_FALSE(renamed.Value().has_value());
            EXPECT_FALSE(Doc().Item(matcha.counter)->changed);
            continue;
        }
        ASSERT_TRUE(renamed.Value().has_value());
        EXPECT_EQ(renamed.Value()->item, U(c.stored));
        EXPECT_EQ(Doc().Item(matcha.counter)->name, U(c.stored));
        EXPECT_TRUE(Doc().Item(matcha.counter)->changed);
        EXPECT_EQ(m_events.back().kind, store::ChangeKind::Renamed);
        // The Renamed event carries the name the item had before.
        EXPECT_EQ(m_events.back().oldName, current.name);
    }
}

// CopyItem asks once for a name, offering "Copy Of " plus the item's name, and the queued answer
// takes that text. The result browses to the Categories stage at the target place with the new
// name.
TEST_F(ItemOpsTest, CopiesEveryFieldThePhotoAndTheOptionsUnderANewName) {
    const store::ItemRow bancha = ItemNamed(m_green.category, m_green.subCategory, QStringLiteral("Bancha"));
    m_prompter.QueueText(QStringLiteral("Copy Of Bancha"));
    const std::optional<BrowseTo> copied = editing::CopyItem(Doc(), bancha, m_green);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->stage, BrowseTo::Stage::Categories);
    EXPECT_EQ(copied->category, m_green.category);
    EXPECT_EQ(copied->subCategory, m_green.subCategory);
    EXPECT_EQ(copied->item, QStringLiteral("Copy Of Bancha"));
    ASSERT_EQ(m_prompter.TextPrompts().size(), 1u);
    EXPECT_EQ(m_prompter.TextPrompts()[0].prompt, QStringLiteral("Please enter the name of this new item"));
    EXPECT_EQ(m_prompter.TextPrompts()[0].title, QStringLiteral("Enter Item Name"));
    EXPECT_EQ(m_prompter.TextPrompts()[0].defaultText, QStringLiteral("Copy Of Bancha"));

    const store::ItemRow copy =
        ItemNamed(m_green.category, m_green.subCategory, QStringLiteral("Copy Of Bancha"));
    EXPECT_NE(copy.counter, bancha.counter);
    EXPECT_DOUBLE_EQ(copy.price, 5.25);
    EXPECT_EQ(copy.catalogNumber, QStringLiteral("B-1"));
    EXPECT_EQ(copy.shortDescription, QStringLiteral("Short"));
    EXPECT_EQ(copy.description, QStringLiteral("Long\r\ntext"));
    EXPECT_DOUBLE_EQ(copy.weight, 0.5);
    EXPECT_EQ(copy.imageQuality, 40);
    EXPECT_EQ(copy.imagePlacement, QStringLiteral("Left"));
    EXPECT_TRUE(copy.labelAsNew);
    EXPECT_TRUE(copy.disabled);
    // A new row's flags: its pages and image are written when they are generated next.
    EXPECT_FALSE(copy.changed);
    EXPECT_FALSE(copy.imageChanged);
    // The photo bytes must come back identical, zero bytes included.
    EXPECT_EQ(Doc().PhotoOf(copy.counter), m_photo);
    const std::vector<store::OptionRow> options = Doc().OptionsOfItem(copy.counter);
    // The copy's option values keep Bancha's order and price differences, and Bancha keeps its own
    // two.
    ASSERT_EQ(options.size(), 2u);
    EXPECT_EQ(options[0].value, QStringLiteral("Small"));
    EXPECT_EQ(options[1].value, QStringLiteral("Large"));
    EXPECT_DOUBLE_EQ(options[1].priceDifference, 2.5);
    EXPECT_EQ(Doc().OptionsOfItem(bancha.counter).size(), 2u);
    EXPECT_EQ(m_events.back().id, copy.counter);
}

// A copy name is checked against seven characters, more than AddItem refuses, apostrophe, slash
// and backslash included. Each refused answer shows a message and the prompt repeats until a name
// is accepted. "kettle" then clashes with Tools' Kettle regardless of case, and the last answer is
// trimmed before use.
TEST_F(ItemOpsTest, AsksAgainAfterARefusedCopyNameAndStopsWhenCancelled) {
    const store::ItemRow bancha = ItemNamed(m_green.category, m_green.subCategory, QStringLiteral("Bancha"));
    for (const char* refused : {"O'Brien", "half/half", "back\\slash", "say \"hi\"", "a|b", "<i>"})
        m_prompter.QueueText(U(refused));
    m_prompter.QueueText(QStringLiteral("kettle")); // Tools has one already
    m_prompter.QueueText(QStringLiteral("  Café au lait  "));
    const std::optional<BrowseTo> copied = editing::CopyItem(Doc(), bancha, m_tools);
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->category, QStringLiteral("Tools"));
    EXPECT_EQ(copied->subCategory, QString());
    EXPECT_EQ(Names(QStringLiteral("Tools"), QString()),
              (QStringList{U("Café au lait"), QStringLiteral("Kettle")}));
    EXPECT_EQ(
        m_prompter.Titles(),
        (QStringList{"Illegal Characters", "Illegal Characters", "Illegal Characters", "Illegal Characters",
                     "Illegal Characters", "Illegal Characters", "Item already exists"}));
    // Only the first message's text is compared in full, and it lists the seven characters.
    EXPECT_EQ(m_prompter.Messages()[0].text,
              QStringLiteral("Item names may not contain the following special characters: ") + kCrLf +
                  kCrLf + QStringLiteral("<   >   '   \\   /   \"  | | ") + kCrLf + kCrLf +
                  QStringLiteral("Please remove these special characters from the item name."));
    EXPECT_EQ(m_prompter.Messages().back().text,
              QStringLiteral("An item by that name already exists in that category, plese specifiy a unique "
                             "name for this item"));

    // Cancelled, or answered with blanks: nothing is copied.
    m_prompter.QueueText(QString());
    EXPECT_FALSE(editing::CopyItem(Doc(), bancha, m_green).has_value());
    m_prompter.QueueText(QStringLiteral("   "));
    EXPECT_FALSE(editing::CopyItem(Doc(), bancha, m_green).has_value());
    // Five seeded rows plus the one Tools copy, since the cancelled and blank answers added
    // nothing.
    EXPECT_EQ(Count("SELECT count(*) AS n FROM [products]"), 6);
}

// Ampersand, percent, hash, semicolon and SQL words all pass the check.
TEST_F(ItemOpsTest, CheckSpecialCharactersRefusesTheSevenCharacters) {
    for (const char* bad : {"'", "\\", "/", "\"", ">", "<", "|"})
        EXPECT_FALSE(editing::CheckSpecialCharacters(QStringLiteral("a") + U(bad) + QStringLiteral("b")))
            << bad;
    EXPECT_TRUE(editing::CheckSpecialCharacters(U("Crème & co. (50%) #1 ; SELECT")));
}

// With false, MoveItems moves only the given item. Tools' Kettle, which shares its name, keeps its
// category and its cleared changed flag.
TEST_F(ItemOpsTest, MovesOnlyTheCurrentItemWhenAnotherPlaceHasItsName) {
    const store::ItemRow kettle = ItemNamed(m_green.category, m_green.subCategory, QStringLiteral("Kettle"));
    const store::ItemRow toolsKettle =
        ItemNamed(QStringLiteral("Tools"), QString(), QStringLiteral("Kettle"));
    const std::optional<BrowseTo> moved = editing::MoveItems(
        Doc(), kettle, m_green, {QStringLiteral("Tea & Coffee"), QStringLiteral("Black")}, false);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->stage, BrowseTo::Stage::Categories);
    EXPECT_EQ(moved->subCategory, QStringLiteral("Black"));
    EXPECT_EQ(moved->item, QStringLiteral("Kettle"));
    EXPECT_EQ(Names(QStringLiteral("Tea & Coffee"), QStringLiteral("Black")),
              (QStringList{QStringLiteral("Assam"), QStringLiteral("Kettle")}));
    // Green is left with the two items that were not moved.
    EXPECT_EQ(Names(m_green.category, m_green.subCategory), (QStringList{"Bancha", "Matcha"}));
    EXPECT_TRUE(Doc().Item(kettle.counter)->changed);
    EXPECT_FALSE(Doc().Item(toolsKettle.counter)->changed);
    EXPECT_EQ(Doc().Item(toolsKettle.counter)->category, QStringLiteral("Tools"));
    // Its options stay with it.
    EXPECT_EQ(Doc().OptionsOfItem(kettle.counter).size(), 1u);

    // The place it is in already: nothing to do.
    EXPECT_FALSE(editing::MoveItems(Doc(), *Doc().Item(kettle.counter),
                                    {QStringLiteral("Tea & Coffee"), QStringLiteral("Black")},
                                    {QStringLiteral("Tea & Coffee"), QStringLiteral("Black")}, true)
                     .has_value());
}

// With true, every item of the source place moves. Bancha, Matcha and the Green Kettle land in
// Tools, which has no sub categories, next to its own Kettle, so two Kettles sit in the same
// place.
TEST_F(ItemOpsTest, MovesAllItemsOfASubCategoryToACategoryWithoutSubCategories) {
    const store::ItemRow matcha = ItemNamed(m_green.category, m_green.subCategory, QStringLiteral("Matcha"));
    // Cleared so the event count covers only this move.
    m_events.clear();
    const std::optional<BrowseTo> moved = editing::MoveItems(Doc(), matcha, m_green, m_tools, true);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->category, QStringLiteral("Tools"));
    EXPECT_EQ(moved->subCategory, QString());
    EXPECT_EQ(moved->item, QStringLiteral("Matcha"));
    EXPECT_EQ(Names(QStringLiteral("Tools"), QString()),
              (QStringList{"Bancha", "Kettle", "Kettle", "Matcha"}));
    EXPECT_TRUE(Names(m_green.category, m_green.subCategory).isEmpty());
    EXPECT_EQ(Names(QStringLiteral("Tea & Coffee"), QStringLiteral("Black")), QStringList{"Assam"});
    // Three, not four, because Tools' own Kettle was not moved and keeps changed cleared. The
    // moved rows have a NULL or empty sub category.
    EXPECT_EQ(Count("SELECT count(*) AS n FROM [products] WHERE [Category] = 'Tools' AND "
                    "ifnull([Sub Category], '') = '' AND [changed] <> 0"),
              3);
    // One event per moved item.
    EXPECT_EQ(m_events.size(), 3u);
}

// In a pattern, * matches any run of characters, ? one character and # one digit. Case is ignored,
// accented letters included. %, _, [ ] and ' are literal characters, not LIKE or bracket
// wildcards. The whole name must match, so "a?c" needs exactly three characters.
TEST(ItemSearchTest, MatchesWildcardsAnywhereInAnyCase) {
    const struct {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"Green Tea", "*TEA*", true},
        {"Green Tea", "*een*", true},
        {"Green Tea", "*coffee*", false},
        {"Mug 12 oz", "*mug ## *", true},
        {"Mug AB oz", "*mug ## *", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abc", "a*", true},
        {"abcabd", "*ab?", true},
        {"ÉCLAIR glacé", "*éclair*", true},
        {"50% off", "*%*", true},
        {"5 off", "*%*", false},
        {"a_b", "*_*", true},
        {"ab", "*_*", false},
        {"[x]", "*[x]*", true},
        {"x", "*[x]*", false},
        {"it's", "*'*", true},
        {"", "**", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editing::MatchesWildcards(U(c.name), U(c.pattern)), c.matches)
            << c.name << " ~ " << c.pattern;
}

TEST_F(ItemOpsTest, FindsItemsByNameAndGoesOnFromTheLastMatch) {
    editing::ItemSearch search;
    // Start trims the text, and with no place it searches every place. A text without wildcards
    // matches anywhere in a name regardless of case, so "T" finds the two Kettles and Matcha.
    search.Start(Doc(), QStringLiteral("  T "), std::nullopt);
    EXPECT_EQ(search.Text(), QStringLiteral("T"));
    QStringList found;
    while (const std::optional<BrowseTo> match = search.Next()) {
        EXPECT_EQ(match->stage, BrowseTo::Stage::Categories);
        found << match->category + u'/' + match->subCategory + u'/' + match->item;
    }
    ASSERT_EQ(found.size(), 3);
    EXPECT_TRUE(found.contains(QStringLiteral("Tea & Coffee/Green/Kettle")));
    EXPECT_TRUE(found.contains(QStringLiteral("Tools//Kettle")));
    // Only the third match's position is checked, so the order of the two Kettles is left open.
    EXPECT_EQ(found[2], QStringLiteral("Tea & Coffee/Green/Matcha"));
    EXPECT_FALSE(search.Next().has_value());

    // Only the current place, in its item order.
    search.Start(Doc(), QStringLiteral("a#"), std::nullopt);
    EXPECT_FALSE(search.Next().has_value());
    // Limited to Green, the search gives Bancha then Matcha in item order, and Kettle has no a.
    search.Start(Doc(), QStringLiteral("a?"), m_green);
    EXPECT_EQ(search.Next()->item, QStringLiteral("Bancha"));
    EXPECT_EQ(search.Next()->item, QStringLiteral("Matcha"));
    EXPECT_FALSE(search.Next().has_value());

    // True selects the text used after earlier matches, false the one for a search that found
    // nothing.
    EXPECT_EQ(editing::NoMatchMessage(true).message,
              QStringLiteral("No more matching item names were found."));
    EXPECT_EQ(editing::NoMatchMessage(false).message, QStringLiteral("No matching item names were found."));
    EXPECT_EQ(editing::NoMatchMessage(false).icon, shell::Icon::Information);
}
