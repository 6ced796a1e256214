/*
 * Tests the catalog preferences logic. Validate checks a CatalogPreferencesForm together with a
 * PreferencesDraft and returns the first shell::Failure, with the title, tab and control to focus.
 * CatalogPreferencesFrom and ApplyCatalogPreferences convert between the draft and the form,
 * including how fields are trimmed and how separators are rewritten. Other tests cover
 * StoreFrontNameProblem, the path dialog (StorePathFrom, StorePathResult) and the advanced
 * publishing form. A new draft has every field Null, so each case sets only what it needs.
 */
#include "config/CatalogPreferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace storemill;
using namespace storemill::config;
using store::Pref;

namespace {

// A form that passes every check, with online ordering on.
CatalogPreferencesForm ValidForm(const QString& storeDir) {
    CatalogPreferencesForm form;
    form.storeName = QStringLiteral("Harbour Goods");
    form.adminEmail = QStringLiteral("admin@harbour.test");
    // A real directory is needed because validation creates the page's directories.
    form.htmlFile = storeDir + QStringLiteral("/shop/index.htm");
    // Ordering and cookies are on, so the cart-days and server checks all run.
    form.orderEnabled = true;
    form.orderEmail = QStringLiteral("orders@harbour.test");
    form.orderUseCookies = true;
    form.cartsDays = QStringLiteral("10");
    // /www/shop lies below /www, which satisfies the rule that pages be at or below the HTML
    // directory.
    form.publishPath = QStringLiteral("/www/shop");
    form.cgiPath = QStringLiteral("/cgi-bin");
    form.cgiUrl = QStringLiteral("http://harbour.test/cgi-bin");
    form.htmlPath = QStringLiteral("/www");
    form.htmlUrl = QStringLiteral("http://harbour.test");
    return form;
}

struct Expected {
    // A tab of -1 and an empty control mean no field is focused.
    const char* message; // the start of the message; nullptr: accepted
    const char* title = "";
    int tab = -1;
    const char* control = "";
};

// One row per boundary of the OK checks, in the order they run.
TEST(CatalogPreferences, OkChecksRefuseTheFirstFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A plain file, so that a path running through it can never be made into a directory.
    QFile file(dir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString root = dir.path();

    using Edit = std::function<void(CatalogPreferencesForm&, PreferencesDraft&)>;
    struct Case {
        const char* name;
        Edit edit;
        Expected expected;
    };
    const Expected noName{"You must give this catalog a name.", "Additional information required", 0,
                          "txtStoreName"};
    const Expected noPath{"You must supply a path to the initial catalog page.",
                          "Additional information required", 0, "txtHtmlFile"};
    const Expected badExtension{"The file specified for the initial catalog page must end with a valid HTML",
                                "Invalid File Name Supplied", 0, "txtHtmlFile"};
    const Expected reservedName{"Due to the naming convention of catalog pages", "Invalid Name", 0,
                                "txtHtmlFile"};
    const Expected badDrive{"The path specified for the initial catalog page is invalid",
                            "Invalid Drive Specifiation", 0, "txtHtmlFile"};
    const Expected noAdmin{"You must supply a valid admin email address.", "Additional information required",
                           0, "txtAdminEmail"};
    const Expected badAdmin{
        "The admin email address that you've specified does not appear to be a valid email "
        "address, please enter a valid email address (yourname@yourdomain.com).",
        "Additional information required", 0, "txtAdminEmail"};
    const Expected noOrderEmail{"Please enter an email address orders should be sent to",
                                "Email Address Required", 3, "txtOrderEmail"};
    const Expected badOrderEmail{"The email address you've specified to send orders to does not appear",
                                 "Additional information required", 3, "txtOrderEmail"};
    const Expected badDays{"Days to keep old carts must be between 1 and 180.",
                           "Additional information required", 3, "txtCartsDays"};
    const Expected topMargin{"Margin values must be between 0 and 1024.", "Invalid Margin Settings", 2,
                             kTopMarginControl};
    const Expected leftMargin{"Margin values must be between 0 and 1024.", "Invalid Margin Settings", 2,
                              kLeftMarginControl};
    const Expected merchant{
        "When using a third party merchant service, you must specify account information.",
        "Incorrect Setting", 3, kOrderOptionsControl};
    const Expected secure{"When using the Trivex Network secure server, you must specify a valid customer",
                          "Incorrect Setting", 3, kOrderOptionsControl};
    const Expected htmlPath{"The path to the HTML directory must be a full path from the server root",
                            "Incorrect Setting", 4, "txtHtmlPath"};
    const Expected pagesPath{
        "When in shopping cart mode, the path to place catalog pages must be a full path",
        "Incorrect Setting", 4, "txtPublishPath"};
    const Expected cgiUrl{"The full URL to the CGI directory must be provided.", "Incorrect Setting", 4,
                          "txtCgiUrl"};
    const Expected notBelow{
        "When in shopping cart mode, the path to place catalog pages must be equal to or in a "
        "lower directory",
        "Incorrect Setting", 4, "txtPublishPath"};
    const Expected htmlUrl{"The full URL to the HTML directory must be provided.", "Incorrect Setting", 4,
                           "txtHtmlUrl"};
    const Expected ok{nullptr};

    // Builds an edit that sets one QString member through a pointer-to-member; the captured value
    // is converted when the edit runs.
    const auto text = [](QString CatalogPreferencesForm::*field, const char* value) -> Edit {
        return [=](CatalogPreferencesForm& f, PreferencesDraft&) { f.*field = QString::fromUtf8(value); };
    };
    const auto htmlFile = [&](const QString& path) -> Edit {
        return [=](CatalogPreferencesForm& f, PreferencesDraft&) { f.htmlFile = path; };
    };
    const auto pref = [](std::initializer_list<std::pair<Pref, QVariant>> values) -> Edit {
        // The values are copied into a vector because an initializer_list's backing array ends
        // with the full-expression, while the returned edit runs later.
        const std::vector<std::pair<Pref, QVariant>> list(values);
        return [=](CatalogPreferencesForm&, PreferencesDraft& d) {
            for (const auto& [field, value] : list)
                d.Set(field, value);
        };
    };
    using F = CatalogPreferencesForm;
    const Case cases[] = {
        {"valid", [](F&, PreferencesDraft&) {}, ok},
        {"blank name", text(&F::storeName, "   "), noName},
        {"blank path", text(&F::htmlFile, "  "), noPath},
        {"HTM in capitals", htmlFile(root + QStringLiteral("/index.HTM")), badExtension},
        {"no extension", htmlFile(root + QStringLiteral("/index")), badExtension},
        {"dot only in a directory", htmlFile(root + QStringLiteral("/a.htm/index")), badExtension},
        {"shtml", htmlFile(root + QStringLiteral("/new/deeper/index.shtml")), ok},
        {"asp", htmlFile(root + QStringLiteral("/index.asp")), ok},
        {"category page name", htmlFile(root + QStringLiteral("/Cat12.htm")), reservedName},
        {"sub category page name", htmlFile(root + QStringLiteral("/subcat3.htm")), reservedName},
        {"order form name", htmlFile(root + QStringLiteral("/orderform.htm")), reservedName},
        {"search results name", htmlFile(root + QStringLiteral("/searchresults.htm")), reservedName},
        {"directory cannot be made", htmlFile(root + QStringLiteral("/plain-file/shop/index.htm")), badDrive},
        {"blank admin", text(&F::adminEmail, " "), noAdmin},
        {"placeholder admin", text(&F::adminEmail, "yourname@yourdomain.com"), noAdmin},
        {"admin without @", text(&F::adminEmail, "admin.harbour.test"), badAdmin},
        {"blank order address", text(&F::orderEmail, "  "), noOrderEmail},
        {"order address without @", text(&F::orderEmail, "orders"), badOrderEmail},
        {"180 days", text(&F::cartsDays, "180"), ok},
        {"181 days", text(&F::cartsDays, "181"), badDays},
        {"0 days", text(&F::cartsDays, "0"), badDays},
        {"no number", text(&F::cartsDays, "ten"), badDays},
        {"days unchecked without cookies",
         [](F& f, PreferencesDraft&) {
             f.orderUseCookies = false;
             f.cartsDays = QStringLiteral("500");
         },
         ok},
        {"top margin 1024", pref({{Pref::MarginUseTop, true}, {Pref::MarginTop, 1024}}), ok},
        {"top margin 1025", pref({{Pref::MarginUseTop, true}, {Pref::MarginTop, 1025}}), topMargin},
        {"top margin -1", pref({{Pref::MarginUseTop, true}, {Pref::MarginTop, -1}}), topMargin},
        {"unused top margin", pref({{Pref::MarginUseTop, false}, {Pref::MarginTop, 5000}}), ok},
        {"left margin 1025", pref({{Pref::MarginUseLeft, true}, {Pref::MarginLeft, 1025}}), leftMargin},
        {"merchant without login",
         pref({{Pref::OrderUsePaymentProcessor, true},
               {Pref::OrderProcessorToUse, QStringLiteral("Authorize.net")},
               {Pref::OrderProcessorLoginName, QStringLiteral(" ")}}),
         merchant},
        {"merchant with account",
         pref({{Pref::OrderUsePaymentProcessor, true},
               {Pref::OrderProcessorToUse, QStringLiteral("Authorize.net")},
               {Pref::OrderProcessorLoginName, QStringLiteral("shop1")}}),
         ok},
        {"secure service without address", pref({{Pref::UseTrivexSecureServer, true}}), secure},
        {"relative HTML directory", text(&F::htmlPath, "www"), htmlPath},
        {"relative pages path", text(&F::publishPath, "shop"), pagesPath},
        {"CGI address over https", text(&F::cgiUrl, "https://harbour.test/cgi-bin"), cgiUrl},
        {"CGI address in capitals", text(&F::cgiUrl, "HTTP://harbour.test/cgi-bin"), ok},
        {"pages equal to the root", text(&F::publishPath, "/www/"), ok},
        {"pages beside the root", text(&F::publishPath, "/shop"), notBelow},
        {"pages in backslash form", text(&F::publishPath, "\\www\\shop"), ok},
        {"pages in a longer sibling", text(&F::publishPath, "/wwwshop"), notBelow},
        {"HTML address without scheme", text(&F::htmlUrl, "harbour.test"), htmlUrl},
        {"ordering off skips the cart and server checks",
         [](F& f, PreferencesDraft& d) {
             f.orderEnabled = false;
             f.orderEmail.clear();
             f.cartsDays = QStringLiteral("999");
             f.htmlPath = QStringLiteral("www");
             f.cgiUrl.clear();
             d.Set(Pref::UseTrivexSecureServer, true);
         },
         ok},
        {"ordering off still checks margins",
         [](F& f, PreferencesDraft& d) {
             f.orderEnabled = false;
             d.Set(Pref::MarginUseLeft, true);
             d.Set(Pref::MarginLeft, 2000);
         },
         leftMargin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh valid form and an empty draft, so only its own edit
        // differs.
        CatalogPreferencesForm form = ValidForm(root);
        PreferencesDraft draft;
        c.edit(form, draft);
        const std::optional<shell::Failure> failure = Validate(form, draft);
        if (!c.expected.message) {
            // The streamed text is built only when the expectation fails, which is exactly when
            // failure holds a value.
            EXPECT_FALSE(failure) << failure->message.toStdString();
            continue;
        }
        ASSERT_TRUE(failure);
        EXPECT_TRUE(failure->message.startsWith(QString::fromUtf8(c.expected.message)))
            << failure->message.toStdString();
        EXPECT_EQ(failure->title, QString::fromUtf8(c.expected.title));
        EXPECT_EQ(failure->tab, c.expected.tab);
        EXPECT_EQ(failure->control, QString::fromUtf8(c.expected.control));
    }
}

TEST(CatalogPreferences, ServerMessagesCarryTheHelpNote) {
    QTemporaryDir dir;
    CatalogPreferencesForm form = ValidForm(dir.path());
    // An address without a scheme fails the last server check, whose message ends with the help
    // note after a blank line.
    form.htmlUrl = QStringLiteral("www");
    const std::optional<shell::Failure> failure = Validate(form, PreferencesDraft());
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->message.contains(QStringLiteral("begin with http://\n\nNote: if you don't know")));
    EXPECT_EQ(failure->icon, shell::Icon::Warning);
}

TEST(CatalogPreferences, CheckingThePathCreatesItsDirectories) {
    QTemporaryDir dir;
    CatalogPreferencesForm form = ValidForm(dir.path());
    form.htmlFile = dir.filePath(QStringLiteral("a/b/index.htm"));
    // Validation passing also leaves the directories of the page path created.
    EXPECT_FALSE(Validate(form, PreferencesDraft()));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("a/b"))).isDir());
}

