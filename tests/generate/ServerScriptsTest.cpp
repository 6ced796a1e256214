/*
 * Checks that PrepareServerScripts turns a catalog's preferences into the server's Perl order
 * scripts. It copies sources from the application's cgi directory into the store's cgi-bin, fills
 * placeholders in stmill.setup and the main script, and converts line ends for Windows servers. It
 * also logs each file, reports progress and warns through the prompter. WriteServerItemList writes
 * the item list those scripts read. Each case reopens a fresh copy of default.dat, edits
 * preferences, then prepares; results are read as setup lines, new log lines, prompter messages
 * and values read back by a perl process found on the PATH.
 */
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "generate/ServerItemList.h"
#include "generate/ServerScripts.h"
#include "shell/AppState.h"
#include "shell/Settings.h"
#include "store/Catalog.h"
#include "store/Database.h"
#include "store/Preferences.h"
#include "store/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace storemill;
using namespace storemill::generate;

namespace {

using Prefs = std::vector<std::pair<QString, QVariant>>;

// These are the seven files a prepare run logs as copied; stmill.setup is not among them. On a
// UNIX server stmill_smtplib.pl is logged as copied yet is not left in cgi-bin, as the tests below
// expect.
const char* const kTargets[] = {"stmill_cgilib.pl",    "stmill_maillib.pl", "stmill.cgi",
                                "stmill_order_lib.pl", "stmill_search.pl",  "stmill_smtplib.pl",
                                "stmill_html_lib.pl"};

// The compact search form is handed to the scripts through the context. The setup wraps it in P
// and BlockQuote tags, escaped as Perl double-quoted text.
const QString kCompactForm = QStringLiteral(
    "<FORM METHOD=\"post\" ACTION=\"stmill.cgi\"><INPUT TYPE=\"HIDDEN\" NAME=\"search_request_button\" "
    "value=\"Search\"><INPUT TYPE=\"text\" NAME=\"keywords\" SIZE=\"10\" MAXLENGTH=\"40\"> <INPUT "
    "TYPE=\"submit\" NAME=\"search_request_button\" VALUE=\"Search\"></FORM>");

// A file that is missing or cannot be opened gives an empty array, so comparisons with it fail
// instead of throwing.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// exitCode stays -1 when perl does not finish in time, cannot start or ends in a crash.
struct PerlRun {
    int exitCode = -1;
    QString out;
    QString err;
};

PerlRun RunPerl(const QStringList& arguments) {
    QProcess perl;
    perl.start(QStringLiteral("perl"), arguments);
    PerlRun run;
    // Waits up to two minutes. On a timeout, or when perl never started, both output fields stay
    // empty and exitCode stays -1.
    if (!perl.waitForFinished(120000))
        return run;
    // A crash counts as -1 rather than whatever code QProcess holds.
    run.exitCode = perl.exitStatus() == QProcess::NormalExit ? perl.exitCode() : -1;
    run.out = QString::fromUtf8(perl.readAllStandardOutput());
    run.err = QString::fromUtf8(perl.readAllStandardError());
    return run;
}

// Reads the named scalars of a filled setup file back through Perl.
QHash<QString, QString> ReadSetup(const QString& path, const QStringList& names) {
    // The program loads the file with require, then prints each named package variable of main as
    // name=value, joined by the 0x1E record separator. binmode keeps the bytes as they are, and no
    // strict refs allows the lookup by name. With no names it prints nothing, so it only shows
    // that the file loads.
    const QString program = QStringLiteral(
        "use strict; use warnings; no warnings 'once'; binmode STDOUT; require $ARGV[0]; no strict 'refs';"
        "print join(qq(\\x1e), map { qq($_=) . ${qq(main::$_)} } @ARGV[1..$#ARGV]);");
    // The setup path becomes $ARGV[0], and the variable names follow it.
    const PerlRun run = RunPerl(QStringList{QStringLiteral("-e"), program, path} + names);
    // EXPECT rather than ASSERT, so a failed load still returns whatever was read, usually
    // nothing.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QHash<QString, QString> values;
    for (const QString& pair : run.out.split(QChar(0x1e))) {
        // A pair needs a nonempty name before its first '='. An empty output therefore gives an
        // empty hash, and a value may itself hold '='.
        const qsizetype equals = pair.indexOf(u'=');
        if (equals > 0)
            values.insert(pair.left(equals), pair.mid(equals + 1));
    }
    return values;
}

class ServerScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        home.Seed();
        // The gateway addresses are set per processor and version, so each case can tell from the
        // setup's processor address which one was chosen.
        shell::Settings().authorizeNet25Url = QStringLiteral("https://an25.example/gateway");
        shell::Settings().authorizeNet30Url = QStringLiteral("https://an30.example/gateway");
        shell::Settings().quickCommerce25Url = QStringLiteral("https://qc25.example/gateway");
        shell::Settings().quickCommerce30Url = QStringLiteral("https://qc30.example/gateway");
        // cgi-bin lies under the store directory, and every script lands there. The base URL and
        // page extension feed the setup's catalog, search and front page values.
        context.storeDirectory = home.Path(QStringLiteral("shop/web/"));
        context.pageExtension = QStringLiteral(".htm");
        context.catalogBaseUrl = QStringLiteral("http://www.example.com/shop/");
        context.compactSearchForm = kCompactForm;
        OpenFreshCatalog();
    }
    // home is declared after opened, so it is destroyed first; closing here ends the catalog
    // before that.
    void TearDown() override { opened.Close(); }

    test::OpenedCatalog opened;

    // A new catalog from default.dat, set up for a UNIX server.
    void OpenFreshCatalog() {
        // Closes the catalog from an earlier case before its file is replaced.
        opened.Close();
        const QString catalog = home.Path(QStringLiteral("shop/store.smc"));
        QDir().mkpath(home.Path(QStringLiteral("shop/web/cgi-bin")));
        // The old catalog is removed first because QFile::copy does not overwrite an existing
        // file.
        QFile::remove(catalog);
        ASSERT_TRUE(QFile::copy(shell::App().appDir + QStringLiteral("default.dat"), catalog));
        // Owner write is added so the copied catalog can be edited, whatever permissions the copy
        // kept.
        QFile::setPermissions(catalog, QFile::permissions(catalog) | QFileDevice::WriteOwner);
        shell::App().catalogPath = catalog;
        opened.Open(shell::App().catalogPath);
        // The true path uses backslashes with a trailing one; the setup shows it as
        // /home/shop/public_html, as the first case below expects.
        Set({{"Server Type", "UNIX"},
             {"Server Script Name", "stmill.cgi"},
             {"HTML File", home.Path(QStringLiteral("shop/web/index.htm"))},
             {"Order Enabled", true},
             {"Server True Path To Cat HTML", "\\home\\shop\\public_html\\"},
             {"Store Name", "Tea Shop"},
             {"Order Email", "orders@shop.example"},
             {"Admin Email", "admin@shop.example"}});
    }

    // Edits must sit between BeginEdit and Update. Values given as text become string QVariants,
    // and booleans and numbers keep their types.
    void Set(const Prefs& values) {
        store::Preferences& prefs = opened.Document().Prefs();
        prefs.BeginEdit();
        for (const auto& [name, value] : values)
            prefs.Set(name, value);
        prefs.Update();
    }

    // Returns false when a script source is missing, and throws std::runtime_error for a script
    // name that is not a plain file name, as later tests expect.
    bool Prepare() { return PrepareServerScripts(opened.Document().Db(), opened.Document().Prefs(), context); }

    // With no name it gives the cgi-bin directory itself, ending in a slash.
    QString CgiBin(const QString& name = QString()) const {
        return home.Path(QStringLiteral("shop/web/cgi-bin/")) + name;
    }
    // Empty when the setup file does not exist.
    QString Setup() const { return QString::fromUtf8(Bytes(CgiBin(QStringLiteral("stmill.setup")))); }

    // The log lines written since the last call.
    QStringList NewLogLines() {
        // m_logSeen is a byte offset into the log, so each call returns only what was appended
        // since the last one. A test calls it once beforehand to skip what earlier steps wrote.
        const QByteArray log = Bytes(shell::App().logFilePath);
        const QStringList lines = QString::fromUtf8(log.mid(m_logSeen)).split(u'\n', Qt::SkipEmptyParts);
        m_logSeen = log.size();
        return lines;
    }
    // Lines are trimmed and matched on their ending, so whatever the logger writes before a
    // message is ignored.
    static bool HasLine(const QStringList& lines, const QString& message) {
        for (const QString& line : lines) {
            if (line.trimmed().endsWith(message))
                return true;
        }
        return false;
    }

    test::TempHome home;
    test::ScriptedPrompter prompter;
    ScriptContext context;
    // Starts at 0, so the first NewLogLines call returns the whole log.
    qsizetype m_logSeen = 0;
};

