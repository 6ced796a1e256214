// Stores made from catalogs and template sets that are not all UTF-8.

#include "GenerateFixture.h"

using namespace storemill;

namespace {

// Writes text fields byte for byte to stand for catalogs saved by other tools in Latin-1 or with
// embedded NUL characters.
class ForeignText : public test::GenerateTest {
protected:
    // Sets a text field of a row to exactly these bytes, as another tool wrote them.
    void SetRaw(const char* table, qint64 counter, const char* field, const QByteArray& bytes) {
        // CAST(? AS TEXT) stores the blob's bytes as a text value unchanged. The table name is
        // quoted with QuoteName, while the field name goes between brackets as given.
        Db().Execute(QStringLiteral("UPDATE %1 SET [%2] = CAST(? AS TEXT) WHERE [Counter] = ?")
                         .arg(store::QuoteName(QString::fromLatin1(table)), QLatin1String(field)),
                     {bytes, counter});
    }
};

TEST_F(ForeignText, Latin1CategoryKeepsItsSubCategoriesAndItems) {
    // Rows are added under a placeholder name and then overwritten with raw bytes, so the stored
    // value is exactly the Latin-1 bytes.
    const qint64 cafe = AddCategory(QStringLiteral("x"));
    SetRaw(store::kCategoriesTable, cafe, "Category", "Caf\xE9");
    // One sub category refers to the category in Latin-1, one in UTF-8.
    const qint64 cups = AddSubCategory(QStringLiteral("x"), QStringLiteral("Cups"));
    SetRaw(store::kSubCategoriesTable, cups, "Category", "Caf\xE9");
    // This sub category names its category in UTF-8, while its own name is then stored in Latin-1.
    const qint64 jugs = AddSubCategory(QStringLiteral("Café"), QStringLiteral("x"));
    SetRaw(store::kSubCategoriesTable, jugs, "Sub Category", "Cr\xE8me jugs");
    const qint64 mug = AddItem(QStringLiteral("Café"), QStringLiteral("Cups"), QStringLiteral("Mug"));
    // The item names both its category and its sub category in Latin-1 only.
    const qint64 jug = AddItem(QStringLiteral("x"), QVariant(), QStringLiteral("Jug"));
    SetRaw(store::kProductsTable, jug, "Category", "Caf\xE9");
    SetRaw(store::kProductsTable, jug, "Sub Category", "Cr\xE8me jugs");

    const generate::RunResult result = Generate();
    ASSERT_TRUE(result.Succeeded()) << result.errors;
    // The whole run must finish with no errors, not just succeed.
    EXPECT_EQ(result.errors, 0);
    const QString category = Page(QStringLiteral("cat%1.htm").arg(cafe));
    EXPECT_TRUE(category.contains(QStringLiteral("subcat%1.htm").arg(cups))) << category.toStdString();
    EXPECT_TRUE(category.contains(QStringLiteral("subcat%1.htm").arg(jugs)));
    // The Latin-1 sub category name appears decoded on the category page.
    EXPECT_TRUE(category.contains(QStringLiteral("Crème jugs")));
    EXPECT_TRUE(
        Page(QStringLiteral("subcat%1.htm").arg(cups)).contains(QStringLiteral("items/item%1.htm").arg(mug)));
    EXPECT_TRUE(
        Page(QStringLiteral("subcat%1.htm").arg(jugs)).contains(QStringLiteral("items/item%1.htm").arg(jug)));
    const QByteArray item = test::ReadBytes(Store(QStringLiteral("items/item%1.htm").arg(jug)));
    // The item page holds the UTF-8 form of the category name. It is matched as bytes, so only a
    // real conversion passes.
    EXPECT_TRUE(item.contains("Caf\xC3\xA9")) << item.toStdString();
    EXPECT_FALSE(item.contains("\xEF\xBF\xBD"));
}

TEST_F(ForeignText, NulCharactersNeverReachAPage) {
    const qint64 kitchen = AddCategory(QStringLiteral("Kitchen"));
    const qint64 mug = AddItem(QStringLiteral("Kitchen"), QVariant(), QStringLiteral("x"));
    // The explicit lengths keep the embedded NUL bytes: 4 bytes for the name, 15 for the item
    // description and 7 for the category description.
    SetRaw(store::kProductsTable, mug, "Product Name", QByteArray("M\0ug", 4));
    SetRaw(store::kProductsTable, mug, "Description", QByteArray("Big\0 and\0 bold", 15));
    SetRaw(store::kCategoriesTable, kitchen, "Description", QByteArray("All\0 in", 7));
    ASSERT_TRUE(Generate().Succeeded());
    for (const QString& page : {QStringLiteral("index.htm"), QStringLiteral("cat%1.htm").arg(kitchen),
                                QStringLiteral("items/item%1.htm").arg(mug)}) {
        SCOPED_TRACE(page.toStdString());
        const QByteArray bytes = test::ReadBytes(Store(page));
        ASSERT_FALSE(bytes.isEmpty());
        // Pages are checked as raw bytes, since a NUL could be lost when converting to QString.
        EXPECT_FALSE(bytes.contains('\0'));
    }
    // NULs are dropped without a replacement, so "Big\0 and\0 bold" becomes "Big and bold".
    EXPECT_TRUE(test::ReadBytes(Store(QStringLiteral("items/item%1.htm").arg(mug))).contains("Big and bold"));
}

TEST_F(ForeignText, Latin1SkeletonIsReadAsLatin1) {
    // Appends a Latin-1 line to the theme's item skeleton. The check below expects it converted to
    // UTF-8 on the generated page.
    QFile skeleton(themeDir + QStringLiteral("item.dat"));
    ASSERT_TRUE(skeleton.open(QIODevice::Append));
    skeleton.write("<p>D\xE9j\xE0 vu</p>\r\n");
    skeleton.close();
    AddCategory(QStringLiteral("Kitchen"));
    const qint64 mug = AddItem(QStringLiteral("Kitchen"), QVariant(), QStringLiteral("Mug"));
    ASSERT_TRUE(Generate().Succeeded());
    const QByteArray page = test::ReadBytes(Store(QStringLiteral("items/item%1.htm").arg(mug)));
    EXPECT_TRUE(page.contains("<p>D\xC3\xA9j\xC3\xA0 vu</p>")) << page.toStdString();
}

} // namespace
