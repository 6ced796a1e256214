/*
 * Tests option editing: parsing a text box of option value lines, replacing and deleting one
 * item's values for an option, the list of options an item does not yet use, and adding, renaming
 * and deleting global options. The parser tests need no catalog. The fixture seeds three Wear
 * items (Shirt, Hat and Belt, numbered 1 to 3), three global options and four value rows, Hat's
 * written as lowercase size. The global operations return an optional refusal Message that is
 * empty when the change was made.
 */
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "editing/OptionOps.h"

#include "store/Database.h"
#include "store/Schema.h"

#include <gtest/gtest.h>

using namespace storemill;
using editing::OptionValue;

// Each line is a value, optionally followed by | and a price difference. A missing price is 0, and
// the price reads like the item price box: currency sign, thousands separators and trailing words
// are passed over, and non-numbers give 0. Values are trimmed and blank lines at the ends are
// skipped.
TEST(OptionOpsTest, ReadsOneValueAndPriceDifferencePerLine) {
    const struct {
        const char* text;
        std::vector<OptionValue> values;
    } cases[] = {
        {"Small\nLarge | 2.50\nXL | 1,000\n", {{"Small", 0}, {"Large", 2.5}, {"XL", 1000}}},
        {"Used | -3.25", {{"Used", -3.25}}},
        {"  Red  |  $1.50  \r\nBlue|0", {{"Red", 1.5}, {"Blue", 0}}},
        // Blank lines around the values are not values.
        {"\n\n  Tall / Slim | 1\n\n", {{"Tall / Slim", 1}}},
        {"O'Brien & Sons | 2 each", {{"O'Brien & Sons", 2}}},
        {"Crème brûlée | abc", {{"Crème brûlée", 0}}},
    };
    for (const auto& c : cases) {
        const auto parsed = editing::ParseOptionValues(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.Ok()) << c.text << ": " << parsed.ErrorText().toStdString();
        EXPECT_EQ(parsed.Value(), c.values) << c.text;
    }
}

TEST(OptionOpsTest, RefusesTheTextNamingEveryRefusedLine) {
    const QString illegal =
        QStringLiteral("Options may not contain the following special characters: \r\n\r\n"
                       "<   >   '   \"  | \r\n\r\n"
                       "Please remove these special characters from all option names.");
    const QString empty =
        QStringLiteral("Every option entered must contain a valid name, please enter a valid "
                       "name for option value in line");
    const struct {
        const char* text;
        QString message;
    } cases[] = {
        {"Small\n\nLarge | 2", empty + " 2."},
        {"Small\n | 3\nLarge |\n", empty + "s 2 and 3."},
        {"Small\nBig <b> | 1\nHuge\nTall \"x\" | 2",
         illegal + "\r\n\r\nLine 2: Big <b> | 1\r\nLine 4: Tall \"x\" | 2"},
        {"A | 1 | 2", illegal + "\r\n\r\nLine 1: A | 1 | 2"},
        // The first refused line decides which refusal comes first.
        {"\nA\n\nB > | 1", empty + " 3."},
        {"   ", empty + " 1."},
    };
    for (const auto& c : cases) {
        const auto parsed = editing::ParseOptionValues(QString::fromUtf8(c.text));
        ASSERT_FALSE(parsed.Ok()) << c.text;
        EXPECT_EQ(parsed.Error().message, c.message) << c.text;
        EXPECT_EQ(parsed.Error().title, QStringLiteral("Illegal Characters"));
        EXPECT_EQ(parsed.Error().icon, shell::Icon::Warning);
    }
}