// The thirteen characters are backslash, @, $, double quote, |, both round brackets, [, {, ^, *, +
// and ?. Closing ] and } stay as they are, and an empty text stays empty.
TEST(EscapePerlText, PutsABackslashBeforeEachOfThirteenCharacters) {
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"", ""},
        {"Plain text, 100%!", "Plain text, 100%!"},
        {"a\\b@c$d\"e|f(g)h[i{j^k*l+m?n", "a\\\\b\\@c\\$d\\\"e\\|f\\(g\\)h\\[i\\{j\\^k\\*l\\+m\\?n"},
        // The backslash goes first, so the inserted ones are not doubled.
        {"\\@", "\\\\\\@"},
        {"closing ] } stay", "closing ] } stay"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapePerlText(QString::fromUtf8(c.text)), QString::fromUtf8(c.escaped)) << c.text;
}

// Traced: Windows server types, matched in any case, turn each \n into \r\n; Win alone is not
// taken for Windows. Any other type, empty included, leaves the bytes as they were.
TEST(ConvertScriptLineEnds, OnlyWindowsServersGetCrLf) {
    test::TempHome home;
    const QString path = home.Path(QStringLiteral("script.pl"));
    const struct {
        const char* serverType;
        QByteArray expected;
    } cases[] = {
        {"Windows (NT,95,98)", "a\r\nb\r\r\nc\r\n"},
        {"WINDOWS", "a\r\nb\r\r\nc\r\n"},
        {"UNIX", "a\nb\r\nc\n"},
        {"", "a\nb\r\nc\n"},
        {"Win", "a\nb\r\nc\n"},
    };
    for (const auto& c : cases) {
        // The file is written anew for each case, because each conversion changes it in place.
        test::WriteFileText(path, "a\nb\r\nc\n");
        ConvertScriptLineEnds(path, QString::fromUtf8(c.serverType));
        EXPECT_EQ(Bytes(path), c.expected) << c.serverType;
    }
}

// The banner version also fills stml_interrupt_comp. A field code pads the order number to two
// digits, so 3 gives 03, while 123 keeps all three.
TEST(ScriptTexts, VersionAndFieldCodes) {
    EXPECT_EQ(PageBannerVersion(), QStringLiteral("1.50"));
    EXPECT_EQ(OrderFieldCode(3, QStringLiteral("email")), QStringLiteral("03_email"));
    EXPECT_EQ(OrderFieldCode(123, QStringLiteral("x")), QStringLiteral("123_x"));
}

