/*
 * Exercises the name checks and the category and sub category editing operations on a real catalog
 * file. The fixture writes an empty catalog and fills it through its own Database inside a scope
 * that ends before the catalog is opened. It then opens the file through OpenedCatalog and records
 * each Changed event the document emits. The editing functions act on the CatalogDocument. The
 * helpers read results back through the document's lists or through plain SQL on its connection,
 * and sort them so that no check depends on stored order.
 */
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "editing/CategoryOps.h"
#include "editing/Names.h"

#include "store/Database.h"
#include "store/PreferenceFields.h"
#include "store/Schema.h"

#include <gtest/gtest.h>

using namespace storemill;

namespace {

// Names a merchant may type: quotes of other kinds, path and SQL characters,
// accents, words that mean something to a database.
const char* const kAcceptedNames[] = {
    "Mother's Day",
    "Tea/Coffee",
    "C:\\Shop",
    "Café Crème",
    "Ölfarben & Öle",
    "日本茶",
    "50% off_",
    "Robert'); DROP TABLE [Products];--",
    "SELECT * FROM [Categories]",
    "x' OR '1'='1",
};

} // namespace

// Only the double quote, >, < and | are refused; apostrophe, slash, backslash and accented letters
// pass. Blanks around a name do not matter, and a refused character is found wherever it sits,
// even after leading blanks. Every name in kAcceptedNames must pass as well.
TEST(NamesTest, RefusesOnlyTheFourCharacters) {
    const struct {
        const char* name;
        bool accepted;
    } cases[] = {
        {"Mother's Day", true}, {"Tea/Coffee", true},    {"C:\\Shop", true}, {"Café", true},
        {"say \"hi\"", false},  {"a>b", false},          {"a<b", false},     {"a|b", false},
        {"\"", false},          {"    padded\"", false}, // leading blanks do not hide a trailing quote
        {"   plain   ", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editing::CheckNameCharacters(QString::fromUtf8(c.name)), c.accepted) << c.name;
    for (const char* name : kAcceptedNames)
        EXPECT_TRUE(editing::CheckNameCharacters(QString::fromUtf8(name))) << name;
}

// The add message lists backslash and slash among the refused characters, while the rename message
// leaves them out; both share the title and the warning icon.
TEST(NamesTest, ListsTheRefusedCharacters) {
    EXPECT_EQ(
        editing::IllegalCharactersOnAdd().message,
        QStringLiteral("Names may not contain the following special characters: \n\n<   >   \\   /   \"  | "
                       "\n\nPlease remove these special characters from the category name."));
    EXPECT_EQ(editing::IllegalCharactersOnRename().message,
              QStringLiteral("Names may not contain the following special characters: \n\n<   >   \"  | "
                             "\n\nPlease remove these special characters from the category name."));
    for (const shell::Failure& failure :
         {editing::IllegalCharactersOnAdd(), editing::IllegalCharactersOnRename()}) {
        EXPECT_EQ(failure.title, QStringLiteral("Illegal Characters"));
        EXPECT_EQ(failure.icon, shell::Icon::Warning);
    }
}

// Tea (Green: Sencha with options, Matcha; Black: Assam), Tea Sets (Green:
// Pot with options) and Tools (no sub categories: Kettle, Whisk).
class CategoryOpsTest : public ::testing::Test {
protected:
    // The seeding Database exists only inside the braces, so it is gone before the catalog opens
    // the same file. Items 5 and 6 get no sub category. Item 1 has two option rows and item 4 has
    // one.
    void SetUp() override {
        m_home.Seed();
        m_path = m_home.Path(QStringLiteral("shop.smc"));
        store::WriteEmptyCatalog(m_path);
        {
            store::Database db(m_path);
            const auto run = [&db](const char* sql) { db.Execute(QString::fromUtf8(sql)); };
            run("INSERT INTO [Categories] ([Category]) VALUES ('Tea'), ('Tea Sets'), ('Tools')");
            run("INSERT INTO [Sub Categories] ([Category], [Sub Category]) "
                "VALUES ('Tea', 'Green'), ('Tea', 'Black'), ('Tea Sets', 'Green')");
            run("INSERT INTO [Products] ([Counter], [Product Name], [Category], [Sub Category], [changed]) "
                "VALUES "
                "(1, 'Sencha', 'Tea', 'Green', 0), (2, 'Matcha', 'Tea', 'Green', 0), "
                "(3, 'Assam', 'Tea', 'Black', 0), (4, 'Pot', 'Tea Sets', 'Green', 0)");
            run("INSERT INTO [Products] ([Counter], [Product Name], [Category]) "
                "VALUES (5, 'Kettle', 'Tools'), (6, 'Whisk', 'Tools')");
            run("INSERT INTO [Options - Product] ([Product ID], [Option], [Option Value]) "
                "VALUES (1, 'Size', 'Small'), (1, 'Size', 'Large'), (4, 'Colour', 'Blue')");
        }
        ASSERT_TRUE(m_catalog.Open(m_path));
        // The connection is made after Open, so m_events holds only the changes made by the test
        // body.
        QObject::connect(&Document(), &store::CatalogDocument::Changed,
                         [this](const store::ChangeEvent& event) { m_events.push_back(event); });
    }

    store::CatalogDocument& Document() { return m_catalog.Document(); }
    store::Database& Db() { return Document().Db(); }

    // The names in code point order, whatever order the catalog lists them in.
    QStringList Categories() {
        QStringList names;
        for (const store::CategoryRow& row : Document().Categories())
            names << row.name;
        // A plain code point sort puts upper case first, so "TEA" sorts before "Tea Sets" and
        // "Café" before "Tea".
        names.sort();
        return names;
    }
    QStringList SubCategories(const QString& category) {
        QStringList names;
        for (const store::SubCategoryRow& row : Document().SubCategoriesOf(category))
            names << row.name;
        names.sort();
        return names;
    }
    // "counter:category/sub category" of every item, by counter.
    QStringList Items() {
        QStringList items;
        // A missing sub category reads back as empty text, giving entries such as "5:Tools/".
        for (const store::Row& row : Db().Query(QStringLiteral(
                 "SELECT [Counter], [Category], [Sub Category] FROM [Products] ORDER BY [Counter]")))
            items << QStringLiteral("%1:%2/%3")
                         .arg(row.Int(QStringLiteral("Counter")))
                         .arg(row.Text(QStringLiteral("Category")), row.Text(QStringLiteral("Sub Category")));
        return items;
    }
    // The item counters that have option rows.
    QList<qint64> ItemsWithOptions() {
        QList<qint64> ids;
        for (const store::Row& row : Db().Query(QStringLiteral(
                 "SELECT DISTINCT [Product ID] FROM [Options - Product] ORDER BY [Product ID]")))
            ids << row.Int(QStringLiteral("Product ID"));
        return ids;
    }
    // Counts every row of the named table; the table name is placed into the SQL as it stands, and
    // only fixed table names are passed here.
    qint64 Count(const char* table) {
        return Db()
            .Query(QStringLiteral("SELECT COUNT(*) AS n FROM [%1]").arg(QLatin1String(table)))
            .at(0)
            .Int(QStringLiteral("n"));
    }

    test::TempHome m_home;
    test::OpenedCatalog m_catalog;
    QString m_path;
    std::vector<store::ChangeEvent> m_events;
};

// Whatever a name holds, it is stored and matched as it stands and never
// changes what a statement does: the name goes through add, a sub category
// of the same name, rename and delete, and the rest of the catalog stays.
TEST_F(CategoryOpsTest, NamesAreDataThroughAddRenameAndDelete) {
    // Each pass must leave the catalog as SetUp made it, so every name starts from the same three
    // categories, three sub categories and six items.
    const QStringList before = Items();
    for (const char* raw : kAcceptedNames) {
        const QString name = QString::fromUtf8(raw);
        SCOPED_TRACE(raw);
        // The padded name is stored trimmed, so the lookups below use the name without blanks.
        ASSERT_TRUE(editing::AddCategory(Document(), QStringLiteral("  ") + name + QStringLiteral(" ")).Ok());
        EXPECT_TRUE(Categories().contains(name));
        ASSERT_TRUE(editing::AddSubCategory(Document(), name, name).Ok());
        // Bound values keep the name out of the statement text here as well; the item gives the
        // renames and the delete something to carry.
        Db().Execute(QStringLiteral("INSERT INTO [Products] ([Product Name], [Category], [Sub Category]) "
                                    "VALUES (?, ?, ?)"),
                     {name, name, name});
        const QString renamed = name + QStringLiteral(" 2");
        ASSERT_TRUE(editing::RenameCategory(Document(), name, renamed).Ok());
        // The sub category is looked up under the renamed category, which also checks that the
        // category rename moved it.
        ASSERT_TRUE(editing::RenameSubCategory(Document(), renamed, name, renamed).Ok());
        EXPECT_EQ(SubCategories(renamed), QStringList{renamed});
        EXPECT_EQ(Document().ItemsOf(renamed, renamed).size(), 1u);
        // Deleting the category also removes its sub category and the inserted item, as the three
        // checks below confirm.
        editing::DeleteCategory(Document(), renamed);
        EXPECT_EQ(Items(), before);
        EXPECT_EQ(Categories(), (QStringList{"Tea", "Tea Sets", "Tools"}));
        EXPECT_EQ(Count("Sub Categories"), 3);
    }
}

TEST_F(CategoryOpsTest, RefusesNamesItCannotStore) {
    const struct {
        const char* name;
        const char* message; // start of the refusal
        const char* title;
    } cases[] = {
        {"Say \"Tea\"", "Names may not contain the following special characters: \n\n<   >   \\",
         "Illegal Characters"},
        {"Tea|Coffee", "Names may not contain", "Illegal Characters"},
        {"<b>Tea</b>", "Names may not contain", "Illegal Characters"},
        {"TEA", "That category name already exists, please select a unique name.", ""},
        {" tools ", "That category name already exists, please select a unique name.", ""},
    };
    // Duplicates are matched ignoring letter case and surrounding blanks: "TEA" hits Tea and "
    // tools " hits Tools. A duplicate gets an empty title and a bad character gets "Illegal
    // Characters"; both use the warning icon.
    for (const auto& c : cases) {
        const shell::Status added = editing::AddCategory(Document(), QString::fromUtf8(c.name));
        ASSERT_FALSE(added.Ok()) << c.name;
        EXPECT_TRUE(added.ErrorText().startsWith(QString::fromUtf8(c.message))) << c.name;
        EXPECT_EQ(added.Error().title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(added.Error().icon, shell::Icon::Warning);
    }
    // Letter case of accented letters counts no more than that of plain ones.
    ASSERT_TRUE(editing::AddCategory(Document(), QStringLiteral("Café")).Ok());
    EXPECT_FALSE(editing::AddCategory(Document(), QStringLiteral("CAFÉ")).Ok());

    // Within one category, a sub category name counts as a duplicate regardless of case: "green"
    // hits Green under Tea.
    const shell::Status sub =
        editing::AddSubCategory(Document(), QStringLiteral("Tea"), QStringLiteral("green"));
    ASSERT_FALSE(sub.Ok());
    EXPECT_EQ(sub.ErrorText(), QStringLiteral("That sub category already exists in the category Tea. Please "
                                              "enter a unique sub category name."));
    // None of the refused adds left a row; Café is the only new category.
    EXPECT_EQ(Categories(), (QStringList{"Café", "Tea", "Tea Sets", "Tools"}));
    EXPECT_EQ(SubCategories(QStringLiteral("Tea")), (QStringList{"Black", "Green"}));
}

TEST_F(CategoryOpsTest, NewCategoriesAreLabelledNewAsThePreferenceSays) {
    // Each pass sets the preference first, so each add sees the value in force at that moment. The
    // two passes use different names because a second add of the same name would be refused as a
    // duplicate.
    for (const bool label : {false, true}) {
        Document().ChangePreferences(
            [label](store::Preferences& p) { p.Set(store::Pref::PreferencesAutoLabelAsNew, label); });
        const QString name = label ? QStringLiteral("Labelled") : QStringLiteral("Plain");
        ASSERT_TRUE(editing::AddCategory(Document(), name).Ok());
        ASSERT_TRUE(editing::AddSubCategory(Document(), name, name).Ok());
        EXPECT_EQ(editing::FindCategory(Document(), name)->labelAsNew, label);
        EXPECT_EQ(editing::FindSubCategory(Document(), name, name)->labelAsNew, label);
    }
}

// The first sub category of a category takes in its items; the second takes
// nothing; a sub category name may repeat in another category.
TEST_F(CategoryOpsTest, TheFirstSubCategoryAdoptsTheItems) {
    // Tools has two items with no sub category, and its first sub category takes both of them;
    // items in the other categories keep their own sub categories.
    ASSERT_TRUE(editing::AddSubCategory(Document(), QStringLiteral("Tools"), QStringLiteral("Green")).Ok());
    EXPECT_EQ(Items().mid(4), (QStringList{"5:Tools/Green", "6:Tools/Green"}));
    // The category is found ignoring case, and adding a second sub category leaves the items where
    // they are.
    ASSERT_TRUE(editing::AddSubCategory(Document(), QStringLiteral("tools"), QStringLiteral("Spare")).Ok());
    EXPECT_EQ(Items().mid(4), (QStringList{"5:Tools/Green", "6:Tools/Green"}));
    EXPECT_EQ(SubCategories(QStringLiteral("Tools")), (QStringList{"Green", "Spare"}));
    EXPECT_EQ(Items().mid(0, 4),
              (QStringList{"1:Tea/Green", "2:Tea/Green", "3:Tea/Black", "4:Tea Sets/Green"}));
    // Two adds raise exactly two events, so taking in the items raises no event of its own.
    ASSERT_EQ(m_events.size(), 2u);
    EXPECT_EQ(m_events[0].entity, store::Entity::SubCategory);
    EXPECT_EQ(m_events[0].kind, store::ChangeKind::Added);
}

TEST_F(CategoryOpsTest, RenamingACategoryCarriesItsSubCategoriesAndItems) {
    // The new name is trimmed before it is stored, and a single Renamed event carries both the old
    // and the new name.
    ASSERT_TRUE(editing::RenameCategory(Document(), QStringLiteral("Tea"), QStringLiteral(" Teas ")).Ok());
    EXPECT_EQ(Categories(), (QStringList{"Tea Sets", "Teas", "Tools"}));
    EXPECT_EQ(SubCategories(QStringLiteral("Teas")), (QStringList{"Black", "Green"}));
    EXPECT_EQ(Items(), (QStringList{"1:Teas/Green", "2:Teas/Green", "3:Teas/Black", "4:Tea Sets/Green",
                                    "5:Tools/", "6:Tools/"}));
    // Options belong to items by counter and stay with them.
    EXPECT_EQ(ItemsWithOptions(), (QList<qint64>{1, 4}));
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].kind, store::ChangeKind::Renamed);
    EXPECT_EQ(m_events[0].oldName, QStringLiteral("Tea"));
    EXPECT_EQ(m_events[0].name, QStringLiteral("Teas"));
}