// Loading shows the fallbacks of empty fields; saving writes the stored forms.
TEST(CatalogPreferences, LoadsAndSavesTheStoredForms) {
    PreferencesDraft draft;
    // With HTMLFile Null, the form falls back to html/stmill.htm next to the catalog file.
    draft.Set(Pref::HTMLFile, QVariant());
    draft.Set(Pref::OrderCartsDays, 10);
    draft.Set(Pref::OrderEmail, QStringLiteral("kept@harbour.test"));
    CatalogPreferencesForm form =
        CatalogPreferencesFrom(draft, QStringLiteral("/home/Merchant/Shop/shop.smc"));
    EXPECT_EQ(form.htmlFile, QStringLiteral("/home/Merchant/Shop/html/stmill.htm"));
    EXPECT_EQ(form.cartsDays, QStringLiteral("10"));

    form.storeName = QStringLiteral("  Harbour Goods ");
    // A blank order address leaves the stored address in place.
    form.orderEmail = QStringLiteral("   ");
    form.orderUseCookies = false;
    // "12.5 days" is stored as its leading number, 12.5, even with cookies off.
    form.cartsDays = QStringLiteral("12.5 days");
    // The server name is trimmed and lowercased, while the login and password are only trimmed and
    // keep their case.
    form.remoteServer = QStringLiteral(" FTP.Harbour.TEST ");
    form.loginName = QStringLiteral(" Merchant ");
    form.password = QStringLiteral(" Se Cret ");
    form.publishPath = QStringLiteral("/www/shop");
    // Paths are stored in backslash form with a trailing backslash; URLs get forward slashes and a
    // trailing slash.
    form.cgiPath = QStringLiteral("cgi-bin/");
    form.cgiUrl = QStringLiteral(" http://harbour.test\\cgi-bin ");
    form.htmlPath = QStringLiteral("\\www");
    form.htmlUrl = QStringLiteral("http://harbour.test/");
    ApplyCatalogPreferences(form, draft);

    EXPECT_EQ(draft.Text(Pref::StoreName), QStringLiteral("Harbour Goods"));
    EXPECT_EQ(draft.Text(Pref::OrderEmail), QStringLiteral("kept@harbour.test"));
    EXPECT_EQ(draft.Double(Pref::OrderCartsDays), 12.5);
    EXPECT_EQ(draft.Text(Pref::PublishRemoteServer), QStringLiteral("ftp.harbour.test"));
    EXPECT_EQ(draft.Text(Pref::PublishLoginName), QStringLiteral("Merchant"));
    EXPECT_EQ(draft.Text(Pref::PublishPassword), QStringLiteral("Se Cret"));
    EXPECT_EQ(draft.Text(Pref::PublishPathToCatalogHTML), QStringLiteral("\\www\\shop\\"));
    EXPECT_EQ(draft.Text(Pref::ServerPathToCatalogCGI), QStringLiteral("cgi-bin\\"));
    EXPECT_EQ(draft.Text(Pref::ServerURLToCatalogCGI), QStringLiteral("http://harbour.test/cgi-bin/"));
    EXPECT_EQ(draft.Text(Pref::ServerPathToHTML), QStringLiteral("\\www\\"));
    EXPECT_EQ(draft.Text(Pref::ServerURLToHTML), QStringLiteral("http://harbour.test/"));
    EXPECT_TRUE(draft.Bool(Pref::PreferencesSet));
    // The advanced publishing values are written with their fallbacks.
    EXPECT_EQ(draft.Int(Pref::PublishTolerance), 5);
    EXPECT_FALSE(draft.IsNull(Pref::PublishTimeZoneOffset));
    EXPECT_TRUE(draft.IsNull(Pref::PublishProtocol));
}

