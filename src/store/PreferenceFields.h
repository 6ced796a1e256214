#pragma once

#include "Database.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

// Every field of the catalog's preferences record, spelled once: its name as
// catalogs carry it, its type and its default. The schema, the preferences
// record, the generator and the preferences forms all name fields through Pref.
namespace storemill::store {

// X(Id, "Field name", FieldType, default); the default is Str("text"), a
// number, true/false or NoDefault.
// clang-format off
#define STOREMILL_PREFERENCE_FIELDS(X) \
    /* Identity and state */ \
    X(Version, "Version", Text, Str(kSchemaVersion)) \
    X(PreferencesSet, "Preferences Set", Boolean, false) \
    X(PreferencesForceItemPageUpdate, "Preferences force item page update", Boolean, false) \
    X(ServerForceCGIUpdate, "Server Force CGI Update", Boolean, true) \
    X(StoreName, "Store Name", Text, Str("")) \
    X(AdminEmail, "Admin Email", Text, Str("")) \
    X(OrderEmail, "Order Email", Text, Str("")) \
    X(CompanyName, "Company Name", Text, Str("")) \
    X(CompanyAddress, "Company Address", Text, Str("")) \
    X(CompanyAddress2, "Company Address 2", Text, Str("")) \
    X(CompanyCity, "Company City", Text, Str("")) \
    X(CompanyStateProvince, "Company State - Province", Text, Str("")) \
    X(CompanyZipCode, "Company Zip Code", Text, Str("")) \
    X(CompanyCountry, "Company Country", Text, Str("")) \
    X(CompanyPhone, "Company Phone", Text, Str("")) \
    X(CompanyFax, "Company Fax", Text, Str("")) \
    X(HTMLFile, "HTML File", Text, NoDefault) \
    X(ImagesPathToThemeDir, "Images Path To Theme Dir", Text, NoDefault) \
    /* Page appearance */ \
    X(ColorBackground, "Color Background", Long, NoDefault) \
    X(ColorText, "Color Text", Long, NoDefault) \
    X(ColorLink, "Color Link", Long, NoDefault) \
    X(ColorVlink, "Color Vlink", Long, NoDefault) \
    X(ColorAlink, "Color Alink", Long, NoDefault) \
    X(MarginTop, "Margin Top", Long, NoDefault) \
    X(MarginLeft, "Margin Left", Long, NoDefault) \
    X(MarginUseTop, "Margin Use Top", Boolean, NoDefault) \
    X(MarginUseLeft, "Margin Use Left", Boolean, NoDefault) \
    X(PreferencesNavVertical, "Preferences NavVertical", Boolean, NoDefault) \
    X(PreferencesWelcomeMessage, "Preferences Welcome Message", Memo, NoDefault) \
    X(PopUpTextStorefrontHeader, "PopUp Text Storefront Header", Text, NoDefault) \
    X(PopUpTextCategoryHeader, "PopUp Text Category Header", Text, NoDefault) \
    X(PopUpTextSubCategoryHeader, "PopUp Text SubCategory Header", Text, NoDefault) \
    X(PopUpTextProductHeader, "PopUp Text Product Header", Text, NoDefault) \
    X(PopUpTextGoTop, "PopUp Text GoTop", Text, NoDefault) \
    X(TextLabelSize, "Text Label Size", Text, Str("3")) \
    X(TextDescriptionSize, "Text Description Size", Text, Str("2")) \
    X(ImagesStoreFrontHeader, "Images Store Front Header", Text, Str("index_ghead.gif")) \
    X(ImagesStoreFrontBackground, "Images Store Front Background", Text, Str("index_back.gif")) \
    X(ImagesCategoryHeader, "Images Category Header", Text, Str("cat_ghead.gif")) \
    X(ImagesCategoryBackground, "Images Category Background", Text, Str("cat_back.gif")) \
    X(ImagesSubCategoryHeader, "Images Sub Category Header", Text, Str("subcat_ghead.gif")) \
    X(ImagesSubCategoryBackground, "Images Sub Category Background", Text, Str("subcat_back.gif")) \
    X(ImagesProductHeader, "Images Product Header", Text, Str("item_ghead.gif")) \
    X(ImagesProductBackground, "Images Product Background", Text, Str("item_back.gif")) \
    X(ImagesAddCart, "Images Add Cart", Text, Str("addcart.gif")) \
    X(ImagesAddToCartLarge, "Images Add To Cart Large", Text, Str("addcartlg.gif")) \
    X(ImagesViewCart, "Images View Cart", Text, Str("viewcart.gif")) \
    X(ImagesCheckOut, "Images Check Out", Text, Str("checkout.gif")) \
    X(ImagesReturnToStoreFront, "Images Return To Store Front", Text, Str("gostorefront.gif")) \
    X(ImagesProductNew, "Images Product New", Text, Str("new.gif")) \
    X(ImagesGoTop, "Images GoTop", Text, Str("gotop.gif")) \
    /* Listing and display options */ \
    X(PreferencesCategoryDisplayFormat, "Preferences category display format", Text, Str("Table")) \
    X(PreferencesSubcategoryDisplayFormat, "Preferences Subcategory display format", Text, Str("List")) \
    X(PreferencesNumberOfColumns, "Preferences number of columns", Integer, 2) \
    X(PreferencesNumberOfSubcatColumns, "Preferences number of subcat columns", Integer, 2) \
    X(PreferencesStorefrontCatDescription, "Preferences storefront cat description", Boolean, true) \
    X(PreferencesSubcatnamesOnStorefront, "Preferences subcatnames on storefront", Boolean, false) \
    X(PreferencesCatpageSubcatDescription, "Preferences catpage subcat description", Boolean, true) \
    X(PreferencesItemNamesOnSubcatPage, "Preferences item names on subcat page", Boolean, true) \
    X(PreferencesDisplayThumbnail, "Preferences display thumbnail", Boolean, true) \
    X(PreferencesItemThumbnailMaxWidth, "Preferences item thumbnail max width", Integer, 100) \
    X(PreferencesItemThumbnailMaxHeight, "Preferences item thumbnail max height", Integer, 100) \
    X(PreferencesItemImageMaxWidth, "Preferences item image  max width", Integer, 300) \
    X(PreferencesItemImageMaxHeight, "Preferences item image  max height", Integer, 300) \
    X(PreferencesResampleItemImages, "Preferences resample item images", Boolean, true) \
    X(PreferencesDisplaySku, "Preferences display sku", Boolean, true) \
    X(PreferencesDisplayWeight, "Preferences display weight", Boolean, false) \
    X(PreferencesDisplaySKUOnCategoryPages, "Preferences Display SKU On Category Pages", Boolean, false) \
    X(PreferencesDisplayWeightOnCategoryPages, "Preferences Display Weight On Category Pages", Boolean, false) \
    X(PreferencesSortCatsAlphabetically, "Preferences Sort Cats Alphabetically", Boolean, true) \
    X(PreferencesSortSubCatsAlphabetically, "Preferences Sort Sub Cats Alphabetically", Boolean, true) \
    X(PreferencesAutoLabelAsNew, "Preferences Auto Label As New", Boolean, false) \
    X(PreferencesDisplaySearchForm, "Preferences Display Search Form", Boolean, true) \
    X(PreferencesSearchFormOrientationVertical, "Preferences Search Form Orientation Vertical", Boolean, false) \
    X(PreferencesSearchFormStatement, "Preferences Search Form Statement", Text, Str("Search Our Site:")) \
    X(PreferencesMETADescription, "Preferences META description", Text, Str("")) \
    X(PreferencesMETAKeywords, "Preferences META keywords", Text, Str("")) \
    /* Leaving out the program's badge and its words in the META keywords. */ \
    X(PreferencesShowCreatedByBadge, "Preferences Show Created By Badge", Boolean, true) \
    X(PreferencesAddProgramKeywords, "Preferences Add Program Keywords", Boolean, true) \
    /* Images */ \
    X(ImageStoreQuality, "Image Store Quality", Long, 64) \
    X(PreferencesResampleImportedImages, "Preferences resample imported images", Boolean, true) \
    X(PreferencesImportImagesMaxWidth, "Preferences import images max width", Integer, 640) \
    X(PreferencesImportImagesMaxHeight, "Preferences import images max height", Integer, 640) \
    X(PreferencesImageEditor, "Preferences Image Editor", Text, NoDefault) \
    /* Ordering */ \
    X(OrderEnabled, "Order Enabled", Boolean, false) \
    X(OrderFormStatement, "Order Form Statement", Memo, NoDefault) \
    X(OrderInitialFormStatement, "Order Initial Form Statement", Memo, NoDefault) \
    X(OrderFormSubmitThankYou, "Order Form Submit Thank You", Memo, Str("Thank you for ordering from our catalog, your order has been received and will be processed soon.")) \
    X(OrderUseCookies, "Order Use Cookies", Boolean, true) \
    X(OrderCartsDays, "Order Carts Days", Integer, 10) \
    X(OrderAcceptVisa, "Order Accept Visa", Boolean, true) \
    X(OrderAcceptChecks, "Order Accept Checks", Boolean, false) \
    X(OrderShippingCalculationMethod, "order shipping calculation method", Text, Str("price")) \
    X(OrderEnableShipping, "Order Enable Shipping", Boolean, false) \
    X(OrderEnableSalesTax, "Order Enable Sales Tax", Boolean, false) \
    X(OrderSalesTaxPercentage, "Order Sales Tax Percentage", Double, NoDefault) \
    X(OrderSalesTaxChargeFrom, "Order Sales Tax Charge From", Text, NoDefault) \
    X(OrderSalesTaxRelatedField, "Order Sales Tax Related Field", Text, Str("State")) \
    X(OrderTaxAfterShipping, "Order Tax After Shipping", Boolean, true) \
    /* Payment */ \
    X(OrderUsePaymentProcessor, "Order Use Payment Processor", Boolean, false) \
    X(OrderProcessorToUse, "Order Processor To Use", Text, NoDefault) \
    X(OrderProcessorLoginName, "Order Processor Login Name", Text, Str("testing")) \
    X(AuthorizeNetVersion, "AuthorizeNet Version", Text, Str("3")) \
    X(AuthorizeNetOptional, "AuthorizeNet Optional", Memo, Str("")) \
    X(UseTrivexSecureServer, "Use Trivex Secure Server", Boolean, false) \
    X(OrderTrivexSecureRedirect, "Order Trivex Secure Redirect", Text, Str("")) \
    X(OrderTrivexEncrypt, "Order Trivex Encrypt", Boolean, true) \
    /* International texts */ \
    X(InternationalCurrencySymbol, "International Currency Symbol", Text, Str("$")) \
    X(InternationalSymbolAfterValue, "International Symbol After Value", Boolean, false) \
    X(InternationalWeightUnits, "International Weight Units", Text, NoDefault) \
    X(InternationalItemText, "International Item Text", Text, Str("Item")) \
    X(InternationalWeightText, "International Weight Text", Text, Str("Weight")) \
    X(InternationalOptionsText, "International Options Text", Text, Str("Options")) \
    X(InternationalUnitPriceText, "International Unit Price Text", Text, Str("Unit Price")) \
    X(InternationalQuantityText, "International Quantity Text", Text, Str("Quantity")) \
    X(InternationalSubTotalText, "International SubTotal Text", Text, Str("Subtotal")) \
    X(InternationalTotalText, "International Total Text", Text, Str("Total")) \
    X(InternationalGrandTotalText, "International Grand Total Text", Text, Str("Grand Total")) \
    X(InternationalProceedWithOrderText, "International Proceed With Order Text", Text, Str("Proceed With Order")) \
    X(InternationalSubmitOrderText, "International Submit Order Text", Text, Str("Submit Order")) \
    X(InternationalChangeQuantityText, "International Change Quantity Text", Text, Str("Change Quantity")) \
    X(InternationalDeleteItemsText, "International Delete Items Text", Text, Str("Delete Items")) \
    X(InternationalContinueShoppingText, "International Continue Shopping Text", Text, Str("Continue Shopping")) \
    X(InternationalReturnToFrontPageText, "International Return To FrontPage Text", Text, Str("Return To FrontPage")) \
    X(InternationalPurchaseNowText, "International Purchase Now Text", Text, Str("Purchase Now")) \
    X(InternationalNewQuantity, "International New Quantity", Text, Str("New Quantity")) \
    X(InternationalDeleteItemsHeader, "International Delete Items Header", Text, Str("Delete Items")) \
    X(InternationalShipping, "International Shipping", Text, Str("Shipping")) \
    X(InternationalSalesTax, "International Sales Tax", Text, Str("Sales Tax")) \
    X(InternationalSubmitQuantityChange, "International Submit Quantity Change", Text, Str("Submit Quantity Change")) \
    X(InternationalSubmitDeletion, "International Submit Deletion", Text, Str("Submit Deletion")) \
    /* The pages' language (a BCP 47 tag) and the currency's ISO 4217 code */ \
    /* (empty: told by the currency symbol) for search engines. */ \
    X(InternationalLanguage, "International Language", Text, Str("en")) \
    X(InternationalCurrencyCode, "International Currency Code", Text, Str("")) \
    /* Server */ \
    X(ServerType, "Server Type", Text, NoDefault) \
    X(ServerScriptName, "Server Script Name", Text, NoDefault) \
    X(ServerPathToHTML, "Server Path To HTML", Text, NoDefault) \
    X(ServerURLToHTML, "Server URL To HTML", Text, NoDefault) \
    X(ServerPathToCatalogCGI, "Server Path To Catalog CGI", Text, NoDefault) \
    X(ServerURLToCatalogCGI, "Server URL To Catalog CGI", Text, NoDefault) \
    X(ServerPathToSecureCGI, "Server Path To Secure CGI", Text, NoDefault) \
    X(ServerURLToSecureCGI, "Server URL To Secure CGI", Text, NoDefault) \
    X(ServerTruePathToCatHTML, "Server True Path To Cat HTML", Text, NoDefault) \
    X(ServerNTPathToCatalog, "Server NT Path To Catalog", Text, Str("c:\\")) \
    X(ServerNTPathToCGI, "Server NT Path To CGI", Text, Str("c:\\")) \
    X(PreferencesPerlPath, "Preferences Perl Path", Text, Str("/usr/bin/perl")) \
    X(PreferencesSendmailPath, "Preferences Sendmail Path", Text, Str("/usr/lib/sendmail")) \
    /* Order scripts' safety settings (written into stmill.setup, never into a page): */ \
    /* the merchant's certificate on the server, the directory of the order records */ \
    /* (outside the document root; empty: admin/ of the store), the processor's */ \
    /* transaction key that signs the payment hand-off. Older catalogs lack them. */ \
    X(ServerBillingCertificate, "Server Billing Certificate", Text, NoDefault) \
    X(ServerOrderRecordsPath, "Server Order Records Path", Text, NoDefault) \
    X(OrderProcessorTransactionKey, "Order Processor Transaction Key", Text, NoDefault) \
    /* Publishing */ \
    X(PublishRemoteServer, "Publish Remote Server", Text, NoDefault) \
    X(PublishLoginName, "Publish Login Name", Text, NoDefault) \
    X(PublishPassword, "Publish Password", Text, NoDefault) \
    X(PublishPathToCatalogHTML, "Publish Path To Catalog HTML", Text, NoDefault) \
    X(PublishDeleteUnreferenced, "Publish Delete Unreferenced", Boolean, false) \
    X(PublishUpdateChanged, "Publish Update Changed", Boolean, true) \
    X(PublishTimeZoneOffset, "Publish Time Zone Offset", Double, 0.0) \
    X(PublishTolerance, "Publish Tolerance", Long, NoDefault) \
    X(PublishAutoConnect, "Publish Auto Connect", Boolean, false) \
    X(PublishAutoConnectWait, "Publish Auto Connect Wait", Long, NoDefault) \
    X(PublishAutoConnectSession, "Publish Auto Connect Session", Text, NoDefault) \
    X(PublishOnlyStMillFiles, "Publish Only StMill Files", Boolean, false) \
    /* Transport and permission choices of the publisher: "Offered" (Null), */ \
    /* "Required" or "Off"; and whether the order scripts' data directories */ \
    /* are made world-writable (Null or false: only as open as the scripts need). */ \
    X(PublishTLSMode, "Publish TLS Mode", Text, NoDefault) \
    X(PublishWorldWritableDirs, "Publish World Writable Dirs", Boolean, false) \
    /* The publishing protocol: "FTP" (Null) or "SFTP"; and, for SFTP, the */ \
    /* private key file to log in with (Null: the agent or ~/.ssh's usual keys). */ \
    X(PublishProtocol, "Publish Protocol", Text, NoDefault) \
    X(PublishSSHKeyFile, "Publish SSH Key File", Text, NoDefault) \
    /* How many connections the publisher sends files over at once (1 to 8). */ \
    X(PublishConnections, "Publish Connections", Long, 4)

// Fields that catalogs of older versions carry under names this program no
// longer uses: the upgrade chain (Upgrade.cpp) renames or deletes them. They
// are spelled here, once, like the fields above; the type is the one the old
// versions gave them.
#define STOREMILL_RETIRED_PREFERENCE_FIELDS(X) \
    X(ImagesReturnToCategory, "Images Return To Category", Text, NoDefault) \
    X(ImagesReturnToSubCategory, "Images Return To Sub Category", Text, NoDefault) \
    X(ImagesPhotoAvailableIcon, "Images Photo Available Icon", Text, NoDefault) \
    X(ImagesFullDetailsIcon, "Images Full Details Icon", Text, NoDefault) \
    X(OrderCurrencySymbol, "Order currency symbol", Text, NoDefault) \
    X(OrderURLToCGI, "Order URL To CGI", Text, NoDefault) \
    X(OrderSecureServerURL, "Order Secure Server URL", Text, NoDefault) \
    X(OrderURLToWebsite, "Order URL to website", Text, NoDefault) \
    X(ServerInitializeCGI, "Server Initialize CGI", Boolean, false) \
    X(OldPTZO, "Old PTZO", Long, NoDefault)
// clang-format on

enum class Pref : int {
#define STOREMILL_PREF_ID(id, name, type, def) id,
    STOREMILL_PREFERENCE_FIELDS(STOREMILL_PREF_ID)
#undef STOREMILL_PREF_ID
};

struct PrefField {
    Pref id;
    QString name;
    FieldType type;
    QVariant defaultValue; // invalid: the column has no default
};

// The table, in the record's column order.
const std::vector<PrefField>& PreferenceFieldTable();
const PrefField& PrefInfo(Pref field);
// The field's name exactly as catalogs carry it.
const QString& PrefName(Pref field);
// The field with this name, found without regard to case.
std::optional<Pref> FindPref(const QString& name);
// The column definition of the field, for the schema.
FieldDef PrefColumn(Pref field);

// The retired fields, by the names older catalogs carry.
enum class RetiredPref : int {
#define STOREMILL_RETIRED_PREF_ID(id, name, type, def) id,
    STOREMILL_RETIRED_PREFERENCE_FIELDS(STOREMILL_RETIRED_PREF_ID)
#undef STOREMILL_RETIRED_PREF_ID
};
// The retired field's name exactly as older catalogs carry it.
const QString& RetiredPrefName(RetiredPref field);

// Values the single preferences row of a new catalog holds beyond the field
// defaults (colours, units and tolerances the merchant would otherwise find empty).
const std::vector<std::pair<Pref, QVariant>>& NewCatalogPreferenceValues();

} // namespace storemill::store