TEST_F(CategoryOpsTest, RenamesToAnotherLetterCaseButNotOntoAnotherName) {
    // A rename that changes only letter case is not refused as a duplicate of itself, and the
    // items follow the new spelling.
    ASSERT_TRUE(editing::RenameCategory(Document(), QStringLiteral("Tea"), QStringLiteral("TEA")).Ok());
    EXPECT_EQ(Categories().at(0), QStringLiteral("TEA"));
    EXPECT_EQ(Items().at(0), QStringLiteral("1:TEA/Green"));
    ASSERT_TRUE(editing::RenameSubCategory(Document(), QStringLiteral("TEA"), QStringLiteral("Green"),
                                           QStringLiteral("green"))
                    .Ok());
    EXPECT_EQ(SubCategories(QStringLiteral("TEA")), (QStringList{"Black", "green"}));

    // Refusals on rename differ from those on add. A clash with another name gets the title
    // "Invalid Name", and the list of refused characters shows no slash or backslash. Sub category
    // renames are looked up under "TEA".
    const struct {
        bool sub;
        const char* current;
        const char* name;
        const char* message;
        const char* title;
    } refused[] = {
        {false, "TEA", "tools", "That category already exists. Please enter a unique name for this category.",
         "Invalid Name"},
        {false, "TEA", "Tea>",
         "Names may not contain the following special characters: \n\n<   >   \"  | \n\n",
         "Illegal Characters"},
        {true, "green", "BLACK",
         "That sub category already exists. Please enter a unique name for this sub category.",
         "Invalid Name"},
        {true, "green", "Sen\"cha", "Names may not contain", "Illegal Characters"},
    };
    // Cleared so that only events from the refused renames and the unchanged rename below would
    // show.
    m_events.clear();
    const QStringList items = Items();
    for (const auto& c : refused) {
        const QString current = QString::fromUtf8(c.current);
        const QString name = QString::fromUtf8(c.name);
        const shell::Status renamed =
            c.sub ? editing::RenameSubCategory(Document(), QStringLiteral("TEA"), current, name)
                  : editing::RenameCategory(Document(), current, name);
        ASSERT_FALSE(renamed.Ok()) << c.name;
        EXPECT_TRUE(renamed.ErrorText().startsWith(QString::fromUtf8(c.message))) << c.name;
        EXPECT_EQ(renamed.Error().title, QString::fromUtf8(c.title)) << c.name;
    }
    // The same name as it stands writes nothing.
    ASSERT_TRUE(editing::RenameCategory(Document(), QStringLiteral("TEA"), QStringLiteral("TEA")).Ok());
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(Items(), items);
    EXPECT_EQ(Categories(), (QStringList{"TEA", "Tea Sets", "Tools"}));
}

