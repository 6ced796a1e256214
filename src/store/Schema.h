#pragma once

#include "Database.h"
#include "PreferenceFields.h"

#include <QString>

#include <utility>
#include <vector>

// The catalog's tables at the program's schema version, defined once here:
// the CREATE statements and default.dat are both made from these definitions.
namespace storemill::store {

// Table names, exactly as catalogs carry them.
inline constexpr const char* kCategoriesTable = "categories";
inline constexpr const char* kSubCategoriesTable = "sub categories";
inline constexpr const char* kProductsTable = "products";
inline constexpr const char* kOptionsAvailableTable = "options - available";
inline constexpr const char* kOptionsProductTable = "options - product";
inline constexpr const char* kOrderFormFieldsTable = "Order Form Fields";
inline constexpr const char* kShippingTable = "Shipping Configuration";
inline constexpr const char* kPreferencesTable = "preferences";

// The schema version this program reads and writes, as stored in [preferences].Version.
inline constexpr const char* kSchemaVersion = "150";

// The eight tables of a catalog, [preferences] last.
const std::vector<TableDef>& CatalogTables();
// The definition of one of them by name (without regard to case); throws
// DatabaseError for a name that is not a catalog table.
const TableDef& CatalogTable(const QString& name);

// One of the standard rows of [Order Form Fields].
struct OrderFormFieldRow {
    int order = 0;
    bool groupDivider = false;
    QString name;
    QString fieldName;
    int size = 0;
    int maxLength = 45;
    bool required = true;
    bool passwordField = false;
};

// The fifteen standard order form rows (customer and billing information).
const std::vector<OrderFormFieldRow>& StandardOrderFormFields();
// Adds the standard rows to [Order Form Fields] in one transaction; writes
// only the fields the table has had since it was first created.
void WriteStandardOrderFormFields(Database& db);

// Creates the eight tables in an empty database, and the index of the item
// options by item.
void CreateCatalogSchema(Database& db);
// Adds the index that finds an item's option rows by its counter, when the
// catalog does not have it yet. Readers of the file are not affected by it.
void EnsureItemOptionsIndex(Database& db);
// Writes a new, empty catalog file: the eight tables, one preferences row of
// defaults at the current version and the standard order form rows. The file
// must not exist yet; on failure nothing is left behind.
void WriteEmptyCatalog(const QString& path);

} // namespace storemill::store