// Each case starts from a fresh catalog and checks whole lines of the filled setup file.
TEST_F(ServerScriptsTest, FillsEveryPlaceholderForTheCatalog) {
    // Traced: the current year divided by 100, plus 1, so any year from 2000 to 2099 gives 21.
    const QString century = QString::number(QDate::currentDate().year() / 100 + 1);
    struct Case {
        const char* name;
        Prefs prefs;
        // An expected text that starts with our must be a whole line of the setup; any other text
        // may appear anywhere in it.
        QStringList lines;
        // Text that must not appear anywhere in the setup.
        QStringList absent;
    };
    // Worked values: a tax percentage of 8.25 is written as the fraction 0.0825. The related field
    // State becomes its order code 06_state, and an unknown field gives none. Keep-carts days fall
    // to 1 when cookies are off. The secure address is trimmed and given the script name. The
    // processor's optional HTML loses its html tags and line break, with quotes and @ escaped.
    const std::vector<Case> cases = {
        {"defaults of a new catalog on a UNIX server",
         {{"Order Use Cookies", true}, {"Order Carts Days", 14}},
         {"our $stml_base_dir = q|/home/shop/public_html|;",
          "our $stml_unix_server = q|yes|;",
          "our $stml_order_script_url = q|stmill.cgi|;",
          "our $stml_order_form = q|orderform.htm|;",
          "our $stml_initial_order_form = q|initialorderform.htm|;",
          "our $stml_front_page = q|index.htm|;",
          "our $stml_script_name = q|stmill.cgi|;",
          "our $stml_search_url = q|http://www.example.com/shop/items/|;",
          "our $stml_catalog_url = q|http://www.example.com/shop/|;",
          "our $stml_catalog_name = \"Tea Shop\";",
          "our $stml_admin_email = \"admin\\@shop.example\";",
          "our $stml_order_email = \"orders\\@shop.example\";",
          "our $stml_mailer_path = q|/usr/lib/sendmail|;",
          "our $stml_use_cookies = q|yes|;",
          "our $stml_keep_carts_days = q|14|;",
          "our $stml_money_symbol = \"\\$\";",
          "our $stml_money_symbol_placement = q|front|;",
          "our $stml_int_item_text = \"Item\";",
          "our $stml_int_submit_order_text = \"Submit Order\";",
          "our $stml_initial_order_form_fields = q||;",
          "our $stml_initial_order_form_required = q||;",
          "our $stml_order_form_fields = "
          "q|\"02_company\",\"Company\",\"03_name\",\"Name\",\"04_street\",\"Street\",\"05_city\",\"City\","
          "\"06_state\",\"State\",\"07_zip\",\"Zip\",\"08_email\",\"Email\",\"09_country\",\"Country\","
          "\"10_phone\",\"Phone\",\"11_fax\",\"Fax\",\"13_credit_card_number\",\"Credit Card Number\","
          "\"14_expiration_date\",\"Expiration Date\",\"15_name_on_card\",\"Name On Card\"|;",
          "our $stml_order_form_required = "
          "q|\"02_company\",\"03_name\",\"04_street\",\"05_city\",\"06_state\",\"07_zip\",\"08_email\","
          "\"09_country\",\"10_phone\",\"11_fax\",\"13_credit_card_number\",\"14_expiration_date\","
          "\"15_name_on_card\"|;",
          "our $stml_enable_sales_tax = q|0|;",
          "our $stml_sales_tax_percentage = q||;",
          "our $stml_sales_tax_locations = q||;",
          "our $stml_sales_tax_field = q||;",
          "our $stml_tax_after_shipping = q|no|;",
          "our $stml_enable_shipping = q|0|;",
          "our @stml_shipping_logic = ();",
          "our $stml_use_payment_processor = q|no|;",
          "our $stml_processor_url = q||;",
          "our $stml_processor_login = q||;",
          "our $stml_processor_version = q||;",
          "our $stml_processor_optional = \"\";",
          "our $stml_use_secure_server = q|no|;",
          "our $stml_secure_encrypt = q|yes|;",
          "our $stml_secure_accept_cards = q|yes|;",
          "our $stml_secure_accept_checks = q|no|;",
          "our $stml_interrupt_comp = q|1.50|;",
          "our $stml_current_century = q|" + century + "|;",
          "our $stml_search_form_html = \"<P><BlockQuote>" + EscapePerlText(kCompactForm) +
              "</BlockQuote>\";"},
         {"\"$stml_int_weight_text\",", "$cart{\"weight\"},", "<--"}},
        {"secure script address, symbol after the value, carts without cookies",
         {{"Server URL To Secure CGI", " https://secure.example/cgi-bin/ "},
          {"International Currency Symbol", "EUR"},
          {"International Symbol After Value", true},
          {"Order Use Cookies", false},
          {"Order Carts Days", 14},
          {"Use Trivex Secure Server", true},
          {"Order Trivex Secure Redirect", "https://shop.example/thanks"},
          {"Order Trivex Encrypt", false},
          {"Order Accept Visa", false},
          {"Order Accept Checks", true}},
         {"our $stml_order_script_url = q|https://secure.example/cgi-bin/stmill.cgi|;",
          "our $stml_money_symbol = \"EUR\";", "our $stml_money_symbol_placement = q|back|;",
          "our $stml_use_cookies = q|no|;", "our $stml_keep_carts_days = q|1|;",
          "our $stml_use_secure_server = q|yes|;",
          "our $stml_secure_redirect = q|https://shop.example/thanks|;", "our $stml_secure_encrypt = q|no|;",
          "our $stml_secure_accept_cards = q|no|;", "our $stml_secure_accept_checks = q|yes|;"},
         {}},
        {"UNIX base directory from the publish path when the true path is blank",
         {{"Server True Path To Cat HTML", "  "}, {"Publish Path To Catalog HTML", "\\www\\shop\\"}},
         {"our $stml_base_dir = q|/www/shop|;"},
         {}},
        {"Windows server",
         {{"Server Type", "Windows (NT,95,98)"}, {"Server NT Path To Catalog", "c:\\inetpub\\shop\\"}},
         {"our $stml_base_dir = q|c:\\\\inetpub\\\\shop|;\r", "our $stml_unix_server = q|no|;\r"},
         {}},
        {"sales tax on, two locations, tax after shipping",
         {{"Order Enable Sales Tax", true},
          {"Order Sales Tax Percentage", 8.25},
          {"Order Sales Tax Charge From", " MI,Ohio "},
          {"Order Sales Tax Related Field", "State"},
          {"Order Tax After Shipping", true}},
         {"our $stml_enable_sales_tax = q|1|;", "our $stml_sales_tax_percentage = q|0.0825|;",
          "our $stml_sales_tax_locations = q|\"MI\",\"Ohio\"|;", "our $stml_sales_tax_field = q|06_state|;",
          "our $stml_tax_after_shipping = q|yes|;"},
         {}},
        {"sales tax rates keep their digits; an unknown related field gives no code",
         {{"Order Enable Sales Tax", true},
          {"Order Sales Tax Percentage", 1.1},
          {"Order Sales Tax Charge From", "MI"},
          {"Order Sales Tax Related Field", "Province"},
          {"Order Tax After Shipping", false}},
         {"our $stml_sales_tax_percentage = q|0.011|;", "our $stml_sales_tax_locations = q|\"MI\"|;",
          "our $stml_sales_tax_field = q||;", "our $stml_tax_after_shipping = q|no|;"},
         {}},
        {"sales tax off leaves its values empty",
         {{"Order Enable Sales Tax", false},
          {"Order Sales Tax Percentage", 8.25},
          {"Order Sales Tax Charge From", "MI,Ohio"},
          {"Order Tax After Shipping", true}},
         {"our $stml_enable_sales_tax = q|0|;", "our $stml_sales_tax_percentage = q||;",
          "our $stml_sales_tax_locations = q||;", "our $stml_sales_tax_field = q||;",
          "our $stml_tax_after_shipping = q|no|;"},
         {}},
        {"weight column for weight shipping",
         {{"order shipping calculation method", "Weight"}},
         {"\"$stml_int_weight_text\",", "$cart{\"weight\"},"},
         {}},
        {"weight column for weights on item pages",
         {{"Preferences display weight", true}},
         {"\"$stml_int_weight_text\",", "$cart{\"weight\"},"},
         {}},
        {"weight column for weights on category pages",
         {{"Preferences Display Weight On Category Pages", true}},
         {"\"$stml_int_weight_text\",", "$cart{\"weight\"},"},
         {}},
        {"processor Authorize.Net 2.5",
         {{"Order Use Payment Processor", true},
          {"Order Processor To Use", "Authorize.Net"},
          {"AuthorizeNet Version", "2.5"},
          {"Order Processor Login Name", "merchant1"},
          {"AuthorizeNet Optional",
           "<html><INPUT TYPE=\"hidden\" NAME=\"x_Logo\" VALUE=\"a@b\">\r\n</html>"}},
         {"our $stml_use_payment_processor = q|yes|;",
          "our $stml_processor_url = q|https://an25.example/gateway|;",
          "our $stml_processor_login = q|merchant1|;", "our $stml_processor_version = q|2.5|;",
          "our $stml_processor_optional = \"<INPUT TYPE=\\\"hidden\\\" NAME=\\\"x_Logo\\\" "
          "VALUE=\\\"a\\@b\\\">\";"},
         {}},
        {"processor Authorize.Net 3 (any case)",
         {{"Order Use Payment Processor", true},
          {"Order Processor To Use", "AUTHORIZE.NET"},
          {"AuthorizeNet Version", "3"}},
         {"our $stml_processor_url = q|https://an30.example/gateway|;",
          "our $stml_processor_version = q|3|;"},
         {}},
        {"processor Quick Commerce 2.5",
         {{"Order Use Payment Processor", true},
          {"Order Processor To Use", "Quick Commerce"},
          {"AuthorizeNet Version", "2.5"}},
         {"our $stml_processor_url = q|https://qc25.example/gateway|;"},
         {}},
        {"processor Quick Commerce 3",
         {{"Order Use Payment Processor", true},
          {"Order Processor To Use", "quick commerce"},
          {"AuthorizeNet Version", "3"}},
         {"our $stml_processor_url = q|https://qc30.example/gateway|;"},
         {}},
        {"an unknown processor has no address",
         {{"Order Use Payment Processor", true},
          {"Order Processor To Use", "Other"},
          {"AuthorizeNet Version", "3"}},
         {"our $stml_processor_url = q||;", "our $stml_processor_version = q|3|;"},
         {}},
        {"processor off leaves its values empty",
         {{"Order Use Payment Processor", false},
          {"Order Processor To Use", "Authorize.Net"},
          {"AuthorizeNet Version", "3"},
          {"AuthorizeNet Optional", "<INPUT>"}},
         {"our $stml_use_payment_processor = q|no|;", "our $stml_processor_url = q||;",
          "our $stml_processor_login = q||;", "our $stml_processor_version = q||;",
          "our $stml_processor_optional = \"\";"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh catalog, so one case's preferences do not carry into the
        // next.
        OpenFreshCatalog();
        Set(c.prefs);
        ASSERT_TRUE(Prepare());
        const QString setup = Setup();
        // The setup is split on \n only, so a Windows server's lines keep their \r; that is why
        // its expected lines end in \r.
        const QStringList lines = setup.split(u'\n');
        for (const QString& expected : c.lines) {
            const bool whole = expected.startsWith(QStringLiteral("our "));
            EXPECT_TRUE(whole ? lines.contains(expected) : setup.contains(expected))
                << expected.toStdString();
        }
        for (const QString& unexpected : c.absent)
            EXPECT_FALSE(setup.contains(unexpected)) << unexpected.toStdString();
    }
}

// Traced for the band 0.5 to 10.25 charging 4.75 percent: price gives 0.5-10.25|||4.75%, and units
// drops the fractions to |0-10||4%. Weight keeps the high bound but drops the low one, giving
// ||0-10.25|4.75%, and an unknown method leaves only %. Bands come out in ascending order of their
// low bound, whatever order they were inserted in.
TEST_F(ServerScriptsTest, ShippingBandsForEachMethod) {
    struct Band {
        double low, high, amount;
        bool percentage;
    };
    // The bands are inserted out of order and mix fixed amounts with percentages.
    const std::vector<Band> bands = {{50.01, 100, 2.5, true}, {0, 50, 5, false}, {0.5, 10.25, 4.75, true}};
    const struct {
        const char* method;
        const char* logic;
    } cases[] = {
        {"price", "(\"0-50|||5\",\"0.5-10.25|||4.75%\",\"50.01-100|||2.5%\")"},
        {"units", "(\"|0-50||5\",\"|0-10||4%\",\"|50-100||2%\")"},
        {"weight", "(\"||0-50|5\",\"||0-10.25|4.75%\",\"||50-100|2.5%\")"},
        // A method the scripts do not know charges nothing and still gives valid Perl.
        {"volume", "(\"\",\"%\",\"%\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        OpenFreshCatalog();
        store::Database& db = opened.Document().Db();
        for (const Band& b : bands) {
            db.InsertRow(QString::fromLatin1(store::kShippingTable),
                         store::Row{{"Value Low", b.low},
                                    {"Value High", b.high},
                                    {"Shipping Amount", b.amount},
                                    {"Percentage", b.percentage}});
        }
        // Shipping is switched on so the logic list is filled. The method name is passed exactly
        // as the case gives it.
        Set({{"Order Enable Shipping", true}, {"order shipping calculation method", c.method}});
        ASSERT_TRUE(Prepare());
        EXPECT_TRUE(Setup().split(u'\n').contains(QStringLiteral("our @stml_shipping_logic = ") +
                                                  QString::fromLatin1(c.logic) + u';'))
            << Setup().toStdString();
        EXPECT_TRUE(Setup().contains(QStringLiteral("our $stml_enable_shipping = q|1|;")));
        // No names are asked for, so only the exit status checked inside ReadSetup and the empty
        // output matter.
        const QHash<QString, QString> perl = ReadSetup(CgiBin(QStringLiteral("stmill.setup")), {});
        EXPECT_TRUE(perl.isEmpty()); // compiled and ran
    }
}

TEST_F(ServerScriptsTest, PreOrderFieldsGoToTheInitialForm) {
    // -1 marks the fields with Order 3 and 8 as pre-order fields.
    opened.Document().Db().Execute(
        QStringLiteral("UPDATE [Order Form Fields] SET [Pre Order Form Field] = -1 WHERE [Order] IN (3, 8)"));
    // Name is made optional, so Email alone stays required on the initial form.
    opened.Document().Db().Execute(
        QStringLiteral("UPDATE [Order Form Fields] SET [Required] = 0 WHERE [Order] = 3"));
    ASSERT_TRUE(Prepare());
    const QStringList lines = Setup().split(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "our $stml_initial_order_form_fields = q|\"03_name\",\"Name\",\"08_email\",\"Email\"|;")));
    EXPECT_TRUE(lines.contains(QStringLiteral("our $stml_initial_order_form_required = q|\"08_email\"|;")));
    // Fields moved to the initial form leave the main form's list, so Name followed by Street no
    // longer appears there.
    EXPECT_FALSE(Setup().contains(QStringLiteral("\"03_name\",\"Name\",\"04_street\"")));
}

// Values holding the characters that end Perl strings still read back exactly,
// and nothing they hold runs as code.
TEST_F(ServerScriptsTest, AwkwardValuesReadBackExactlyAndTheScriptsCompile) {
    // Each value holds characters that end or interpolate a Perl string or a q|...| literal:
    // quotes, @, $, brackets, regex metacharacters, | and backslash.
    const QString storeName = QStringLiteral("Tom's \"Best\" @home $5 (50%) [new] {x} ^*+? | back\\slash");
    const QString email = QStringLiteral("a\"b@c$d\\e");
    const QString symbol = QStringLiteral("\u20ac\"@$\\");
    const QString mailer = QStringLiteral("/usr/sbin/sendmail|x\\");
    const QString login = QStringLiteral("it's|me\\");
    const QString redirect = QStringLiteral("https://shop.example/?a=1|2\\\\3");
    // The caption holds placeholder text and a would-be Perl statement; the placeholder must not
    // be filled and the statement must not run.
    const QString caption = QStringLiteral("Item <-- Mailer Path --> \"; die; \"");
    // Both server types are tried, because a UNIX setup takes its base directory from the true
    // path and a Windows one from the NT path.
    for (const char* serverType : {"UNIX", "Windows (NT,95,98)"}) {
        SCOPED_TRACE(serverType);
        OpenFreshCatalog();
        Set({{"Server Type", serverType},
             {"Server NT Path To Catalog", "c:\\shop@home\\x|y\\"},
             {"Server NT Path To CGI", "c:\\cgi \"$x\"@y\\"},
             {"Server True Path To Cat HTML", "\\home\\a|b\\"},
             {"Store Name", storeName},
             {"Admin Email", email},
             {"Order Email", email},
             {"International Currency Symbol", symbol},
             {"International Item Text", caption},
             {"Preferences Sendmail Path", mailer},
             {"Order Use Payment Processor", true},
             {"Order Processor Login Name", login},
             {"Order Trivex Secure Redirect", redirect},
             {"Order Enable Sales Tax", true},
             {"Order Sales Tax Percentage", 7},
             {"Order Sales Tax Charge From", "M|I,Oh\\io"},
             {"Order Form Submit Thank You", "Thanks!\r\nYour order $1 is in."}});
        ASSERT_TRUE(Prepare());

        const QHash<QString, QString> values =
            ReadSetup(CgiBin(QStringLiteral("stmill.setup")),
                      {"stml_base_dir", "stml_catalog_name", "stml_admin_email", "stml_order_email",
                       "stml_money_symbol", "stml_int_item_text", "stml_mailer_path", "stml_processor_login",
                       "stml_secure_redirect", "stml_sales_tax_percentage", "stml_sales_tax_locations",
                       "stml_post_order_statement", "stml_search_form_html"});
        const bool unix = QString::fromLatin1(serverType) == QStringLiteral("UNIX");
        EXPECT_EQ(values.value("stml_base_dir"), unix ? "/home/a|b" : "c:\\shop@home\\x|y");
        EXPECT_EQ(values.value("stml_catalog_name"), storeName);
        EXPECT_EQ(values.value("stml_admin_email"), email);
        EXPECT_EQ(values.value("stml_order_email"), email);
        EXPECT_EQ(values.value("stml_money_symbol"), symbol);
        EXPECT_EQ(values.value("stml_int_item_text"), caption);
        EXPECT_EQ(values.value("stml_mailer_path"), mailer);
        EXPECT_EQ(values.value("stml_processor_login"), login);
        EXPECT_EQ(values.value("stml_secure_redirect"), redirect);
        // The whole percentage 7 becomes the fraction 0.07.
        EXPECT_EQ(values.value("stml_sales_tax_percentage"), "0.07");
        // The locations are split at the comma, each keeping its | and backslash inside its own
        // quotes.
        EXPECT_EQ(values.value("stml_sales_tax_locations"), "\"M|I\",\"Oh\\io\"");
        // The CRLF in the thank-you text becomes <BR>, and $1 stays literal text.
        EXPECT_EQ(values.value("stml_post_order_statement"), "Thanks!<BR>Your order $1 is in.");
        EXPECT_EQ(values.value("stml_search_form_html"), "<P><BlockQuote>" + kCompactForm + "</BlockQuote>");

        // The main script with its libraries, as the server will load them.
        const QString main = CgiBin(QStringLiteral("stmill.cgi"));
        const QString mainText = QString::fromUtf8(Bytes(main));
        // The first line names the default Perl path and ends in the server's line break.
        EXPECT_TRUE(mainText.startsWith(unix ? "#!/usr/bin/perl\n" : "#!/usr/bin/perl\r\n"));
        // Only Windows gets the chdir line. The NT CGI path loses its trailing backslash, its
        // backslashes are doubled, and the quotes, $ and @ are escaped.
        EXPECT_EQ(mainText.contains(QStringLiteral("chdir(\"c:\\\\cgi \\\"\\$x\\\"\\@y\");")), !unix);
        // Perl here reads LF files only, so a Windows server's files are checked with their LF form.
        const QString checkDir = home.Path(QStringLiteral("check/"));
        QDir().mkpath(checkDir);
        for (const char* file : {"stmill.cgi", "stmill_cgilib.pl", "stmill_maillib.pl", "stmill_order_lib.pl",
                                 "stmill_search.pl", "stmill_html_lib.pl", "stmill.setup"}) {
            // The copies sit side by side in one directory, so -I below makes each require find
            // these LF copies.
            test::WriteFileText(checkDir + file, Bytes(CgiBin(file)).replace("\r\n", "\n"));
        }
        for (const char* file : {"stmill.cgi", "stmill_cgilib.pl", "stmill_maillib.pl", "stmill_order_lib.pl",
                                 "stmill_search.pl", "stmill_html_lib.pl", "stmill.setup"}) {
            // perl -c compiles each file without running its main code, with the check directory
            // on the include path.
            const PerlRun check =
                RunPerl({QStringLiteral("-I"), checkDir, QStringLiteral("-c"), checkDir + file});
            EXPECT_EQ(check.exitCode, 0) << file << ": " << check.err.toStdString();
        }
    }
}

TEST_F(ServerScriptsTest, SecondRunCopiesOnlyWhatChangedAndForceCopiesAll) {
    auto created = [this](const QString& name) { return QStringLiteral("Creating ") + CgiBin(name); };
    const QString upToDate = QStringLiteral(" is up-to-date");

    // A catalog new from default.dat starts with the force flag set, so the first run copies every
    // file.
    ASSERT_TRUE(opened.Document().Prefs().Bool(QStringLiteral("Server Force CGI Update")));
    // Skips what was logged before this run.
    NewLogLines();
    ASSERT_TRUE(Prepare());
    QStringList log = NewLogLines();
    for (const char* target : kTargets)
        EXPECT_TRUE(HasLine(log, created(target))) << target;
    EXPECT_FALSE(opened.Document().Prefs().Bool(QStringLiteral("Server Force CGI Update")));
    {
        // A separate read-only connection reads the saved flag, showing it was written to the
        // catalog file and not only cleared in memory; it closes at the end of the block.
        store::Database look(shell::App().catalogPath, store::Database::Mode::ReadOnly);
        EXPECT_EQ(look.Query(QStringLiteral("SELECT [Server Force CGI Update] FROM preferences"))
                      .front()
                      .Int(QStringLiteral("Server Force CGI Update")),
                  0);
    }

    // Second run: nothing copied but the SMTP library, which the first run
    // removed again on this UNIX server; the setup and the main script's Perl
    // path are rewritten all the same.
    Set({{"Order Email", "new@shop.example"}, {"Preferences Perl Path", "/usr/local/bin/perl"}});
    ASSERT_TRUE(Prepare());
    log = NewLogLines();
    for (const char* target : kTargets) {
        if (QString::fromLatin1(target) == QStringLiteral("stmill_smtplib.pl"))
            EXPECT_TRUE(HasLine(log, created(target)));
        else
            EXPECT_TRUE(HasLine(log, CgiBin(target) + upToDate)) << target;
    }
    // Exactly one file is copied on the second run.
    EXPECT_EQ(log.filter(QStringLiteral("Creating ")).size(), 1);
    EXPECT_TRUE(Setup().contains(QStringLiteral("our $stml_order_email = \"new\\@shop.example\";")));
    // The new Perl path reaches the main script even though the script was not copied again.
    EXPECT_TRUE(Bytes(CgiBin(QStringLiteral("stmill.cgi"))).startsWith("#!/usr/local/bin/perl\n"));

    // The main script is named stmill.cgi in the log even under another name.
    Set({{"Server Script Name", "stmill.pl"}});
    ASSERT_TRUE(Prepare());
    // The first run under the new name copies stmill.pl; its log is dropped so only the second,
    // up-to-date run is checked.
    NewLogLines();
    ASSERT_TRUE(Prepare());
    EXPECT_TRUE(HasLine(NewLogLines(), CgiBin(QStringLiteral("stmill.cgi")) + upToDate));

    // A newer source replaces its old copy.
    const QString source = shell::App().appDir + QStringLiteral("cgi/stmill_search.pl");
    QFile sourceFile(source);
    ASSERT_TRUE(sourceFile.open(QIODevice::ReadWrite));
    // The source's modification time is moved an hour ahead, making it newer than its copy in
    // cgi-bin.
    ASSERT_TRUE(sourceFile.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                                       QFileDevice::FileModificationTime));
    sourceFile.close();
    ASSERT_TRUE(Prepare());
    log = NewLogLines();
    EXPECT_TRUE(
        HasLine(log, QStringLiteral("Updating old CGI file ") + CgiBin(QStringLiteral("stmill_search.pl"))));
    // Files whose sources are older stay as they are.
    EXPECT_TRUE(HasLine(log, CgiBin(QStringLiteral("stmill_cgilib.pl")) + upToDate));

    // The force flag copies every file again and is cleared.
    Set({{"Server Force CGI Update", true}});
    ASSERT_TRUE(Prepare());
    log = NewLogLines();
    // A forced run reports no file as up to date and copies all seven, the main script under its
    // new name among them.
    EXPECT_EQ(log.filter(upToDate).size(), 0);
    EXPECT_TRUE(HasLine(log, created(QStringLiteral("stmill.pl"))));
    EXPECT_EQ(log.filter(QStringLiteral("Creating ")).size(), 7);
    EXPECT_FALSE(opened.Document().Prefs().Bool(QStringLiteral("Server Force CGI Update")));
}

