/*
 * Checks the catalog layout defined in store/Schema.h against the shipped default.dat, a catalog
 * made by test::MakeCatalog, and WriteEmptyCatalog. Tables, columns and types are compared with
 * CatalogTables(), and the standard order form rows with StandardOrderFormFields(). Preference
 * defaults are read through Preferences. Further tests show that row counters are not reused after
 * a delete and that an existing file is left untouched.
 */
#include "CatalogFixtures.h"
#include "support/TestSupport.h"

#include "store/Database.h"
#include "store/Preferences.h"
#include "store/Schema.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::store;

namespace {

// STOREMILL_RESOURCE_DIR is a string literal pasted in front, so the path is fixed at compile
// time.
const QString kDefaultDat = QStringLiteral(STOREMILL_RESOURCE_DIR "/default.dat");

TEST(Schema, DefaultDatIsAnEmptyCatalogAtTheCurrentVersion) {
    ASSERT_TRUE(QFile::exists(kDefaultDat)) << "the build writes default.dat";
    // Opened read-only so that the test cannot change the file the build ships.
    Database db(kDefaultDat, Database::Mode::ReadOnly);

    QStringList tables;
    for (const Row& row :
         db.Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name <> "
                                 "'sqlite_sequence' ORDER BY name COLLATE NOCASE")))
        tables << row.Text(QStringLiteral("name"));
    // The list is sorted with NOCASE, which puts Order Form Fields between options - product and
    // preferences. sqlite_sequence, SQLite's own table for AUTOINCREMENT counters, is left out.
    EXPECT_EQ(tables,
              (QStringList{QStringLiteral("categories"), QStringLiteral("options - available"),
                           QStringLiteral("options - product"), QStringLiteral("Order Form Fields"),
                           QStringLiteral("preferences"), QStringLiteral("products"),
                           QStringLiteral("Shipping Configuration"), QStringLiteral("sub categories")}));

    // Every table has exactly the defined fields, with their types.
    for (const TableDef& table : CatalogTables()) {
        SCOPED_TRACE(table.name.toStdString());
        QStringList expected;
        for (const FieldDef& field : table.fields) {
            expected << field.name;
            EXPECT_EQ(db.ColumnType(table.name, field.name), field.type) << field.name.toStdString();
        }
        // Comparing whole lists checks column order as well as names, because expected follows the
        // order of table.fields.
        EXPECT_EQ(db.ColumnNames(table.name), expected);
    }
    // A new catalog finds an item's options by index from its first run on.
    EXPECT_FALSE(db.Query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = "
                                         "'options - product'"))
                     .empty());

    const RecordSet preferences = db.Query(QStringLiteral("SELECT * FROM [preferences]"));
    ASSERT_EQ(preferences.size(), 1u);
    EXPECT_EQ(preferences[0].Text(QStringLiteral("version")), QStringLiteral("150"));
    EXPECT_EQ(
        preferences[0].Text(QStringLiteral("Order Form Submit Thank You")),
        QStringLiteral("Thank you for ordering from our catalog, your order has been received and will be "
                       "processed soon."));
    // QuoteName turns names with spaces and hyphens, such as options - product, into a valid
    // identifier for the statement.
    for (const char* table : {kCategoriesTable, kSubCategoriesTable, kProductsTable, kOptionsAvailableTable,
                              kOptionsProductTable, kShippingTable})
        EXPECT_TRUE(
            db.Query(QStringLiteral("SELECT * FROM ") + QuoteName(QString::fromLatin1(table))).empty());

    const RecordSet fields = db.Query(QStringLiteral("SELECT * FROM [Order Form Fields] ORDER BY [Order]"));
    ASSERT_EQ(fields.size(), 15u);
    for (size_t i = 0; i < fields.size(); ++i) {
        const OrderFormFieldRow& standard = StandardOrderFormFields()[i];
        const Row& row = fields[i];
        SCOPED_TRACE(standard.name.toStdString());
        EXPECT_EQ(row.Int(QStringLiteral("Order")), static_cast<qint64>(i + 1));
        EXPECT_EQ(row.Text(QStringLiteral("Name")), standard.name);
        EXPECT_EQ(row.Text(QStringLiteral("Field Name")), standard.fieldName);
        EXPECT_EQ(row.Int(QStringLiteral("Size")), standard.size);
        EXPECT_EQ(row.Int(QStringLiteral("Max Length")), 45);
        // Positions 0 and 11, at Order 1 and 12, are the two group headings: divider -1 and not
        // required. Every other row is a required input, giving the 2 + 13 that QueriesTest
        // counts. True is stored as -1 and false as 0.
        EXPECT_EQ(row.Int(QStringLiteral("Group Divider")), i == 0 || i == 11 ? -1 : 0);
        EXPECT_EQ(row.Int(QStringLiteral("Required")), i == 0 || i == 11 ? 0 : -1);
        EXPECT_EQ(row.Int(QStringLiteral("Password Field")), 0);
        // Every standard row carries an explicit form flag, not Null.
        EXPECT_FALSE(row.IsNull(QStringLiteral("Pre Order Form Field")));
    }
}

