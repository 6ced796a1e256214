/*
 * Moves a catalog's web server settings between its stored preferences and one section of a
 * profile file. Export writes every key in FileKeys from the stored record, leaving the two
 * secrets blank unless the merchant agrees. Import reads the same section and refuses the file at
 * the first missing or badly formed required setting; otherwise it sets all values in one
 * ChangePreferences edit. The entry points pick the file through the prompter and report through
 * message boxes and the log, while the Write and Read functions do the same work with no dialogs.
 * An import clears PreferencesSet, so export stays refused until the merchant confirms the
 * preferences again.
 */
#include "ServerConfigFile.h"

#include "ServerSettings.h"
#include "shell/Log.h"
#include "shell/Paths.h"
#include "shell/Profile.h"
#include "store/CatalogDocument.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>
#include <vector>

namespace storemill::config {

using store::Pref;

namespace {

// The keys in the order the file carries them, with the field each holds.
// The last three are kept apart: two secrets and the records directory.
const std::vector<std::pair<QString, Pref>>& FileKeys() {
    // Built once, on the first call. The export writes keys in this order, and the import looks up
    // the records path and transaction key entries here by field.
    static const std::vector<std::pair<QString, Pref>> keys{
        {QStringLiteral("RemoteServer"), Pref::PublishRemoteServer},
        {QStringLiteral("LoginName"), Pref::PublishLoginName},
        {QStringLiteral("Password"), Pref::PublishPassword},
        {QStringLiteral("PathToCatalogHTML"), Pref::PublishPathToCatalogHTML},
        {QStringLiteral("PathToCatalogCGI"), Pref::ServerPathToCatalogCGI},
        {QStringLiteral("PathToHTML"), Pref::ServerPathToHTML},
        {QStringLiteral("URLToHTML"), Pref::ServerURLToHTML},
        {QStringLiteral("URLToCatalogCGI"), Pref::ServerURLToCatalogCGI},
        {QStringLiteral("PathToSecureCGI"), Pref::ServerPathToSecureCGI},
        {QStringLiteral("URLToSecureCGI"), Pref::ServerURLToSecureCGI},
        {QStringLiteral("TruePathToCatHTML"), Pref::ServerTruePathToCatHTML},
        {QStringLiteral("ServerType"), Pref::ServerType},
        {QStringLiteral("ServerScriptName"), Pref::ServerScriptName},
        {QStringLiteral("WinPathToCatalog"), Pref::ServerNTPathToCatalog},
        {QStringLiteral("WinPathToCGI"), Pref::ServerNTPathToCGI},
        {QStringLiteral("PathToPerl"), Pref::PreferencesPerlPath},
        {QStringLiteral("PathToSendmail"), Pref::PreferencesSendmailPath},
        {QStringLiteral("OrderRecordsPath"), Pref::ServerOrderRecordsPath},
        {QStringLiteral("TransactionKey"), Pref::OrderProcessorTransactionKey},
    };
    return keys;
}

// Only these two fields are written blank when the merchant declines to include secrets.
bool IsSecret(Pref field) {
    return field == Pref::PublishPassword || field == Pref::OrderProcessorTransactionKey;
}

const QString kFilter = QStringLiteral("Storemill Config Files (*.scf)|*.scf");
const QString kInvalidFile = QStringLiteral("Invalid Configuration File");

// Builds a warning refusal with an empty control name. By default it carries the invalid-file
// title.
shell::Failure Invalid(const QString& message, const QString& title = kInvalidFile) {
    return shell::Failure{message, title, shell::Icon::Warning, -1, QString()};
}

// The same text goes to the errors-only log and to a stop message box, so every import or export
// error is both logged and shown.
void ReportError(const QString& lead, const QString& description) {
    shell::WriteLog(lead + description, shell::LogLevel::ErrorsOnly);
    shell::ShowMessage(lead + description, QStringLiteral("Error"), shell::Icon::Stop);
}

// The dialog opens in the directory of the catalog file. Only an Open dialog requires the file to
// exist, so a Save dialog may name a new file.
shell::FileDialog ConfigFileDialog(const store::CatalogDocument& document, shell::FileDialogKind kind) {
    shell::FileDialog dialog;
    dialog.kind = kind;
    dialog.filter = kFilter;
    dialog.directory = QFileInfo(document.Path()).absolutePath();
    dialog.mustExist = kind == shell::FileDialogKind::Open;
    return dialog;
}

// The server type a file names: "Windows" or the form the export writes
// reads as a Windows server; anything else as UNIX.
QString ServerTypeFromFile(const QString& value) {
    if (value == QLatin1String("Windows") || value == kWindowsServer)
        return kWindowsServer;
    return kUnixServer;
}

// Only the two known script names pass through unchanged. Anything else, including an empty value
// from a file that lacks the key, becomes stmill.pl.
QString ScriptNameFromFile(const QString& value) {
    if (value == QLatin1String("stmill.cgi") || value == QLatin1String("stmill.pl"))
        return value;
    return QStringLiteral("stmill.pl");
}

} // namespace

// Each listed key is set from the stored record, and the profile is saved once at the end. A
// failed save is the only refusal, and it comes back as a stop failure naming the file.
shell::Status WriteServerConfiguration(store::CatalogDocument& document, const QString& file,
                                       bool writeSecrets) {
    const store::Preferences& prefs = document.Prefs();
    shell::ProfileFile profile(file);
    for (const auto& [key, field] : FileKeys()) {
        // A declined secret is written empty, so that an older value in the
        // file does not stay behind.
        const QString value = IsSecret(field) && !writeSecrets ? QString() : prefs.Text(field);
        profile.SetValue(kServerConfigSection, key, value);
    }
    if (!profile.Save())
        return shell::Failure{QStringLiteral("The file ") + file + QStringLiteral(" cannot be written."),
                              QStringLiteral("Error"), shell::Icon::Stop, -1, QString()};
    return shell::Done();
}

void ExportServerConfiguration(store::CatalogDocument& document) {
    const store::Preferences& prefs = document.Prefs();
    // Export is refused until PreferencesSet is true. The message points the merchant to the
    // preferences menu item.
    if (!prefs.Bool(Pref::PreferencesSet)) {
        shell::ShowMessage(QStringLiteral("You must update your catalog preferences by opening the catalog "
                                          "preferences menu item, before using this feature!"),
                           QStringLiteral("Preferences Not Set"), shell::Icon::Warning);
        return;
    }
    const std::optional<QString> chosen =
        shell::Prompt().ChooseFile(ConfigFileDialog(document, shell::FileDialogKind::Save));
    // A cancelled dialog or a blank name ends the export without any message.
    if (!chosen || chosen->trimmed().isEmpty())
        return;
    const QString file = *chosen;
    // When MayOverwrite returns false, nothing is written.
    if (!shell::MayOverwrite(file))
        return;
    bool writeSecrets = false;
    // The question is asked only when at least one secret is non-blank after trimming. When both
    // are blank, writeSecrets stays false and both keys are written empty.
    if (!prefs.Text(Pref::PublishPassword).trimmed().isEmpty() ||
        !prefs.Text(Pref::OrderProcessorTransactionKey).trimmed().isEmpty()) {
        shell::Message question;
        question.text = QStringLiteral("The configuration file can carry the publishing password and the "
                                       "payment processor's transaction "
                                       "key, so that a catalog that imports it needs no typing. Anyone who "
                                       "can read the file can then read "
                                       "them.\n\nWrite the password and the transaction key into the file?");
        question.title = QStringLiteral("Write Password?");
        question.icon = shell::Icon::Question;
        question.buttons = shell::Buttons::YesNo;
        question.defaultAnswer = shell::Answer::No;
        question.safeAnswer = shell::Answer::No;
        // Only a Yes answer sets writeSecrets; every other answer keeps the secrets out of the
        // file.
        writeSecrets = shell::Prompt().Ask(question) == shell::Answer::Yes;
    }
    const shell::Status written = WriteServerConfiguration(document, file, writeSecrets);
    // A failed write is logged and shown as an export error, and the completion message is
    // skipped.
    if (!written) {
        ReportError(QStringLiteral("Configuration File Export Error: "), written.ErrorText());
        return;
    }
    shell::ShowMessage(QStringLiteral("Creation of Service Provider Configuration File Complete!"),
                       QStringLiteral("Configuration Complete"), shell::Icon::Information);
}

// Reads every value trimmed and checks the required ones before touching the catalog. Every
// refusal returns before ChangePreferences, so a rejected file leaves the preferences as they
// were; the one exception is the secure-pair warning, after which the import continues.
shell::Status ReadServerConfiguration(store::CatalogDocument& document, const QString& file) {
    const shell::ProfileFile profile(file);
    // The lambda captures the profile so it can also be called inside the ChangePreferences edit
    // for keys read only there. The fallback is passed to the profile for the Perl and Sendmail
    // keys.
    auto read = [&](const QString& key, const QString& fallback = QString()) {
        return profile.Value(kServerConfigSection, key, fallback).trimmed();
    };
    const QString remoteServer = read(QStringLiteral("RemoteServer"));
    const QString catalogHtml = read(QStringLiteral("PathToCatalogHTML"));
    const QString catalogCgi = read(QStringLiteral("PathToCatalogCGI"));
    const QString pathToHtml = read(QStringLiteral("PathToHTML"));
    const QString urlToHtml = read(QStringLiteral("URLToHTML"));
    const QString urlToCgi = read(QStringLiteral("URLToCatalogCGI"));
    QString securePath = read(QStringLiteral("PathToSecureCGI"));
    QString secureUrl = read(QStringLiteral("URLToSecureCGI"));

    // These six settings are required. A blank in any of them refuses the whole file as
    // incomplete, before any format check runs.
    if (remoteServer.isEmpty() || catalogHtml.isEmpty() || catalogCgi.isEmpty() || pathToHtml.isEmpty() ||
        urlToHtml.isEmpty() || urlToCgi.isEmpty())
        return Invalid(
            QStringLiteral("The service provider configuration file you specified is either incomplete "
                           "or not a valid configuration file, please select another file or contact "
                           "the the organization who provided the configuration file."));
    const QString fullPathRule =
        QStringLiteral(" must be a full path from the server root, this setting must "
                       "begin with either the / or the \\ character. This configuration "
                       "file is invalid.");
    if (!IsFullServerPath(catalogHtml))
        return Invalid(QStringLiteral("The value specified as the path to the catalog HTML directory") +
                       fullPathRule);
    if (!IsFullServerPath(catalogCgi))
        return Invalid(QStringLiteral("The value specified as the 'path to the catalog cgi directory'") +
                       fullPathRule);
    if (!IsFullServerPath(pathToHtml))
        return Invalid(QStringLiteral("The value specified as the 'path to the HTML directory'") +
                       fullPathRule);
    const QString httpRule = QStringLiteral("' is invalid.  This setting must begin with http://");
    if (urlToHtml.size() < 7)
        return Invalid(QStringLiteral("The value specified as the 'full URL to the HTML directory") +
                       httpRule);
    if (!StartsWithScheme(urlToHtml, QStringLiteral("http://"), 7))
        return Invalid(QStringLiteral("The value specified as the  'full URL to the HTML directory") +
                       httpRule);
    if (urlToCgi.size() < 7)
        return Invalid(QStringLiteral("The value specified as the 'full URL to the catalog CGI") + httpRule);
    if (!StartsWithScheme(urlToCgi, QStringLiteral("http://"), 7))
        return Invalid(QStringLiteral("The value specified as the  'full URL to the catalog CGI") + httpRule);
    // The secure pair is all or nothing. With exactly one of the two set, a warning is shown, both
    // are cleared, and the import continues without a secure server. With both set, each must be
    // well formed.
    if (securePath.isEmpty() != secureUrl.isEmpty()) {
        shell::ShowMessage(
            QStringLiteral("This configuratiojn file does not contain complete information about "
                           "the secure web server, the secure server setting will not be used."),
            QStringLiteral("Incorrect Setting"), shell::Icon::Warning);
        securePath.clear();
        secureUrl.clear();
    } else if (!securePath.isEmpty()) {
        if (!IsFullServerPath(securePath))
            return Invalid(
                QStringLiteral("The value specified as the 'secure cgi directory' is invalid, this "
                               "setting must begin with either the / or the \\ character."));
        if (!StartsWithScheme(secureUrl, QStringLiteral("https://"), 8))
            return Invalid(
                QStringLiteral("The value specified as the 'full URL to the secure CGI directory' is "
                               "invalid, this setting must begin with https://"));
    }

    const QString winCatalog = read(QStringLiteral("WinPathToCatalog"));
    const QString winCgi = read(QStringLiteral("WinPathToCGI"));
    document.ChangePreferences([&](store::Preferences& p) {
        // Orders are switched on and PreferencesSet is cleared, so ExportServerConfiguration
        // refuses until the merchant confirms the preferences again.
        p.Set(Pref::OrderEnabled, true);
        p.Set(Pref::PreferencesSet, false);
        // The server name is stored lower-cased, paths go through ServerPathForm and addresses
        // through WebAddressForm. A cleared secure pair goes through the same forms as empty
        // strings.
        p.Set(Pref::PublishRemoteServer, remoteServer.toLower());
        p.Set(Pref::PublishLoginName, read(QStringLiteral("LoginName")));
        p.Set(Pref::PublishPassword, read(QStringLiteral("Password")));
        p.Set(Pref::PublishPathToCatalogHTML, shell::ServerPathForm(catalogHtml));
        p.Set(Pref::ServerPathToCatalogCGI, shell::ServerPathForm(catalogCgi));
        p.Set(Pref::ServerPathToHTML, shell::ServerPathForm(pathToHtml));
        p.Set(Pref::ServerURLToHTML, shell::WebAddressForm(urlToHtml));
        p.Set(Pref::ServerURLToCatalogCGI, shell::WebAddressForm(urlToCgi));
        p.Set(Pref::ServerPathToSecureCGI, shell::ServerPathForm(securePath));
        p.Set(Pref::ServerURLToSecureCGI, shell::WebAddressForm(secureUrl));
        p.Set(Pref::ServerTruePathToCatHTML,
              shell::ServerPathForm(read(QStringLiteral("TruePathToCatHTML"))));
        // Unknown server types become UNIX and unknown script names become stmill.pl, so the
        // stored values always match one of the choices ServerTypeChoices and ScriptNameChoices
        // offer.
        p.Set(Pref::ServerType, ServerTypeFromFile(read(QStringLiteral("ServerType"))));
        p.Set(Pref::ServerScriptName, ScriptNameFromFile(read(QStringLiteral("ServerScriptName"))));
        // Blank Windows paths keep the catalog's stored values. Keys such as LoginName and
        // Password overwrite the stored value even when blank.
        if (!winCatalog.isEmpty())
            p.Set(Pref::ServerNTPathToCatalog, winCatalog);
        if (!winCgi.isEmpty())
            p.Set(Pref::ServerNTPathToCGI, winCgi);
        p.Set(Pref::PreferencesPerlPath, read(QStringLiteral("PathToPerl"), QStringLiteral("/usr/bin/perl")));
        p.Set(Pref::PreferencesSendmailPath,
              read(QStringLiteral("PathToSendmail"), QStringLiteral("/usr/lib/sendmail")));
        // Files written before these keys existed leave the catalog's own values.
        for (const Pref field : {Pref::ServerOrderRecordsPath, Pref::OrderProcessorTransactionKey}) {
            const auto key = std::find_if(FileKeys().begin(), FileKeys().end(),
                                          [field](const auto& entry) { return entry.second == field; });
            // Whether the key exists decides, not whether its value is empty. A key that is
            // present but blank therefore clears the stored value.
            if (profile.Contains(kServerConfigSection, key->first))
                p.Set(field, read(key->first));
        }
        // ServerForceCGIUpdate is set on every import, whatever the file changed.
        p.Set(Pref::ServerForceCGIUpdate, true);
    });
    return shell::Done();
}

void ImportServerConfiguration(store::CatalogDocument& document) {
    const std::optional<QString> chosen =
        shell::Prompt().ChooseFile(ConfigFileDialog(document, shell::FileDialogKind::Open));
    // Besides cancel and a blank name, a file that does not exist also ends the import without any
    // message.
    if (!chosen || chosen->trimmed().isEmpty() || !QFileInfo::exists(*chosen))
        return;
    // Starts as a failure so that it never reads as success by default. Only DatabaseError is
    // caught here and reported like an export error; other exceptions pass on.
    shell::Status read = shell::Failure{};
    try {
        read = ReadServerConfiguration(document, *chosen);
    } catch (const store::DatabaseError& error) {
        ReportError(QStringLiteral("Configuration File Import Error: "), error.Message());
        return;
    }
    // Refusals from the checks are shown as they were built. The incomplete-secure-pair warning
    // was already shown during the read.
    if (!read) {
        shell::ShowFailure(read.Error());
        return;
    }
    shell::ShowMessage(
        QStringLiteral("Import of Service Provider Configuration File complete.  Before you'll be "
                       "able to generate HTML or publish this catalog you must check the catalog "
                       "preferences to ensure company and email address information is correct."),
        QStringLiteral("Configuration Complete"), shell::Icon::Information);
}

} // namespace storemill::config
