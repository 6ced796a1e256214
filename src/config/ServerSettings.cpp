/*
 * Checks and normalises the forms of the server sub-dialogs: the CGI and program locations, the
 * secure server pair, and the merchant and secure payment services. Each check returns the first
 * refusal as a Failure carrying a message, a title, an icon and the control to focus, or nullopt
 * when the form passes. CheckServerCgi works differently from the Validate overloads. It takes its
 * form by reference and may ask the merchant questions. It also rewrites fields as it goes,
 * leaving paths trimmed, backslashes turned into slashes and forceUpdate raised where a setting
 * changed.
 */
#include "ServerSettings.h"

#include "shell/Paths.h"

namespace storemill::config {

namespace {

const QString kIncorrectSetting = QStringLiteral("Incorrect Setting");
const QString kInvalidSetting = QStringLiteral("Invalid Setting");

shell::Failure Refusal(const QString& message, const QString& title, const QString& control,
                       shell::Icon icon = shell::Icon::Warning) {
    return shell::Failure{message, title, icon, -1, control};
}

// Matches a letter, a colon and a backslash at the start, as in C:\. A forward slash after the
// colon does not count.
bool IsDriveRoot(const QString& path) {
    return path.size() >= 3 && path[0].isLetter() && path[1] == u':' && path[2] == u'\\';
}

// One of the two Windows directories: a full drive path passes; a bare drive
// root passes only when the merchant confirms it.
std::optional<shell::Failure> CheckWindowsPath(const QString& path, const QString& control,
                                               const QString& shortMessage, const QString& oddRootMessage,
                                               const QString& longMessage, const QString& question) {
    if (path.size() == 3) {
        if (!IsDriveRoot(path))
            return Refusal(oddRootMessage, kInvalidSetting, control);
        if (shell::AskQuestion(question, kInvalidSetting, shell::Buttons::YesNo, shell::Icon::Warning) !=
            shell::Answer::Yes)
            return Refusal(QString(), kInvalidSetting, control);
        return std::nullopt;
    }
    // Shorter values get shortMessage. Longer values only need to start with a drive root, so
    // C:\shop passes without a question.
    if (path.size() < 3)
        return Refusal(shortMessage, kInvalidSetting, control);
    if (!IsDriveRoot(path))
        return Refusal(longMessage, kInvalidSetting, control);
    return std::nullopt;
}

// A Perl or Sendmail location on a UNIX server.
std::optional<shell::Failure> CheckProgramPath(QString& path, const QString& word, const QString& control,
                                               const QString& emptyMessage, const QString& fullMessage,
                                               const QString& wordMessage) {
    // Trims the caller's own string and drops one trailing slash or backslash, so /usr/bin/perl/
    // becomes /usr/bin/perl. A lone "/" becomes empty and gets the empty message.
    path = path.trimmed();
    if (path.endsWith(u'/') || path.endsWith(u'\\'))
        path.chop(1);
    if (path.isEmpty())
        return Refusal(emptyMessage, kIncorrectSetting, control);
    if (!IsFullServerPath(path))
        return Refusal(fullMessage, kIncorrectSetting, control);
    // The word may appear anywhere and in any case, so /opt/PERL5/bin passes as a Perl path.
    if (!path.contains(word, Qt::CaseInsensitive))
        return Refusal(wordMessage, kIncorrectSetting, control);
    return std::nullopt;
}

QString WithSlashes(QString path) {
    return path.replace(u'\\', u'/');
}

} // namespace

QStringList ServerTypeChoices() {
    return {kWindowsServer, kUnixServer};
}

QStringList ScriptNameChoices() {
    return {QStringLiteral("stmill.cgi"), QStringLiteral("stmill.pl")};
}

// Leading spaces are ignored, and either kind of slash starts a full path, so both /cgi-bin and
// \cgi-bin pass. An empty value fails.
bool IsFullServerPath(const QString& path) {
    const QString trimmed = path.trimmed();
    return trimmed.startsWith(u'/') || trimmed.startsWith(u'\\');
}

// minimum is compared with the trimmed length, so a caller passing the prefix's own length accepts
// the bare prefix. The prefix matches in any case.
bool StartsWithScheme(const QString& address, const QString& prefix, qsizetype minimum) {
    const QString trimmed = address.trimmed();
    return trimmed.size() >= minimum && trimmed.startsWith(prefix, Qt::CaseInsensitive);
}

std::optional<shell::Failure> CheckServerCgi(ServerCgiForm& form) {
    // The true path is optional; only a non-blank value must start with a slash.
    if (!form.truePathToCatHtml.trimmed().isEmpty() && !IsFullServerPath(form.truePathToCatHtml))
        return Refusal(
            QStringLiteral("The true path to catalog HTML directory on remote server must be a full "
                           "path from the server root, this setting must begin with either the / "
                           "or the \\ character."),
            kIncorrectSetting, QStringLiteral("txtTruePath"));
    if (form.serverType == kWindowsServer) {
        // With any script name other than stmill.pl the merchant is asked. Only Yes changes the
        // name; No keeps it and the check goes on.
        if (form.scriptName != QLatin1String("stmill.pl") &&
            shell::AskQuestion(
                QStringLiteral("Windows servers generally require 'stmill.pl' as the name of the "
                               "main CGI script, however the name is currently set at "
                               "'stmill.cgi', would you like to automatically correct this?"),
                QStringLiteral("CGI Name Confirmation"), shell::Buttons::YesNo,
                shell::Icon::Warning) == shell::Answer::Yes)
            form.scriptName = QStringLiteral("stmill.pl");
        // On a Windows server the Perl and Sendmail paths are not checked. Values shorter than 5
        // and 9 characters after trimming are replaced by the usual UNIX locations.
        if (form.perlPath.trimmed().size() < 5)
            form.perlPath = QStringLiteral("/usr/bin/perl");
        if (form.sendmailPath.trimmed().size() < 9)
            form.sendmailPath = QStringLiteral("/usr/lib/sendmail");
        const QString catalogQuestion = QStringLiteral(
            "The Windows path to catalog directory you've specificed may be incorrect, this value must be a "
            "full "
            "DOS style path (C:\\example\\catalog)', check with your system administrator to verify this "
            "setting. Do you wish to use the current value you've specified?");
        const QString catalogInvalid = QStringLiteral("The Windows path to catalog directory you've "
                                                      "specificed in invalid, this value must be a full DOS "
                                                      "style path (C:\\example\\catalog)");
        // The catalog directory is checked before the cgi directory, so its bare-root question
        // comes first. A refusal of either one stops the rest of the check.
        if (auto failure = CheckWindowsPath(form.winPathToCatalog.trimmed(), QStringLiteral("txtWinCatalog"),
                                            catalogInvalid + u'\'', catalogInvalid + u'\'', catalogInvalid,
                                            catalogQuestion))
            return failure;
        const QString cgiInvalid = QStringLiteral("The Windows path to catalog cgi directory you've "
                                                  "specificed in invalid, this value must be a full "
                                                  "DOS style path (C:\\example\\cgi-bin)'");
        if (auto failure = CheckWindowsPath(
                form.winPathToCgi.trimmed(), QStringLiteral("txtWinCgi"), cgiInvalid,
                QStringLiteral("The Windows path to catalog cgi directory you've specificed in invalid, this "
                               "value must be a full DOS style path (C:\\example\\catalog)'"),
                cgiInvalid,
                QStringLiteral(
                    "The Windows path to catalog cgi directory you've specificed may be incorrect, "
                    "this value must be a full DOS style path (C:\\example\\catalog)', check with "
                    "your system administrator to verify this setting. Do you wish to use the "
                    "current value you've specified?")))
            return failure;
        // The Windows paths go through ServerPathForm only after both pass; a refusal leaves them
        // as typed.
        form.winPathToCatalog = shell::ServerPathForm(form.winPathToCatalog);
        form.winPathToCgi = shell::ServerPathForm(form.winPathToCgi);
    } else {
        // On UNIX servers both locations are required. CheckProgramPath trims the form's own
        // fields, so the Perl path stays trimmed even when the Sendmail path is then refused.
        if (auto failure = CheckProgramPath(
                form.perlPath, QStringLiteral("perl"), QStringLiteral("txtPerl"),
                QStringLiteral("You must specify the path to the Perl interpreter."),
                QStringLiteral(
                    "The path to the Perl interpreter must be a full path from the server root, this "
                    "setting must begin with either the / or the \\ character."),
                QStringLiteral("The path to the Perl interpreter you specified is invalid, this setting must "
                               "contain the word 'perl' .")))
            return failure;
        if (auto failure = CheckProgramPath(
                form.sendmailPath, QStringLiteral("sendmail"), QStringLiteral("txtSendmail"),
                QStringLiteral("You must specify the path to Sendmail."),
                QStringLiteral(
                    "The path to Sendmail interpreter must be a full path from the server root, this "
                    "setting must begin with either the / or the \\ character."),
                QStringLiteral("The path to Sendmail interpreter you specified is invalid, this setting must "
                               "contain the word 'sendmail' .")))
            return failure;
    }
    // Both server types end here, with backslashes turned into slashes. A server type, Perl path
    // or Sendmail path that differs from its stored value raises forceUpdate, which is never
    // lowered here.
    form.perlPath = WithSlashes(form.perlPath.trimmed());
    form.sendmailPath = WithSlashes(form.sendmailPath.trimmed());
    if (form.serverType != form.storedServerType || form.perlPath != form.storedPerlPath ||
        form.sendmailPath != form.storedSendmailPath)
        form.forceUpdate = true;
    // The true path goes through ServerPathForm even when it is blank. The records and certificate
    // paths are only trimmed.
    form.truePathToCatHtml = shell::ServerPathForm(form.truePathToCatHtml);
    form.recordsPath = form.recordsPath.trimmed();
    form.certificatePath = form.certificatePath.trimmed();
    return std::nullopt;
}

std::optional<shell::Failure> Validate(const SecureServerForm& form) {
    const QString path = form.path.trimmed();
    const QString url = form.url.trimmed();
    // Two blank fields mean no secure server, and the form passes. Otherwise the first problem
    // found becomes the message, checked in the order missing field, path, address.
    if (path.isEmpty() && url.isEmpty())
        return std::nullopt;
    QString message;
    if (path.isEmpty() || url.isEmpty())
        message =
            QStringLiteral("When using a secure server, both of these settings must be provided, if you "
                           "don't wish to use a secure server leave these fields blank");
    else if (!IsFullServerPath(path))
        message = QStringLiteral("The path to the secure cgi must be a full path from the server root, this "
                                 "setting must begin with either the / or the \\ character.");
    else if (!StartsWithScheme(url, QStringLiteral("https://"), 8))
        message =
            QStringLiteral("The full URL to the secure CGI directory must be provided.  This setting must "
                           "begin with https://");
    else
        return std::nullopt;
    // Unlike the other refusals in this file, this one names no control to focus.
    return shell::Failure{message, kIncorrectSetting, shell::Icon::Warning, -1, QString()};
}

QString SecureAddressForm(const QString& url) {
    return shell::AddSlash(url.trimmed());
}

QStringList MerchantServices() {
    return {QStringLiteral("Authorize.net"), QStringLiteral("Quick Commerce")};
}

std::optional<shell::Failure> Validate(const MerchantForm& form) {
    // Reserved names are matched as case-sensitive substrings. So "</form" is caught, but "<form"
    // in lower case does not match "<FORM".
    static const QStringList reserved{QStringLiteral("<FORM"),     QStringLiteral("</form"),
                                      QStringLiteral("x_Login"),   QStringLiteral("x_Invoice_Num"),
                                      QStringLiteral("x_Cust_ID"), QStringLiteral("x_Show_Form"),
                                      QStringLiteral("x_Amount")};
    // Version 2.5 sends no optional information, so its box is not checked.
    if (form.version != QLatin1String("2.5")) {
        // The first reserved name found refuses the form, and the message lists every reserved
        // name, not only the one found.
        for (const QString& element : reserved) {
            if (form.optional.contains(element, Qt::CaseSensitive))
                return Refusal(
                    QStringLiteral("The following form elements may not be used as optional "
                                   "information for the merchant processor you have chosen, these "
                                   "reserved fields are automatically handled by Storemill\n\n") +
                        reserved.join(u'\n') + QStringLiteral("\n\nPlease remove these form elements."),
                    QStringLiteral("Invalid Optional Info Specified"), QStringLiteral("txtOptional"));
        }
    }
    // The login is checked after the optional text, so a form with both problems reports the
    // reserved names first.
    if (form.login.trimmed().isEmpty())
        return Refusal(
            QStringLiteral("You must specify a login name for this account.  If you do not have a "
                           "login name, please contact the merchant service to activate an account."),
            QStringLiteral("Additional information required"), QStringLiteral("txtLogin"), shell::Icon::Stop);
    return std::nullopt;
}

// Kept apart from Validate. A login of "testing", in any case and with any spaces around it,
// yields a stop-icon notice aimed at txtLogin; any other login gives nullopt.
std::optional<shell::Failure> LoginWarning(const MerchantForm& form) {
    if (form.login.trimmed().toLower() != QLatin1String("testing"))
        return std::nullopt;
    return Refusal(
        QStringLiteral("The login name specified is for testing purposes only. You may use this login "
                       "name to test the functionality of the merchant service.  However, before a "
                       "customer can actually be billed you must obtain a valid account name from the "
                       "selected merchant service."),
        QStringLiteral("Login Warning"), QStringLiteral("txtLogin"), shell::Icon::Stop);
}

// The redirect is checked before the payment methods, so a blank redirect is reported first.
// Accepting either cards or checks alone is enough.
std::optional<shell::Failure> Validate(const SecureServiceForm& form) {
    // An https:// address is refused too: the service sends the customer on
    // with "http://" addresses only.
    if (!StartsWithScheme(form.redirect, QStringLiteral("http://"), 7))
        return Refusal(
            QStringLiteral("The redirect web address must be provided.  This setting must begin with "
                           "http://"),
            kIncorrectSetting, QStringLiteral("txtRedirect"));
    if (!form.acceptCards && !form.acceptChecks)
        return Refusal(QStringLiteral("You must specify a payment method."),
                       QStringLiteral("Payment method required"), QStringLiteral("chkCards"));
    return std::nullopt;
}

} // namespace storemill::config