TEST(Schema, NewCatalogPreferencesTakeTheirDefaults) {
    QTemporaryDir dir;
    Database db(test::MakeCatalog(dir.filePath(QStringLiteral("new.smc"))));
    const Preferences prefs(db);
    struct Case {
        const char* field;
        QVariant value; // invalid: Null
    };
    // Each expected value is compared as text through QVariant::toString, so 0.0 must read "0" and
    // the colour must read as its decimal text.
    const Case cases[] = {
        {"Version", QStringLiteral("150")},
        {"Preferences Set", 0},
        {"Server Force CGI Update", -1},
        {"Images Path To Theme Dir", QVariant()},
        {"HTML File", QVariant()},
        {"Text Label Size", QStringLiteral("3")},
        {"Preferences item image  max width", 300},
        {"Preferences number of columns", 2},
        {"Preferences category display format", QStringLiteral("Table")},
        {"Preferences Subcategory display format", QStringLiteral("List")},
        {"Preferences Display Search Form", -1},
        {"Image Store Quality", 64},
        {"Order Form Submit Thank You",
         QStringLiteral(
             "Thank you for ordering from our catalog, your order has been received and will be processed "
             "soon.")},
        {"Order Carts Days", 10},
        {"Order Tax After Shipping", -1},
        {"Order Processor Login Name", QStringLiteral("testing")},
        {"International Currency Symbol", QStringLiteral("$")},
        {"International Submit Deletion", QStringLiteral("Submit Deletion")},
        {"Server NT Path To CGI", QStringLiteral("c:\\")},
        {"Preferences Sendmail Path", QStringLiteral("/usr/lib/sendmail")},
        {"Publish Delete Unreferenced", 0},
        {"Publish Time Zone Offset", 0.0},
        {"Publish Password", QVariant()},
        {"Color Background", 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QString field = QString::fromLatin1(c.field);
        if (!c.value.isValid()) {
            EXPECT_TRUE(prefs.IsNull(field));
            continue;
        }
        EXPECT_EQ(prefs.Text(field), c.value.toString());
    }
}

TEST(Schema, CountersAreNeverReusedAndNamesCompareWithoutCase) {
    QTemporaryDir dir;
    Database db(test::MakeCatalog(dir.filePath(QStringLiteral("c.smc"))));
    const QString categories = QString::fromLatin1(kCategoriesTable);
    db.InsertRow(categories, Row{{QStringLiteral("Category"), QStringLiteral("One")}});
    const qint64 second = db.InsertRow(categories, Row{{QStringLiteral("Category"), QStringLiteral("Two")}});
    // Deleting the newest row and inserting again gives second + 1, not second, because counters
    // keep climbing past deleted rows.
    db.Execute(QStringLiteral("DELETE FROM [categories] WHERE counter = ?"), {second});
    EXPECT_EQ(db.InsertRow(categories, Row{{QStringLiteral("Category"), QStringLiteral("Three")}}),
              second + 1);
    // A new category is marked new unless told otherwise.
    EXPECT_EQ(db.Query(QStringLiteral("SELECT * FROM [CATEGORIES] WHERE [category] = 'one'"))
                  .front()
                  .Int(QStringLiteral("label as new")),
              -1);
}

TEST(Schema, WriteEmptyCatalogNeverReplacesAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mine.smc"));
    test::WriteFileText(path, "the merchant's own file");
    // WriteEmptyCatalog throws DatabaseError when the path exists, and the file's bytes are
    // unchanged afterwards.
    EXPECT_THROW(WriteEmptyCatalog(path), DatabaseError);
    EXPECT_EQ(test::FileBytes(path), QByteArray("the merchant's own file"));
}

} // namespace
