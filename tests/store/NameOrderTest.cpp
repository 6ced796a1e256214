// The alphabetical orders of categories, sub categories and items follow the
// language's collation.

#include "CatalogFixtures.h"

#include "store/Database.h"
#include "store/Queries.h"
#include "store/Schema.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::store;

namespace {

// Each test sets the process-wide default locale. TearDown restores the system one so later tests
// are not affected.
class NameOrder : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(QLocale::system()); }

    // A catalog with the names in every table that is listed by name; one of
    // them stored in Latin-1 by another tool.
    void Open(const QLocale& locale) {
        // The default locale is set before the catalog opens; each case's expected order depends
        // on this locale.
        QLocale::setDefault(locale);
        db.Open(test::MakeCatalog(dir.filePath(QStringLiteral("o.smc"))));
        // The UTF-8 literal is split after "\xC3\x89" because a hex escape swallows every
        // following hex digit, and "c" is one.
        for (const char* name : {"Zebra", "apple",
                                 "\xC3\x89"
                                 "clair",
                                 "Banana", "Ost", "\xC3\x84pfel"}) {
            const QString text = QString::fromUtf8(name);
            // Each name goes into categories, into sub categories under "Food", and into products
            // under "Food", so all three listings can be compared.
            db.InsertRow(QString::fromLatin1(kCategoriesTable), Row{{QStringLiteral("Category"), text}});
            db.InsertRow(QString::fromLatin1(kSubCategoriesTable),
                         Row{{QStringLiteral("Category"), QStringLiteral("Food")},
                             {QStringLiteral("Sub Category"), text}});
            db.InsertRow(QString::fromLatin1(kProductsTable),
                         Row{{QStringLiteral("Category"), QStringLiteral("Food")},
                             {QStringLiteral("Product Name"), text}});
        }
        // Only in categories, "Ost" is rewritten as text holding the single Latin-1 byte 0xD6
        // before "st". The expected lists show it reading back as "Öst", so the categories must
        // sort a Latin-1 name too.
        db.Execute(
            QStringLiteral("UPDATE [categories] SET [Category] = CAST(? AS TEXT) WHERE [Category] = 'Ost'"),
            {QByteArray("\xD6st")});
    }

    // Collects one field's text from every row, keeping the query's order.
    QStringList Names(const SqlQuery& query, const QString& field) {
        QStringList names;
        for (const Row& row : db.Query(query))
            names << row.Text(field);
        return names;
    }

    QTemporaryDir dir;
    Database db;
};

// German and the C locale sort Ä with A and É with E, ignoring case. Swedish puts Ä and Ö after Z,
// so "Öst" moves to the end of the categories while the unaccented "Ost" stays among the O names
// elsewhere.
TEST_F(NameOrder, AccentedInitialsSortAsTheLanguageSortsThem) {
    struct Case {
        const char* name;
        QLocale locale;
        QStringList order;      // of the sub categories and items
        QStringList categories; // where "Ost" is "Öst"
    };
    const QStringList withTheirLetter = {QStringLiteral("Äpfel"),  QStringLiteral("apple"),
                                         QStringLiteral("Banana"), QStringLiteral("Éclair"),
                                         QStringLiteral("Ost"),    QStringLiteral("Zebra")};
    const Case cases[] = {
        {"German",
         QLocale(QLocale::German, QLocale::Germany),
         withTheirLetter,
         {QStringLiteral("Äpfel"), QStringLiteral("apple"), QStringLiteral("Banana"),
          QStringLiteral("Éclair"), QStringLiteral("Öst"), QStringLiteral("Zebra")}},
        {"no language",
         QLocale::c(),
         withTheirLetter,
         {QStringLiteral("Äpfel"), QStringLiteral("apple"), QStringLiteral("Banana"),
          QStringLiteral("Éclair"), QStringLiteral("Öst"), QStringLiteral("Zebra")}},
        {"Swedish: Ä and Ö after Z",
         QLocale(QLocale::Swedish, QLocale::Sweden),
         {QStringLiteral("apple"), QStringLiteral("Banana"), QStringLiteral("Éclair"), QStringLiteral("Ost"),
          QStringLiteral("Zebra"), QStringLiteral("Äpfel")},
         {QStringLiteral("apple"), QStringLiteral("Banana"), QStringLiteral("Éclair"),
          QStringLiteral("Zebra"), QStringLiteral("Äpfel"), QStringLiteral("Öst")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.locale);
        const QStringList& categories = c.categories;
        EXPECT_EQ(Names(CategoryList(true), QStringLiteral("Category")), categories);
        EXPECT_EQ(Names(EnabledCategories(true), QStringLiteral("Category")), categories);
        EXPECT_EQ(Names(SubCategoriesOf(QStringLiteral("Food"), true), QStringLiteral("Sub Category")),
                  c.order);
        EXPECT_EQ(Names(ItemsOf(QStringLiteral("Food"), QString(), ItemSortField(1)),
                        QStringLiteral("Product Name")),
                  c.order);
        EXPECT_EQ(Names(EnabledItems(ItemSortField(1)), QStringLiteral("Product Name")), c.order);
        EXPECT_EQ(Names(AllItemsByName(), QStringLiteral("Product Name")), c.order);
        // The file is closed and deleted so the next case's Open builds a fresh catalog under its
        // own locale instead of adding the names a second time.
        db.Close();
        QFile::remove(dir.filePath(QStringLiteral("o.smc")));
    }
}

} // namespace
