// Catalog texts that other tools stored in Latin-1 or with NUL characters.

#include "CatalogFixtures.h"

#include "store/Database.h"
#include "store/Queries.h"
#include "store/Schema.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::store;

namespace {

// TextFromBytes should keep valid UTF-8 as UTF-8, read anything else as Latin-1, and drop every
// NUL. For example, "Caf\xE9" is not valid UTF-8, so 0xE9 becomes é. In "a\x80z" the lone
// continuation byte also forces Latin-1. The 4-byte "A\0B\0" becomes "AB".
TEST(TextFromBytes, Utf8WhenValidElseLatin1WithoutNul) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"ASCII", "Mugs", QStringLiteral("Mugs")},
        {"UTF-8", "Caf\xC3\xA9", QStringLiteral("Café")},
        {"Latin-1", "Caf\xE9 cr\xE8me", QStringLiteral("Café crème")},
        {"a stray continuation byte", "a\x80z", QString::fromLatin1("a\x80z")},
        {"NUL characters", QByteArray("A\0B\0", 4), QStringLiteral("AB")},
        {"empty", QByteArray(), QString()},
    };
    for (const Case& c : cases) {
        // Labels each failure with the case's name, since all cases share the one EXPECT below.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextFromBytes(c.bytes), c.text);
    }
}

class Latin1Names : public ::testing::Test {
protected:
    // Each test opens a fresh catalog from test::MakeCatalog in its own temporary directory, which
    // is removed along with the fixture.
    void SetUp() override { db.Open(test::MakeCatalog(dir.filePath(QStringLiteral("t.smc")))); }

    // A row whose name field holds exactly these bytes, as another tool wrote it.
    void AddRaw(const char* table, const char* field, const QByteArray& name,
                const QString& other = QString()) {
        // The row is inserted first only to obtain its counter. The name is then overwritten so
        // the stored bytes bypass whatever encoding InsertRow applies.
        const qint64 counter =
            db.InsertRow(QString::fromLatin1(table), Row{{QStringLiteral("Disabled"), false}});
        // CAST(? AS TEXT) turns the bound byte array into a TEXT value with these exact bytes
        // instead of a blob, so invalid UTF-8 and NULs reach the column unchanged.
        db.Execute(QStringLiteral("UPDATE %1 SET [%2] = CAST(? AS TEXT) WHERE [Counter] = ?")
                       .arg(QuoteName(QString::fromLatin1(table)), QLatin1String(field)),
                   {name, counter});
        // Only the product rows receive a Sub Category, which ItemsOf matches at the end of the
        // test.
        if (!other.isEmpty())
            db.Execute(QStringLiteral("UPDATE %1 SET [Sub Category] = ? WHERE [Counter] = ?")
                           .arg(QuoteName(QString::fromLatin1(table))),
                       {other, counter});
    }

    QTemporaryDir dir;
    Database db;
};

TEST_F(Latin1Names, MatchTheSameNameInUtf8WithoutRegardToCase) {
    // Of the three sub categories, the Latin-1 "Café" and the UTF-8 "CAFé" should match "café".
    // "Cafè" ends in a different letter, so it should not match, giving the count of 2 below.
    AddRaw(kSubCategoriesTable, "Category", "Caf\xE9");
    AddRaw(kSubCategoriesTable, "Category", "CAF\xC3\xA9");
    AddRaw(kSubCategoriesTable, "Category", "Caf\xC3\xA8");
    AddRaw(kProductsTable, "Category", "Caf\xE9", QStringLiteral("Cups"));
    // The trailing NUL is dropped when read, so this row is also "Café" and counts as the second
    // item.
    AddRaw(kProductsTable, "Category", QByteArray("Caf\xC3\xA9\0", 5), QStringLiteral("Cups"));

    const RecordSet subCategories = db.Query(SubCategoriesOf(QStringLiteral("café"), false));
    ASSERT_EQ(subCategories.size(), 2u);
    EXPECT_EQ(subCategories[0].Text(QStringLiteral("Category")), QStringLiteral("Café"));
    EXPECT_EQ(subCategories[1].Text(QStringLiteral("Category")), QStringLiteral("CAFé"));
    // Both products match "Café" and "cups" even though one is stored in Latin-1 and one carries a
    // NUL.
    EXPECT_EQ(db.Query(ItemsOf(QStringLiteral("Café"), QStringLiteral("cups"), ItemSortField(4))).size(), 2u);
    // NOCASE folds A to Z only, as before.
    EXPECT_TRUE(db.Query(SubCategoriesOf(QStringLiteral("CAFÉ"), false)).empty());
}

} // namespace
