/*
 * Runs the catalog query builders from store/Queries.h against a fresh catalog file and checks
 * which rows they return and in what order. Before each test the fixture makes a new catalog in a
 * temporary directory, and its helpers insert categories and items through Database::InsertRow.
 * Each test then runs a builder's SQL through Database::Query and compares one result column, as a
 * list, against the expected one. The tests cover names holding quotes and SQL words, name
 * matching without case, Null flags read as false, item sort fields, order form filters, and the
 * order of options and shipping bands.
 */
#include "CatalogFixtures.h"

#include "store/Database.h"
#include "store/Queries.h"
#include "store/Schema.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::store;

namespace {

// Keeps the row order of the result, so a comparison checks ordering as well as content. The tests
// pass the same field in differing case, such as "product name" and "Product Name".
QStringList Column(const RecordSet& rows, const QString& field) {
    QStringList values;
    for (const Row& row : rows)
        values << row.Text(field);
    return values;
}

// gtest builds a new fixture for each test, so every test starts with an empty catalog from
// test::MakeCatalog. dir is declared before db, so db is destroyed first and the catalog is closed
// before the temporary directory and its file are removed.
class QueriesTest : public ::testing::Test {
protected:
    void SetUp() override { db.Open(test::MakeCatalog(dir.filePath(QStringLiteral("q.smc")))); }

    // Returns what InsertRow gives for the new row, its counter. disabled is a QVariant so that a
    // test can store Null instead of a boolean.
    qint64 AddCategory(const QString& name, const QVariant& disabled = false) {
        return db.InsertRow(QString::fromLatin1(kCategoriesTable),
                            Row{{QStringLiteral("Category"), name}, {QStringLiteral("Disabled"), disabled}});
    }
    // subCategory and disabled are QVariants so that a test can leave either Null. number fills
    // the Catalog Number column, which sort field 3 orders by.
    qint64 AddItem(const QString& category, const QVariant& subCategory, const QString& name, double price,
                   const QString& number, const QVariant& disabled = false) {
        return db.InsertRow(QString::fromLatin1(kProductsTable),
                            Row{{QStringLiteral("Category"), category},
                                {QStringLiteral("Sub Category"), subCategory},
                                {QStringLiteral("Product Name"), name},
                                {QStringLiteral("Price"), price},
                                {QStringLiteral("Catalog Number"), number},
                                {QStringLiteral("Disabled"), disabled}});
    }

