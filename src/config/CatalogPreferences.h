#pragma once

#include "PreferencesDraft.h"

#include "shell/Result.h"

#include <QString>

#include <optional>

// The catalog preferences dialog's own tabs (Administration, Shopping Cart,
// Publishing && Server Config) as a form over the working copy of the
// preferences, the checks its OK runs, and the two small dialogs it opens
// itself: the store front page location and the advanced publishing settings.
namespace storemill::config {

// The tabs of the catalog preferences dialog, in their order.
enum PreferencesTab : int {
    kAdministrationTab = 0,
    kPreferencesTab = 1,
    kAppearanceTab = 2,
    kShoppingCartTab = 3,
    kPublishingTab = 4,
};

// Controls a failure names that are not boxes of the form itself: the
// appearance tab's two margin boxes, and the "Order Options..." button,
// behind which the dialog opens the Ordering Options for the merchant.
inline constexpr const char* kTopMarginControl = "TopMarginBox";
inline constexpr const char* kLeftMarginControl = "LeftMarginBox";
inline constexpr const char* kOrderOptionsControl = "cmdOrderOptions";

struct CatalogPreferencesForm {
    // "&Administration"
    QString storeName;            // txtStoreName
    QString adminEmail;           // txtAdminEmail
    QString htmlFile;             // txtHtmlFile (read-only; set by Browse)
    QString companyName;          // txtCompanyName
    QString companyAddress;       // txtCompanyAddress
    QString companyAddress2;      // txtCompanyAddress2
    QString companyCity;          // txtCompanyCity
    QString companyStateProvince; // txtCompanyState
    QString companyZipCode;       // txtCompanyZip
    QString companyCountry;       // txtCompanyCountry
    QString companyPhone;         // txtCompanyPhone
    QString companyFax;           // txtCompanyFax
    // "&Shopping Cart"
    bool orderEnabled = false;    // chkOrderEnabled
    QString orderEmail;           // txtOrderEmail
    bool orderUseCookies = false; // chkUseCookies
    QString cartsDays;            // txtCartsDays, as typed
    bool enableShipping = false;  // chkEnableShipping
    bool enableSalesTax = false;  // chkEnableSalesTax
    // "Publishing && Server Config"
    QString remoteServer; // txtRemoteServer
    QString loginName;    // txtLoginName
    QString password;     // txtPassword
    QString publishPath;  // txtPublishPath: where the catalog pages go
    QString cgiPath;      // txtCgiPath
    QString cgiUrl;       // txtCgiUrl
    QString htmlPath;     // txtHtmlPath: the web site's root directory
    QString htmlUrl;      // txtHtmlUrl
    bool operator==(const CatalogPreferencesForm&) const = default;
};

// The store front page a catalog without one is offered: html/stmill.htm in
// the catalog file's directory.
QString DefaultStoreFrontPath(const QString& catalogPath);

// The form as the dialog opens on the working copy.
CatalogPreferencesForm CatalogPreferencesFrom(const PreferencesDraft& draft, const QString& catalogPath);

// The first failure of the dialog's OK, in the order the checks run. The
// margins and the payment settings are read from the working copy, which
// the appearance tab and the sub-dialogs keep. Creates the missing
// directories of the store front page on the way, as the check of that path
// does.
std::optional<shell::Failure> Validate(const CatalogPreferencesForm& form, const PreferencesDraft& draft);

// Copies a valid form into the working copy in the forms the record keeps,
// marks the preferences as set, and marks every item page for rewriting when
// the cart's links change (no cookies, and the pages move on the server).
void ApplyCatalogPreferences(const CatalogPreferencesForm& form, PreferencesDraft& draft);

// A click of "Enable online ordering for this catalog" or of the cookie box
// changes what the item pages link to.
void MarkItemPagesForUpdate(PreferencesDraft& draft);

// Why a store front page name is refused (trimmed, any case): it would share
// its name with the pages the catalog generates (cat*, subcat*, order*,
// searchresults*). Nothing when the name may be used.
std::optional<shell::Failure> StoreFrontNameProblem(const QString& fileName);

// "Select Path & File Name": where the store front page goes.
struct StorePathForm {
    QString directory; // the directory chosen in the list
    QString fileName;  // txtFileName
    bool operator==(const StorePathForm&) const = default;
};

// The dialog as it opens for the path in the box: its file name and, when
// that directory exists, its directory; otherwise index.htm in the "html"
// directory of the program directory.
StorePathForm StorePathFrom(const QString& currentPath, const QString& appDir);
std::optional<shell::Failure> Validate(const StorePathForm& form);
// The path the box receives: the directory and the trimmed, lower-cased name.
QString StorePathResult(const StorePathForm& form);

// "Remote Publishing": the advanced publishing settings.
struct PublishingAdvancedForm {
    bool deleteUnreferenced = false; // chkDeleteUnreferenced
    bool updateChanged = true;       // chkUpdateChanged
    int tolerance = 5;               // cboTolerance: minutes, 0 to 15
    QString offsetHours;             // txtOffset, as typed
    bool later = false;              // cboEarlierLater: "later" (else "earlier")
    bool sftp = false;               // cboProtocol: "SFTP" (else "FTP")
    QString sshKeyFile;              // txtKeyFile
    int connections = 4;             // spnConnections: files sent at once, 1 to kMaxConnections
    bool operator==(const PublishingAdvancedForm&) const = default;
};

// The largest tolerance the list offers.
inline constexpr int kMaxTolerance = 15;
// The most connections the publisher may send over at once.
inline constexpr int kMaxConnections = 8;

// The working values of the copy: Null reads as 0 hours and 5 minutes, and
// as 4 connections (so does a catalog without that field).
PublishingAdvancedForm PublishingAdvancedFrom(const PreferencesDraft& draft);
// Connections outside 1 to kMaxConnections are refused; nothing else can be.
std::optional<shell::Failure> Validate(const PublishingAdvancedForm& form);
// The offset in hours the form stands for: the digits and dots of the box,
// negative for "earlier".
double TimeZoneOffset(const PublishingAdvancedForm& form);
void ApplyPublishingAdvanced(const PublishingAdvancedForm& form, PreferencesDraft& draft);

} // namespace storemill::config