TEST_F(ServerScriptsTest, SwitchingTheScriptNameRemovesTheOldScript) {
    ASSERT_TRUE(Prepare());
    EXPECT_TRUE(QFile::exists(CgiBin(QStringLiteral("stmill.cgi"))));
    Set({{"Server Script Name", "stmill.pl"}});
    ASSERT_TRUE(Prepare());
    // After the switch the old script is gone, and the new one has the Perl path line, is named in
    // the setup and is executable. Switching back removes stmill.pl in turn.
    EXPECT_FALSE(QFile::exists(CgiBin(QStringLiteral("stmill.cgi"))));
    EXPECT_TRUE(Bytes(CgiBin(QStringLiteral("stmill.pl"))).startsWith("#!/usr/bin/perl\n"));
    EXPECT_TRUE(Setup().contains(QStringLiteral("our $stml_script_name = q|stmill.pl|;")));
    EXPECT_TRUE(QFileInfo(CgiBin(QStringLiteral("stmill.pl"))).isExecutable());
    Set({{"Server Script Name", "stmill.cgi"}});
    ASSERT_TRUE(Prepare());
    EXPECT_FALSE(QFile::exists(CgiBin(QStringLiteral("stmill.pl"))));
    EXPECT_TRUE(QFile::exists(CgiBin(QStringLiteral("stmill.cgi"))));
}

