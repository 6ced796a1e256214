/*
 * Moves catalog preferences between a PreferencesDraft and three dialog forms (catalog
 * preferences, store front path, advanced publishing), checks the forms and writes them back. Each
 * From function reads the draft into a form with fallbacks filled in. Each Validate returns only
 * the first problem, as a Failure naming a tab and control. Each Apply function writes trimmed,
 * normalized values into the draft. ApplyCatalogPreferences reads the stored publish path before
 * overwriting it, and ends by passing the draft through the advanced publishing pair so those
 * fallbacks are stored too.
 */
#include "CatalogPreferences.h"

#include "shell/Paths.h"
#include "shell/Text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace storemill::config {

using store::Pref;

namespace {

const QString kInfoRequired = QStringLiteral("Additional information required");
const QString kIncorrectSetting = QStringLiteral("Incorrect Setting");
// The admin address a merchant who has not given one would leave, and the
// example the address messages show.
const QString kPlaceholderEmail = QStringLiteral("yourname@yourdomain.com");

// Appended only to the publishing path and address messages, where withNote is true.
const QString kServerNote =
    QStringLiteral("\n\nNote: if you don't know the correct setting for some of these values, first check "
                   "with your web-hosting provider or server administrator.  If you still cannot "
                   "determine the correct settings, help is available.  For technical assistance "
                   "configuring Storemill with your server, please select 'Server Configuration Help', "
                   "from the menu bar of the Storemill main screen.");

// Packs a refusal with the tab index and control name it points to; the control name is Latin-1
// text.
shell::Failure Refusal(const QString& message, const QString& title, shell::Icon icon, int tab,
                       const char* control) {
    return shell::Failure{message, title, icon, tab, QString::fromLatin1(control)};
}

// Begins with "/" or "\": a full path from the server's root.
bool FromServerRoot(const QString& path) {
    return path.startsWith(u'/') || path.startsWith(u'\\');
}

bool HttpAddress(const QString& address) {
    return address.size() >= 7 && address.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive);
}

std::optional<shell::Failure> EmailProblem(const QString& address, const QString& opening,
                                           const char* control, int tab) {
    if (address.contains(u'@'))
        return std::nullopt;
    return Refusal(opening + QStringLiteral("(") + kPlaceholderEmail + QStringLiteral(")."), kInfoRequired,
                   shell::Icon::Warning, tab, control);
}

// Checks follow the tab's fields and stop at the first problem: store name, page path, its
// extension, its name, its directory, then the admin address.
std::optional<shell::Failure> AdministrationProblem(const CatalogPreferencesForm& form) {
    if (form.storeName.trimmed().isEmpty())
        return Refusal(QStringLiteral("You must give this catalog a name."), kInfoRequired, shell::Icon::Stop,
                       kAdministrationTab, "txtStoreName");
    const QString path = form.htmlFile.trimmed();
    if (path.isEmpty())
        return Refusal(QStringLiteral("You must supply a path to the initial catalog page."), kInfoRequired,
                       shell::Icon::Stop, kAdministrationTab, "txtHtmlFile");
    const QString fileName = shell::GetFilePart(path);
    // A file name without a dot has an empty extension, which is not in the list, so "index" is
    // refused.
    const QString extension = fileName.contains(u'.') ? shell::GetExtension(fileName) : QString();
    if (!QStringList{QStringLiteral("htm"), QStringLiteral("html"), QStringLiteral("asp"),
                     QStringLiteral("shtml")}
             .contains(extension))
        return Refusal(QStringLiteral("The file specified for the initial catalog page must end with a valid "
                                      "HTML extension (.htm, .html,.asp,.shtml)."),
                       QStringLiteral("Invalid File Name Supplied"), shell::Icon::Stop, kAdministrationTab,
                       "txtHtmlFile");
    // The name check is shared with the store path dialog, whose failure has no tab and points at
    // txtFileName, so it is retargeted to this tab's page field.
    if (std::optional<shell::Failure> name = StoreFrontNameProblem(fileName)) {
        name->tab = kAdministrationTab;
        name->control = QStringLiteral("txtHtmlFile");
        return name;
    }
    // The page's directory, with a trailing separator added, must exist on this computer.
    if (!shell::FileExists(true, shell::AddPathSeparator(shell::GetDirectoryPart(path))))
        return Refusal(QStringLiteral("The path specified for the initial catalog page is invalid, please "
                                      "check the drive specified for this setting."),
                       QStringLiteral("Invalid Drive Specifiation"), shell::Icon::Stop, kAdministrationTab,
                       "txtHtmlFile");
    const QString admin = form.adminEmail.trimmed();
    // The placeholder counts as no address, so it gets the required-information message rather
    // than the format one.
    if (admin.isEmpty() || admin == kPlaceholderEmail)
        return Refusal(QStringLiteral("You must supply a valid admin email address."), kInfoRequired,
                       shell::Icon::Warning, kAdministrationTab, "txtAdminEmail");
    return EmailProblem(
        admin,
        QStringLiteral("The admin email address that you've specified does not appear to be a "
                       "valid email address, please enter a valid email address "),
        "txtAdminEmail", kAdministrationTab);
}