class OptionOpsCatalogTest : public ::testing::Test {
protected:
    // Two items with Size; Shirt also has Colour; Hat is unchanged.
    void SetUp() override {
        m_home.Seed();
        const QString path = m_home.Path(QStringLiteral("shop.smc"));
        store::WriteEmptyCatalog(path);
        {
            store::Database db(path);
            const auto run = [&db](const char* sql) { db.Execute(QString::fromUtf8(sql)); };
            run("INSERT INTO [Categories] ([Category]) VALUES ('Wear')");
            run("INSERT INTO [Products] ([Product Name], [Category], [changed]) VALUES ('Shirt', 'Wear', 0)");
            run("INSERT INTO [Products] ([Product Name], [Category], [changed]) VALUES ('Hat', 'Wear', 0)");
            run("INSERT INTO [Products] ([Product Name], [Category], [changed]) VALUES ('Belt', 'Wear', 0)");
            run("INSERT INTO [Options - Available] ([Option]) VALUES ('Size'), ('Colour'), ('Finish')");
            // Shirt has two Size values and one Colour, and Hat's single row spells the option
            // size.
            run("INSERT INTO [Options - Product] ([Product ID], [Option], [Option Value], [Price "
                "Difference]) "
                "VALUES (1, 'Size', 'S', 0), (1, 'Size', 'L', 2), (1, 'Colour', 'Red', 0), (2, 'size', 'M', "
                "1)");
        }
        ASSERT_TRUE(m_catalog.Open(path));
    }
    store::CatalogDocument& Doc() { return m_catalog.Document(); }
    // Dereferences without a check, so the item must exist.
    bool Changed(qint64 item) { return Doc().Item(item)->changed; }
    // Lists option=value pairs in the order OptionsOfItem returns them.
    QStringList OptionsOf(qint64 item) {
        QStringList names;
        for (const store::OptionRow& row : Doc().OptionsOfItem(item))
            names << row.option + u'=' + row.value;
        return names;
    }

    test::TempHome m_home;
    test::OpenedCatalog m_catalog;
};

// Shirt's two Size rows are swapped for the given values in the given order, after its Colour row.
// The values are stored as given even with quotes and |, so the character check is only in the
// parser. One Option event names item 1, and Hat is left unchanged.
TEST_F(OptionOpsCatalogTest, ReplacesAnItemsValuesInTheOrderOfTheLines) {
    std::vector<store::ChangeEvent> events;
    QObject::connect(&Doc(), &store::CatalogDocument::Changed,
                     [&](const store::ChangeEvent& event) { events.push_back(event); });
    editing::ReplaceItemOption(Doc(), 1, QStringLiteral("Size"), {{"XL", 3}, {"A \"b\" | <c>", -1}});
    EXPECT_EQ(editing::ItemOptionValues(Doc(), 1, QStringLiteral("Size")),
              (std::vector<OptionValue>{{"XL", 3}, {"A \"b\" | <c>", -1}}));
    EXPECT_EQ(OptionsOf(1), (QStringList{"Colour=Red", "Size=XL", "Size=A \"b\" | <c>"}));
    EXPECT_TRUE(Changed(1));
    EXPECT_FALSE(Changed(2));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].entity, store::Entity::Option);
    EXPECT_EQ(events[0].id, 1);

    // Only item 1's rows go, so Hat's value stays.
    editing::DeleteItemOption(Doc(), 1, QStringLiteral("Size"));
    EXPECT_EQ(OptionsOf(1), QStringList{"Colour=Red"});
    EXPECT_EQ(OptionsOf(2), QStringList{"size=M"});
}

// Hat's lowercase size still rules out Size, so the comparison ignores case. Belt uses nothing and
// gets all three names in this order.
TEST_F(OptionOpsCatalogTest, OffersOnlyTheOptionsAnItemDoesNotUse) {
    EXPECT_EQ(editing::OptionsFreeFor(Doc(), 1), QStringList{"Finish"});
    EXPECT_EQ(editing::OptionsFreeFor(Doc(), 2), (QStringList{"Colour", "Finish"}));
    EXPECT_EQ(editing::OptionsFreeFor(Doc(), 3), (QStringList{"Colour", "Finish", "Size"}));
}

