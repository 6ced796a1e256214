/*
 * Builds the catalog's SQL as SqlQuery values of text and bound parameters; only
 * MarkAllImagesChanged runs a statement itself. Small helpers compose the pieces: IsFalse and
 * IsTrue make a Null flag read as false, and NameIs compares a bound name under
 * kNameMatchCollation. SafeSortField narrows a caller's sort field to one of the four
 * ItemSortField names before OrderBy writes it into the text. Items assembles every per-category
 * item query from these. A list of counters travels as one JSON text parameter, which SQLite's
 * json_each expands.
 */
#include "Queries.h"

#include <QStringList>

namespace storemill::store {

namespace {

// A flag holding Null reads as false, in conditions as everywhere else.
QString IsFalse(const char* field) {
    // The field name goes into the SQL text, so only literal column names from this file are
    // passed.
    return QStringLiteral("coalesce([%1], 0) = 0").arg(QLatin1String(field));
}
QString IsTrue(const char* field) {
    return QStringLiteral("coalesce([%1], 0) <> 0").arg(QLatin1String(field));
}

// The field holds the bound name, however either of them is encoded.
QString NameIs(const char* field) {
    // Example: NameIs("category") gives "[category] = ? COLLATE " followed by kNameMatchCollation,
    // and the value itself stays a bound parameter.
    return QStringLiteral("[%1] = ? COLLATE %2")
        .arg(QLatin1String(field), QLatin1String(kNameMatchCollation));
}

// The sort field is written into the SQL, so only the four known names pass.
QString SafeSortField(const QString& sortField) {
    // Example: "price" matches order 2 and comes back as "Price"; "Weight" matches none and falls
    // back to "Product Name".
    for (int order = 1; order <= 4; ++order) {
        if (ItemSortField(order).compare(sortField, Qt::CaseInsensitive) == 0)
            return ItemSortField(order);
    }
    return ItemSortField(1);
}

// Ascending by a field; names go in the language's alphabetical order.
QString OrderBy(const QString& field) {
    // The three name fields get kNameOrderCollation; Price, Catalog Number and Counter sort by
    // their stored values, so "Price" gives " ORDER BY [Price] ASC".
    const bool name = field.compare(ItemSortField(1), Qt::CaseInsensitive) == 0 ||
                      field.compare(u"category", Qt::CaseInsensitive) == 0 ||
                      field.compare(u"sub category", Qt::CaseInsensitive) == 0;
    return QStringLiteral(" ORDER BY [%1]").arg(field) +
           (name ? QStringLiteral(" COLLATE ") + QLatin1String(kNameOrderCollation) : QString()) +
           QStringLiteral(" ASC");
}

SqlQuery Items(const QString& category, const QString& subCategory, const QString& sortField,
               bool enabledOnly, const QString& columns = QStringLiteral("*")) {
    // The category is always the first bound parameter; an empty sub category adds no condition,
    // so all of the category's items match.
    SqlQuery query{QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM [products] WHERE ") +
                       NameIs("category"),
                   {category}};
    if (!subCategory.isEmpty()) {
        query.sql += QStringLiteral(" AND ") + NameIs("sub category");
        query.params << subCategory;
    }
    if (enabledOnly)
        query.sql += QStringLiteral(" AND ") + IsFalse("disabled");
    // The sort field passes SafeSortField before it reaches the SQL text, so any value a caller
    // sends gives one of the four orders.
    query.sql += OrderBy(SafeSortField(sortField));
    return query;
}

// Every [products] column but the photo, which only has its size read (from
// the record header, without loading the image).
const QString kItemDetailColumns = QStringLiteral(
    "[Counter], [Category], [Sub Category], [Product Name], [Price], [Catalog Number], [Short Description], "
    "[Description], [Weight], [Image Quality], [Image Placement], [Label As New], [Disabled], [changed], "
    "[Image Changed], IFNULL(LENGTH([Photo]), 0) AS [Photo Size]");

QString CategoryOrder(const char* nameField, bool alphabetical) {
    // Alphabetical goes through OrderBy, so the name collation applies to "category" and "sub
    // category"; otherwise rows come by [counter] ascending.
    return alphabetical ? OrderBy(QLatin1String(nameField)) : QStringLiteral(" ORDER BY [counter] ASC");
}

} // namespace

// Any value outside 2 to 4, including 0 and negatives, selects "Product Name".
QString ItemSortField(int sortOrder) {
    switch (sortOrder) {
    case 2:
        return QStringLiteral("Price");
    case 3:
        return QStringLiteral("Catalog Number");
    case 4:
        return QStringLiteral("Counter");
    default:
        return QStringLiteral("Product Name");
    }
}

// The fields stored before the photo. A field stored after it can only be
// reached by reading the photo's overflow pages, which for a list of
// thousands of items means reading most of the catalog file.
const QString kItemListColumns =
    QStringLiteral("[Counter], [Category], [Sub Category], [Product Name], [Price], [Catalog Number]");

SqlQuery ItemListOf(const QString& category, const QString& subCategory, const QString& sortField) {
    // Takes the same filters and order as ItemsOf but reads only kItemListColumns, the fields
    // stored ahead of the photo.
    return Items(category, subCategory, sortField, false, kItemListColumns);
}

SqlQuery ItemDetailsOf(const QString& category, const QString& subCategory, const QString& sortField) {
    // Returns every column but the photo, with the photo's byte count as [Photo Size] (0 when the
    // photo is Null).
    return Items(category, subCategory, sortField, false, kItemDetailColumns);
}

SqlQuery ItemDetails(qint64 counter) {
    return {QStringLiteral("SELECT ") + kItemDetailColumns +
                QStringLiteral(" FROM [products] WHERE [Counter] = ?"),
            {counter}};
}

SqlQuery PhotoOfItem(qint64 counter) {
    return {QStringLiteral("SELECT [Photo] FROM [products] WHERE [Counter] = ?"), {counter}};
}

SqlQuery CategoryList(bool alphabetical) {
    return {QStringLiteral("SELECT * FROM [categories]") + CategoryOrder("category", alphabetical), {}};
}

SqlQuery EnabledCategories(bool alphabetical) {
    return {QStringLiteral("SELECT * FROM [categories] WHERE ") + IsFalse("disabled") +
                CategoryOrder("category", alphabetical),
            {}};
}

SqlQuery SubCategoriesOf(const QString& category, bool alphabetical, bool enabledOnly) {
    SqlQuery query{QStringLiteral("SELECT * FROM [sub categories] WHERE ") + NameIs("category"), {category}};
    if (enabledOnly)
        query.sql += QStringLiteral(" AND ") + IsFalse("disabled");
    query.sql += CategoryOrder("sub category", alphabetical);
    return query;
}

SqlQuery EnabledSubCategories() {
    return {QStringLiteral("SELECT * FROM [sub categories] WHERE ") + IsFalse("disabled"), {}};
}

SqlQuery ItemsOf(const QString& category, const QString& subCategory, const QString& sortField) {
    return Items(category, subCategory, sortField, false);
}

SqlQuery ItemsForGeneration(const QString& category, const QString& subCategory, const QString& sortField) {
    return Items(category, subCategory, sortField, true);
}

SqlQuery EnabledItemSummaries() {
    return {QStringLiteral("SELECT [Counter], [Category], [Sub Category], [Product Name], [Catalog Number], "
                           "[Weight], [Price] FROM [products] WHERE ") +
                IsFalse("disabled") + QStringLiteral(" ORDER BY [Counter] ASC"),
            {}};
}

SqlQuery AllItemOptions() {
    return {
        QStringLiteral("SELECT [product id], [option], [option value], [price difference] "
                       "FROM [options - product] ORDER BY [product id], [option] ASC, [option value] ASC"),
        {}};
}

SqlQuery EnabledItems(const QString& sortField) {
    return {QStringLiteral("SELECT * FROM [products] WHERE ") + IsFalse("disabled") +
                OrderBy(SafeSortField(sortField)),
            {}};
}

SqlQuery EnabledItemColumns(const QString& columns) {
    return {QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM [products] WHERE ") +
                IsFalse("disabled"),
            {}};
}

QString CountersJson(const std::vector<qint64>& counters) {
    QString json;
    // Reserves eight characters per counter plus the two brackets; longer numbers only grow the
    // string. Example: {3, 41} gives "[3,41]", and an empty vector gives "[]", for which json_each
    // yields no rows, so the IN matches nothing.
    json.reserve(static_cast<qsizetype>(counters.size()) * 8 + 2);
    json += u'[';
    for (size_t i = 0; i < counters.size(); ++i) {
        if (i > 0)
            json += u',';
        json += QString::number(counters[i]);
    }
    json += u']';
    return json;
}

SqlQuery ItemsListed(const QString& columns, const QString& countersJson, const QString& sortField) {
    // [Counter] after the sort field breaks ties, so items with an equal price or name still come
    // in a fixed order.
    return {QStringLiteral("SELECT ") + columns +
                QStringLiteral(" FROM [products] WHERE [Counter] IN (SELECT value FROM json_each(?))") +
                OrderBy(SafeSortField(sortField)) + QStringLiteral(", [Counter] ASC"),
            {countersJson}};
}

SqlQuery OptionsOfItemsListed(const QString& countersJson) {
    return {QStringLiteral("SELECT [Product ID], [Option], [Option Value], [Price Difference], rowid FROM "
                           "[options - product] WHERE [Product ID] IN (SELECT value FROM json_each(?))"),
            {countersJson}};
}

SqlQuery ItemsNamed(const QString& name) {
    return {QStringLiteral("SELECT * FROM [products] WHERE ") + NameIs("product name"), {name}};
}

SqlQuery AllItemsByName() {
    return {QStringLiteral("SELECT ") + kItemListColumns + QStringLiteral(" FROM [products]") +
                OrderBy(ItemSortField(1)),
            {}};
}

int MarkAllImagesChanged(Database& db) {
    // Stores -1, which the IsTrue form coalesce(..., 0) <> 0 reads as true; the count is returned
    // as Execute reports it.
    return db.Execute(QStringLiteral("UPDATE [products] SET [Image Changed] = -1"));
}

SqlQuery OptionNames() {
    return {QStringLiteral("SELECT * FROM [options - available] ORDER BY [option] ASC"), {}};
}

SqlQuery OptionsOfItem(qint64 itemId, const QString& option, OptionRowOrder order) {
    SqlQuery query{QStringLiteral("SELECT * FROM [options - product] WHERE [product id] = ?"), {itemId}};
    // An empty option name adds no condition, so every option row of the item is returned.
    if (!option.isEmpty()) {
        query.sql += QStringLiteral(" AND ") + NameIs("option");
        query.params << option;
    }
    // ByValue sorts by [option value] alone, so with no option given the rows of different options
    // interleave.
    query.sql += order == OptionRowOrder::ByValue ? QStringLiteral(" ORDER BY [option value] ASC")
                                                  : QStringLiteral(" ORDER BY rowid ASC");
    return query;
}

SqlQuery OptionNamesOfItem(qint64 itemId) {
    return {QStringLiteral("SELECT DISTINCT [Option] FROM [options - product] WHERE [product id] = ? "
                           "ORDER BY [option] ASC"),
            {itemId}};
}

SqlQuery UsesOfOption(const QString& option) {
    return {QStringLiteral("SELECT * FROM [options - product] WHERE ") + NameIs("option"), {option}};
}

SqlQuery OrderFormFields(OrderForm form, OrderFieldFilter filter) {
    QStringList conditions;
    // Example: Initial with RequiredInputs gives three conditions (no divider, required, pre order
    // form field true); All with Both gives none and so no WHERE at all.
    if (filter != OrderFieldFilter::All)
        conditions << IsFalse("group divider");
    if (filter == OrderFieldFilter::RequiredInputs)
        conditions << IsTrue("required");
    if (form == OrderForm::Initial)
        conditions << IsTrue("pre order form field");
    else if (form == OrderForm::Final)
        conditions << IsFalse("pre order form field");
    QString sql = QStringLiteral("SELECT * FROM [Order Form Fields]");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Rows of equal position keep the order they were written in.
    sql += QStringLiteral(" ORDER BY [order] ASC, rowid ASC");
    return {sql, {}};
}

SqlQuery ShippingBands() {
    return {QStringLiteral("SELECT * FROM [shipping configuration] ORDER BY [value low] ASC"), {}};
}

SqlQuery PreferencesRows() {
    // Ordering by rowid puts first the row that Preferences reads and writes.
    return {QStringLiteral("SELECT * FROM [preferences] ORDER BY rowid ASC"), {}};
}

} // namespace storemill::store