TEST_F(ServerScriptsTest, MailLibraryAndLineEndsFollowTheServer) {
    const QString sources = shell::App().appDir + QStringLiteral("cgi/");
    ASSERT_TRUE(Prepare());
    // On UNIX the mail library is stmill_maillib.pl's source byte for byte, and no SMTP library is
    // left beside it.
    EXPECT_EQ(Bytes(CgiBin(QStringLiteral("stmill_maillib.pl"))),
              Bytes(sources + QStringLiteral("stmill_maillib.pl")));
    EXPECT_FALSE(QFile::exists(CgiBin(QStringLiteral("stmill_smtplib.pl"))));
    EXPECT_FALSE(Setup().contains(u'\r'));
    // On a UNIX server the Windows chdir placeholder stays as a Perl comment line.
    EXPECT_TRUE(Bytes(CgiBin(QStringLiteral("stmill.cgi"))).contains("\n#<-- Win CHDIR -->\n"));

    // With the force flag set, every file is copied again under the Windows server type.
    Set({{"Server Type", "Windows (NT,95,98)"},
         {"Server NT Path To CGI", "c:\\inetpub\\cgi-bin\\"},
         {"Server Force CGI Update", true}});
    ASSERT_TRUE(Prepare());
    // On Windows stmill_maillib.pl holds the SMTP library's source with LF turned into CRLF.
    QByteArray smtp = Bytes(sources + QStringLiteral("stmill_smtplib.pl"));
    smtp.replace("\n", "\r\n");
    EXPECT_EQ(Bytes(CgiBin(QStringLiteral("stmill_maillib.pl"))), smtp);
    EXPECT_FALSE(QFile::exists(CgiBin(QStringLiteral("stmill_smtplib.pl"))));
    const QByteArray main = Bytes(CgiBin(QStringLiteral("stmill.cgi")));
    // The placeholder line becomes a chdir to the NT CGI path, with the trailing backslash dropped
    // and the backslashes doubled.
    EXPECT_TRUE(main.contains("\r\nchdir(\"c:\\\\inetpub\\\\cgi-bin\");\r\n"))
        << main.left(400).toStdString();

    // Without the force flag the main script still takes a new directory and Perl path.
    Set({{"Server NT Path To CGI", "d:\\cgi\\"}, {"Preferences Perl Path", "c:\\perl\\bin\\perl.exe"}});
    // No force flag here, yet the main script still takes the new directory and Perl path, and the
    // old directory is gone.
    ASSERT_TRUE(Prepare());
    const QByteArray again = Bytes(CgiBin(QStringLiteral("stmill.cgi")));
    EXPECT_TRUE(again.startsWith("#!c:\\perl\\bin\\perl.exe\r\n")) << again.left(100).toStdString();
    EXPECT_TRUE(again.contains("\r\nchdir(\"d:\\\\cgi\");\r\n"));
    EXPECT_FALSE(again.contains("inetpub"));
    // Every line of each file must end in exactly one CRLF, even after a rewrite without the force
    // flag.
    for (const char* file : {"stmill.cgi", "stmill_cgilib.pl", "stmill_maillib.pl", "stmill_order_lib.pl",
                             "stmill_search.pl", "stmill_html_lib.pl", "stmill.setup"}) {
        const QByteArray bytes = Bytes(CgiBin(file));
        EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << file;
        EXPECT_FALSE(bytes.contains("\r\r\n")) << file;
    }
}

