#pragma once

#include "Database.h"

#include <QString>

#include <vector>

// Every query the program runs against a catalog, written once. Each answers
// an SqlQuery for Database::Query (all rows) or a Cursor (row by row); names
// are bound, never written into the SQL. Text conditions compare without
// regard to case, and a true/false field holding Null counts as false.
namespace storemill::store {

// The item order of the main window and of generation: 1 "Product Name",
// 2 "Price", 3 "Catalog Number", 4 "Counter"; any other value gives "Product Name".
QString ItemSortField(int sortOrder);

// [categories] in display order: by name when alphabetical, else in entry order.
SqlQuery CategoryList(bool alphabetical);
// The same, without disabled categories.
SqlQuery EnabledCategories(bool alphabetical);

// The sub categories of one category, by name or in entry order.
SqlQuery SubCategoriesOf(const QString& category, bool alphabetical, bool enabledOnly = false);
// Every enabled sub category of the catalog.
SqlQuery EnabledSubCategories();

// The items of a category (subCategory empty: all of its items) or of one of
// its sub categories, ordered ascending by sortField (see ItemSortField).
SqlQuery ItemsOf(const QString& category, const QString& subCategory, const QString& sortField);
// The same without the photo, for lists of items.
// What a list of items shows (counter, place, name, price, catalog number), in
// the item order, without touching the photos.
SqlQuery ItemListOf(const QString& category, const QString& subCategory, const QString& sortField);
SqlQuery ItemDetailsOf(const QString& category, const QString& subCategory, const QString& sortField);
// One item without its photo, by its counter.
SqlQuery ItemDetails(qint64 counter);
// One item's photo (one column, "Photo").
SqlQuery PhotoOfItem(qint64 counter);
// The same without disabled items: what generation writes pages for.
SqlQuery ItemsForGeneration(const QString& category, const QString& subCategory, const QString& sortField);
// Every enabled item's counter, category, sub category, name, catalog number,
// weight and price, in entry order: what the server's item list needs,
// without reading any photo.
SqlQuery EnabledItemSummaries();
// Every option row of every item, by item, option name and option value.
SqlQuery AllItemOptions();
// Every enabled item of the catalog, ordered by sortField.
SqlQuery EnabledItems(const QString& sortField);
// The given columns of every enabled item, in no particular order.
SqlQuery EnabledItemColumns(const QString& columns);
// Item counters as a JSON array, which one statement parameter carries
// whatever their number (for json_each, as in the two queries below).
QString CountersJson(const std::vector<qint64>& counters);
// The given columns of the items whose counters a JSON array lists, in the
// order EnabledItems gives them.
SqlQuery ItemsListed(const QString& columns, const QString& countersJson, const QString& sortField);
// The option rows of the items a JSON array of counters lists, each with its
// rowid (the fifth column) which gives their stored order; the rows come in
// no particular order (sorting them here would cost more than the reading).
SqlQuery OptionsOfItemsListed(const QString& countersJson);
// The items with this name, anywhere in the catalog.
SqlQuery ItemsNamed(const QString& name);
// Every item by name, with the columns of ItemListOf (no photos).
SqlQuery AllItemsByName();
// Marks every item's image files to be written again (one statement).
int MarkAllImagesChanged(Database& db);

// The catalog-wide option names, by name.
SqlQuery OptionNames();
// How the rows of an item's option are ordered.
enum class OptionRowOrder { Stored, ByValue };
// The option rows of one item; with option set, only that option's rows.
SqlQuery OptionsOfItem(qint64 itemId, const QString& option = QString(),
                       OptionRowOrder order = OptionRowOrder::ByValue);
// The distinct option names one item uses, by name (one column, "Option").
SqlQuery OptionNamesOfItem(qint64 itemId);
// Every item's rows of one option (for renaming and deleting it).
SqlQuery UsesOfOption(const QString& option);

// Which order form's rows to read.
enum class OrderForm { Initial, Final, Both };
enum class OrderFieldFilter {
    All,            // group headings and input fields
    Inputs,         // input fields only
    RequiredInputs, // required input fields only
};
// The rows of an order form by [Order].
SqlQuery OrderFormFields(OrderForm form, OrderFieldFilter filter);

// The shipping bands by their lower bound.
SqlQuery ShippingBands();

// The preferences row(s), first row first.
SqlQuery PreferencesRows();

} // namespace storemill::store
