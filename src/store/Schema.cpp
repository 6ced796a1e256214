/*
 * Defines the eight catalog tables as TableDef values, built once and shared by table creation and
 * lookup by name, and writes a new catalog file from them. Small builders make each FieldDef, and
 * the preferences columns come from PreferenceFieldTable through PrefColumn. WriteEmptyCatalog
 * opens one transaction. Inside it, it creates the tables and the item options index, adds one
 * preferences row of new-catalog values and the fifteen standard order form rows, and marks those
 * rows as final-form fields. It deletes the file when any step throws.
 */
#include "Schema.h"

#include "PreferenceFields.h"

#include <QFile>

namespace storemill::store {

namespace {

FieldDef Counter() {
    // This is the only FieldDef built with its last member true; Field always passes false.
    return FieldDef{QStringLiteral("Counter"), FieldType::Long, QVariant(), 0, true};
}

FieldDef Field(const char* name, FieldType type, QVariant defaultValue = QVariant(), int size = 0) {
    return FieldDef{QString::fromUtf8(name), type, std::move(defaultValue), size, false};
}

FieldDef Bool(const char* name, QVariant defaultValue = QVariant()) {
    return Field(name, FieldType::Boolean, std::move(defaultValue));
}
FieldDef Text(const char* name, QVariant defaultValue = QVariant()) {
    return Field(name, FieldType::Text, std::move(defaultValue));
}
FieldDef Memo(const char* name, QVariant defaultValue = QVariant()) {
    return Field(name, FieldType::Memo, std::move(defaultValue));
}
FieldDef Long(const char* name, QVariant defaultValue = QVariant()) {
    return Field(name, FieldType::Long, std::move(defaultValue));
}
FieldDef Double(const char* name, QVariant defaultValue = QVariant()) {
    return Field(name, FieldType::Double, std::move(defaultValue));
}
QVariant Str(const char* text) {
    return QVariant(QString::fromUtf8(text));
}

std::vector<FieldDef> PreferenceFields() {
    std::vector<FieldDef> fields;
    // There is one column per PreferenceFieldTable entry, in that table's order.
    for (const PrefField& field : PreferenceFieldTable())
        fields.push_back(PrefColumn(field.id));
    return fields;
}

std::vector<TableDef> MakeTables() {
    std::vector<TableDef> tables;
    // Flags of the catalog tables without a stated default start as false, so
    // that new rows never hold Null in them.
    tables.push_back({QString::fromUtf8(kCategoriesTable),
                      {Counter(), Text("Category"), Memo("Description"), Memo("Welcome"),
                       Bool("Disabled", false), Bool("Label As New", true)}});
    tables.push_back({QString::fromUtf8(kSubCategoriesTable),
                      {Counter(), Text("Category"), Text("Sub Category"), Memo("Description"),
                       Memo("Welcome"), Bool("Disabled", false), Bool("Label As New", true)}});
    // Price, Weight and Image Quality default to 0.0, 0.0 and 75, and Image Placement defaults to
    // "Right", so a new item row needs none of them set; Photo has no default.
    tables.push_back(
        {QString::fromUtf8(kProductsTable),
         {Counter(), Text("Category"), Text("Sub Category"), Text("Product Name"), Double("Price", 0.0),
          Text("Catalog Number"), Field("Short Description", FieldType::Text, QVariant(), 255),
          Memo("Description"), Double("Weight", 0.0), Field("Photo", FieldType::LongBinary),
          Long("Image Quality", 75), Text("Image Placement", Str("Right")), Bool("Label As New", false),
          Bool("Disabled", false), Bool("changed", false), Bool("Image Changed", false)}});
    tables.push_back({QString::fromUtf8(kOptionsAvailableTable), {Text("Option")}});
    tables.push_back(
        {QString::fromUtf8(kOptionsProductTable),
         {Long("Product ID"), Text("Option"), Text("Option Value"), Double("Price Difference", 0.0)}});
    // Pre Order Form Field is the one flag here without a default; WriteEmptyCatalog sets it
    // afterwards, and IsFalse in the queries reads a Null there as false.
    tables.push_back({QString::fromUtf8(kOrderFormFieldsTable),
                      {Long("Order"), Bool("Group Divider", false), Text("Field Name"), Text("Name"),
                       Long("Max Length", 45), Long("Size", 30), Bool("Required", false),
                       Bool("Password Field", false), Bool("Pre Order Form Field")}});
    tables.push_back(
        {QString::fromUtf8(kShippingTable),
         {Double("Value Low"), Double("Value High"), Double("Shipping Amount"), Bool("Percentage", false)}});
    tables.push_back({QString::fromUtf8(kPreferencesTable), PreferenceFields()});
    return tables;
}

} // namespace

const std::vector<TableDef>& CatalogTables() {
    // The vector is built on the first call and kept for the program's run; every later call
    // returns the same vector.
    static const std::vector<TableDef> tables = MakeTables();
    return tables;
}

const TableDef& CatalogTable(const QString& name) {
    // A linear search by name without regard to case: "PRODUCTS" finds the products table, while
    // "items" throws.
    for (const TableDef& table : CatalogTables()) {
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return table;
    }
    throw DatabaseError(1, QStringLiteral("\"%1\" is not a catalog table").arg(name));
}

const std::vector<OrderFormFieldRow>& StandardOrderFormFields() {
    // Rows 1 and 12 are group headings with size 0 that are not required; the other thirteen are
    // required inputs, none of them password fields.
    static const std::vector<OrderFormFieldRow> rows = {
        {1, true, QStringLiteral("Customer Information"), QStringLiteral("customer_information"), 0, 45,
         false, false},
        {2, false, QStringLiteral("Company"), QStringLiteral("company"), 35, 45, true, false},
        {3, false, QStringLiteral("Name"), QStringLiteral("name"), 35, 45, true, false},
        {4, false, QStringLiteral("Street"), QStringLiteral("street"), 35, 45, true, false},
        {5, false, QStringLiteral("City"), QStringLiteral("city"), 35, 45, true, false},
        {6, false, QStringLiteral("State"), QStringLiteral("state"), 25, 45, true, false},
        {7, false, QStringLiteral("Zip"), QStringLiteral("zip"), 15, 45, true, false},
        {8, false, QStringLiteral("Email"), QStringLiteral("email"), 25, 45, true, false},
        {9, false, QStringLiteral("Country"), QStringLiteral("country"), 25, 45, true, false},
        {10, false, QStringLiteral("Phone"), QStringLiteral("phone"), 15, 45, true, false},
        {11, false, QStringLiteral("Fax"), QStringLiteral("fax"), 15, 45, true, false},
        {12, true, QStringLiteral("Billing Information"), QStringLiteral("billing_information"), 0, 45, false,
         false},
        {13, false, QStringLiteral("Credit Card Number"), QStringLiteral("credit_card_number"), 25, 45, true,
         false},
        {14, false, QStringLiteral("Expiration Date"), QStringLiteral("expiration_date"), 15, 45, true,
         false},
        {15, false, QStringLiteral("Name On Card"), QStringLiteral("name_on_card"), 25, 45, true, false},
    };
    return rows;
}

void WriteStandardOrderFormFields(Database& db) {
    const QString table = QString::fromUtf8(kOrderFormFieldsTable);
    // Each Row lists eight fields; Pre Order Form Field is left to its column.
    Transaction transaction(db);
    for (const OrderFormFieldRow& r : StandardOrderFormFields()) {
        db.InsertRow(table, Row{{QStringLiteral("Order"), r.order},
                                {QStringLiteral("Group Divider"), r.groupDivider},
                                {QStringLiteral("Field Name"), r.fieldName},
                                {QStringLiteral("Name"), r.name},
                                {QStringLiteral("Max Length"), r.maxLength},
                                {QStringLiteral("Size"), r.size},
                                {QStringLiteral("Required"), r.required},
                                {QStringLiteral("Password Field"), r.passwordField}});
    }
    transaction.Commit();
}

void EnsureItemOptionsIndex(Database& db) {
    // IF NOT EXISTS lets this be called again on a catalog that already has the index.
    db.Execute(QStringLiteral("CREATE INDEX IF NOT EXISTS [options - product by item] ON ") +
               QuoteName(QString::fromUtf8(kOptionsProductTable)) + QStringLiteral(" ([Product ID])"));
}

void CreateCatalogSchema(Database& db) {
    Transaction transaction(db);
    for (const TableDef& table : CatalogTables())
        db.CreateTable(table);
    // A new catalog has it from the start; older ones get it on their first
    // generation, which reads the options item by item.
    EnsureItemOptionsIndex(db);
    transaction.Commit();
}

void WriteEmptyCatalog(const QString& path) {
    // The check comes before the try block, so an existing file is reported without being removed
    // by the handler below.
    if (QFile::exists(path))
        throw DatabaseError(1, QStringLiteral("%1 already exists").arg(path));
    try {
        Database db(path, Database::Mode::Create);
        Transaction transaction(db);
        CreateCatalogSchema(db);
        Row preferences;
        // Each pair from NewCatalogPreferenceValues is set under PrefName of its field, all in the
        // single preferences row.
        for (const auto& [name, value] : NewCatalogPreferenceValues())
            preferences.Set(PrefName(name), value);
        db.InsertRow(QString::fromUtf8(kPreferencesTable), preferences);
        WriteStandardOrderFormFields(db);
        // The standard fields belong to the final order form.
        db.Execute(QStringLiteral("UPDATE [Order Form Fields] SET [Pre Order Form Field] = 0"));
        transaction.Commit();
    } catch (...) {
        // db and transaction are destroyed before the handler runs, so the file is removed after
        // those objects are gone.
        QFile::remove(path);
        throw;
    }
}

} // namespace storemill::store