// Called only when ordering is enabled; the days limit applies only when carts are kept with
// cookies.
std::optional<shell::Failure> CartProblem(const CatalogPreferencesForm& form) {
    const QString orderEmail = form.orderEmail.trimmed();
    if (orderEmail.isEmpty())
        return Refusal(QStringLiteral("Please enter an email address orders should be sent to"),
                       QStringLiteral("Email Address Required"), shell::Icon::Warning, kShoppingCartTab,
                       "txtOrderEmail");
    if (std::optional<shell::Failure> problem = EmailProblem(
            orderEmail,
            QStringLiteral("The email address you've specified to send orders to does not appear "
                           "to be a valid email address, please enter a valid email address "),
            "txtOrderEmail", kShoppingCartTab))
        return problem;
    const double days = shell::LeadingNumber(form.cartsDays);
    // Days outside (0, 180] are refused, e.g. 0 or 181.
    if (form.orderUseCookies && (days <= 0 || days > 180))
        return Refusal(
            QStringLiteral("Days to keep old carts must be between 1 and 180.  Please correct this "
                           "setting."),
            kInfoRequired, shell::Icon::Warning, kShoppingCartTab, "txtCartsDays");
    return std::nullopt;
}

// Reads margins from the draft, not the form; a margin is checked only when its use flag is on,
// inclusive 0..1024, top before left.
std::optional<shell::Failure> MarginProblem(const PreferencesDraft& draft) {
    const auto outside = [&](Pref use, Pref value) {
        return draft.Bool(use) && (draft.Double(value) < 0 || draft.Double(value) > 1024);
    };
    for (const auto& [use, value, control] :
         {std::tuple{Pref::MarginUseTop, Pref::MarginTop, kTopMarginControl},
          std::tuple{Pref::MarginUseLeft, Pref::MarginLeft, kLeftMarginControl}}) {
        if (outside(use, value))
            return Refusal(QStringLiteral("Margin values must be between 0 and 1024."),
                           QStringLiteral("Invalid Margin Settings"), shell::Icon::Warning, kAppearanceTab,
                           control);
    }
    return std::nullopt;
}

// Order matters: merchant service and secure server options first, then the HTML path, publish
// path, CGI address, the publish path's place under the HTML path, and last the HTML address.
std::optional<shell::Failure> ServerProblem(const CatalogPreferencesForm& form,
                                            const PreferencesDraft& draft) {
    const auto incorrect = [](const QString& message, int tab, const char* control, bool withNote) {
        return Refusal(withNote ? message + kServerNote : message, kIncorrectSetting, shell::Icon::Warning,
                       tab, control);
    };
    // A payment processor needs both a processor and a login name; blank after trimming counts as
    // missing.
    if (draft.Bool(Pref::OrderUsePaymentProcessor) &&
        (draft.Text(Pref::OrderProcessorToUse).trimmed().isEmpty() ||
         draft.Text(Pref::OrderProcessorLoginName).trimmed().isEmpty()))
        return incorrect(QStringLiteral("When using a third party merchant service, you must specify account "
                                        "information."),
                         kShoppingCartTab, kOrderOptionsControl, false);
    if (draft.Bool(Pref::UseTrivexSecureServer) &&
        draft.Text(Pref::OrderTrivexSecureRedirect).trimmed().isEmpty())
        return incorrect(
            QStringLiteral("When using the Trivex Network secure server, you must specify a valid "
                           "customer redirection web address."),
            kShoppingCartTab, kOrderOptionsControl, false);
    const QString htmlPath = form.htmlPath.trimmed();
    const QString publishPath = form.publishPath.trimmed();
    if (!FromServerRoot(htmlPath))
        return incorrect(
            QStringLiteral("The path to the HTML directory must be a full path from the server root, "
                           "this setting must begin with either the / or the \\ character."),
            kPublishingTab, "txtHtmlPath", true);
    if (!FromServerRoot(publishPath))
        return incorrect(
            QStringLiteral("When in shopping cart mode, the path to place catalog pages must be a "
                           "full path from the server root, this setting must begin with either "
                           "the / or the \\ character."),
            kPublishingTab, "txtPublishPath", true);
    if (!HttpAddress(form.cgiUrl.trimmed()))
        return incorrect(
            QStringLiteral("The full URL to the CGI directory must be provided.  This setting must "
                           "begin with http://"),
            kPublishingTab, "txtCgiUrl", true);
    // Both paths are compared in server form, so the publish path must begin with the HTML path:
    // with /www as HTML path, /www/shop passes and /shop is refused.
    if (!shell::ServerPathForm(publishPath).startsWith(shell::ServerPathForm(htmlPath)))
        return incorrect(QStringLiteral("When in shopping cart mode, the path to place catalog pages must be "
                                        "equal to or in a lower directory than the path to HTML directory on "
                                        "remote server."),
                         kPublishingTab, "txtPublishPath", true);
    if (!HttpAddress(form.htmlUrl.trimmed()))
        return incorrect(
            QStringLiteral("The full URL to the HTML directory must be provided.  This setting must "
                           "begin with http://"),
            kPublishingTab, "txtHtmlUrl", true);
    return std::nullopt;
}

} // namespace