// Without cookies the item pages carry the pages' place on the server: a
// new place (or none stored yet) marks every item page for rewriting.
TEST(CatalogPreferences, CartLinksMarkItemPagesWhenThePagesMove) {
    struct Case {
        bool cookies;
        const char* stored; // nullptr: Null
        const char* typed;
        bool marked;
    };
    // With cookies off, a Null or different stored path marks the item pages, while the same path
    // in backslash form does not; with cookies on they are never marked.
    const Case cases[] = {
        {false, nullptr, "/www/shop", true},        {false, "\\www\\shop\\", "/www/shop", false},
        {false, "\\www\\old\\", "/www/shop", true}, {true, "\\www\\old\\", "/www/shop", false},
        {true, nullptr, "/www/shop", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        PreferencesDraft draft;
        draft.Set(Pref::PublishPathToCatalogHTML,
                  c.stored ? QVariant(QString::fromUtf8(c.stored)) : QVariant());
        CatalogPreferencesForm form;
        form.orderUseCookies = c.cookies;
        form.publishPath = QString::fromUtf8(c.typed);
        ApplyCatalogPreferences(form, draft);
        EXPECT_EQ(draft.Bool(Pref::PreferencesForceItemPageUpdate), c.marked);
    }
}

TEST(CatalogPreferences, StoreFrontNamesOfGeneratedPagesAreRefused) {
    // Names are trimmed and compared without regard to case, so SUBCAT2.html and Cat1.htm are
    // refused.
    for (const char* name : {"cat.htm", "Cat1.htm", " SUBCAT2.html", "orders.htm", "searchresults.htm"}) {
        SCOPED_TRACE(name);
        const std::optional<shell::Failure> failure = StoreFrontNameProblem(QString::fromUtf8(name));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->title, QStringLiteral("Invalid Name"));
        EXPECT_TRUE(failure->message.contains(QStringLiteral("cat*.htm\r\nsubcat*.htm\r\norder*.htm")));
    }
    // The reserved prefixes count only at the start of the name, so shop-cat.htm and scat.htm
    // pass.
    for (const char* name : {"index.htm", "stmill.htm", "shop-cat.htm", "scat.htm"})
        EXPECT_FALSE(StoreFrontNameProblem(QString::fromUtf8(name))) << name;
}

