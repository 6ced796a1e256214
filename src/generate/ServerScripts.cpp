#include "ServerScripts.h"

#include "NumberFormat.h"
#include "TextConvert.h"

#include "shell/AppState.h"
#include "shell/Log.h"
#include "shell/Paths.h"
#include "shell/Prompter.h"
#include "shell/Settings.h"
#include "shell/Text.h"
#include "shell/Version.h"
#include "store/CatalogDocument.h"
#include "store/Queries.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringList>

#include <cmath>
#include <map>
#include <unordered_map>
#include <iterator>
#include <map>
#include <unordered_map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace storemill::generate {

namespace {

using shell::LogLevel;
using shell::ReplaceText;
using store::Preferences;

const QString kStatusText = QStringLiteral("Preparing CGI scripts, please wait...");
const QString kMissingTitle = QStringLiteral("Template File Missing");
const QString kSetupFile = QStringLiteral("stmill.setup");
const QString kMainScriptSource = QStringLiteral("stmill.cgi");
const QString kItemListFile = QStringLiteral("stmill_items.txt");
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

// Replaces the file as a whole, so that a failed write never leaves half a
// script on disk.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        Fail(QStringLiteral("Unable to write %1: %2").arg(path, file.errorString()));
}

void RemoveIfPresent(const QString& path) {
    if (QFileInfo::exists(path) && !QFile::remove(path))
        Fail(QStringLiteral("Unable to delete %1").arg(path));
}

void CopyOver(const QString& from, const QString& to) {
    RemoveIfPresent(to);
    QFile source(from);
    if (!source.copy(to))
        Fail(QStringLiteral("Unable to copy %1 to %2: %3").arg(from, to, source.errorString()));
    // The copy takes the source's rights; it is rewritten in place afterwards.
    QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
}

bool IsUnixServer(const QString& serverType) {
    return serverType.toLower() == QStringLiteral("unix");
}
bool UsesCrLf(const QString& serverType) {
    return serverType.left(7).toLower() == QStringLiteral("windows");
}