    QTemporaryDir dir;
    Database db;
};

// Rows from earlier names stay in the tables, so by the last pass each table holds seven rows.
// Getting back exactly the one matching row shows that no name reached another name or the plain
// neighbour.
TEST_F(QueriesTest, NamesWithQuotesAndSqlWordsOnlyEverMatchThemselves) {
    const QString names[] = {
        QStringLiteral("Bob's \"Best\" Boots"),
        QStringLiteral("x\" OR \"1\"=\"1"),
        QStringLiteral("'; DROP TABLE products; --"),
        QStringLiteral("Robert\"); DELETE FROM [categories]; --"),
        QStringLiteral("a]b[c ) or 1=1 --"),
        QStringLiteral("50% off_ünïcødé"),
    };
    // A plain neighbour in every table, which no name may reach.
    AddCategory(QStringLiteral("Plain"));
    AddItem(QStringLiteral("Plain"), QVariant(), QStringLiteral("Plain"), 1, QStringLiteral("P"));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        AddCategory(name);
        db.InsertRow(QString::fromLatin1(kSubCategoriesTable),
                     Row{{QStringLiteral("Category"), name}, {QStringLiteral("Sub Category"), name}});
        // The same text goes into category, sub category, product name and catalog number, so each
        // builder below filters on a string that appears in every column it looks at.
        const qint64 item = AddItem(name, name, name, 2, name);
        db.InsertRow(QString::fromLatin1(kOptionsAvailableTable), Row{{QStringLiteral("Option"), name}});
        db.InsertRow(QString::fromLatin1(kOptionsProductTable), Row{{QStringLiteral("Product ID"), item},
                                                                    {QStringLiteral("Option"), name},
                                                                    {QStringLiteral("Option Value"), name}});

        EXPECT_EQ(Column(db.Query(SubCategoriesOf(name, true, true)), QStringLiteral("Sub Category")),
                  QStringList{name});
        EXPECT_EQ(Column(db.Query(ItemsOf(name, name, ItemSortField(1))), QStringLiteral("Product Name")),
                  QStringList{name});
        EXPECT_EQ(Column(db.Query(ItemsForGeneration(name, QString(), ItemSortField(3))),
                         QStringLiteral("Catalog Number")),
                  QStringList{name});
        EXPECT_EQ(db.Query(ItemsNamed(name)).size(), 1u);
        EXPECT_EQ(Column(db.Query(UsesOfOption(name)), QStringLiteral("Option Value")), QStringList{name});
        EXPECT_EQ(db.Query(OptionsOfItem(item, name)).size(), 1u);
        EXPECT_EQ(Column(db.Query(OptionNamesOfItem(item)), QStringLiteral("option")), QStringList{name});
    }
    // Six names plus the plain neighbour make seven categories and seven items. The plain item has
    // no option, so OptionNames lists six.
    EXPECT_EQ(db.Query(CategoryList(true)).size(), std::size(names) + 1);
    EXPECT_EQ(db.Query(AllItemsByName()).size(), std::size(names) + 1);
    EXPECT_EQ(db.Query(OptionNames()).size(), std::size(names));
    // Eight tables are still present, the same eight the schema test expects in a new catalog, so
    // no statement dropped or added a table.
    EXPECT_EQ(db.Query(QStringLiteral("SELECT * FROM sqlite_master WHERE type = 'table' AND name <> "
                                      "'sqlite_sequence'"))
                  .size(),
              8u);
}