// The fallback page is stmill.htm in an html folder beside the catalog file, joined with the
// platform's separator.
QString DefaultStoreFrontPath(const QString& catalogPath) {
    const QString directory = shell::GetDirectoryPart(catalogPath);
    return shell::AddPathSeparator(directory) + QStringLiteral("html") + QDir::separator() +
           QStringLiteral("stmill.htm");
}

CatalogPreferencesForm CatalogPreferencesFrom(const PreferencesDraft& draft, const QString& catalogPath) {
    CatalogPreferencesForm form;
    form.storeName = draft.Text(Pref::StoreName);
    form.adminEmail = draft.Text(Pref::AdminEmail);
    // A blank stored page path is replaced by the default, so the form always shows a page path.
    form.htmlFile = draft.Text(Pref::HTMLFile).trimmed();
    if (form.htmlFile.isEmpty())
        form.htmlFile = DefaultStoreFrontPath(catalogPath);
    form.companyName = draft.Text(Pref::CompanyName);
    form.companyAddress = draft.Text(Pref::CompanyAddress);
    form.companyAddress2 = draft.Text(Pref::CompanyAddress2);
    form.companyCity = draft.Text(Pref::CompanyCity);
    form.companyStateProvince = draft.Text(Pref::CompanyStateProvince);
    form.companyZipCode = draft.Text(Pref::CompanyZipCode);
    form.companyCountry = draft.Text(Pref::CompanyCountry);
    form.companyPhone = draft.Text(Pref::CompanyPhone);
    form.companyFax = draft.Text(Pref::CompanyFax);

    form.orderEnabled = draft.Bool(Pref::OrderEnabled);
    form.orderEmail = draft.Text(Pref::OrderEmail);
    form.orderUseCookies = draft.Bool(Pref::OrderUseCookies);
    // The days are stored as a number and shown as text; ApplyCatalogPreferences reads them back
    // with LeadingNumber.
    form.cartsDays = QString::number(draft.Double(Pref::OrderCartsDays));
    form.enableShipping = draft.Bool(Pref::OrderEnableShipping);
    form.enableSalesTax = draft.Bool(Pref::OrderEnableSalesTax);

    form.remoteServer = draft.Text(Pref::PublishRemoteServer);
    form.loginName = draft.Text(Pref::PublishLoginName);
    form.password = draft.Text(Pref::PublishPassword);
    form.publishPath = draft.Text(Pref::PublishPathToCatalogHTML);
    form.cgiPath = draft.Text(Pref::ServerPathToCatalogCGI);
    form.cgiUrl = draft.Text(Pref::ServerURLToCatalogCGI);
    form.htmlPath = draft.Text(Pref::ServerPathToHTML);
    form.htmlUrl = draft.Text(Pref::ServerURLToHTML);
    return form;
}

// Administration and margin checks always run; cart and server checks only when ordering is
// enabled. The first failure found is returned.
std::optional<shell::Failure> Validate(const CatalogPreferencesForm& form, const PreferencesDraft& draft) {
    if (std::optional<shell::Failure> problem = AdministrationProblem(form))
        return problem;
    if (form.orderEnabled) {
        if (std::optional<shell::Failure> problem = CartProblem(form))
            return problem;
    }
    if (std::optional<shell::Failure> problem = MarginProblem(draft))
        return problem;
    if (form.orderEnabled)
        return ServerProblem(form, draft);
    return std::nullopt;
}