void ReportMissing(const QString& text) {
    shell::WriteLog(text, LogLevel::ErrorsOnly);
    shell::ShowMessage(text, kMissingTitle, shell::Icon::Warning);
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

using Placeholders = std::vector<std::pair<QString, QString>>;

// Every placeholder of stmill.setup with its value, already quoted for the
// place the template gives it.
Placeholders SetupValues(const ScriptContext& context) {
    const Preferences& p = store::CatalogPreferences();
    store::Database& db = store::CatalogDatabase();
    auto text = [&p](const char* name) { return p.Text(QString::fromLatin1(name)); };
    auto flag = [&p](const char* name) { return p.Bool(QString::fromLatin1(name)); };
    auto escaped = [&](const char* name) { return EscapePerlText(text(name)); };

    const QString serverType = text("Server Type");
    const QString scriptName = text("Server Script Name");
    const QString extension = context.pageExtension;

    QString baseDir;
    if (IsUnixServer(serverType)) {
        QString path = text("Server True Path To Cat HTML").trimmed();
        if (path.isEmpty())
            path = text("Publish Path To Catalog HTML").trimmed();
        path.replace(u'\\', u'/');
        baseDir = BarsForQuoteQ(DropLastCharacter(path));
    } else {
        baseDir = BarsForQuoteQ(DoubleBackslashes(DropLastCharacter(text("Server NT Path To Catalog"))));
    }

    const QString secureUrl = text("Server URL To Secure CGI").trimmed();
    const QString scriptUrl = secureUrl.isEmpty() ? scriptName : secureUrl + scriptName;

    const bool showWeight = text("order shipping calculation method").toLower() == QStringLiteral("weight") ||
                            flag("Preferences Display Weight On Category Pages") ||
                            flag("Preferences display weight");

    const bool taxOn = flag("Order Enable Sales Tax");
    const bool shippingOn = flag("Order Enable Shipping");
    const bool processorOn = flag("Order Use Payment Processor");
    const bool cookiesOn = flag("Order Use Cookies");

    QString postOrder = TextToHtml(text("Order Form Submit Thank You"));
    postOrder.remove(QStringLiteral("\r\n"));

    QString optional = text("authorizenet optional");
    optional.remove(QStringLiteral("\r\n"));
    optional.remove(QStringLiteral("<html>"));
    optional.remove(QStringLiteral("</html>"));

    const QString locations = QStringLiteral("\"") +
                              ReplaceText(text("Order Sales Tax Charge From").trimmed(), QStringLiteral(","),
                                          QStringLiteral("\",\"")) +
                              QStringLiteral("\"");

    return {
        {QStringLiteral("Base Dir"), baseDir},
        {QStringLiteral("Unix Server"), YesNo(IsUnixServer(serverType))},
        {QStringLiteral("Order Script URL"), ForQuoteQ(scriptUrl)},
        {QStringLiteral("Order Form"), ForQuoteQ(QStringLiteral("orderform") + extension)},
        {QStringLiteral("Initial Order Form"), ForQuoteQ(QStringLiteral("initialorderform") + extension)},
        {QStringLiteral("Front Page"), ForQuoteQ(shell::GetFilePart(text("HTML file").trimmed()))},
        {QStringLiteral("Admin Email"), ForDoubleQuotes(text("Admin Email").trimmed())},
        {QStringLiteral("Order Email"), ForDoubleQuotes(text("Order Email").trimmed())},
        {QStringLiteral("Script Name"), ForQuoteQ(scriptName)},
        {QStringLiteral("Money Symbol"), ForDoubleQuotes(text("International Currency Symbol"))},
        {QStringLiteral("Search URL"), ForQuoteQ(context.catalogBaseUrl + QStringLiteral("items/"))},
        {QStringLiteral("Use Cookies"), YesNo(cookiesOn)},
        {QStringLiteral("Money Symbol Placement"),
         flag("International Symbol After Value") ? QStringLiteral("back") : QStringLiteral("front")},
        {QStringLiteral("Weight Column Header"),
         showWeight ? QStringLiteral("\"$stml_int_weight_text\",") : QString()},
        {QStringLiteral("Weight Cart Item"), showWeight ? QStringLiteral("$cart{\"weight\"},") : QString()},
        {QStringLiteral("Item Text"), escaped("International Item Text")},
        {QStringLiteral("Weight Text"), escaped("International Weight Text")},
        {QStringLiteral("Options Text"), escaped("International Options Text")},
        {QStringLiteral("Unit Price Text"), escaped("International Unit Price Text")},
        {QStringLiteral("Quantity Text"), escaped("International Quantity Text")},
        {QStringLiteral("SubTotal Text"), escaped("International SubTotal Text")},
        {QStringLiteral("New Quantity Text"), escaped("International New Quantity")},
        {QStringLiteral("Delete Items Header Text"), escaped("International Delete Items Header")},
        {QStringLiteral("Change Quantity Text"), escaped("International Change Quantity Text")},
        {QStringLiteral("Delete Items Text"), escaped("International Delete Items Text")},
        {QStringLiteral("Continue Shopping Text"), escaped("International Continue Shopping Text")},
        {QStringLiteral("Return To FrontPage Text"), escaped("International Return To FrontPage Text")},
        {QStringLiteral("Purchase Now Text"), escaped("International Purchase Now Text")},
        {QStringLiteral("Submit Quantity Change Text"), escaped("International Submit Quantity Change")},
        {QStringLiteral("Submit Deletion Text"), escaped("International Submit Deletion")},
        {QStringLiteral("Total Text"), escaped("International Total Text")},
        {QStringLiteral("Shipping Text"), escaped("International Shipping")},
        {QStringLiteral("Sales Tax Text"), escaped("International Sales Tax")},
        {QStringLiteral("Grand Total Text"), escaped("International Grand Total Text")},
        {QStringLiteral("Proceed With Order Text"), escaped("International Proceed With Order Text")},
        {QStringLiteral("Submit Order Text"), escaped("International Submit Order Text")},
        {QStringLiteral("Initial Order Form Fields"), ForQuoteQ(FieldPairs(db, store::OrderForm::Initial))},
        {QStringLiteral("Initial Order Form Required"),
         ForQuoteQ(RequiredCodes(db, store::OrderForm::Initial))},
        {QStringLiteral("Order Form Fields"), ForQuoteQ(FieldPairs(db, store::OrderForm::Final))},
        {QStringLiteral("Order Form Required"), ForQuoteQ(RequiredCodes(db, store::OrderForm::Final))},
        {QStringLiteral("Enable Sales Tax"), OneZero(taxOn)},
        {QStringLiteral("Sales Tax Percentage"),
         taxOn ? PercentAsFraction(p.Double(QStringLiteral("Order Sales Tax Percentage"))) : QString()},
        {QStringLiteral("Sales Tax Locations"), taxOn ? ForQuoteQ(locations) : QString()},
        {QStringLiteral("Sales Tax Field"),
         taxOn ? ForQuoteQ(SalesTaxFieldCode(db, text("order sales tax related field").trimmed()))
               : QString()},
        {QStringLiteral("Tax After Shipping"), YesNo(taxOn && flag("Order Tax After Shipping"))},
        {QStringLiteral("Enable Shipping"), OneZero(shippingOn)},
        {QStringLiteral("Shipping Logic"),
         shippingOn ? ShippingLogic(db, text("order shipping calculation method")) : QString()},
        {QStringLiteral("Post Order Form Statement"), EscapePerlText(postOrder)},
        {QStringLiteral("Current Century"), QString::number(QDate::currentDate().year() / 100 + 1)},
        {QStringLiteral("Use Payment Processor"), YesNo(processorOn)},
        {QStringLiteral("Processor URL"),
         processorOn ? ForQuoteQ(ProcessorUrl(text("Order Processor To Use"), text("authorizenet version")))
                     : QString()},
        {QStringLiteral("Processor Login"),
         processorOn ? ForQuoteQ(text("Order Processor Login Name")) : QString()},
        {QStringLiteral("Processor Version"),
         processorOn ? ForQuoteQ(text("authorizenet version")) : QString()},
        {QStringLiteral("Processor Optional"), processorOn ? EscapePerlText(optional) : QString()},
        {QStringLiteral("Use Trivex Secure Server"), YesNo(flag("use trivex secure server"))},
        {QStringLiteral("Trivex Secure Redirect"), ForQuoteQ(text("Order Trivex Secure Redirect"))},
        {QStringLiteral("Interrupt Comp"), PageBannerVersion()},
        {QStringLiteral("Trivex Encrypt"), YesNo(flag("Order Trivex Encrypt"))},
        {QStringLiteral("Trivex Accept Credit Card"), YesNo(flag("order accept visa"))},
        {QStringLiteral("Trivex Accept Checks"), YesNo(flag("order accept checks"))},
        {QStringLiteral("Catalog URL"), ForQuoteQ(context.catalogBaseUrl)},
        {QStringLiteral("Catalog Name"), EscapePerlText(text("Store Name").trimmed())},
        {QStringLiteral("Keep Carts Days"),
         cookiesOn ? QString::number(p.Int(QStringLiteral("order carts days"))) : QStringLiteral("1")},
        {QStringLiteral("Search Form HTML"), QStringLiteral("<P><BlockQuote>") +
                                                 EscapePerlText(context.compactSearchForm) +
                                                 QStringLiteral("</BlockQuote>")},
        {QStringLiteral("Mailer Path"), ForQuoteQ(text("Preferences Sendmail Path"))},
    };
}

// Fills the template in one pass: each "<-- Name -->" of the template is
// replaced by its value, and a value is never searched again, so a preference
// that happens to hold a placeholder's text cannot pull another value into a
// string quoted for something else.
QString FillTemplate(const QString& text, const Placeholders& values) {
    QHash<QString, QString> byName;
    for (const auto& [name, value] : values)
        byName.insert(QStringLiteral("<-- ") + name + QStringLiteral(" -->"), value);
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
        const auto found = byName.constFind(tag);
        if (found == byName.constEnd()) {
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

void Progress(const ScriptContext& context, int done) {
    if (context.progress)
        context.progress(done, kProgressTotal, kStatusText);
}

// Item list fields hold no TAB, CR or LF.
QString ItemListField(const QString& text) {
    QString field = text;
    for (QChar& c : field) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return field;
}

// Every item's option values in the order the item page numbers its selects:
// by option name, then by value.
using ItemOptions = std::unordered_map<qint64, std::vector<ItemListOption>>;

ItemOptions ReadAllItemOptions(store::Database& db) {
    ItemOptions options;
    store::Cursor cursor(db, store::AllItemOptions());
    while (cursor.Next()) {
        const store::Row& row = cursor.Current();
        options[row.Int(QStringLiteral("product id"))].push_back(
            {row.Text(QStringLiteral("option")), row.Text(QStringLiteral("option value")),
             row.Double(QStringLiteral("price difference"))});
    }
    return options;
}

// Names match as the catalog's text columns compare them: letter case of
// A to Z aside.
QString CatalogKey(const QString& name) {
    QString key = name;
    for (QChar& c : key) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return key;
}

struct ItemSummary {
    qint64 counter = 0;
    QString subCategoryKey;
    QString name;
    QString catalogNumber;
    double weight = 0;
    double price = 0;
};

// Enabled items by the key of their category name.
std::unordered_map<QString, std::vector<ItemSummary>> ReadEnabledItems(store::Database& db) {
    std::unordered_map<QString, std::vector<ItemSummary>> items;
    store::Cursor cursor(db, store::EnabledItemSummaries());
    while (cursor.Next()) {
        const store::Row& row = cursor.Current();
        items[CatalogKey(row.Text(QStringLiteral("Category")))].push_back(
            {row.Int(QStringLiteral("Counter")), CatalogKey(row.Text(QStringLiteral("Sub Category"))),
             row.Text(QStringLiteral("Product Name")), row.Text(QStringLiteral("Catalog Number")),
             row.Double(QStringLiteral("Weight")), row.Double(QStringLiteral("Price"))});
    }
    return items;
}

// Adds the items of one listing: a sub category's, or with subCategory empty
// the whole category's.
void AddListedItems(const std::vector<ItemSummary>& categoryItems, const QString& category,
                    const QString& subCategory, const ItemOptions& options, std::map<qint64, QString>& lines) {
    static const std::vector<ItemListOption> none;
    const QString categoryText = subCategory.isEmpty() ? category : category + u',' + subCategory;
    const QString subCategoryKey = CatalogKey(subCategory);
    for (const ItemSummary& item : categoryItems) {
        if ((!subCategory.isEmpty() && item.subCategoryKey != subCategoryKey) || lines.count(item.counter))
            continue;
        const auto found = options.find(item.counter);
        lines.emplace(item.counter, ServerItemListLine(item.counter, item.name, item.catalogNumber, categoryText,
                                                       item.weight, item.price,
                                                       found == options.end() ? none : found->second));
    }
}

} // namespace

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
    QByteArray bytes = ReadBytes(path);
    bytes.replace("\n", "\r\n");
    WriteBytes(path, bytes);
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

bool PrepareServerScripts(const ScriptContext& context) {
    Preferences& prefs = store::CatalogPreferences();
    const QString sourceDir = shell::App().appDir + QStringLiteral("cgi/");
    const QString targetDir = context.storeDirectory + QStringLiteral("cgi-bin/");
    const QString serverType = prefs.Text(QStringLiteral("Server Type"));
    const QString scriptName = prefs.Text(QStringLiteral("Server Script Name"));
    const bool force = prefs.Bool(QStringLiteral("Server Force CGI Update"));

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
            ReportMissing(QStringLiteral("Unable to continue, the CGI file ") + sourceName +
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
        CopyOver(source, target);
        ConvertScriptLineEnds(target, serverType);
    }

    RemoveIfPresent(targetDir + (scriptName == QStringLiteral("stmill.pl") ? kMainScriptSource
                                                                           : QStringLiteral("stmill.pl")));

    if (force) {
        prefs.BeginEdit();
        prefs.Set(QStringLiteral("Server Force CGI Update"), false);
        prefs.Update();
    }

    const QString setupSource = sourceDir + kSetupFile;
    if (!QFileInfo::exists(setupSource)) {
        ReportMissing(QStringLiteral("Unable to continue, the CGI file 'stmill.setup' is missing, please "
                                     "reinstall Storemill."));
        return false;
    }
    const QString setupText = QString::fromUtf8(ReadBytes(setupSource));
    const QString setupTarget = targetDir + kSetupFile;
    RemoveIfPresent(setupTarget);
    WriteBytes(setupTarget, FillTemplate(setupText, SetupValues(context)).toUtf8());
    ConvertScriptLineEnds(setupTarget, serverType);

    // The main script is filled from its source every time, with the line
    // ends its copy has: a copy left up-to-date above no longer holds the
    // placeholders, and the Perl path or the Windows directory may have
    // changed since it was made.
    const QString mainScript = targetDir + scriptName;
    QByteArray mainSource = ReadBytes(sourceDir + kMainScriptSource);
    if (UsesCrLf(serverType))
        mainSource.replace("\n", "\r\n");
    QString mainText = QString::fromUtf8(mainSource);
    RemoveIfPresent(mainScript);
    mainText = ReplaceText(mainText, QStringLiteral("<-- Perl Path -->"),
                           prefs.Text(QStringLiteral("Preferences Perl Path")));
    if (!IsUnixServer(serverType)) {
        mainText = ReplaceText(mainText, QStringLiteral("#<-- Win CHDIR -->"),
                               WindowsChdirLine(prefs.Text(QStringLiteral("Server NT Path To CGI"))));
    }
    WriteBytes(mainScript, mainText.toUtf8());
    // The script runs as a program on the server (publishing sets 755 there);
    // the local copy gets the same rights.
    QFile::setPermissions(mainScript, QFile::permissions(mainScript) | QFileDevice::ExeOwner |
                                          QFileDevice::ExeGroup | QFileDevice::ExeOther);

    if (serverType == QStringLiteral("UNIX")) {
        RemoveIfPresent(targetDir + QStringLiteral("stmill_smtplib.pl"));
    } else {
        // Windows servers send mail over SMTP, through the mail library's name.
        RemoveIfPresent(targetDir + QStringLiteral("stmill_maillib.pl"));
        if (!QFile::rename(targetDir + QStringLiteral("stmill_smtplib.pl"),
                           targetDir + QStringLiteral("stmill_maillib.pl")))
            Fail(QStringLiteral("Unable to rename %1 to %2")
                     .arg(targetDir + QStringLiteral("stmill_smtplib.pl"),
                          targetDir + QStringLiteral("stmill_maillib.pl")));
    }

    Progress(context, kProgressTotal);
    return true;
}

void WriteServerItemList(const QString& cgiBinDirectory) {
    store::Database& db = store::CatalogDatabase();
    // The list holds exactly what the store shows: the enabled items of the
    // enabled sub categories, or of the category itself when it has no enabled
    // sub category, each with the category text its add-to-cart field carries.
    const ItemOptions options = ReadAllItemOptions(db);
    const auto items = ReadEnabledItems(db);
    const std::vector<ItemSummary> none;
    std::map<qint64, QString> lines;
    for (const store::Row& category : db.Query(store::EnabledCategories(false))) {
        const QString categoryName = category.Text(QStringLiteral("Category"));
        const auto found = items.find(CatalogKey(categoryName));
        const std::vector<ItemSummary>& categoryItems = found == items.end() ? none : found->second;
        const store::RecordSet subCategories = db.Query(store::SubCategoriesOf(categoryName, false, true));
        if (subCategories.empty()) {
            AddListedItems(categoryItems, categoryName, QString(), options, lines);
            continue;
        }
        for (const store::Row& subCategory : subCategories)
            AddListedItems(categoryItems, categoryName, subCategory.Text(QStringLiteral("Sub Category")), options,
                           lines);
    }
    WriteServerItemListLines(cgiBinDirectory, lines);
}

QString ServerItemListLine(qint64 counter, const QString& name, const QString& catalogNumber,
                           const QString& categoryText, double weight, double price,
                           const std::vector<ItemListOption>& options) {
    QString line;
    line.reserve(64 + name.size() + catalogNumber.size() + categoryText.size() +
                 static_cast<qsizetype>(options.size()) * 32);
    auto field = [&line](const QString& text) {
        line += u'\t';
        line += ItemListField(text);
    };
    line += QString::number(counter);
    field(name);
    field(catalogNumber);
    field(categoryText);
    field(PlainNumber(weight));
    field(PlainNumber(price));
    for (const ItemListOption& option : options) {
        field(option.option);
        field(option.value);
        field(PlainNumber(option.priceDifference));
    }
    return line;
}

void WriteServerItemListLines(const QString& cgiBinDirectory, const std::map<qint64, QString>& lines) {
    QByteArray bytes;
    for (const auto& [counter, line] : lines)
        bytes += line.toUtf8() + '\n';
    // An unchanged list keeps its file, so that publishing does not send it again.
    const QString path = QDir(cgiBinDirectory).filePath(kItemListFile);
    QFile existing(path);
    if (existing.size() == bytes.size() && existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return;
    existing.close();
    WriteBytes(path, bytes);
}

} // namespace storemill::generate
