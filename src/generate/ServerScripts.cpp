#include "ServerScripts.h"

#include "NumberFormat.h"
#include "PageFiles.h"
#include "RunPrompt.h"
#include "TextConvert.h"

#include "shell/AppState.h"
#include "shell/Log.h"
#include "shell/Paths.h"
#include "shell/Settings.h"
#include "shell/Text.h"
#include "shell/Version.h"
#include "store/Database.h"
#include "store/Preferences.h"
#include "store/Queries.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace storemill::generate {

namespace {

using shell::LogLevel;
using shell::ReplaceText;
using store::Pref;
using store::Preferences;

const QString kStatusText = QStringLiteral("Preparing CGI scripts, please wait...");
const QString kMissingTitle = QStringLiteral("Template File Missing");
const QString kSetupFile = QStringLiteral("stmill.setup");
const QString kMainScriptSource = QStringLiteral("stmill.cgi");
constexpr int kProgressTotal = 8;

// The script sources in the order they are brought over; the main script
// (index 2) takes the name the merchant chose for it.
const char* const kScriptSources[] = {
    "stmill_cgilib.pl", "stmill_maillib.pl", "stmill.cgi",         "stmill_order_lib.pl",
    "stmill_search.pl", "stmill_smtplib.pl", "stmill_html_lib.pl",
};
constexpr int kMainScriptIndex = 2;

[[noreturn]] void Fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Unable to read %1: %2").arg(path, file.errorString()));
    return file.readAll();
}

void RemoveIfPresent(const QString& path) {
    if (QFileInfo::exists(path) && !QFile::remove(path))
        Fail(QStringLiteral("Unable to delete %1").arg(path));
}

bool IsUnixServer(const QString& serverType) {
    return serverType.toLower() == QStringLiteral("unix");
}
bool UsesCrLf(const QString& serverType) {
    return serverType.left(7).toLower() == QStringLiteral("windows");
}

QByteArray WithServerLineEnds(QByteArray bytes, const QString& serverType) {
    if (UsesCrLf(serverType))
        bytes.replace("\n", "\r\n");
    return bytes;
}

// Writes bytes beside path and renames them into place, so that the path
// holds its old or its whole new content at every moment. The rights, when
// given, go to the new file before it takes the name.
void WriteInOneStep(const QString& path, const PageBlocks& blocks,
                    std::optional<QFileDevice::Permissions> permissions = std::nullopt) {
    QSaveFile file(path);
    errno = 0;
    bool written = file.open(QIODevice::WriteOnly) && (!permissions || file.setPermissions(*permissions));
    if (written) {
        blocks([&](QByteArrayView block) {
            written = written && file.write(block.data(), block.size()) == block.size();
        });
    }
    if (!written || !file.commit()) {
        const int errorNumber = errno;
        Fail(QStringLiteral("Unable to write %1: %2")
                 .arg(path, FileErrorText(errorNumber, file.error(), file.errorString())));
    }
}

void WriteInOneStep(const QString& path, const QByteArray& bytes,
                    std::optional<QFileDevice::Permissions> permissions = std::nullopt) {
    WriteInOneStep(
        path, [&](const std::function<void(QByteArrayView)>& sink) { sink(bytes); }, permissions);
}

// The source's bytes with the server's line ends, written over the target in
// one step. The copy takes the source's rights, and is the owner's to rewrite.
void CopyOver(const QString& from, const QString& to, const QString& serverType) {
    WriteInOneStep(to, WithServerLineEnds(ReadBytes(from), serverType),
                   QFile::permissions(from) | QFileDevice::WriteOwner);
}

void ReportMissing(const ScriptContext& context, const QString& text) {
    shell::WriteLog(text, LogLevel::ErrorsOnly);
    TellDuringRun(context.observer, text, kMissingTitle, shell::Icon::Warning);
}