TEST_F(ServerScriptsTest, AMissingSourceStopsTheRunWithAMessage) {
    const struct {
        const char* removed;
        const char* message;
        bool flagCleared;
        // These files must exist after the run stops, because they were copied before the missing
        // source was reached.
        std::vector<const char*> copied;
    } cases[] = {
        {"stmill_order_lib.pl",
         "Unable to continue, the CGI file stmill_order_lib.pl is missing, please reinstall Storemill.",
         false,
         {"stmill_cgilib.pl", "stmill_maillib.pl", "stmill.cgi"}},
        {"stmill.setup",
         "Unable to continue, the CGI file 'stmill.setup' is missing, please reinstall Storemill.",
         true,
         {"stmill_cgilib.pl", "stmill_maillib.pl", "stmill.cgi", "stmill_html_lib.pl"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        const size_t shown = prompter.Messages().size();
        OpenFreshCatalog();
        // cgi-bin is removed so that only files copied by this run can exist afterwards.
        QDir(CgiBin()).removeRecursively();
        const QString source = shell::App().appDir + QStringLiteral("cgi/") + c.removed;
        const QString kept = source + QStringLiteral(".kept");
        // The source is set aside and put back right after Prepare, before any ASSERT could end
        // the test while it is still missing.
        ASSERT_TRUE(QFile::rename(source, kept));
        NewLogLines();
        EXPECT_FALSE(Prepare());
        ASSERT_TRUE(QFile::rename(kept, source));

        // Exactly one new message is shown per failed run.
        ASSERT_EQ(prompter.Messages().size(), shown + 1);
        const shell::Message& message = prompter.Messages().back();
        // The setup's name is quoted in its message and the library's is not.
        EXPECT_EQ(message.text, QString::fromLatin1(c.message));
        EXPECT_EQ(message.title, QStringLiteral("Template File Missing"));
        EXPECT_EQ(message.icon, shell::Icon::Warning);
        EXPECT_TRUE(HasLine(NewLogLines(), QString::fromLatin1(c.message)));
        for (const char* file : c.copied)
            EXPECT_TRUE(QFile::exists(CgiBin(file))) << file;
        // The first case stops before the fourth file, the second after the seventh.
        EXPECT_EQ(QFile::exists(CgiBin(QStringLiteral("stmill_order_lib.pl"))), c.flagCleared);
        // The setup is not written when the run stops, in either case.
        EXPECT_FALSE(QFile::exists(CgiBin(QStringLiteral("stmill.setup"))));
        // In the first case the force flag is still set after the failure; in the second it has
        // already been cleared.
        EXPECT_EQ(opened.Document().Prefs().Bool(QStringLiteral("Server Force CGI Update")),
                  !c.flagCleared);
    }
}

TEST_F(ServerScriptsTest, TheMainScriptIsAlwaysWholeAndFilledEvenWhenTheRunStops) {
    Set({{"Preferences Perl Path", "/usr/bin/perl"}});
    ASSERT_TRUE(Prepare());
    // True when the main script starts with the given Perl path, has no placeholder left and is
    // owner-executable.
    const auto filledScriptInPlace = [&](const char* perl) {
        const QString script = CgiBin(QStringLiteral("stmill.cgi"));
        const QByteArray bytes = Bytes(script);
        return bytes.startsWith(QByteArray("#!") + perl + '\n') && !bytes.contains("<-- Perl Path -->") &&
               (QFile::permissions(script) & QFileDevice::ExeOwner);
    };
    ASSERT_TRUE(filledScriptInPlace("/usr/bin/perl"));

    // Everything is copied again, and the run stops after the copies.
    Set({{"Server Force CGI Update", true}, {"Preferences Perl Path", "/opt/perl"}});
    int checks = 0;
    // Called at each progress step of the forced run. The main script must be whole and filled at
    // every step, with the old or the new Perl path, never half-written or unfilled.
    context.progress = [&](int, int, const QString&) {
        ++checks;
        EXPECT_TRUE(filledScriptInPlace("/usr/bin/perl") || filledScriptInPlace("/opt/perl")) << checks;
    };
    const QString setup = shell::App().appDir + QStringLiteral("cgi/stmill.setup");
    // Without the setup source the run stops after the copies.
    ASSERT_TRUE(QFile::rename(setup, setup + QStringLiteral(".kept")));
    EXPECT_FALSE(Prepare());
    ASSERT_TRUE(QFile::rename(setup + QStringLiteral(".kept"), setup));
    // Eight reports, one fewer than the nine of a full run, because the run stops before its last
    // step.
    EXPECT_EQ(checks, 8);
    EXPECT_TRUE(filledScriptInPlace("/opt/perl"));
    // No half-written file is left beside the scripts.
    QStringList expected = {QStringLiteral("stmill.setup")};
    for (const char* target : kTargets)
        expected << QString::fromLatin1(target);
    expected.sort();
    // Hidden files are listed too, so a leftover temporary file of any name would break the
    // equality.
    EXPECT_EQ(QDir(CgiBin()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

TEST_F(ServerScriptsTest, ReportsProgressFromZeroToEight) {
    std::vector<int> steps;
    context.progress = [&steps](int done, int total, const QString& status) {
        EXPECT_EQ(total, 8);
        EXPECT_EQ(status, QStringLiteral("Preparing CGI scripts, please wait..."));
        steps.push_back(done);
    };
    ASSERT_TRUE(Prepare());
    // A report comes before the first step as well as after each of the eight steps.
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ServerScriptsTest, ItemListHoldsWhatTheStoreShows) {
    store::Database& db = opened.Document().Db();
    auto category = [&db](const char* name, bool disabled) {
        db.InsertRow(QString::fromLatin1(store::kCategoriesTable),
                     store::Row{{"Category", name}, {"Disabled", disabled}});
    };
    auto subCategory = [&db](const char* cat, const char* name, bool disabled) {
        db.InsertRow(QString::fromLatin1(store::kSubCategoriesTable),
                     store::Row{{"Category", cat}, {"Sub Category", name}, {"Disabled", disabled}});
    };
    // Returns the new row's id, which starts that item's line in the list.
    auto item = [&db](const char* cat, const QVariant& sub, const QString& name, const char* number,
                      double weight, double price, bool disabled = false) {
        return db.InsertRow(QString::fromLatin1(store::kProductsTable), store::Row{{"Category", cat},
                                                                                   {"Sub Category", sub},
                                                                                   {"Product Name", name},
                                                                                   {"Catalog Number", number},
                                                                                   {"Weight", weight},
                                                                                   {"Price", price},
                                                                                   {"Disabled", disabled}});
    };
    auto option = [&db](qint64 id, const char* name, const QString& value, double difference) {
        db.InsertRow(QString::fromLatin1(store::kOptionsProductTable),
                     store::Row{{"Product ID", id},
                                {"Option", name},
                                {"Option Value", value},
                                {"Price Difference", difference}});
    };
    category("Kitchen", false);
    category("Garden", false);
    // Attic is disabled, so its items are not listed.
    category("Attic", true);
    category("Toys", false);
    subCategory("Kitchen", "Cups", false);
    // Disabled sub categories: Kitchen's Plates and Toys' Old.
    subCategory("Kitchen", "Plates", true);
    subCategory("Toys", "Old", true);

    const qint64 mug = item("Kitchen", "Cups", "Mug", "M-1", 0.5, 4.95);
    option(mug, "Size", "S", -1.5);
    option(mug, "Color", "Red", 0);
    option(mug, "Size", "L", 1.25);
    // The options are inserted out of order, and one value holds a tab.
    option(mug, "Color", "Blue\tsky", 2.5);
    item("Kitchen", "Plates", "Plate", "P-1", 1, 3);         // disabled sub category
    item("Kitchen", QVariant(), "Loose Spoon", "S-1", 0, 1); // not listed: Kitchen shows sub categories
    item("Kitchen", "Cups", "Old Mug", "M-0", 0.5, 2, true); // disabled item
    const qint64 rake =
        item("garden", QVariant(), "Rake\tDeluxe\r\nNew", "", 0, 10); // name matched without case
    const qint64 tasse =
        item("Garden", "Tools", QStringLiteral("Tasse f\u00fcr Kaffee"), "T|1", 0.25, 1234.5);
    item("Attic", QVariant(), "Lamp", "L-1", 2, 20);                   // disabled category
    const qint64 ball = item("Toys", "Old", "Ball", "B-1", 0.1, 0.99); // shown on the Toys page itself

    WriteServerItemList(db, CgiBin());
    const QByteArray list = Bytes(CgiBin(QStringLiteral("stmill_items.txt")));
    // Traced line format: id, name, catalog number, category with any sub category after a comma,
    // then weight and price as plain numbers. Each option follows as name, value and price
    // difference, sorted by option and then by value. Tabs in text become one space, the CRLF
    // becomes two spaces, and the category takes the spelling of the category table.
    const QByteArray expected = QByteArray::number(mug) +
                                "\tMug\tM-1\tKitchen,Cups\t0.5\t4.95\tColor\tBlue "
                                "sky\t2.5\tColor\tRed\t0\tSize\tL\t1.25\tSize\tS\t-1.5\n" +
                                QByteArray::number(rake) + "\tRake Deluxe  New\t\tGarden\t0\t10\n" +
                                QByteArray::number(tasse) +
                                "\tTasse f\xc3\xbcr Kaffee\tT|1\tGarden\t0.25\t1234.5\n" +
                                QByteArray::number(ball) + "\tBall\tB-1\tToys\t0.1\t0.99\n";
    EXPECT_EQ(list, expected);

    // The order scripts read it and accept the item field the item page posts.
    const QString program = QStringLiteral(
        "require $ARGV[0]; my ($items, $error) = Stmill::Order::read_item_list($ARGV[1]); die $error if "
        "$error;"
        "my ($item, $why) = Stmill::Order::match_item_field($items, $ARGV[2]); die $why unless $item;"
        "print scalar(keys %$items), ' ', $item->{options}[0]{values}[0]{difference_cents};");
    // The order library reads the list and matches the item field an item page posts, whose fields
    // are joined by |. The program prints the item count and the first option value's difference
    // in cents.
    const PerlRun run =
        RunPerl({"-e", program, shell::App().appDir + QStringLiteral("cgi/stmill_order_lib.pl"),
                 CgiBin(QStringLiteral("stmill_items.txt")),
                 "item-" + QString::number(mug) + "|Mug|M-1|Kitchen,Cups|0.5|4.95"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Traced: four items are listed, and the first option value after sorting, Color Blue sky at
    // 2.5, gives 250 cents.
    EXPECT_EQ(run.out, QStringLiteral("4 250"));

    // Rewritten whole: an item disabled since is gone.
    db.Execute(QStringLiteral("UPDATE [products] SET [Disabled] = -1 WHERE [Counter] <> ?"), {ball});
    // The list is rewritten from scratch, so only the ball remains.
    WriteServerItemList(db, CgiBin());
    EXPECT_EQ(Bytes(CgiBin(QStringLiteral("stmill_items.txt"))),
              QByteArray::number(ball) + "\tBall\tB-1\tToys\t0.1\t0.99\n");
}

TEST_F(ServerScriptsTest, AScriptNameThatIsNotAFileNameIsRefused) {
    // An empty name, a parent reference, a backslash path and .. alone are each refused.
    for (const char* name : {"", "../stmill.cgi", "cgi\\stmill.pl", ".."}) {
        Set({{"Server Script Name", name}});
        EXPECT_THROW(Prepare(), std::runtime_error) << name;
    }
    // The refusal comes before any copy, so cgi-bin stays empty.
    EXPECT_TRUE(QDir(CgiBin()).isEmpty());
}

TEST_F(ServerScriptsTest, TheSafetySettingsGoIntoTheSetupAndAMissingCertificateIsToldOnce) {
    // Without a certificate: one message and one log line per run.
    Set({{"Order Use Payment Processor", true},
         {"Order Processor To Use", "Authorize.net"},
         {"authorizenet version", "3"},
         {"Order Processor Transaction Key", " key|with\\bar "},
         {"Server Order Records Path", " /home/shop/private/orders "}});
    // Counted first, so only messages from this test's runs are checked.
    const size_t shown = prompter.Messages().size();
    NewLogLines();
    ASSERT_TRUE(Prepare());
    // Exactly one message for the missing certificate.
    ASSERT_EQ(prompter.Messages().size(), shown + 1);
    EXPECT_EQ(prompter.Messages().back().title, QStringLiteral("Billing Certificate Missing"));
    EXPECT_EQ(prompter.Messages().back().icon, shell::Icon::Warning);
    EXPECT_TRUE(prompter.Messages().back().text.startsWith(
        QStringLiteral("No billing certificate is set up for the order scripts")));
    int lines = 0;
    for (const QString& line : NewLogLines())
        lines += line.contains(QStringLiteral("No billing certificate is set up")) ? 1 : 0;
    EXPECT_EQ(lines, 1);
    const QHash<QString, QString> values =
        ReadSetup(CgiBin(QStringLiteral("stmill.setup")),
                  {QStringLiteral("stml_billing_certificate"), QStringLiteral("stml_records_dir"),
                   QStringLiteral("stml_processor_transaction_key")});
    // Empty while no certificate is set.
    EXPECT_EQ(values.value(QStringLiteral("stml_billing_certificate")), QString());
    // Spaces around the records path and the transaction key are trimmed in the setup, and | and
    // backslash survive. The preference names were given in mixed case and still matched.
    EXPECT_EQ(values.value(QStringLiteral("stml_records_dir")), QStringLiteral("/home/shop/private/orders"));
    EXPECT_EQ(values.value(QStringLiteral("stml_processor_transaction_key")),
              QStringLiteral("key|with\\bar"));

    // An unattended run only logs it: no message box stops a scheduled job.
    shell::App().autoRunActive = true;
    // autoRunActive is reset before the ASSERT, so a failure does not leave it set for later
    // tests.
    NewLogLines();
    const bool prepared = Prepare();
    shell::App().autoRunActive = false;
    ASSERT_TRUE(prepared);
    // The unattended run adds no message.
    EXPECT_EQ(prompter.Messages().size(), shown + 1);
    EXPECT_TRUE(NewLogLines().join(u'\n').contains(QStringLiteral("No billing certificate is set up")));

    // With one: no message, and the path in the setup file.
    Set({{"Server Billing Certificate", "/home/shop/merchant.pem"}, {"Order Use Payment Processor", false}});
    // With a certificate set and the processor off, no message is shown.
    ASSERT_TRUE(Prepare());
    EXPECT_EQ(prompter.Messages().size(), shown + 1);
    const QHash<QString, QString> second =
        ReadSetup(CgiBin(QStringLiteral("stmill.setup")), {QStringLiteral("stml_billing_certificate"),
                                                           QStringLiteral("stml_processor_transaction_key")});
    EXPECT_EQ(second.value(QStringLiteral("stml_billing_certificate")),
              QStringLiteral("/home/shop/merchant.pem"));
    EXPECT_EQ(second.value(QStringLiteral("stml_processor_transaction_key")), QString())
        << "the key goes into the setup only while the processor is on";
}

} // namespace
