#include "CatalogFixtures.h"
#include "support/TestSupport.h"

#include "shell/AppState.h"
#include "store/CatalogDocument.h"

#include <QDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace storemill;
using namespace storemill::store;

namespace {

class CatalogDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.Seed();
        path = test::MakeCatalog(home.Path(QStringLiteral("shop.smc")));
        Database db(path);
        Transaction t(db);
        for (const char* name : {"Teas", "Cups"})
            db.InsertRow(QStringLiteral("categories"),
                         Row{{QStringLiteral("Category"), QString::fromLatin1(name)}});
        db.InsertRow(QStringLiteral("sub categories"),
                     Row{{QStringLiteral("Category"), QStringLiteral("Teas")},
                         {QStringLiteral("Sub Category"), QStringLiteral("Green")}});
        for (const auto& [name, price] : {std::pair{"Sencha", 4.5}, std::pair{"Matcha", 12.0}}) {
            db.InsertRow(QStringLiteral("products"),
                         Row{{QStringLiteral("Category"), QStringLiteral("Teas")},
                             {QStringLiteral("Sub Category"), QStringLiteral("Green")},
                             {QStringLiteral("Product Name"), QString::fromLatin1(name)},
                             {QStringLiteral("Price"), price},
                             {QStringLiteral("Photo"), QByteArray("jpeg bytes")}});
        }
        t.Commit();
        auto opened = CatalogDocument::Open(path);
        ASSERT_TRUE(opened.Ok()) << opened.ErrorText().toStdString();
        doc = std::move(opened).Value();
        QObject::connect(doc.get(), &CatalogDocument::Changed,
                         [this](const ChangeEvent& e) { events.push_back(e); });
        QObject::connect(doc.get(), &CatalogDocument::PreferencesChanged, [this] { ++preferenceChanges; });
        QObject::connect(doc.get(), &CatalogDocument::CatalogReplaced, [this] { ++replacements; });
    }

    QStringList CategoryNames() const { return test::CategoryNames(*doc); }

    test::TempHome home;
    test::ScriptedPrompter prompter;
    QString path;
    std::unique_ptr<CatalogDocument> doc;
    std::vector<ChangeEvent> events;
    int preferenceChanges = 0;
    int replacements = 0;
};

TEST_F(CatalogDocumentTest, HandsOutTypedRowsInDisplayOrder) {
    EXPECT_EQ(CategoryNames(), (QStringList{QStringLiteral("Cups"), QStringLiteral("Teas")}));
    const std::vector<SubCategoryRow> subs = doc->SubCategoriesOf(QStringLiteral("teas"));
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0].name, QStringLiteral("Green"));

    const std::vector<ItemRow> items = doc->ItemsOf(QStringLiteral("Teas"), QStringLiteral("Green"));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, QStringLiteral("Matcha")); // by name unless another order is chosen
    EXPECT_DOUBLE_EQ(items[0].price, 12.0);
    EXPECT_EQ(doc->PhotoOf(items[0].counter), QByteArray("jpeg bytes"));
    doc->SetItemSortOrder(2);
    EXPECT_EQ(doc->ItemsOf(QStringLiteral("Teas"), QString()).front().name, QStringLiteral("Sencha"));
    EXPECT_EQ(doc->Item(items[1].counter)->name, QStringLiteral("Sencha"));
    EXPECT_FALSE(doc->Item(9999).has_value());

    // The standard order form rows belong to the final form.
    EXPECT_TRUE(doc->OrderFormFields(OrderForm::Initial).empty());
    const std::vector<OrderFormField> fields = doc->OrderFormFields(OrderForm::Final);
    ASSERT_FALSE(fields.empty());
    EXPECT_TRUE(fields.front().groupDivider);
    EXPECT_EQ(fields.front().fieldName, QStringLiteral("customer_information"));
}

TEST_F(CatalogDocumentTest, AnnouncesChangesOnlyOnceTheyAreWritten) {
    const ChangeEvent renamed{
        ChangeKind::Renamed,    Entity::Category,      QStringLiteral("Mugs"), QString(), 0,
        QStringLiteral("Mugs"), QStringLiteral("Cups")};
    doc->Change(
        [](Database& db) {
            db.Execute(QStringLiteral("UPDATE categories SET category = ? WHERE category = ?"),
                       {QStringLiteral("Mugs"), QStringLiteral("Cups")});
        },
        {renamed});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, ChangeKind::Renamed);
    EXPECT_EQ(events[0].oldName, QStringLiteral("Cups"));
    EXPECT_EQ(CategoryNames(), (QStringList{QStringLiteral("Mugs"), QStringLiteral("Teas")}));

    // A failing edit writes nothing of what it did before failing and announces nothing.
    EXPECT_THROW(doc->Change(
                     [](Database& db) {
                         db.Execute(QStringLiteral("DELETE FROM categories"));
                         throw std::runtime_error("the second step failed");
                     },
                     {ChangeEvent{ChangeKind::Removed, Entity::Category}}),
                 std::runtime_error);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(CategoryNames(), (QStringList{QStringLiteral("Mugs"), QStringLiteral("Teas")}));
}

TEST_F(CatalogDocumentTest, PreferencesChangeInOneEditAndFollowTheirRules) {
    doc->ChangePreferences([](Preferences& p) {
        p.Set(Pref::PreferencesSortCatsAlphabetically, false);
        p.Set(Pref::HTMLFile, QStringLiteral("/srv/shop/index.html"));
    });
    EXPECT_EQ(preferenceChanges, 1);
    EXPECT_EQ(doc->PageExtension(), QStringLiteral(".html"));
    EXPECT_EQ(CategoryNames(), (QStringList{QStringLiteral("Teas"), QStringLiteral("Cups")}));

    // An edit that fails part way leaves the record as it was.
    EXPECT_THROW(doc->ChangePreferences([](Preferences& p) {
        p.Set(Pref::StoreName, QStringLiteral("Half done"));
        p.Set(QStringLiteral("No Such Field"), 1);
    }),
                 DatabaseError);
    EXPECT_EQ(preferenceChanges, 1);
    EXPECT_FALSE(doc->Prefs().Editing());
    EXPECT_EQ(doc->Prefs().Text(Pref::StoreName), QString());
}

TEST_F(CatalogDocumentTest, ReloadReadsAReplacedFileAndSaysSo) {
    const QString other = test::MakeCatalog(home.Path(QStringLiteral("other.smc")));
    test::ExecuteOn(other, QStringLiteral("INSERT INTO categories (category) VALUES ('Restored')"));
    const QString replaced = home.Path(QStringLiteral("replaced.smc"));
    ASSERT_TRUE(QFile::copy(other, replaced));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(replaced, path));
    ASSERT_TRUE(doc->Reload().Ok());
    EXPECT_EQ(replacements, 1);
    EXPECT_EQ(CategoryNames(), QStringList{QStringLiteral("Restored")});

    // A file that is no catalog any more is refused and nothing is announced.
    test::WriteFileText(path, "not a catalog");
    const shell::Status reloaded = doc->Reload();
    ASSERT_FALSE(reloaded.Ok());
    EXPECT_TRUE(reloaded.ErrorText().startsWith(QStringLiteral("Unable to open the catalog ") + path));
    EXPECT_EQ(replacements, 1);
}

} // namespace
