#pragma once

#include "shell/Result.h"

#include <QString>
#include <QStringList>

#include <optional>

// The forms of the Server, Secure Server, Merchant Settings and secure
// order service dialogs.
namespace storemill::config {

inline const QString kWindowsServer = QStringLiteral("Windows (NT,95,98)");
inline const QString kUnixServer = QStringLiteral("UNIX");
QStringList ServerTypeChoices(); // Windows, UNIX
QStringList ScriptNameChoices(); // "stmill.cgi", "stmill.pl"

// PrefCGIServer, as typed, with the stored values it is compared against.
struct ServerCgiForm {
    QString serverType;        // cboServerType
    QString scriptName;        // cboScriptName
    bool forceUpdate = false;  // chkForceUpdate
    QString winPathToCatalog;  // txtWinCatalog
    QString winPathToCgi;      // txtWinCgi
    QString perlPath;          // txtPerl
    QString sendmailPath;      // txtSendmail
    QString truePathToCatHtml; // txtTruePath
    QString recordsPath;       // txtRecordsPath: order records, outside the web root
    QString certificatePath;   // txtCertificate: the billing certificate on the server
    QString storedServerType, storedScriptName, storedPerlPath, storedSendmailPath;
};

// Checks the form in the order the merchant meets the messages and settles
// what it stores: a Windows server may be offered "stmill.pl" and gets
// default Perl and Sendmail locations; the drive-root questions go through
// the Prompter in force. Answers the first refusal; on success the form
// holds the values to store (paths in their stored forms, the force box set
// when the server type or a program location changed).
std::optional<shell::Failure> CheckServerCgi(ServerCgiForm& form);

// PrefSecServer.
struct SecureServerForm {
    QString path; // txtSecurePath
    QString url;  // txtSecureUrl
};
// Both empty, or a full path and an https:// address.
std::optional<shell::Failure> Validate(const SecureServerForm& form);
// The stored secure address: trimmed, with a "/" appended when missing.
QString SecureAddressForm(const QString& url);

// frmMerchant: one set of fields shared by both services.
QStringList MerchantServices(); // "Authorize.net", "Quick Commerce"
struct MerchantForm {
    int service = 0;        // cboProcessor
    QString version;        // the selected panel's version list: "2.5" or "3"
    QString login;          // the selected panel's login box
    QString optional;       // the selected panel's optional box (used with version 3)
    QString transactionKey; // txtTransactionKey, shown masked
};
inline constexpr int kMerchantOptionalLimit = 500;
// Reserved form elements in the optional text (version 3), then the login.
std::optional<shell::Failure> Validate(const MerchantForm& form);
// The warning for the services' test login ("testing" in any case), shown
// before the settings are stored; nothing for any other login.
std::optional<shell::Failure> LoginWarning(const MerchantForm& form);

// frmTrivexSecure.
struct SecureServiceForm {
    QString redirect;          // txtRedirect
    bool encrypt = false;      // chkEncrypt
    bool acceptCards = false;  // chkCards
    bool acceptChecks = false; // chkChecks
};
std::optional<shell::Failure> Validate(const SecureServiceForm& form);

// True when the trimmed text begins with "/" or "\".
bool IsFullServerPath(const QString& path);
// True when the trimmed text begins with prefix in any case and is at least
// minimum characters long.
bool StartsWithScheme(const QString& address, const QString& prefix, qsizetype minimum);

} // namespace storemill::config