// Only items that are both in Tea and in Green move; Tea Sets keeps its own Green sub category and
// its item.
TEST_F(CategoryOpsTest, RenamingASubCategoryMovesOnlyItsOwnItems) {
    ASSERT_TRUE(editing::RenameSubCategory(Document(), QStringLiteral("Tea"), QStringLiteral("Green"),
                                           QStringLiteral("Japanese"))
                    .Ok());
    EXPECT_EQ(SubCategories(QStringLiteral("Tea")), (QStringList{"Black", "Japanese"}));
    EXPECT_EQ(SubCategories(QStringLiteral("Tea Sets")), QStringList{"Green"});
    EXPECT_EQ(Items().mid(0, 4),
              (QStringList{"1:Tea/Japanese", "2:Tea/Japanese", "3:Tea/Black", "4:Tea Sets/Green"}));
    // Their pages name the sub category, so they are written again.
    for (const qint64 id : {1, 2})
        EXPECT_TRUE(Document().Item(id)->changed) << id;
    for (const qint64 id : {3, 4})
        EXPECT_FALSE(Document().Item(id)->changed) << id;
}

// Deleting a category deletes exactly its sub categories, its items and
// their options; a new category of the same name starts empty.
TEST_F(CategoryOpsTest, DeletingACategoryLeavesNothingBehindForItsName) {
    // The category is found ignoring case. Items 1 to 3, both of its sub categories and the option
    // rows of item 1 are removed. Tea Sets' Green sub category and item 4's options stay.
    editing::DeleteCategory(Document(), QStringLiteral("tea"));
    EXPECT_EQ(Categories(), (QStringList{"Tea Sets", "Tools"}));
    EXPECT_EQ(Items(), (QStringList{"4:Tea Sets/Green", "5:Tools/", "6:Tools/"}));
    EXPECT_EQ(SubCategories(QStringLiteral("Tea Sets")), QStringList{"Green"});
    EXPECT_EQ(Count("Sub Categories"), 1);
    EXPECT_EQ(ItemsWithOptions(), QList<qint64>{4});

    // Adding the name again shows no sub category or item left over from the deleted category.
    ASSERT_TRUE(editing::AddCategory(Document(), QStringLiteral("Tea")).Ok());
    EXPECT_EQ(SubCategories(QStringLiteral("Tea")), QStringList());
    EXPECT_TRUE(Document().ItemsOf(QStringLiteral("Tea"), QString()).empty());
}

