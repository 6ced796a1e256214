/*
 * Upgrades a catalog's database by one version step per call. UpgradeCatalog finds the step that
 * starts at the catalog's version and copies the file to a backup. Then, inside one transaction,
 * it reads the first preferences row, lets the step's apply function change the schema and collect
 * row values, sets the Version default, writes the row and runs any finish function before
 * committing. The static Steps table chains versions from 060 to 150, with each step's to equal to
 * the next step's from. The Add, Rename, Drop and SetDefault helpers all act on the preferences
 * table and name columns through PrefName or RetiredPrefName.
 */
#include "Upgrade.h"

#include "Backup.h"
#include "Catalog.h"
#include "Database.h"
#include "PreferenceFields.h"
#include "Queries.h"
#include "Schema.h"

#include "shell/Log.h"
#include "shell/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <initializer_list>
#include <optional>
#include <vector>

namespace storemill::store {

namespace {

using FT = FieldType;

QString PrefsTable() {
    return QString::fromUtf8(kPreferencesTable);
}

QVariant Str(const char* text) {
    // Converts a UTF-8 literal into a QString variant, so defaults and row values carry text
    // rather than a char pointer.
    return QVariant(QString::fromUtf8(text));
}

FieldDef Def(const QString& name, FieldType type, const QVariant& defaultValue = QVariant()) {
    // A field definition with the given default; the two remaining FieldDef members are fixed at 0
    // and false.
    return FieldDef{name, type, defaultValue, 0, false};
}

// Schema changes on [preferences], the fields named through the field table.
void Add(Database& db, Pref field, FieldType type, const QVariant& defaultValue = QVariant()) {
    // The column is named through PrefName, which is the same name RowValues uses when the row is
    // written.
    db.AddColumn(PrefsTable(), Def(PrefName(field), type, defaultValue));
}
// Adds each listed field with no default value.
void Add(Database& db, std::initializer_list<Pref> fields, FieldType type) {
    for (const Pref field : fields)
        Add(db, field, type);
}
// For columns the current field table does not name, such as the CGI flag that To080 adds and
// To090 drops again.
void AddRetired(Database& db, RetiredPref field, FieldType type, const QVariant& defaultValue = QVariant()) {
    db.AddColumn(PrefsTable(), Def(RetiredPrefName(field), type, defaultValue));
}
void Rename(Database& db, RetiredPref from, Pref to) {
    // A rename keeps the stored values, so the old column's contents carry over to the new field.
    db.RenameColumn(PrefsTable(), RetiredPrefName(from), PrefName(to));
}
void Drop(Database& db, RetiredPref field) {
    db.DropColumn(PrefsTable(), RetiredPrefName(field));
}
void Drop(Database& db, Pref field) {
    db.DropColumn(PrefsTable(), PrefName(field));
}
void SetDefault(Database& db, Pref field, const QVariant& value) {
    // Changes only the column's default; the existing row is updated through RowValues.
    db.SetColumnDefault(PrefsTable(), PrefName(field), value);
}

// The values a step writes into the preferences row, besides the version.
class RowValues {
public:
    // Keyed by the same column name the field was added under, so WriteRow reaches the right
    // column.
    void Set(Pref field, const QVariant& value) { m_row.Set(PrefName(field), value); }
    void Set(RetiredPref field, const QVariant& value) { m_row.Set(RetiredPrefName(field), value); }
    // Each field set to the default the step gave it.
    void SetDefaults(const std::vector<std::pair<Pref, QVariant>>& fields) {
        for (const auto& [field, value] : fields)
            Set(field, value);
    }
    // WriteRow takes the collected row from here.
    Row& Fields() { return m_row; }

private:
    Row m_row;
};

// Texts added with defaults, which the step also writes into the row.
void AddTextsWithDefaults(Database& db, RowValues& values,
                          const std::vector<std::pair<Pref, QVariant>>& fields) {
    // One list supplies both each column default and the value written into the existing row, so
    // the two cannot differ.
    for (const auto& [field, value] : fields)
        Add(db, field, FT::Text, value);
    values.SetDefaults(fields);
}

// A value carried from a field of one type into one of another; Null stays Null.
QVariant AsDouble(const QVariant& value) {
    if (IsNullValue(value))
        return QVariant();
    // The value is converted by Row's Double accessor, the way a field read from the database
    // would be.
    Row row;
    row.Set(QStringLiteral("value"), value);
    return row.Double(QStringLiteral("value"));
}

// One step of the chain. before is the preferences row as the step found it.
struct Step {
    // The catalog version this step starts from, spelled with three digits; FindStep compares it
    // as an integer.
    const char* from;
    // Written into the Version field and set as that column's new default.
    const char* to;
    const char* logTo;  // the new version as the log line spells it
    // Set only for the first three steps. When set, the user sees an information message before
    // the step runs.
    const char* notice; // the version the information message names, or none
    // Changes the schema and adds row values; before is an empty Row when the preferences table
    // has no rows.
    void (*apply)(Database& db, const Row& before, RowValues& values);
    // Work that comes after the row is written.
    void (*finish)(Database& db) = nullptr;
};

// The products table name, used by the steps that change product columns.
const QString kProducts = QString::fromUtf8(kProductsTable);

void To070(Database& db, const Row&, RowValues& values) {
    // Colour, margin, layout and pop-up fields are added without defaults.
    Add(db,
        {Pref::ColorBackground, Pref::ColorText, Pref::ColorAlink, Pref::ColorVlink, Pref::ColorLink,
         Pref::MarginTop, Pref::MarginLeft},
        FT::Long);
    Add(db, {Pref::MarginUseTop, Pref::MarginUseLeft, Pref::PreferencesNavVertical}, FT::Boolean);
    Add(db, Pref::PreferencesSet, FT::Boolean, false);
    Add(db, Pref::PreferencesWelcomeMessage, FT::Memo);
    Add(db,
        {Pref::PopUpTextStorefrontHeader, Pref::PopUpTextCategoryHeader, Pref::PopUpTextSubCategoryHeader,
         Pref::PopUpTextProductHeader, Pref::PopUpTextGoTop},
        FT::Text);
    // The three renames keep the old image fields' values under their new names, while the
    // full-details icon column is dropped outright.
    Rename(db, RetiredPref::ImagesReturnToCategory, Pref::ImagesAddToCartLarge);
    Rename(db, RetiredPref::ImagesReturnToSubCategory, Pref::ImagesProductNew);
    Rename(db, RetiredPref::ImagesPhotoAvailableIcon, Pref::ImagesGoTop);
    Drop(db, RetiredPref::ImagesFullDetailsIcon);
    // PreferencesSet is written as false, as several later steps also do.
    values.Set(Pref::PreferencesSet, false);
}

void To080(Database& db, const Row&, RowValues& values) {
    Add(db, {Pref::PublishRemoteServer, Pref::PublishLoginName, Pref::PublishPassword}, FT::Text);
    Add(db, Pref::PublishDeleteUnreferenced, FT::Boolean, true);
    Add(db, Pref::PublishUpdateChanged, FT::Boolean, true);
    Add(db, {Pref::PublishTimeZoneOffset, Pref::PublishTolerance}, FT::Long);
    Add(db, Pref::PublishAutoConnect, FT::Boolean, false);
    Add(db, Pref::PublishAutoConnectWait, FT::Long);
    Add(db, Pref::PublishAutoConnectSession, FT::Text);
    Add(db, Pref::PublishOnlyStMillFiles, FT::Boolean, false);
    Add(db,
        {Pref::PublishPathToCatalogHTML, Pref::ServerPathToHTML, Pref::ServerURLToHTML,
         Pref::ServerPathToCatalogCGI, Pref::ServerURLToCatalogCGI, Pref::ServerPathToSecureCGI,
         Pref::ServerURLToSecureCGI},
        FT::Text);
    Add(db, Pref::InternationalSymbolAfterValue, FT::Boolean, false);
    Add(db, Pref::OrderSalesTaxChargeFrom, FT::Text);
    Add(db, Pref::OrderFormStatement, FT::Memo);
    Add(db, Pref::OrderEnableShipping, FT::Boolean, false);
    Add(db, Pref::OrderEnableSalesTax, FT::Boolean, false);
    Add(db, Pref::OrderSalesTaxRelatedField, FT::Text, Str("State"));
    AddRetired(db, RetiredPref::ServerInitializeCGI, FT::Boolean, false);
    // The default is set on the old column before the rename, so the renamed currency symbol
    // column keeps "$" as its default.
    db.SetColumnDefault(PrefsTable(), RetiredPrefName(RetiredPref::OrderCurrencySymbol), Str("$"));
    Rename(db, RetiredPref::OrderCurrencySymbol, Pref::InternationalCurrencySymbol);
    Drop(db, RetiredPref::OrderURLToCGI);
    Drop(db, RetiredPref::OrderSecureServerURL);
    Drop(db, RetiredPref::OrderURLToWebsite);
    // The order form table as it was first created; "Pre Order Form Field" comes with 099.
    db.CreateTable(TableDef{
        QString::fromUtf8(kOrderFormFieldsTable),
        {Def(QStringLiteral("Order"), FT::Long), Def(QStringLiteral("Group Divider"), FT::Boolean, false),
         Def(QStringLiteral("Field Name"), FT::Text), Def(QStringLiteral("Name"), FT::Text),
         Def(QStringLiteral("Max Length"), FT::Long, 45), Def(QStringLiteral("Size"), FT::Long, 30),
         Def(QStringLiteral("Required"), FT::Boolean, false),
         Def(QStringLiteral("Password Field"), FT::Boolean, false)}});
    // Fills the order form table right after it is created with the columns this version had.
    WriteStandardOrderFormFields(db);
    db.CreateTable(
        TableDef{QString::fromUtf8(kShippingTable),
                 {Def(QStringLiteral("Value Low"), FT::Double), Def(QStringLiteral("Value High"), FT::Double),
                  Def(QStringLiteral("Shipping Amount"), FT::Double),
                  Def(QStringLiteral("Percentage"), FT::Boolean, false)}});
    values.Set(Pref::PreferencesSet, false);
    // The existing row gets false here although the column default added above is true; To097
    // later changes that default to false.
    values.Set(Pref::PublishDeleteUnreferenced, false);
    values.Set(Pref::PublishUpdateChanged, true);
    values.Set(RetiredPref::ServerInitializeCGI, true);
    values.Set(Pref::OrderSalesTaxRelatedField, Str("State"));
    values.Set(Pref::PublishTolerance, 5);
    values.Set(Pref::InternationalCurrencySymbol, Str("$"));
}

void To081(Database& db, const Row&, RowValues& values) {
    Add(db, Pref::ServerTruePathToCatHTML, FT::Text);
    values.Set(Pref::PreferencesSet, false);
}

void To082(Database&, const Row&, RowValues& values) {
    // The schema is unchanged; the step writes only the version and PreferencesSet.
    values.Set(Pref::PreferencesSet, false);
}

void To090(Database& db, const Row&, RowValues& values) {
    // Drops the column that To080 added as a retired field.
    Drop(db, RetiredPref::ServerInitializeCGI);
    Add(db, {Pref::ServerType, Pref::ServerScriptName}, FT::Text);
    Add(db, Pref::ServerForceCGIUpdate, FT::Boolean, true);
    values.Set(Pref::PreferencesSet, false);
    values.Set(Pref::ServerForceCGIUpdate, true);
}

void To091(Database& db, const Row&, RowValues& values) {
    db.AddColumn(kProducts, Def(QStringLiteral("Image Placement"), FT::Text, Str("Right")));
    db.AddColumn(kProducts, Def(QStringLiteral("Image Quality"), FT::Long, 75));
    db.AddColumn(kProducts, Def(QStringLiteral("Label As New"), FT::Boolean, false));
    // The new product columns get their values through UpdateRows with an empty condition; these
    // are the same values as their defaults.
    db.UpdateRows(kProducts,
                  Row{{QStringLiteral("Image Placement"), Str("Right")},
                      {QStringLiteral("Image Quality"), 75},
                      {QStringLiteral("Label As New"), false}},
                  QString());
    Add(db, Pref::ImageStoreQuality, FT::Long, 128);
    // Both the column default and the row value are 128; To120 later lowers both to 64.
    values.Set(Pref::ImageStoreQuality, 128);
}

void To095(Database& db, const Row&, RowValues& values) {
    Add(db, Pref::PreferencesSortCatsAlphabetically, FT::Boolean, true);
    Add(db, Pref::PreferencesSortSubCatsAlphabetically, FT::Boolean, true);
    values.Set(Pref::PreferencesSortCatsAlphabetically, true);
    values.Set(Pref::PreferencesSortSubCatsAlphabetically, true);
}

void To096(Database& db, const Row&, RowValues& values) {
    Add(db, Pref::InternationalWeightUnits, FT::Text);
    values.Set(Pref::PreferencesForceItemPageUpdate, true);
    values.Set(Pref::InternationalWeightUnits, Str("Lbs"));
}

void To097(Database& db, const Row&, RowValues& values) {
    AddTextsWithDefaults(db, values,
                         {{Pref::PreferencesPerlPath, Str("/usr/bin/perl")},
                          {Pref::PreferencesSendmailPath, Str("/usr/lib/sendmail")}});
    // Only the default changes; the existing row keeps its stored value.
    SetDefault(db, Pref::PublishDeleteUnreferenced, false);
    // Both category tables gain Label As New with a default of true, unlike the products' false
    // from To091.
    for (const char* table : {kCategoriesTable, kSubCategoriesTable})
        db.AddColumn(QString::fromUtf8(table), Def(QStringLiteral("Label As New"), FT::Boolean, true));
    values.Set(Pref::ServerForceCGIUpdate, true);
}

void To098(Database& db, const Row&, RowValues& values) {
    AddTextsWithDefaults(
        db, values, {{Pref::ServerNTPathToCatalog, Str("c:\\")}, {Pref::ServerNTPathToCGI, Str("c:\\")}});
    values.Set(Pref::ServerForceCGIUpdate, true);
}

void To099(Database& db, const Row&, RowValues& values) {
    Add(db, Pref::PreferencesDisplaySearchForm, FT::Boolean, true);
    Add(db, Pref::PreferencesSearchFormOrientationVertical, FT::Boolean, false);
    Add(db, Pref::PreferencesAutoLabelAsNew, FT::Boolean, false);
    Add(db, Pref::PreferencesDisplaySKUOnCategoryPages, FT::Boolean, false);
    Add(db, Pref::PreferencesDisplayWeightOnCategoryPages, FT::Boolean, false);
    Add(db, Pref::OrderUsePaymentProcessor, FT::Boolean, false);
    Add(db, {Pref::OrderProcessorToUse, Pref::OrderProcessorLoginName}, FT::Text);
    Add(db, Pref::OrderInitialFormStatement, FT::Text, Str(""));
    Add(db, Pref::PreferencesSearchFormStatement, FT::Text, Str("Search Our Site:"));
    Add(db, Pref::OrderFormSubmitThankYou, FT::Memo,
        Str("Thank your for ordering from our catalog your order has been received and will be "
            "processed soon."));
    // Adds the column that the order form table created in To080 lacked, with no default.
    db.AddColumn(QString::fromUtf8(kOrderFormFieldsTable),
                 Def(QStringLiteral("Pre Order Form Field"), FT::Boolean));
    values.Set(Pref::ServerForceCGIUpdate, true);
    values.Set(Pref::PreferencesSearchFormStatement, Str("Search Our Site:"));
    values.Set(Pref::OrderInitialFormStatement, Str(""));
    values.Set(Pref::OrderUsePaymentProcessor, false);
    values.Set(Pref::OrderFormSubmitThankYou,
               Str("Thank your for ordering from our catalog, your order has been received and will be "
                   "processed soon."));
    values.Set(Pref::PreferencesSearchFormOrientationVertical, false);
}

void To100(Database& db, const Row& before, RowValues& values) {
    // Both fields change their type: their values are read first and written back.
    const QVariant salesTax = before.Value(PrefName(Pref::OrderSalesTaxPercentage));
    const QVariant initialStatement = before.Value(PrefName(Pref::OrderInitialFormStatement));
    const QVariant loginName = before.Value(PrefName(Pref::OrderProcessorLoginName));
    // The reads above must stay before these drops, which discard the stored values; the fields
    // come back as Memo and Double.
    Drop(db, Pref::OrderSalesTaxPercentage);
    Drop(db, Pref::OrderInitialFormStatement);
    Add(db, Pref::UseTrivexSecureServer, FT::Boolean, false);
    Add(db, Pref::OrderInitialFormStatement, FT::Memo);
    Add(db, Pref::OrderSalesTaxPercentage, FT::Double);
    Add(db, Pref::TextLabelSize, FT::Text, Str("3"));
    Add(db, Pref::TextDescriptionSize, FT::Text, Str("2"));
    Add(db, Pref::AuthorizeNetVersion, FT::Text, Str("3"));
    Add(db, Pref::OrderTrivexSecureRedirect, FT::Text, Str(""));
    Add(db, Pref::OrderTrivexEncrypt, FT::Boolean, true);
    // Changes the defaults of three fields that already exist.
    SetDefault(db, Pref::OrderProcessorLoginName, Str("testing"));
    SetDefault(db, Pref::OrderAcceptVisa, true);
    SetDefault(db, Pref::OrderAcceptChecks, false);
    // Sales tax is carried over as a double, and a Null stays Null.
    values.Set(Pref::OrderSalesTaxPercentage, AsDouble(salesTax));
    values.Set(Pref::OrderInitialFormStatement, initialStatement);
    // The login name is replaced only when it is Null or empty: "shop" stays as it is, while ""
    // becomes "testing".
    if (IsNullValue(loginName) || loginName.toString().isEmpty())
        values.Set(Pref::OrderProcessorLoginName, Str("testing"));
    values.Set(Pref::OrderTrivexSecureRedirect, Str(""));
    values.Set(Pref::UseTrivexSecureServer, false);
    values.Set(Pref::AuthorizeNetVersion, Str("2.5"));
    values.Set(Pref::TextDescriptionSize, Str("2"));
    values.Set(Pref::TextLabelSize, Str("2"));
    values.Set(Pref::PreferencesSet, false);
    values.Set(Pref::ServerForceCGIUpdate, true);
    values.Set(Pref::OrderAcceptVisa, true);
    values.Set(Pref::OrderAcceptChecks, false);
    values.Set(Pref::OrderTrivexEncrypt, true);
}

void To101(Database& db, const Row&, RowValues& values) {
    // Cookies default to on. The fifteen cart and order texts below get English defaults both as
    // column defaults and in the row.
    Add(db, Pref::OrderUseCookies, FT::Boolean, true);
    values.Set(Pref::OrderUseCookies, true);
    AddTextsWithDefaults(db, values,
                         {{Pref::InternationalItemText, Str("Item")},
                          {Pref::InternationalWeightText, Str("Weight")},
                          {Pref::InternationalOptionsText, Str("Options")},
                          {Pref::InternationalUnitPriceText, Str("Unit Price")},
                          {Pref::InternationalQuantityText, Str("Quantity")},
                          {Pref::InternationalSubTotalText, Str("Subtotal")},
                          {Pref::InternationalTotalText, Str("Total")},
                          {Pref::InternationalGrandTotalText, Str("Grand Total")},
                          {Pref::InternationalProceedWithOrderText, Str("Proceed With Order")},
                          {Pref::InternationalSubmitOrderText, Str("Submit Order")},
                          {Pref::InternationalChangeQuantityText, Str("Change Quantity")},
                          {Pref::InternationalDeleteItemsText, Str("Delete Items")},
                          {Pref::InternationalContinueShoppingText, Str("Continue Shopping")},
                          {Pref::InternationalReturnToFrontPageText, Str("Return To FrontPage")},
                          {Pref::InternationalPurchaseNowText, Str("Purchase Now")}});
}

void To102(Database& db, const Row&, RowValues& values) {
    AddTextsWithDefaults(db, values,
                         {{Pref::InternationalNewQuantity, Str("New Quantity")},
                          {Pref::InternationalDeleteItemsHeader, Str("Delete Items")},
                          {Pref::InternationalShipping, Str("Shipping")},
                          {Pref::InternationalSalesTax, Str("Sales Tax")},
                          {Pref::InternationalSubmitQuantityChange, Str("Submit Quantity Change")},
                          {Pref::InternationalSubmitDeletion, Str("Submit Deletion")}});
}

void To103(Database& db, const Row&, RowValues& values) {
    // An Integer column with a default of 10. The row also rewrites the delete header text that
    // To102 added.
    Add(db, Pref::OrderCartsDays, FT::Integer, 10);
    values.Set(Pref::OrderCartsDays, 10);
    values.Set(Pref::InternationalDeleteItemsHeader, Str("Delete Items"));
    values.Set(Pref::PreferencesForceItemPageUpdate, true);
    values.Set(Pref::PreferencesSet, false);
    values.Set(Pref::ServerForceCGIUpdate, true);
}

void To110(Database& db, const Row&, RowValues& values) {
    Add(db, Pref::AuthorizeNetOptional, FT::Memo, Str(""));
    values.Set(Pref::AuthorizeNetOptional, Str(""));
    values.Set(Pref::ServerForceCGIUpdate, true);
}

void To120(Database& db, const Row&, RowValues& values) {
    // Lowers the image quality from To091's 128 to 64, both for new rows and for the existing one.
    SetDefault(db, Pref::ImageStoreQuality, 64);
    values.Set(Pref::ImageStoreQuality, 64);
    values.Set(Pref::ServerForceCGIUpdate, true);
}

// Shared by the 120→130 and 130→131 steps, which change nothing but the version and the CGI update
// flag.
void ForceCGIUpdate(Database&, const Row&, RowValues& values) {
    values.Set(Pref::ServerForceCGIUpdate, true);
}

void To132(Database& db, const Row&, RowValues& values) {
    Add(db, Pref::PreferencesImageEditor, FT::Text);
    values.Set(Pref::PreferencesImageEditor, Str(""));
}

void To140(Database& db, const Row& before, RowValues& values) {
    // The offset becomes a double so that half-hour zones can be written.
    const QVariant offset = before.Value(PrefName(Pref::PublishTimeZoneOffset));
    // Renamed rather than dropped so that the new Double column can take the name. The old column
    // remains until DropOldPTZO runs after the row is written.
    db.RenameColumn(PrefsTable(), PrefName(Pref::PublishTimeZoneOffset),
                    RetiredPrefName(RetiredPref::OldPTZO));
    Add(db, Pref::OrderTaxAfterShipping, FT::Boolean, true);
    Add(db, Pref::PublishTimeZoneOffset, FT::Double, 0.0);
    // Item weights become doubles too, every value carried over.
    const QString oldWeight = QStringLiteral("Old Weight");
    // Weight is converted in SQL: rename the column, add a Double column, copy the values with
    // CAST, then drop the old one. The copy must come before the drop, or the weights are lost.
    db.RenameColumn(kProducts, QStringLiteral("Weight"), oldWeight);
    db.AddColumn(kProducts, Def(QStringLiteral("Weight"), FT::Double, 0.0));
    db.Execute(QStringLiteral("UPDATE ") + QuoteName(kProducts) + QStringLiteral(" SET [Weight] = CAST(") +
               QuoteName(oldWeight) + QStringLiteral(" AS REAL)"));
    db.DropColumn(kProducts, oldWeight);
    // The offset read from before is written as a double, so -5 becomes -5.0.
    values.Set(Pref::PublishTimeZoneOffset, AsDouble(offset));
    values.Set(Pref::OrderTaxAfterShipping, false);
    values.Set(Pref::ServerForceCGIUpdate, true);
}

// The finish of the 140 step, run after WriteRow and before the commit.
void DropOldPTZO(Database& db) {
    Drop(db, RetiredPref::OldPTZO);
}

void To150(Database& db, const Row&, RowValues& values) {
    // Fields that came after the other steps were written (the publisher's
    // transport and permission choices, the SFTP login, the order records and
    // billing settings): a catalog of every earlier version gets them here,
    // with the defaults a new catalog has.
    const QStringList columns = db.ColumnNames(PrefsTable());
    // Column names are compared without regard to case, so a field already present in another case
    // is not added twice. Each missing field is created as PrefColumn defines it.
    for (const PrefField& field : PreferenceFieldTable()) {
        if (!columns.contains(field.name, Qt::CaseInsensitive))
            db.AddColumn(PrefsTable(), PrefColumn(field.id));
    }
    values.Set(Pref::ServerForceCGIUpdate, true);
}

const std::vector<Step>& Steps() {
    // Each from equals the previous step's to, so a catalog at any from version can reach 150 step
    // by step. The log spells version 100 as "1", and only the 132→140 step has a finish.
    static const std::vector<Step> steps = {
        {"060", "070", "070", "0.70", To070},
        {"070", "080", "080", "0.80", To080},
        {"080", "081", "081", "0.81", To081},
        {"081", "082", "082", nullptr, To082},
        {"082", "090", "090", nullptr, To090},
        {"090", "091", "091", nullptr, To091},
        {"091", "095", "095", nullptr, To095},
        {"095", "096", "096", nullptr, To096},
        {"096", "097", "097", nullptr, To097},
        {"097", "098", "098", nullptr, To098},
        {"098", "099", "099", nullptr, To099},
        {"099", "100", "1", nullptr, To100},
        {"100", "101", "101", nullptr, To101},
        {"101", "102", "102", nullptr, To102},
        {"102", "103", "103", nullptr, To103},
        {"103", "110", "110", nullptr, To110},
        {"110", "120", "120", nullptr, To120},
        {"120", "130", "130", nullptr, ForceCGIUpdate},
        {"130", "131", "131", nullptr, ForceCGIUpdate},
        {"131", "132", "132", nullptr, To132},
        {"132", "140", "140", nullptr, To140, DropOldPTZO},
        {"140", "150", "150", nullptr, To150},
    };
    return steps;
}

// The step starting at version; the driver compares the integer values.
const Step* FindStep(const QString& version) {
    bool ok = false;
    // Integer comparison lets " 60" and "060" both find the 060 step. A non-number, or a version
    // that no step starts at, such as "150", gives nullptr.
    const int value = version.trimmed().toInt(&ok);
    if (!ok)
        return nullptr;
    for (const Step& step : Steps()) {
        if (QString::fromLatin1(step.from).toInt() == value)
            return &step;
    }
    return nullptr;
}

// Writes the step's values into the first preferences row (adding one when
// the table is empty, which then takes the field defaults besides).
void WriteRow(Database& db, const Row& values) {
    const QString table = QuoteName(PrefsTable());
    // min(rowid) returns one row even for an empty table, with first Null, which is why both
    // checks are needed.
    const std::optional<Row> first =
        db.QueryFirst({QStringLiteral("SELECT min(rowid) AS first FROM ") + table, {}});
    if (!first || first->IsNull(QStringLiteral("first")))
        db.InsertRow(PrefsTable(), values);
    else
        db.UpdateRows(PrefsTable(), values, QStringLiteral("rowid = ?"),
                      {first->Int(QStringLiteral("first"))});
}

} // namespace

const QStringList& UpgradeStartVersions() {
    // Built once, in step order, from "060" to "140".
    static const QStringList versions = [] {
        QStringList list;
        for (const Step& step : Steps())
            list << QString::fromLatin1(step.from);
        return list;
    }();
    return versions;
}

QString UpgradeBackupPath(const QString& path, const QString& version) {
    // The backup sits beside the catalog: version "099" for a catalog whose stem is "shop" gives
    // "099shop.bak".
    return QFileInfo(path).dir().filePath(version + CatalogFileStem(path) + QStringLiteral(".bak"));
}

shell::Status CanUpgradeCatalog(const QString& path, const QString& version) {
    // Any version that FindStep accepts can be upgraded; any other gets a refusal naming that
    // version.
    if (FindStep(version))
        return shell::Done();
    return CatalogRefusal(
        path, QStringLiteral("This catalog was created with an older version of Storemill "
                             "(catalog version ") +
                  version + QStringLiteral(") and can not be upgraded by this version of Storemill."));
}

shell::Status UpgradeCatalog(const QString& path, const QString& version) {
    const Step* step = FindStep(version);
    if (!step)
        return CanUpgradeCatalog(path, version);
    const QString to = QString::fromLatin1(step->to);

    const QString backup = UpgradeBackupPath(path, version);
    // An old backup of the same version is removed first, because QFile::copy does not overwrite
    // an existing file.
    if (QFile::exists(backup))
        QFile::remove(backup);
    // The catalog is not touched unless the backup was written.
    if (!QFile::copy(path, backup))
        return CatalogRefusal(path, QStringLiteral("Before upgrading it from version ") + version +
                                        QStringLiteral(" a copy of it could not be written to ") + backup +
                                        QStringLiteral("; the catalog was not changed."));

    shell::WriteLog(QStringLiteral("Updating ") + path + QStringLiteral(" from version ") + version +
                        QStringLiteral(" to verion ") + QString::fromLatin1(step->logTo),
                    shell::LogLevel::ErrorsOnly);
    if (step->notice)
        shell::ShowMessage(QStringLiteral("Your database will now be updated to version ") +
                               QString::fromLatin1(step->notice),
                           QStringLiteral("Old Database Format Detected"), shell::Icon::Information);

    try {
        Database db(path, Database::Mode::ReadWrite);
        // The whole step is one transaction: a step that fails leaves the file
        // as the backup holds it, never half upgraded.
        Transaction transaction(db);
        // The row as it was before any change, read ahead of apply so that To100 and To140 can
        // carry values across dropped or renamed columns.
        const std::optional<Row> before = db.QueryFirst(PreferencesRows());
        RowValues values;
        // Version is set here, before apply; the steps never set it themselves.
        values.Set(Pref::Version, to);
        step->apply(db, before ? *before : Row(), values);
        // The Version column default moves to the new version as well.
        SetDefault(db, Pref::Version, to);
        // The row is updated, or inserted, before finish runs, so finish can drop a column the row
        // no longer needs.
        WriteRow(db, values.Fields());
        if (step->finish)
            step->finish(db);
        transaction.Commit();
    } catch (const DatabaseError& error) {
        return CatalogRefusal(path, QStringLiteral("Upgrading it from version ") + version +
                                        QStringLiteral(" to version ") + to + QStringLiteral(" failed (") +
                                        error.Message() +
                                        QStringLiteral("). The catalog was left as it was before this step; "
                                                       "a copy of it as it was is in ") +
                                        backup + u'.');
    }
    return shell::Done();
}

} // namespace storemill::store