// --- Values for the setup file ---------------------------------------------
//
// The setup template puts each value either inside q|...| or inside a
// double-quoted string. Preferences can arrive from an imported server
// configuration file, so no value may end its string early: q|...| values
// have their backslashes and bars escaped (q|| reads "\\" as "\" and "\|" as
// "|", so the value reads back exactly), and double-quoted values that are not
// passed through EscapePerlText get the four characters that matter there
// escaped. Ordinary values (addresses, paths, names) are written unchanged.

QString ForQuoteQ(const QString& value) {
    QString text = value;
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'|', QStringLiteral("\\|"));
    return text;
}

// For values whose backslashes are already doubled (the Windows paths).
QString BarsForQuoteQ(const QString& value) {
    QString text = value;
    text.replace(u'|', QStringLiteral("\\|"));
    return text;
}

// Inside "...": backslash first, then the quote and the two sigils; so "@"
// becomes "\@" and "$" becomes "\$" as the addresses and symbols need.
QString ForDoubleQuotes(const QString& value) {
    QString text = value;
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'"', QStringLiteral("\\\""));
    text.replace(u'$', QStringLiteral("\\$"));
    text.replace(u'@', QStringLiteral("\\@"));
    return text;
}

QString YesNo(bool value) {
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}
QString OneZero(bool value) {
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString DropLastCharacter(const QString& text) {
    return text.left(std::max<qsizetype>(0, text.size() - 1));
}

QString DoubleBackslashes(const QString& text) {
    QString doubled = text;
    doubled.replace(u'\\', QStringLiteral("\\\\"));
    return doubled;
}

// The plain number divided by 100, worked on the decimal digits so that the
// rate reads exactly as the merchant typed it (8.25 gives 0.0825, 1.1 gives 0.011).
QString PercentAsFraction(double percentage) {
    QString digits = PlainNumber(percentage);
    QString sign;
    if (digits.startsWith(u'-')) {
        sign = QStringLiteral("-");
        digits.remove(0, 1);
    }
    qsizetype point = digits.indexOf(u'.');
    if (point < 0) {
        point = digits.size();
    } else {
        digits.remove(point, 1);
    }
    while (point < 3) {
        digits.prepend(u'0');
        ++point;
    }
    QString whole = digits.left(point - 2);
    QString fraction = digits.mid(point - 2);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    const QString result = fraction.isEmpty() ? whole : whole + u'.' + fraction;
    return result == QStringLiteral("0") ? result : sign + result;
}

QString WholePart(double value) {
    return PlainNumber(std::trunc(value));
}

// "code","label" pairs of the inputs of one order form.
QString FieldPairs(store::Database& db, store::OrderForm form) {
    QStringList entries;
    for (const store::Row& row : db.Query(store::OrderFormFields(form, store::OrderFieldFilter::Inputs))) {
        entries << u'"' +
                       OrderFieldCode(row.Int(QStringLiteral("Order")),
                                      row.Text(QStringLiteral("Field Name"))) +
                       QStringLiteral("\",\"") + row.Text(QStringLiteral("Name")) + u'"';
    }
    return entries.join(u',');
}

// "code" of every required input of one order form.
QString RequiredCodes(store::Database& db, store::OrderForm form) {
    QStringList entries;
    for (const store::Row& row :
         db.Query(store::OrderFormFields(form, store::OrderFieldFilter::RequiredInputs))) {
        entries << u'"' +
                       OrderFieldCode(row.Int(QStringLiteral("Order")),
                                      row.Text(QStringLiteral("Field Name"))) +
                       u'"';
    }
    return entries.join(u',');
}

// The code of the first input field named like the tax's related field.
QString SalesTaxFieldCode(store::Database& db, const QString& relatedField) {
    for (const store::Row& row :
         db.Query(store::OrderFormFields(store::OrderForm::Both, store::OrderFieldFilter::Inputs))) {
        if (shell::EqualsNoCase(row.Text(QStringLiteral("Name")), relatedField))
            return OrderFieldCode(row.Int(QStringLiteral("Order")), row.Text(QStringLiteral("Field Name")));
    }
    return QString();
}

// One shipping band as the scripts read it: "price range|unit range|weight
// range|amount", only the range of the calculation method filled.
QString ShippingEntry(const store::Row& band, const QString& method) {
    const double low = band.Double(QStringLiteral("Value Low"));
    const double high = band.Double(QStringLiteral("Value High"));
    const double amount = band.Double(QStringLiteral("Shipping Amount"));
    QString entry;
    if (method == QStringLiteral("price"))
        entry =
            u'"' + PlainNumber(low) + u'-' + PlainNumber(high) + QStringLiteral("|||") + PlainNumber(amount);
    else if (method == QStringLiteral("units"))
        entry = QStringLiteral("\"|") + WholePart(low) + u'-' + WholePart(high) + QStringLiteral("||") +
                WholePart(amount);
    else if (method == QStringLiteral("weight"))
        entry =
            QStringLiteral("\"||") + WholePart(low) + u'-' + PlainNumber(high) + u'|' + PlainNumber(amount);
    else
        // An unknown method charges nothing; the entry still opens its quote,
        // or the list would not be valid Perl.
        entry = QStringLiteral("\"");
    if (band.Bool(QStringLiteral("Percentage")))
        entry += u'%';
    return entry + u'"';
}

QString ShippingLogic(store::Database& db, const QString& method) {
    QStringList entries;
    for (const store::Row& band : db.Query(store::ShippingBands()))
        entries << ShippingEntry(band, method);
    return entries.join(u',');
}

QString ProcessorUrl(const QString& processor, const QString& version) {
    const shell::UserSettings& settings = shell::Settings();
    const QString name = processor.toLower();
    if (name == QStringLiteral("authorize.net")) {
        if (version == QStringLiteral("2.5"))
            return settings.authorizeNet25Url;
        if (version == QStringLiteral("3"))
            return settings.authorizeNet30Url;
    } else if (name == QStringLiteral("quick commerce")) {
        if (version == QStringLiteral("2.5"))
            return settings.quickCommerce25Url;
        if (version == QStringLiteral("3"))
            return settings.quickCommerce30Url;
    }
    return QString();
}

// Placeholder tags ("<-- Name -->") with their values.
using Placeholders = std::vector<std::pair<QString, QString>>;

// Every placeholder of stmill.setup with its value, already quoted for the
// place the template gives it.
Placeholders SetupValues(store::Database& db, const Preferences& p, const ScriptContext& context) {
    auto text = [&p](Pref field) { return p.Text(field); };
    auto flag = [&p](Pref field) { return p.Bool(field); };
    auto escaped = [&](Pref field) { return EscapePerlText(text(field)); };
    // Fields that catalogs of older versions do not have: empty there.
    auto optionalText = [&p](Pref field) { return p.Has(field) ? p.Text(field).trimmed() : QString(); };

    const QString serverType = text(Pref::ServerType);
    const QString scriptName = text(Pref::ServerScriptName);
    const QString extension = context.pageExtension;

    QString baseDir;
    if (IsUnixServer(serverType)) {
        QString path = text(Pref::ServerTruePathToCatHTML).trimmed();
        if (path.isEmpty())
            path = text(Pref::PublishPathToCatalogHTML).trimmed();
        path.replace(u'\\', u'/');
        baseDir = BarsForQuoteQ(DropLastCharacter(path));
    } else {
        baseDir = BarsForQuoteQ(DoubleBackslashes(DropLastCharacter(text(Pref::ServerNTPathToCatalog))));
    }

    const QString secureUrl = text(Pref::ServerURLToSecureCGI).trimmed();
    const QString scriptUrl = secureUrl.isEmpty() ? scriptName : secureUrl + scriptName;

    const bool showWeight =
        text(Pref::OrderShippingCalculationMethod).toLower() == QStringLiteral("weight") ||
        flag(Pref::PreferencesDisplayWeightOnCategoryPages) || flag(Pref::PreferencesDisplayWeight);

    const bool taxOn = flag(Pref::OrderEnableSalesTax);
    const bool shippingOn = flag(Pref::OrderEnableShipping);
    const bool processorOn = flag(Pref::OrderUsePaymentProcessor);
    const bool cookiesOn = flag(Pref::OrderUseCookies);

    QString postOrder = TextToHtml(text(Pref::OrderFormSubmitThankYou));
    postOrder.remove(QStringLiteral("\r\n"));

    QString optional = text(Pref::AuthorizeNetOptional);
    optional.remove(QStringLiteral("\r\n"));
    optional.remove(QStringLiteral("<html>"));
    optional.remove(QStringLiteral("</html>"));

    const QString locations = QStringLiteral("\"") +
                              ReplaceText(text(Pref::OrderSalesTaxChargeFrom).trimmed(), QStringLiteral(","),
                                          QStringLiteral("\",\"")) +
                              QStringLiteral("\"");

    return {
        {QStringLiteral("<-- Base Dir -->"), baseDir},
        {QStringLiteral("<-- Unix Server -->"), YesNo(IsUnixServer(serverType))},
        {QStringLiteral("<-- Order Script URL -->"), ForQuoteQ(scriptUrl)},
        {QStringLiteral("<-- Order Form -->"), ForQuoteQ(QStringLiteral("orderform") + extension)},
        {QStringLiteral("<-- Initial Order Form -->"),
         ForQuoteQ(QStringLiteral("initialorderform") + extension)},
        {QStringLiteral("<-- Front Page -->"), ForQuoteQ(shell::GetFilePart(text(Pref::HTMLFile).trimmed()))},
        {QStringLiteral("<-- Admin Email -->"), ForDoubleQuotes(text(Pref::AdminEmail).trimmed())},
        {QStringLiteral("<-- Order Email -->"), ForDoubleQuotes(text(Pref::OrderEmail).trimmed())},
        {QStringLiteral("<-- Script Name -->"), ForQuoteQ(scriptName)},
        {QStringLiteral("<-- Money Symbol -->"), ForDoubleQuotes(text(Pref::InternationalCurrencySymbol))},
        {QStringLiteral("<-- Search URL -->"), ForQuoteQ(context.catalogBaseUrl + QStringLiteral("items/"))},
        {QStringLiteral("<-- Use Cookies -->"), YesNo(cookiesOn)},
        {QStringLiteral("<-- Money Symbol Placement -->"),
         flag(Pref::InternationalSymbolAfterValue) ? QStringLiteral("back") : QStringLiteral("front")},
        {QStringLiteral("<-- Weight Column Header -->"),
         showWeight ? QStringLiteral("\"$stml_int_weight_text\",") : QString()},
        {QStringLiteral("<-- Weight Cart Item -->"),
         showWeight ? QStringLiteral("$cart{\"weight\"},") : QString()},
        {QStringLiteral("<-- Item Text -->"), escaped(Pref::InternationalItemText)},
        {QStringLiteral("<-- Weight Text -->"), escaped(Pref::InternationalWeightText)},
        {QStringLiteral("<-- Options Text -->"), escaped(Pref::InternationalOptionsText)},
        {QStringLiteral("<-- Unit Price Text -->"), escaped(Pref::InternationalUnitPriceText)},
        {QStringLiteral("<-- Quantity Text -->"), escaped(Pref::InternationalQuantityText)},
        {QStringLiteral("<-- SubTotal Text -->"), escaped(Pref::InternationalSubTotalText)},
        {QStringLiteral("<-- New Quantity Text -->"), escaped(Pref::InternationalNewQuantity)},
        {QStringLiteral("<-- Delete Items Header Text -->"), escaped(Pref::InternationalDeleteItemsHeader)},
        {QStringLiteral("<-- Change Quantity Text -->"), escaped(Pref::InternationalChangeQuantityText)},
        {QStringLiteral("<-- Delete Items Text -->"), escaped(Pref::InternationalDeleteItemsText)},
        {QStringLiteral("<-- Continue Shopping Text -->"), escaped(Pref::InternationalContinueShoppingText)},
        {QStringLiteral("<-- Return To FrontPage Text -->"),
         escaped(Pref::InternationalReturnToFrontPageText)},
        {QStringLiteral("<-- Purchase Now Text -->"), escaped(Pref::InternationalPurchaseNowText)},
        {QStringLiteral("<-- Submit Quantity Change Text -->"),
         escaped(Pref::InternationalSubmitQuantityChange)},
        {QStringLiteral("<-- Submit Deletion Text -->"), escaped(Pref::InternationalSubmitDeletion)},
        {QStringLiteral("<-- Total Text -->"), escaped(Pref::InternationalTotalText)},
        {QStringLiteral("<-- Shipping Text -->"), escaped(Pref::InternationalShipping)},
        {QStringLiteral("<-- Sales Tax Text -->"), escaped(Pref::InternationalSalesTax)},
        {QStringLiteral("<-- Grand Total Text -->"), escaped(Pref::InternationalGrandTotalText)},
        {QStringLiteral("<-- Proceed With Order Text -->"), escaped(Pref::InternationalProceedWithOrderText)},
        {QStringLiteral("<-- Submit Order Text -->"), escaped(Pref::InternationalSubmitOrderText)},
        {QStringLiteral("<-- Initial Order Form Fields -->"),
         ForQuoteQ(FieldPairs(db, store::OrderForm::Initial))},
        {QStringLiteral("<-- Initial Order Form Required -->"),
         ForQuoteQ(RequiredCodes(db, store::OrderForm::Initial))},
        {QStringLiteral("<-- Order Form Fields -->"), ForQuoteQ(FieldPairs(db, store::OrderForm::Final))},
        {QStringLiteral("<-- Order Form Required -->"),
         ForQuoteQ(RequiredCodes(db, store::OrderForm::Final))},
        {QStringLiteral("<-- Enable Sales Tax -->"), OneZero(taxOn)},
        {QStringLiteral("<-- Sales Tax Percentage -->"),
         taxOn ? PercentAsFraction(p.Double(Pref::OrderSalesTaxPercentage)) : QString()},
        {QStringLiteral("<-- Sales Tax Locations -->"), taxOn ? ForQuoteQ(locations) : QString()},
        {QStringLiteral("<-- Sales Tax Field -->"),
         taxOn ? ForQuoteQ(SalesTaxFieldCode(db, text(Pref::OrderSalesTaxRelatedField).trimmed()))
               : QString()},
        {QStringLiteral("<-- Tax After Shipping -->"), YesNo(taxOn && flag(Pref::OrderTaxAfterShipping))},
        {QStringLiteral("<-- Enable Shipping -->"), OneZero(shippingOn)},
        {QStringLiteral("<-- Shipping Logic -->"),
         shippingOn ? ShippingLogic(db, text(Pref::OrderShippingCalculationMethod)) : QString()},
        {QStringLiteral("<-- Post Order Form Statement -->"), EscapePerlText(postOrder)},
        {QStringLiteral("<-- Current Century -->"), QString::number(QDate::currentDate().year() / 100 + 1)},
        {QStringLiteral("<-- Use Payment Processor -->"), YesNo(processorOn)},
        {QStringLiteral("<-- Processor URL -->"),
         processorOn
             ? ForQuoteQ(ProcessorUrl(text(Pref::OrderProcessorToUse), text(Pref::AuthorizeNetVersion)))
             : QString()},
        {QStringLiteral("<-- Processor Login -->"),
         processorOn ? ForQuoteQ(text(Pref::OrderProcessorLoginName)) : QString()},
        {QStringLiteral("<-- Processor Version -->"),
         processorOn ? ForQuoteQ(text(Pref::AuthorizeNetVersion)) : QString()},
        {QStringLiteral("<-- Processor Optional -->"), processorOn ? EscapePerlText(optional) : QString()},
        {QStringLiteral("<-- Use Trivex Secure Server -->"), YesNo(flag(Pref::UseTrivexSecureServer))},
        {QStringLiteral("<-- Trivex Secure Redirect -->"), ForQuoteQ(text(Pref::OrderTrivexSecureRedirect))},
        {QStringLiteral("<-- Interrupt Comp -->"), PageBannerVersion()},
        {QStringLiteral("<-- Trivex Encrypt -->"), YesNo(flag(Pref::OrderTrivexEncrypt))},
        {QStringLiteral("<-- Trivex Accept Credit Card -->"), YesNo(flag(Pref::OrderAcceptVisa))},
        {QStringLiteral("<-- Trivex Accept Checks -->"), YesNo(flag(Pref::OrderAcceptChecks))},
        {QStringLiteral("<-- Catalog URL -->"), ForQuoteQ(context.catalogBaseUrl)},
        {QStringLiteral("<-- Catalog Name -->"), EscapePerlText(text(Pref::StoreName).trimmed())},
        {QStringLiteral("<-- Keep Carts Days -->"),
         cookiesOn ? QString::number(p.Int(Pref::OrderCartsDays)) : QStringLiteral("1")},
        {QStringLiteral("<-- Search Form HTML -->"), QStringLiteral("<P><BlockQuote>") +
                                                         EscapePerlText(context.compactSearchForm) +
                                                         QStringLiteral("</BlockQuote>")},
        {QStringLiteral("<-- Mailer Path -->"), ForQuoteQ(text(Pref::PreferencesSendmailPath))},
        {QStringLiteral("<-- Billing Certificate -->"),
         ForQuoteQ(optionalText(Pref::ServerBillingCertificate))},
        {QStringLiteral("<-- Records Dir -->"), ForQuoteQ(optionalText(Pref::ServerOrderRecordsPath))},
        {QStringLiteral("<-- Processor Transaction Key -->"),
         processorOn ? ForQuoteQ(optionalText(Pref::OrderProcessorTransactionKey)) : QString()},
    };
}

// Fills the template in one pass: each "<-- Name -->" of the template is
// replaced by its value, and a value is never searched again, so a preference
// that happens to hold a placeholder's text cannot pull another value into a
// string quoted for something else.
QString FillTemplate(const QString& text, const Placeholders& values) {
    QHash<QString, QString> byTag;
    for (const auto& [tag, value] : values)
        byTag.insert(tag, value);
    const QString open = QStringLiteral("<-- ");
    const QString close = QStringLiteral(" -->");
    QString filled;
    filled.reserve(text.size() * 2);
    qsizetype from = 0;
    while (true) {
        const qsizetype start = text.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype end = text.indexOf(close, start + open.size());
        if (end < 0)
            break;
        const QString tag = text.mid(start, end + close.size() - start);
        const auto found = byTag.constFind(tag);
        if (found == byTag.constEnd()) {
            // Not a placeholder: keep the opening and look again after it.
            filled += QStringView(text).mid(from, start + open.size() - from);
            from = start + open.size();
            continue;
        }
        filled += QStringView(text).mid(from, start - from);
        filled += *found;
        from = end + close.size();
    }
    filled += QStringView(text).mid(from);
    return filled;
}

// The line that makes a Windows server's script start in its own directory.
QString WindowsChdirLine(const QString& cgiPath) {
    QString path = DoubleBackslashes(DropLastCharacter(cgiPath));
    path.replace(u'"', QStringLiteral("\\\""));
    path.replace(u'$', QStringLiteral("\\$"));
    path.replace(u'@', QStringLiteral("\\@"));
    return QStringLiteral("chdir(\"") + path + QStringLiteral("\");");
}

// The main script as the server runs it: its source with the server's line
// ends, the Perl path and, for a Windows server, the line that makes it start
// in its own directory.
QByteArray FilledMainScript(const QString& source, const Preferences& prefs, const QString& serverType) {
    QString text = QString::fromUtf8(WithServerLineEnds(ReadBytes(source), serverType));
    text = ReplaceText(text, QStringLiteral("<-- Perl Path -->"), prefs.Text(Pref::PreferencesPerlPath));
    if (!IsUnixServer(serverType)) {
        text = ReplaceText(text, QStringLiteral("#<-- Win CHDIR -->"),
                           WindowsChdirLine(prefs.Text(Pref::ServerNTPathToCGI)));
    }
    return text.toUtf8();
}

// Writes the filled main script over target in one step. The script runs as a
// program on the server (publishing sets 755 there); the local copy gets the
// same rights.
void WriteMainScript(const QString& source, const QString& target, const Preferences& prefs,
                     const QString& serverType) {
    const QFileDevice::Permissions rights = QFile::permissions(source) | QFileDevice::ReadOwner |
                                            QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                            QFileDevice::ExeGroup | QFileDevice::ExeOther;
    WriteInOneStep(target, FilledMainScript(source, prefs, serverType), rights);
}

// Without the merchant's certificate the order scripts cannot keep card
// data: they mask it to the last four digits. The merchant is told once per
// generation, in the log and, with a display, in a message.
void WarnWithoutCertificate(const Preferences& prefs, const ScriptContext& context) {
    if (prefs.Has(Pref::ServerBillingCertificate) &&
        !prefs.Text(Pref::ServerBillingCertificate).trimmed().isEmpty())
        return;
    const QString text = QStringLiteral(
        "No billing certificate is set up for the order scripts, so card data cannot be kept safely: "
        "orders show only the last four digits of a card number and no security code. Set \"Server "
        "Billing Certificate\" to the merchant's certificate on the server to receive card data "
        "encrypted.");
    shell::WriteLog(text, LogLevel::Terse);
    // An unattended run (autorun) only logs it: a message box would stop a
    // scheduled job on a desktop until somebody clicked it away.
    if (!shell::App().autoRunActive)
        TellDuringRun(context.observer, text, QStringLiteral("Billing Certificate Missing"),
                      shell::Icon::Warning);
}

void Progress(const ScriptContext& context, int done) {
    if (context.progress)
        context.progress(done, kProgressTotal, kStatusText);
}

} // namespace