TEST_F(QueriesTest, NameConditionsIgnoreCaseAndNullFlagsCountAsFalse) {
    AddCategory(QStringLiteral("shoes"));
    AddCategory(QStringLiteral("Bags"), QVariant()); // Null, as in a catalog from before the flag
    AddCategory(QStringLiteral("Archive"), true);
    // CategoryList(true) orders by name without case: Archive, Bags, shoes. CategoryList(false)
    // keeps insertion order. EnabledCategories keeps Bags, whose Null flag counts as not disabled,
    // and drops Archive.
    EXPECT_EQ(Column(db.Query(CategoryList(true)), QStringLiteral("category")),
              (QStringList{QStringLiteral("Archive"), QStringLiteral("Bags"), QStringLiteral("shoes")}));
    EXPECT_EQ(Column(db.Query(CategoryList(false)), QStringLiteral("category")),
              (QStringList{QStringLiteral("shoes"), QStringLiteral("Bags"), QStringLiteral("Archive")}));
    EXPECT_EQ(Column(db.Query(EnabledCategories(true)), QStringLiteral("category")),
              (QStringList{QStringLiteral("Bags"), QStringLiteral("shoes")}));

    // The three items give their category as Shoes, shoes and SHOES, and all are found under
    // shoes. Clog is the only disabled one.
    AddItem(QStringLiteral("Shoes"), QVariant(), QStringLiteral("Boot"), 30, QStringLiteral("B2"));
    AddItem(QStringLiteral("shoes"), QStringLiteral("Kids"), QStringLiteral("apron"), 10,
            QStringLiteral("C1"));
    AddItem(QStringLiteral("SHOES"), QStringLiteral("kids"), QStringLiteral("Clog"), 20, QStringLiteral("A3"),
            true);
    EXPECT_EQ(db.Query(ItemsNamed(QStringLiteral("BOOT"))).size(), 1u);
    // Without a sub category every item of the category shows, the one without a sub category too.
    EXPECT_EQ(db.Query(ItemsOf(QStringLiteral("shoes"), QString(), ItemSortField(1))).size(), 3u);
    // KIDS matches both Kids and kids, and ItemsOf keeps the disabled Clog, which gives two rows.
    // ItemsForGeneration drops Clog and returns only apron, and EnabledItems likewise returns only
    // Boot and apron.
    EXPECT_EQ(db.Query(ItemsOf(QStringLiteral("shoes"), QStringLiteral("KIDS"), ItemSortField(1))).size(),
              2u);
    EXPECT_EQ(db.Query(ItemsForGeneration(QStringLiteral("shoes"), QStringLiteral("kids"), ItemSortField(1)))
                  .size(),
              1u);
    EXPECT_EQ(db.Query(EnabledItems(ItemSortField(1))).size(), 2u);

    struct SortCase {
        int order;
        QStringList names;
    };
    // Order 1 sorts by name without case. Order 2 sorts by price: apron 10, Clog 20, Boot 30.
    // Order 3 sorts by catalog number: A3, B2, C1. Order 4 keeps insertion order. 9 names no field
    // and falls back to name order.
    const SortCase sorts[] = {
        {1, {QStringLiteral("apron"), QStringLiteral("Boot"), QStringLiteral("Clog")}},
        {2, {QStringLiteral("apron"), QStringLiteral("Clog"), QStringLiteral("Boot")}},
        {3, {QStringLiteral("Clog"), QStringLiteral("Boot"), QStringLiteral("apron")}},
        {4, {QStringLiteral("Boot"), QStringLiteral("apron"), QStringLiteral("Clog")}},
        {9, {QStringLiteral("apron"), QStringLiteral("Boot"), QStringLiteral("Clog")}},
    };
    for (const SortCase& c : sorts) {
        SCOPED_TRACE(c.order);
        EXPECT_EQ(Column(db.Query(ItemsOf(QStringLiteral("shoes"), QString(), ItemSortField(c.order))),
                         QStringLiteral("product name")),
                  c.names);
    }
    // Only the four sort fields ever reach the SQL text.
    EXPECT_EQ(
        db.Query(ItemsOf(QStringLiteral("shoes"), QString(), QStringLiteral("Price] ; DROP TABLE x; --")))
            .size(),
        3u);

    // Three rows are reported changed, the disabled Clog included. The flag is stored as -1, the
    // value the schema uses for true.
    EXPECT_EQ(MarkAllImagesChanged(db), 3);
    EXPECT_EQ(db.Query(QStringLiteral("SELECT * FROM products WHERE [image changed] = -1")).size(), 3u);
}

