#include "Schema.h"

#include <QFile>

namespace storemill::store {

namespace {

FieldDef Counter() {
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
FieldDef Integer(const char* name, QVariant defaultValue = QVariant()) {
    return Field(name, FieldType::Integer, std::move(defaultValue));
}
FieldDef Double(const char* name, QVariant defaultValue = QVariant()) {
    return Field(name, FieldType::Double, std::move(defaultValue));
}
QVariant Str(const char* text) {
    return QVariant(QString::fromUtf8(text));
}

// The preferences row, field by field. Fields every catalog has had from the
// start ("base") take defaults chosen for a new store; the later ones keep the
// defaults their fields were defined with.
std::vector<FieldDef> PreferenceFields() {
    return {
        // Identity and state
        Text("Version", Str(kSchemaVersion)),
        Bool("Preferences Set", false),
        Bool("Preferences force item page update", false),
        Bool("Server Force CGI Update", true),
        Text("Store Name", Str("")),
        Text("Admin Email", Str("")),
        Text("Order Email", Str("")),
        Text("Company Name", Str("")),
        Text("Company Address", Str("")),
        Text("Company Address 2", Str("")),
        Text("Company City", Str("")),
        Text("Company State - Province", Str("")),
        Text("Company Zip Code", Str("")),
        Text("Company Country", Str("")),
        Text("Company Phone", Str("")),
        Text("Company Fax", Str("")),
        Text("HTML File"),
        Text("Images Path To Theme Dir"),

        // Page appearance
        Long("Color Background"),
        Long("Color Text"),
        Long("Color Link"),
        Long("Color Vlink"),
        Long("Color Alink"),
        Long("Margin Top"),
        Long("Margin Left"),
        Bool("Margin Use Top"),
        Bool("Margin Use Left"),
        Bool("Preferences NavVertical"),
        Memo("Preferences Welcome Message"),
        Text("PopUp Text Storefront Header"),
        Text("PopUp Text Category Header"),
        Text("PopUp Text SubCategory Header"),
        Text("PopUp Text Product Header"),
        Text("PopUp Text GoTop"),
        Text("Text Label Size", Str("3")),
        Text("Text Description Size", Str("2")),
        Text("Images Store Front Header", Str("index_ghead.gif")),
        Text("Images Store Front Background", Str("index_back.gif")),
        Text("Images Category Header", Str("cat_ghead.gif")),
        Text("Images Category Background", Str("cat_back.gif")),
        Text("Images Sub Category Header", Str("subcat_ghead.gif")),
        Text("Images Sub Category Background", Str("subcat_back.gif")),
        Text("Images Product Header", Str("item_ghead.gif")),
        Text("Images Product Background", Str("item_back.gif")),
        Text("Images Add Cart", Str("addcart.gif")),
        Text("Images Add To Cart Large", Str("addcartlg.gif")),
        Text("Images View Cart", Str("viewcart.gif")),
        Text("Images Check Out", Str("checkout.gif")),
        Text("Images Return To Store Front", Str("gostorefront.gif")),
        Text("Images Product New", Str("new.gif")),
        Text("Images GoTop", Str("gotop.gif")),

        // Listing and display options
        Text("Preferences category display format", Str("Table")),
        Text("Preferences Subcategory display format", Str("List")),
        Integer("Preferences number of columns", 2),
        Integer("Preferences number of subcat columns", 2),
        Bool("Preferences storefront cat description", true),
        Bool("Preferences subcatnames on storefront", false),
        Bool("Preferences catpage subcat description", true),
        Bool("Preferences item names on subcat page", true),
        Bool("Preferences display thumbnail", true),
        Integer("Preferences item thumbnail max width", 100),
        Integer("Preferences item thumbnail max height", 100),
        Integer("Preferences item image  max width", 300),
        Integer("Preferences item image  max height", 300),
        Bool("Preferences resample item images", true),
        Bool("Preferences display sku", true),
        Bool("Preferences display weight", false),
        Bool("Preferences Display SKU On Category Pages", false),
        Bool("Preferences Display Weight On Category Pages", false),
        Bool("Preferences Sort Cats Alphabetically", true),
        Bool("Preferences Sort Sub Cats Alphabetically", true),
        Bool("Preferences Auto Label As New", false),
        Bool("Preferences Display Search Form", true),
        Bool("Preferences Search Form Orientation Vertical", false),
        Text("Preferences Search Form Statement", Str("Search Our Site:")),
        Text("Preferences META description", Str("")),
        Text("Preferences META keywords", Str("")),

        // Images
        Long("Image Store Quality", 64),
        Bool("Preferences resample imported images", true),
        Integer("Preferences import images max width", 640),
        Integer("Preferences import images max height", 640),
        Text("Preferences Image Editor"),

        // Ordering
        Bool("Order Enabled", false),
        Memo("Order Form Statement"),
        Memo("Order Initial Form Statement"),
        Memo("Order Form Submit Thank You", Str("Thank your for ordering from our catalog your order has "
                                                "been received and will be processed soon.")),
        Bool("Order Use Cookies", true),
        Integer("Order Carts Days", 10),
        Bool("Order Accept Visa", true),
        Bool("Order Accept Checks", false),
        Text("order shipping calculation method", Str("price")),
        Bool("Order Enable Shipping", false),
        Bool("Order Enable Sales Tax", false),
        Double("Order Sales Tax Percentage"),
        Text("Order Sales Tax Charge From"),
        Text("Order Sales Tax Related Field", Str("State")),
        Bool("Order Tax After Shipping", true),

        // Payment
        Bool("Order Use Payment Processor", false),
        Text("Order Processor To Use"),
        Text("Order Processor Login Name", Str("testing")),
        Text("AuthorizeNet Version", Str("3")),
        Memo("AuthorizeNet Optional", Str("")),
        Bool("Use Trivex Secure Server", false),
        Text("Order Trivex Secure Redirect", Str("")),
        Bool("Order Trivex Encrypt", true),

        // International texts
        Text("International Currency Symbol", Str("$")),
        Bool("International Symbol After Value", false),
        Text("International Weight Units"),
        Text("International Item Text", Str("Item")),
        Text("International Weight Text", Str("Weight")),
        Text("International Options Text", Str("Options")),
        Text("International Unit Price Text", Str("Unit Price")),
        Text("International Quantity Text", Str("Quantity")),
        Text("International SubTotal Text", Str("Subtotal")),
        Text("International Total Text", Str("Total")),
        Text("International Grand Total Text", Str("Grand Total")),
        Text("International Proceed With Order Text", Str("Proceed With Order")),
        Text("International Submit Order Text", Str("Submit Order")),
        Text("International Change Quantity Text", Str("Change Quantity")),
        Text("International Delete Items Text", Str("Delete Items")),
        Text("International Continue Shopping Text", Str("Continue Shopping")),
        Text("International Return To FrontPage Text", Str("Return To FrontPage")),
        Text("International Purchase Now Text", Str("Purchase Now")),
        Text("International New Quantity", Str("New Quantity")),
        Text("International Delete Items Header", Str("Delete Items")),
        Text("International Shipping", Str("Shipping")),
        Text("International Sales Tax", Str("Sales Tax")),
        Text("International Submit Quantity Change", Str("Submit Quantity Change")),
        Text("International Submit Deletion", Str("Submit Deletion")),

        // Server
        Text("Server Type"),
        Text("Server Script Name"),
        Text("Server Path To HTML"),
        Text("Server URL To HTML"),
        Text("Server Path To Catalog CGI"),
        Text("Server URL To Catalog CGI"),
        Text("Server Path To Secure CGI"),
        Text("Server URL To Secure CGI"),
        Text("Server True Path To Cat HTML"),
        Text("Server NT Path To Catalog", Str("c:\\")),
        Text("Server NT Path To CGI", Str("c:\\")),
        Text("Preferences Perl Path", Str("/usr/bin/perl")),
        Text("Preferences Sendmail Path", Str("/usr/lib/sendmail")),

        // Publishing
        Text("Publish Remote Server"),
        Text("Publish Login Name"),
        Text("Publish Password"),
        Text("Publish Path To Catalog HTML"),
        Bool("Publish Delete Unreferenced", false),
        Bool("Publish Update Changed", true),
        Double("Publish Time Zone Offset", 0.0),
        Long("Publish Tolerance"),
        Bool("Publish Auto Connect", false),
        Long("Publish Auto Connect Wait"),
        Text("Publish Auto Connect Session"),
        Bool("Publish Only StMill Files", false),
        // Transport and permission choices of the publisher: "Offered" (Null),
        // "Required" or "Off"; and whether the order scripts' data directories
        // are made world-writable (Null or false: only as open as the scripts need).
        Text("Publish TLS Mode"),
        Bool("Publish World Writable Dirs", false),
    };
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
    static const std::vector<TableDef> tables = MakeTables();
    return tables;
}

const TableDef& CatalogTable(const QString& name) {
    for (const TableDef& table : CatalogTables()) {
        if (table.name.compare(name, Qt::CaseInsensitive) == 0)
            return table;
    }
    throw DatabaseError(1, QStringLiteral("\"%1\" is not a catalog table").arg(name));
}

const std::vector<std::pair<QString, QVariant>>& NewCatalogPreferenceValues() {
    // The colours are those a template set without template.ini gives: white
    // background, black text, blue links, purple visited and red active links
    // (red + 256 * green + 65536 * blue).
    static const std::vector<std::pair<QString, QVariant>> values = {
        {QStringLiteral("Color Background"), 0xFFFFFF},
        {QStringLiteral("Color Text"), 0},
        {QStringLiteral("Color Link"), 255 * 65536},
        {QStringLiteral("Color Vlink"), 128 + 128 * 65536},
        {QStringLiteral("Color Alink"), 255},
        {QStringLiteral("Margin Top"), 0},
        {QStringLiteral("Margin Left"), 0},
        {QStringLiteral("Margin Use Top"), false},
        {QStringLiteral("Margin Use Left"), false},
        {QStringLiteral("Preferences NavVertical"), false},
        {QStringLiteral("International Weight Units"), QStringLiteral("Lbs")},
        {QStringLiteral("Publish Tolerance"), 5},
    };
    return values;
}

const std::vector<OrderFormFieldRow>& StandardOrderFormFields() {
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

void CreateCatalogSchema(Database& db) {
    Transaction transaction(db);
    for (const TableDef& table : CatalogTables())
        db.CreateTable(table);
    transaction.Commit();
}

void WriteEmptyCatalog(const QString& path) {
    if (QFile::exists(path))
        throw DatabaseError(1, QStringLiteral("%1 already exists").arg(path));
    try {
        Database db(path, Database::Mode::Create);
        Transaction transaction(db);
        CreateCatalogSchema(db);
        Row preferences;
        for (const auto& [name, value] : NewCatalogPreferenceValues())
            preferences.Set(name, value);
        db.InsertRow(QString::fromUtf8(kPreferencesTable), preferences);
        WriteStandardOrderFormFields(db);
        // The standard fields belong to the final order form.
        db.Execute(QStringLiteral("UPDATE [Order Form Fields] SET [Pre Order Form Field] = 0"));
        transaction.Commit();
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

} // namespace storemill::store