void WriteScriptFile(const QString& path, const QByteArray& bytes) {
    WriteInOneStep(path, bytes);
}

void WriteScriptFileInBlocks(const QString& path, const PageBlocks& blocks) {
    WriteInOneStep(path, blocks);
}

QString EscapePerlText(const QString& text) {
    static const char kSpecial[] = {'\\', '@', '$', '"', '|', '(', ')', '[', '{', '^', '*', '+', '?'};
    QString escaped = text;
    for (const char c : kSpecial)
        escaped.replace(QChar::fromLatin1(c), QStringLiteral("\\") + QChar::fromLatin1(c));
    return escaped;
}

void ConvertScriptLineEnds(const QString& path, const QString& serverType) {
    if (!UsesCrLf(serverType))
        return;
    WriteScriptFile(path, WithServerLineEnds(ReadBytes(path), serverType));
}

QString PageBannerVersion() {
    return QStringLiteral("%1.%2%3")
        .arg(shell::kVersionMajor)
        .arg(shell::kVersionMinor)
        .arg(shell::kVersionRevision);
}

QString OrderFieldCode(qint64 order, const QString& fieldName) {
    const QString digits = QStringLiteral("%1").arg(order < 0 ? -order : order, 2, 10, QChar(u'0'));
    return (order < 0 ? QStringLiteral("-") : QString()) + digits + u'_' + fieldName;
}