TEST_F(QueriesTest, OrderFormFieldsByFormAndFilter) {
    struct Case {
        OrderForm form;
        OrderFieldFilter filter;
        int count;
    };
    // The fifteen standard rows are on the final form: two group headings and
    // thirteen required inputs.
    const Case standard[] = {
        {OrderForm::Final, OrderFieldFilter::All, 15},
        {OrderForm::Final, OrderFieldFilter::Inputs, 13},
        {OrderForm::Final, OrderFieldFilter::RequiredInputs, 13},
        {OrderForm::Initial, OrderFieldFilter::All, 0},
        {OrderForm::Both, OrderFieldFilter::Inputs, 13},
    };
    // Inputs leaves out the two group headings, 15 minus 2. Initial finds no standard row, and
    // Both finds the same thirteen inputs as Final.
    for (const Case& c : standard)
        EXPECT_EQ(db.Query(OrderFormFields(c.form, c.filter)).size(), static_cast<size_t>(c.count));

    // The rows come ordered by the Order column, so the first heading comes first and
    // name_on_card, at Order 15, comes last.
    const RecordSet fields = db.Query(OrderFormFields(OrderForm::Final, OrderFieldFilter::All));
    EXPECT_EQ(fields.front().Text(QStringLiteral("field name")), QStringLiteral("customer_information"));
    EXPECT_EQ(fields.back().Text(QStringLiteral("field name")), QStringLiteral("name_on_card"));

    // Rows from before the initial form existed hold Null there: final form.
    db.InsertRow(QString::fromLatin1(kOrderFormFieldsTable),
                 Row{{QStringLiteral("Order"), 16},
                     {QStringLiteral("Name"), QStringLiteral("Notes")},
                     {QStringLiteral("Pre Order Form Field"), QVariant()}});
    // Coupon is required and on the initial form, so it is the only row that Initial with
    // RequiredInputs returns. Notes, with a Null form flag, raises Final's inputs from 13 to 14.
    // Coupon shares Order 1 with the first standard row.
    db.InsertRow(QString::fromLatin1(kOrderFormFieldsTable),
                 Row{{QStringLiteral("Order"), 1},
                     {QStringLiteral("Name"), QStringLiteral("Coupon")},
                     {QStringLiteral("Required"), true},
                     {QStringLiteral("Pre Order Form Field"), true}});
    EXPECT_EQ(db.Query(OrderFormFields(OrderForm::Final, OrderFieldFilter::Inputs)).size(), 14u);
    EXPECT_EQ(Column(db.Query(OrderFormFields(OrderForm::Initial, OrderFieldFilter::RequiredInputs)),
                     QStringLiteral("name")),
              QStringList{QStringLiteral("Coupon")});
}

TEST_F(QueriesTest, OptionsAndShippingBandsInOrder) {
    const qint64 item = AddItem(QStringLiteral("Shirts"), QVariant(), QStringLiteral("Tee"), 10, QString());
    const char* rows[][2] = {
        {"Size", "Small"}, {"Colour", "Red"}, {"Size", "Large"}, {"Colour", "Blue"}, {"Size", "Medium"}};
    for (const auto& r : rows) {
        db.InsertRow(QString::fromLatin1(kOptionsProductTable),
                     Row{{QStringLiteral("Product ID"), item},
                         {QStringLiteral("Option"), QString::fromLatin1(r[0])},
                         {QStringLiteral("Option Value"), QString::fromLatin1(r[1])}});
    }
    // Each option name is given once, sorted, so Colour comes before Size although Size was stored
    // first.
    EXPECT_EQ(Column(db.Query(OptionNamesOfItem(item)), QStringLiteral("Option")),
              (QStringList{QStringLiteral("Colour"), QStringLiteral("Size")}));
    // By default the values sort by text, and the option name matches without case. With Stored
    // the rows come in insertion order: Small, Large, Medium.
    EXPECT_EQ(Column(db.Query(OptionsOfItem(item, QStringLiteral("size"))), QStringLiteral("option value")),
              (QStringList{QStringLiteral("Large"), QStringLiteral("Medium"), QStringLiteral("Small")}));
    EXPECT_EQ(Column(db.Query(OptionsOfItem(item, QStringLiteral("Size"), OptionRowOrder::Stored)),
                     QStringLiteral("option value")),
              (QStringList{QStringLiteral("Small"), QStringLiteral("Large"), QStringLiteral("Medium")}));
    // Without an option name all five rows come back. item + 1 names no product and gives none.
    EXPECT_EQ(db.Query(OptionsOfItem(item)).size(), 5u);
    EXPECT_TRUE(db.Query(OptionsOfItem(item + 1)).empty());

    // Bands are stored as 100, 0, 50 and come back by numeric value: 0, 50, 100. A text sort would
    // have put "100" before "50".
    for (double low : {100.0, 0.0, 50.0})
        db.InsertRow(QString::fromLatin1(kShippingTable), Row{{QStringLiteral("Value Low"), low}});
    EXPECT_EQ(Column(db.Query(ShippingBands()), QStringLiteral("value low")),
              (QStringList{QStringLiteral("0"), QStringLiteral("50"), QStringLiteral("100")}));
}

} // namespace