void MarkItemPagesForUpdate(PreferencesDraft& draft) {
    draft.Set(Pref::PreferencesForceItemPageUpdate, true);
}

void ApplyCatalogPreferences(const CatalogPreferencesForm& form, PreferencesDraft& draft) {
    // Without cookies the cart's identifier travels in the item pages' links,
    // which name the pages' place on the server.
    const QString publishPath = shell::ServerPathForm(form.publishPath);
    // Read before the publish path is overwritten below, so the old stored path is compared with
    // the new one in server form; an empty stored path counts as changed.
    const QString storedPath = draft.Text(Pref::PublishPathToCatalogHTML);
    if (!form.orderUseCookies && (storedPath.isEmpty() || storedPath != publishPath))
        MarkItemPagesForUpdate(draft);

    const std::pair<Pref, const QString*> texts[] = {
        {Pref::StoreName, &form.storeName},
        {Pref::AdminEmail, &form.adminEmail},
        {Pref::HTMLFile, &form.htmlFile},
        {Pref::CompanyName, &form.companyName},
        {Pref::CompanyAddress, &form.companyAddress},
        {Pref::CompanyAddress2, &form.companyAddress2},
        {Pref::CompanyCity, &form.companyCity},
        {Pref::CompanyStateProvince, &form.companyStateProvince},
        {Pref::CompanyZipCode, &form.companyZipCode},
        {Pref::CompanyCountry, &form.companyCountry},
        {Pref::CompanyPhone, &form.companyPhone},
        {Pref::CompanyFax, &form.companyFax},
        {Pref::PublishLoginName, &form.loginName},
        {Pref::PublishPassword, &form.password},
    };
    for (const auto& [field, text] : texts)
        draft.Set(field, text->trimmed());
    // An empty order address leaves the stored one in place instead of clearing it.
    if (!form.orderEmail.trimmed().isEmpty())
        draft.Set(Pref::OrderEmail, form.orderEmail.trimmed());
    draft.Set(Pref::OrderUseCookies, form.orderUseCookies);
    draft.Set(Pref::OrderCartsDays, shell::LeadingNumber(form.cartsDays));
    draft.Set(Pref::OrderEnableShipping, form.enableShipping);
    draft.Set(Pref::OrderEnableSalesTax, form.enableSalesTax);
    draft.Set(Pref::OrderEnabled, form.orderEnabled);
    // Marks the catalog's preferences as set once this form is applied.
    draft.Set(Pref::PreferencesSet, true);

    // The server name is stored lowercased; paths and addresses are stored in server and web
    // forms.
    draft.Set(Pref::PublishRemoteServer, form.remoteServer.trimmed().toLower());
    draft.Set(Pref::PublishPathToCatalogHTML, publishPath);
    draft.Set(Pref::ServerPathToCatalogCGI, shell::ServerPathForm(form.cgiPath));
    draft.Set(Pref::ServerURLToCatalogCGI, shell::WebAddressForm(form.cgiUrl));
    draft.Set(Pref::ServerPathToHTML, shell::ServerPathForm(form.htmlPath));
    draft.Set(Pref::ServerURLToHTML, shell::WebAddressForm(form.htmlUrl));

    // The advanced publishing settings are written as the dialog shows them,
    // fallbacks included.
    ApplyPublishingAdvanced(PublishingAdvancedFrom(draft), draft);
}

// Compared on the trimmed, lowercased name, so Catalog.htm is refused because it starts with cat;
// the failure has no tab and points at txtFileName.
std::optional<shell::Failure> StoreFrontNameProblem(const QString& fileName) {
    const QString name = fileName.trimmed().toLower();
    for (const char* prefix : {"cat", "subcat", "order", "searchresults"}) {
        if (name.startsWith(QLatin1String(prefix)))
            return shell::Failure{
                QStringLiteral(
                    "Due to the naming convention of catalog pages, the initial catalog page may not "
                    "be named similar to the following:\r\n\r\ncat*.htm\r\nsubcat*.htm\r\norder*.htm"
                    "\r\nsearchresults*.htm\r\n\r\nPlease select another name for the initial "
                    "catalog page"),
                QStringLiteral("Invalid Name"), shell::Icon::Warning, -1, QStringLiteral("txtFileName")};
    }
    return std::nullopt;
}