bool PrepareServerScripts(store::Database& db, Preferences& prefs, const ScriptContext& context) {
    const QString sourceDir = shell::App().appDir + QStringLiteral("cgi/");
    const QString targetDir = context.storeDirectory + QStringLiteral("cgi-bin/");
    const QString serverType = prefs.Text(Pref::ServerType);
    const QString scriptName = prefs.Text(Pref::ServerScriptName);
    const bool force = prefs.Bool(Pref::ServerForceCGIUpdate);

    // The script name becomes a file name in cgi-bin/ and in the files that
    // are deleted there, so only a plain name is taken.
    if (scriptName.trimmed().isEmpty() || !shell::HasNoPathSeparator(scriptName) ||
        scriptName == QStringLiteral(".") || scriptName == QStringLiteral(".."))
        Fail(QStringLiteral("The server script name \"%1\" is not a file name, please check the catalog "
                            "preferences.")
                 .arg(scriptName));

    Progress(context, 0);
    if (!QDir().mkpath(targetDir))
        Fail(QStringLiteral("Unable to create %1").arg(targetDir));

    for (int i = 0; i < static_cast<int>(std::size(kScriptSources)); ++i) {
        Progress(context, i + 1);
        const QString sourceName = QString::fromLatin1(kScriptSources[i]);
        const QString source = sourceDir + sourceName;
        const QString target = targetDir + (i == kMainScriptIndex ? scriptName : sourceName);
        const QFileInfo sourceInfo(source);
        if (!sourceInfo.exists()) {
            ReportMissing(context, QStringLiteral("Unable to continue, the CGI file ") + sourceName +
                                       QStringLiteral(" is missing, please reinstall Storemill."));
            return false;
        }
        const QFileInfo targetInfo(target);
        if (force) {
            shell::WriteLog(QStringLiteral("Creating ") + target, LogLevel::Verbose);
        } else if (targetInfo.exists() && sourceInfo.lastModified() <= targetInfo.lastModified()) {
            shell::WriteLog(targetDir + sourceName + QStringLiteral(" is up-to-date"), LogLevel::Verbose);
            continue;
        } else if (targetInfo.exists()) {
            shell::WriteLog(QStringLiteral("Updating old CGI file ") + target, LogLevel::Verbose);
        } else {
            shell::WriteLog(QStringLiteral("Creating ") + target, LogLevel::Verbose);
        }
        // The main script is never in place unfilled, not even for a moment.
        if (i == kMainScriptIndex)
            WriteMainScript(source, target, prefs, serverType);
        else
            CopyOver(source, target, serverType);
    }

    RemoveIfPresent(targetDir + (scriptName == QStringLiteral("stmill.pl") ? kMainScriptSource
                                                                           : QStringLiteral("stmill.pl")));

    if (force) {
        if (context.beforeCatalogWrite)
            context.beforeCatalogWrite();
        prefs.BeginEdit();
        prefs.Set(Pref::ServerForceCGIUpdate, false);
        prefs.Update();
    }

    const QString setupSource = sourceDir + kSetupFile;
    if (!QFileInfo::exists(setupSource)) {
        ReportMissing(context,
                      QStringLiteral("Unable to continue, the CGI file 'stmill.setup' is missing, please "
                                     "reinstall Storemill."));
        return false;
    }
    WarnWithoutCertificate(prefs, context);
    const QString setupText = QString::fromUtf8(ReadBytes(setupSource));
    const QString setupTarget = targetDir + kSetupFile;
    WriteInOneStep(
        setupTarget,
        WithServerLineEnds(FillTemplate(setupText, SetupValues(db, prefs, context)).toUtf8(), serverType));

    // The main script is filled from its source every time: a copy left
    // up-to-date above may be from before the Perl path or the Windows
    // directory changed.
    WriteMainScript(sourceDir + kMainScriptSource, targetDir + scriptName, prefs, serverType);

    if (serverType == QStringLiteral("UNIX")) {
        RemoveIfPresent(targetDir + QStringLiteral("stmill_smtplib.pl"));
    } else {
        // Windows servers send mail over SMTP, through the mail library's name.
        // Renamed over it in one step, so the mail library is never missing.
        std::error_code error;
        std::filesystem::rename(
            QFile::encodeName(targetDir + QStringLiteral("stmill_smtplib.pl")).toStdString(),
            QFile::encodeName(targetDir + QStringLiteral("stmill_maillib.pl")).toStdString(), error);
        if (error)
            Fail(QStringLiteral("Unable to rename %1 to %2")
                     .arg(targetDir + QStringLiteral("stmill_smtplib.pl"),
                          targetDir + QStringLiteral("stmill_maillib.pl")));
    }

    Progress(context, kProgressTotal);
    return true;
}

} // namespace storemill::generate