TEST_F(CategoryOpsTest, DeletingASubCategoryDeletesOnlyItsItemsInItsCategory) {
    // Green is deleted only under Tea: items 1 and 2 and item 1's options go, Tea Sets/Green and
    // item 4 stay, and a single Removed event is raised.
    editing::DeleteSubCategory(Document(), QStringLiteral("Tea"), QStringLiteral("Green"));
    EXPECT_EQ(SubCategories(QStringLiteral("Tea")), QStringList{"Black"});
    EXPECT_EQ(SubCategories(QStringLiteral("Tea Sets")), QStringList{"Green"});
    EXPECT_EQ(Items(), (QStringList{"3:Tea/Black", "4:Tea Sets/Green", "5:Tools/", "6:Tools/"}));
    EXPECT_EQ(ItemsWithOptions(), QList<qint64>{4});
    ASSERT_EQ(m_events.size(), 1u);
    EXPECT_EQ(m_events[0].kind, store::ChangeKind::Removed);
    EXPECT_EQ(m_events[0].entity, store::Entity::SubCategory);
}

TEST_F(CategoryOpsTest, PropertiesAreWrittenTrimmed) {
    editing::CategoryProperties properties;
    // The description is trimmed at both ends, its inner newline is stored as "\r\n", and markup
    // characters are kept as typed. A welcome of only blanks is stored as no value at all.
    properties.description = QStringLiteral("  Leaves & <buds>\n\"loose\"  ");
    properties.welcome = QStringLiteral("   ");
    properties.disabled = true;
    properties.labelAsNew = true;
    editing::SetCategoryProperties(Document(), QStringLiteral("Tea"), properties);
    const store::CategoryRow tea = *editing::FindCategory(Document(), QStringLiteral("Tea"));
    EXPECT_EQ(tea.description, QStringLiteral("Leaves & <buds>\r\n\"loose\""));
    EXPECT_FALSE(tea.welcome.has_value());
    EXPECT_TRUE(tea.disabled);
    EXPECT_TRUE(tea.labelAsNew);

    // This time the welcome is padded and should come back trimmed, on the sub category named by
    // both its category and its name.
    properties = {QString(), QStringLiteral(" Welcome! "), false, false};
    editing::SetSubCategoryProperties(Document(), QStringLiteral("Tea Sets"), QStringLiteral("Green"),
                                      properties);
    const store::SubCategoryRow sets =
        *editing::FindSubCategory(Document(), QStringLiteral("Tea Sets"), QStringLiteral("Green"));
    EXPECT_EQ(sets.welcome, QStringLiteral("Welcome!"));
    // The same sub category name in the other category is untouched.
    EXPECT_FALSE(
        editing::FindSubCategory(Document(), QStringLiteral("Tea"), QStringLiteral("Green"))->welcome);
    // PropertiesOf turns the stored row back into the properties shape, with the same trimmed
    // welcome text.
    EXPECT_EQ(editing::PropertiesOf(sets).welcome, QStringLiteral("Welcome!"));
}