// A successful add returns an empty optional, and the name is stored trimmed with its apostrophe
// and slash. Any case of an existing name is a duplicate, and a double quote is refused. That
// leaves the three seeded options plus one.
TEST_F(OptionOpsCatalogTest, AddsAndRefusesGlobalOptions) {
    EXPECT_FALSE(editing::AddGlobalOption(Doc(), QStringLiteral("  Men's / Women's  ")));
    EXPECT_TRUE(editing::GlobalOptionNames(Doc()).contains(QStringLiteral("Men's / Women's")));

    const auto duplicate = editing::AddGlobalOption(Doc(), QStringLiteral("COLOUR"));
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->message,
              QStringLiteral("That option name already exists. Please enter a unique option name."));
    EXPECT_EQ(duplicate->title, QStringLiteral("Option Already Exits!"));

    const auto illegal = editing::AddGlobalOption(Doc(), QStringLiteral("Size \"EU\""));
    ASSERT_TRUE(illegal);
    EXPECT_EQ(illegal->title, QStringLiteral("Illegal Characters"));
    EXPECT_EQ(editing::GlobalOptionNames(Doc()).size(), 4);
}

// Renaming rewrites the value rows of every item that used the option, Hat's lowercase size
// included, and marks those items changed while Belt stays unchanged. Each item's rows keep their
// order.
TEST_F(OptionOpsCatalogTest, RenameCarriesEveryItemsValuesAlong) {
    EXPECT_FALSE(editing::RenameGlobalOption(Doc(), QStringLiteral("Size"), QStringLiteral("Größe")));
    EXPECT_EQ(editing::GlobalOptionNames(Doc()), (QStringList{"Colour", "Finish", "Größe"}));
    EXPECT_EQ(OptionsOf(1), (QStringList{"Größe=S", "Größe=L", "Colour=Red"}));
    EXPECT_EQ(OptionsOf(2), QStringList{"Größe=M"});
    EXPECT_TRUE(Changed(1));
    EXPECT_TRUE(Changed(2));
    EXPECT_FALSE(Changed(3));

    // Another option's name is refused; the option's own in other letters is not.
    const auto taken = editing::RenameGlobalOption(Doc(), QStringLiteral("Größe"), QStringLiteral("colour"));
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->message,
              QStringLiteral("That option name already exists. Please enter a unique name for this "
                             "option."));
    EXPECT_EQ(taken->title, QStringLiteral("Invalid Name"));
    // An option's own name in other letters is accepted and rewrites the rows too, while a | is
    // refused.
    EXPECT_FALSE(editing::RenameGlobalOption(Doc(), QStringLiteral("Colour"), QStringLiteral("COLOUR")));
    EXPECT_EQ(OptionsOf(1).last(), QStringLiteral("COLOUR=Red"));
    EXPECT_TRUE(editing::RenameGlobalOption(Doc(), QStringLiteral("Finish"), QStringLiteral("A|B")));
}

// Deleting removes the option's rows from every item, Hat's lowercase size included, and marks
// those items changed.
TEST_F(OptionOpsCatalogTest, DeleteTakesEveryItemsValuesWithIt) {
    editing::DeleteGlobalOption(Doc(), QStringLiteral("Size"));
    EXPECT_EQ(editing::GlobalOptionNames(Doc()), (QStringList{"Colour", "Finish"}));
    EXPECT_EQ(OptionsOf(1), QStringList{"Colour=Red"});
    EXPECT_EQ(OptionsOf(2), QStringList());
    EXPECT_TRUE(Changed(2));
    EXPECT_FALSE(Changed(3));

    // A later option of the same name starts without values.
    EXPECT_FALSE(editing::AddGlobalOption(Doc(), QStringLiteral("Size")));
    EXPECT_EQ(OptionsOf(2), QStringList());
}

TEST(OptionOpsQuestionTest, AsksBeforeDeletingWithNoAsTheDefault) {
    // The question is built without prompting, so a test can check its text, title, icon, buttons
    // and No default.
    const shell::Message question = editing::DeleteGlobalOptionQuestion(QStringLiteral("Size"));
    EXPECT_EQ(question.text,
              QStringLiteral("You are about to permanently delete this product option. This operation "
                             "can not be undone and will cause any existing Size options to be "
                             "deleted for all items! Are you sure you wish to do this?"));
    EXPECT_EQ(question.title, QStringLiteral("Delete Option?"));
    EXPECT_EQ(question.icon, shell::Icon::Stop);
    EXPECT_EQ(question.buttons, shell::Buttons::YesNo);
    EXPECT_EQ(question.defaultAnswer, shell::Answer::No);
}