TEST(CatalogPreferences, PathDialogStartsOnTheBoxOrTheProgramsHtmlDirectory) {
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("shop/Front.htm"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("shop"))));
    // The directory exists, so the box's path is split into that directory and its file name.
    StorePathForm form = StorePathFrom(existing, QStringLiteral("/opt/app/"));
    EXPECT_EQ(form.directory, dir.filePath(QStringLiteral("shop")));
    EXPECT_EQ(form.fileName, QStringLiteral("Front.htm"));

    // The directory is missing, so the dialog starts in the program's html directory with
    // index.htm.
    form = StorePathFrom(dir.filePath(QStringLiteral("missing/Front.htm")), QStringLiteral("/opt/app/"));
    EXPECT_EQ(form.directory, QStringLiteral("/opt/app/html"));
    EXPECT_EQ(form.fileName, QStringLiteral("index.htm"));

    form.fileName = QStringLiteral("  Welcome.HTM ");
    // The file name is trimmed and lowercased, then joined to the directory.
    EXPECT_EQ(StorePathResult(form), QStringLiteral("/opt/app/html/welcome.htm"));
}

TEST(CatalogPreferences, AdvancedPublishingReadsAndWritesTheOffset) {
    struct Case {
        const char* typed;
        bool later;
        double stored;
    };
    // The typed hours are read as their leading number with the sign dropped, and "later" chooses
    // the stored sign: 5.5 without later is stored as -5.5, and "-1.5 h" with later is stored as
    // 1.5. An empty box gives 0.
    const Case cases[] = {
        {"5.5", false, -5.5}, {"5.5", true, 5.5}, {"3 hours", true, 3}, {"", true, 0}, {"-1.5 h", true, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        PublishingAdvancedForm form;
        form.offsetHours = QString::fromUtf8(c.typed);
        form.later = c.later;
        PreferencesDraft draft;
        ApplyPublishingAdvanced(form, draft);
        EXPECT_EQ(draft.Double(Pref::PublishTimeZoneOffset), c.stored);
    }

    PreferencesDraft draft; // every field Null
    // A fully Null draft shows the fallbacks.
    PublishingAdvancedForm form = PublishingAdvancedFrom(draft);
    EXPECT_EQ(form.tolerance, 5);
    EXPECT_EQ(form.offsetHours, QStringLiteral("0"));
    EXPECT_FALSE(form.later);
    EXPECT_FALSE(form.sftp);

    draft.Set(Pref::PublishTimeZoneOffset, -5.5);
    draft.Set(Pref::PublishTolerance, 0);
    draft.Set(Pref::PublishProtocol, QStringLiteral("sftp"));
    form = PublishingAdvancedFrom(draft);
    // A stored -5.5 is shown as 5.5 with later unset, the reverse of how it was written.
    EXPECT_EQ(form.offsetHours, QStringLiteral("5.5"));
    EXPECT_FALSE(form.later);
    EXPECT_EQ(form.tolerance, 0);
    EXPECT_TRUE(form.sftp);
    form.sftp = false;
    ApplyPublishingAdvanced(form, draft);
    // With sftp unset, the protocol is written as "FTP".
    EXPECT_EQ(draft.Text(Pref::PublishProtocol), QStringLiteral("FTP"));
}

TEST(CatalogPreferences, AdvancedPublishingKeepsTheConnectionsInRange) {
    struct Case {
        QVariant stored;
        int shown;
    };
    // Null shows 4, and stored values are clamped into 1..8: 0 becomes 1 and 12 becomes 8.
    const Case cases[] = {{QVariant(), 4}, {1, 1}, {8, 8}, {0, 1}, {12, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        PreferencesDraft draft;
        draft.Set(Pref::PublishConnections, c.stored);
        EXPECT_EQ(PublishingAdvancedFrom(draft).connections, c.shown);
    }

    // A catalog made before the setting shows the default and is not written to.
    PreferencesDraft draft;
    PublishingAdvancedForm form = PublishingAdvancedFrom(draft);
    EXPECT_EQ(form.connections, 4);
    ApplyPublishingAdvanced(form, draft);
    // Leaving the default untouched writes nothing to the Null field.
    EXPECT_FALSE(draft.Changed(Pref::PublishConnections));

    draft.Set(Pref::PublishConnections, QVariant());
    // A value other than the default is written even though the field is Null.
    form.connections = 2;
    ApplyPublishingAdvanced(form, draft);
    EXPECT_EQ(draft.Int(Pref::PublishConnections), 2);
    // Validate reports a failure for any count outside 1..8, and 8 itself passes.
    for (const int connections : {0, 9, -1}) {
        form.connections = connections;
        EXPECT_TRUE(Validate(form)) << connections;
    }
    form.connections = 8;
    EXPECT_FALSE(Validate(form));
}

} // namespace