// The file name is kept only when its directory exists; otherwise both fall back to the
// application's html folder and index.htm, even if a file name was given.
StorePathForm StorePathFrom(const QString& currentPath, const QString& appDir) {
    const QString path = currentPath.trimmed();
    StorePathForm form;
    if (!path.isEmpty())
        form.fileName = shell::GetFilePart(path);
    const QString directory = shell::GetDirectoryPart(path);
    if (!directory.isEmpty() && QFileInfo(directory).isDir()) {
        form.directory = directory;
    } else {
        form.directory = shell::AddPathSeparator(appDir) + QStringLiteral("html");
        form.fileName = QStringLiteral("index.htm");
    }
    return form;
}

std::optional<shell::Failure> Validate(const StorePathForm& form) {
    return StoreFrontNameProblem(form.fileName);
}

// Only the file name is trimmed and lowercased; the directory is kept as given.
QString StorePathResult(const StorePathForm& form) {
    return shell::AddPathSeparator(form.directory) + form.fileName.trimmed().toLower();
}

PublishingAdvancedForm PublishingAdvancedFrom(const PreferencesDraft& draft) {
    PublishingAdvancedForm form;
    form.deleteUnreferenced = draft.Bool(Pref::PublishDeleteUnreferenced);
    form.updateChanged = draft.Bool(Pref::PublishUpdateChanged);
    const double offset = draft.Double(Pref::PublishTimeZoneOffset);
    // The offset's sign becomes the later flag and its magnitude the text: -5.5 gives later false
    // and "5.5", 0 gives later false and "0"; 15 significant digits keep the stored digits.
    form.later = offset > 0;
    form.offsetHours = QString::number(std::abs(offset), 'g', 15);
    // A Null tolerance shows as 5; any stored value is clamped to 0..kMaxTolerance.
    form.tolerance =
        draft.IsNull(Pref::PublishTolerance)
            ? 5
            : static_cast<int>(std::clamp<qint64>(draft.Int(Pref::PublishTolerance), 0, kMaxTolerance));
    // Only the text SFTP, in any case, selects SFTP; anything else, Null included, shows FTP.
    form.sftp =
        draft.Text(Pref::PublishProtocol).trimmed().compare(QStringLiteral("SFTP"), Qt::CaseInsensitive) == 0;
    form.sshKeyFile = draft.Text(Pref::PublishSSHKeyFile);
    // Connections are read only from a present, non-Null entry, clamped to 1..kMaxConnections;
    // otherwise the form keeps its own value.
    if (draft.Has(Pref::PublishConnections) && !draft.IsNull(Pref::PublishConnections))
        form.connections =
            static_cast<int>(std::clamp<qint64>(draft.Int(Pref::PublishConnections), 1, kMaxConnections));
    return form;
}

std::optional<shell::Failure> Validate(const PublishingAdvancedForm& form) {
    // A failure with only a message; its other fields keep their defaults.
    if (form.connections < 1 || form.connections > kMaxConnections)
        return shell::Failure{QStringLiteral("Publish connections must be between 1 and ") +
                              QString::number(kMaxConnections) + u'.'};
    return std::nullopt;
}

double TimeZoneOffset(const PublishingAdvancedForm& form) {
    // The sign comes only from later: with later false, "5.5" stores -5.5; abs keeps the magnitude
    // non-negative whatever the text holds.
    const double hours = std::abs(shell::LeadingNumber(shell::KeepDigitsAndDots(form.offsetHours)));
    return form.later ? hours : -hours;
}

void ApplyPublishingAdvanced(const PublishingAdvancedForm& form, PreferencesDraft& draft) {
    draft.Set(Pref::PublishDeleteUnreferenced, form.deleteUnreferenced);
    draft.Set(Pref::PublishUpdateChanged, form.updateChanged);
    draft.Set(Pref::PublishTimeZoneOffset, TimeZoneOffset(form));
    draft.Set(Pref::PublishTolerance, form.tolerance);
    // A catalog that never chose keeps FTP as its Null.
    if (form.sftp || !draft.IsNull(Pref::PublishProtocol))
        draft.Set(Pref::PublishProtocol, form.sftp ? QStringLiteral("SFTP") : QStringLiteral("FTP"));
    // Likewise a blank key file on a Null entry stays Null; otherwise the trimmed path is written,
    // clearing an earlier one when blank.
    if (!form.sshKeyFile.trimmed().isEmpty() || !draft.IsNull(Pref::PublishSSHKeyFile))
        draft.Set(Pref::PublishSSHKeyFile, form.sshKeyFile.trimmed());
    // Written only when the draft already holds the entry, clamped again for a form that skipped
    // validation.
    if (draft.Has(Pref::PublishConnections))
        draft.Set(Pref::PublishConnections, std::clamp(form.connections, 1, kMaxConnections));
}

} // namespace storemill::config
