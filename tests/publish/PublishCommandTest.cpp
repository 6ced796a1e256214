/*
 * Tests the publishing settings and command flow on a real catalog file: how the built-in session
 * items come from the catalog's preferences, which of them run, wildcard file masks, the rolling
 * activity lines, the completion report and when it is shown, and the questions asked before a
 * remote publish. CatalogTest gives each test an empty catalog opened the way the program keeps
 * it, and Set writes preferences in one edit; ScriptedPrompter answers the dialogs in queue order
 * and records their titles and messages. The last test runs the built program unattended against a
 * local FTP server, first with good credentials and then with a refused login, and reads its log
 * and standard error.
 */
#include "publish/PublishCommand.h"
#include "FtpTestServer.h"
#include "PublishFixtures.h"
#include "publish/FileMask.h"
#include "publish/PublishEngine.h"
#include "publish/PublishSettings.h"
#include "publish/SessionItems.h"
#include "shell/AppState.h"
#include "shell/Settings.h"
#include "store/Database.h"
#include "store/Preferences.h"
#include "store/Schema.h"
#include "support/OpenedCatalog.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace storemill::publish {
namespace {

using shell::Answer;
using test::PreferenceValues;

// A fresh catalog, open as the program keeps it, with some preferences set.
class CatalogTest : public ::testing::Test {
protected:
    // Seeding the home first gives the program its settings and log paths before the catalog is
    // written and opened.
    void SetUp() override {
        home.Seed();
        const QString catalog = home.Path(QStringLiteral("shop.smc"));
        store::WriteEmptyCatalog(catalog);
        // The global app state is pointed at this catalog, since the program keeps its catalog
        // path there.
        shell::App().catalogPath = catalog;
        opened.Open(shell::App().catalogPath);
    }
    // Closing here matters because home is declared after opened and so is destroyed first; the
    // catalog must be released before its temporary directory goes away.
    void TearDown() override { opened.Close(); }

    test::OpenedCatalog opened;

    // All values go in one BeginEdit/Update pair; keys not listed keep their previous values,
    // which later calls in the tests rely on.
    void Set(const PreferenceValues& values) {
        store::Preferences& preferences = opened.Document().Prefs();
        preferences.BeginEdit();
        for (const auto& [name, value] : values)
            preferences.Set(name, value);
        preferences.Update();
    }
    store::Preferences& Preferences() { return opened.Document().Prefs(); }
    // Reads the whole log file on each call; tests compare sizes before and after to look only at
    // new lines.
    QStringList Log() const { return test::LogMessages(shell::App().logFilePath); }

    test::TempHome home;
};

using SessionItemsTest = CatalogTest;

TEST_F(SessionItemsTest, BuiltInItemsComeFromThePreferences) {
    // The values carry padding and backslashes on purpose: host and login must come out trimmed
    // while the paths keep their separators.
    Set({{QStringLiteral("HTML File"), QStringLiteral("/srv/My Store/index.htm")},
         {QStringLiteral("Publish Remote Server"), QStringLiteral("  ftp.example.com:2121 ")},
         {QStringLiteral("Publish Login Name"), QStringLiteral(" merchant ")},
         {QStringLiteral("Publish Password"),
          QStringLiteral("a password of more than twenty-five characters")},
         {QStringLiteral("Publish Path To Catalog HTML"), QStringLiteral("\\www\\shop\\")},
         {QStringLiteral("Server Path To Catalog CGI"), QStringLiteral("/cgi-bin")},
         {QStringLiteral("Server Path To Secure CGI"), QStringLiteral("\\secure\\cgi\\")},
         {QStringLiteral("Publish Delete Unreferenced"), true},
         {QStringLiteral("Publish Update Changed"), false},
         {QStringLiteral("Publish Tolerance"), 7}});
    const std::vector<SessionItem> items = BuiltInSessionItems(Preferences());
    // Seven items: store pages, images, item pages, carts, admin and two script items.
    ASSERT_EQ(items.size(), 7u);

    struct Expected {
        const char* name;
        const char* local;
        const char* remote;
        const char* masks;
        bool deletes;
        SessionItemRole role;
    };
    // Local folders hang off the HTML file's folder and remote ones off the catalog HTML path,
    // except the two script items, which take the CGI paths written with backslashes and a
    // trailing one, so "/cgi-bin" becomes "\cgi-bin\". Carts and admin exclude "*.*" and never
    // delete unreferenced files.
    const Expected expected[] = {
        {"store pages", "/srv/My Store/", "\\www\\shop\\", "", true, SessionItemRole::Pages},
        {"images", "/srv/My Store/images/", "\\www\\shop\\images\\", "", true, SessionItemRole::Pages},
        {"item pages", "/srv/My Store/items/", "\\www\\shop\\items\\", "", true, SessionItemRole::Pages},
        {"carts", "/srv/My Store/carts/", "\\www\\shop\\carts\\", "*.*", false, SessionItemRole::Carts},
        {"admin", "/srv/My Store/admin/", "\\www\\shop\\admin\\", "*.*", false, SessionItemRole::Admin},
        {"scripts", "/srv/My Store/cgi-bin/", "\\cgi-bin\\", "", true, SessionItemRole::Scripts},
        {"secure scripts", "/srv/My Store/cgi-bin/", "\\secure\\cgi\\", "", true, SessionItemRole::Scripts},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const SessionItem& item = items[i];
        EXPECT_EQ(item.localPath, QString::fromUtf8(expected[i].local));
        EXPECT_EQ(item.remotePath, QString::fromUtf8(expected[i].remote));
        EXPECT_EQ(item.excludeMasks, QString::fromUtf8(expected[i].masks));
        EXPECT_EQ(item.deleteUnreferenced, expected[i].deletes);
        EXPECT_EQ(item.role, expected[i].role);
        EXPECT_EQ(item.host, QStringLiteral("ftp.example.com:2121"));
        EXPECT_EQ(item.loginName, QStringLiteral("merchant"));
        // No fixed width cuts a long password short.
        EXPECT_EQ(item.password, QStringLiteral("a password of more than twenty-five characters"));
        // The port stays 21 although the host names 2121; the port is carried inside the host text
        // instead.
        EXPECT_EQ(item.port, 21);
        // Timeout, retry count and retry wait are not set in the preferences above, so these are
        // the values used when nothing sets them.
        EXPECT_EQ(item.timeoutSeconds, 60);
        EXPECT_FALSE(item.updateOnlyChanged);
        EXPECT_EQ(item.toleranceMinutes, 7);
        EXPECT_EQ(item.retryCount, 3);
        EXPECT_EQ(item.retryWaitSeconds, 10);
        EXPECT_EQ(item.itemName, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(item.tls, FtpTls::WhenOffered);
    }

    // Without a remote root the pages go to the login directory, the rest below it.
    Set({{QStringLiteral("Publish Path To Catalog HTML"), QString()}});
    const std::vector<SessionItem> bare = BuiltInSessionItems(Preferences());
    EXPECT_EQ(bare[0].remotePath, QString());
    EXPECT_EQ(bare[1].remotePath, QStringLiteral("images\\"));
}

TEST_F(SessionItemsTest, OffsetRoundsHalvesToEvenAndTlsModeReadsItsText) {
    const struct {
        QVariant offset;
        int hours;
    } offsets[] = {{5.5, 6}, {-5.5, -6}, {4.5, 4}, {-4.5, -4}, {3.2, 3}, {-0.5, 0}, {QVariant(), 0}};
    for (const auto& c : offsets) {
        SCOPED_TRACE(c.offset.toString().toStdString());
        Set({{QStringLiteral("Publish Time Zone Offset"), c.offset}});
        EXPECT_EQ(BuiltInSessionItems(Preferences())[0].timeZoneOffsetHours, c.hours);
    }
    const struct {
        QVariant text;
        FtpTls mode;
    } modes[] = {{QVariant(), FtpTls::WhenOffered},
                 {QStringLiteral("Offered"), FtpTls::WhenOffered},
                 {QStringLiteral("required"), FtpTls::Required},
                 {QStringLiteral(" Off "), FtpTls::Off},
                 {QStringLiteral("maybe"), FtpTls::WhenOffered}};
    for (const auto& c : modes) {
        SCOPED_TRACE(c.text.toString().toStdString());
        // The name is looked up from the enum rather than written out, so the test follows any
        // rename of the key.
        Set({{store::PrefName(store::Pref::PublishTLSMode), c.text}});
        for (const SessionItem& item : BuiltInSessionItems(Preferences()))
            EXPECT_EQ(item.tls, c.mode);
    }
}

TEST_F(SessionItemsTest, WhichItemsRun) {
    // The two lines the item count may log; which one appears depends on comparing the two CGI
    // paths.
    const QString different = QStringLiteral(
        "Secure CGI directory and non-secure CGI directory are different, configuring to transfer secure CGI "
        "scripts.");
    const QString identical =
        QStringLiteral("Secure CGI directory and non-secure CGI directory are identical.");
    struct Case {
        bool ordering;
        const char* catalogCgi;
        const char* secureCgi;
        const char* secureUrl;
        int count;
        QString line;
    };
    // Without ordering three items run; with it six, or seven when a secure CGI path and a secure
    // URL are both set and the path differs from the catalog CGI path, compared with case, as the
    // last row shows.
    const Case cases[] = {
        {false, "\\cgi\\", "\\secure\\", "https://secure.example.com/", 3, QString()},
        {true, "\\cgi\\", "", "https://secure.example.com/", 6, QString()},
        {true, "\\cgi\\", "\\secure\\", "", 6, QString()},
        {true, "\\cgi\\", "\\cgi\\", "https://secure.example.com/", 6, identical},
        {true, "\\cgi\\", "\\secure\\", "https://secure.example.com/", 7, different},
        {true, "\\cgi\\", "\\CGI\\", "https://secure.example.com/", 7, different}, // case counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.secureCgi) + " " + c.secureUrl);
        Set({{QStringLiteral("Order Enabled"), c.ordering},
             {QStringLiteral("Server Path To Catalog CGI"), QString::fromUtf8(c.catalogCgi)},
             {QStringLiteral("Server Path To Secure CGI"), QString::fromUtf8(c.secureCgi)},
             {QStringLiteral("Server URL To Secure CGI"), QString::fromUtf8(c.secureUrl)}});
        // Lines logged before this call are skipped, so only what ItemsToRun wrote is compared.
        const qsizetype before = Log().size();
        EXPECT_EQ(ItemsToRun(Preferences()), c.count);
        const QStringList lines = Log().mid(before);
        EXPECT_EQ(lines, c.line.isEmpty() ? QStringList() : QStringList{c.line});
    }
}

TEST(FileMask, WildcardsMatchWholeNames) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    // Matching covers whole names and is case-sensitive: "#" stands for one digit, "?" for one
    // character and "*" for any run, none included; brackets give a set, a range or with "!" its
    // complement, "[*]" a literal star, and an unclosed bracket matches nothing here. "*.*" needs
    // a dot, so "readme" fails.
    const Case cases[] = {
        {"index.htm", "*.*", true},
        {"readme", "*.*", false},
        {"stmill.cgi", "stmill.*", true},
        {"stmill_items.txt", "stmill.*", false},
        {"mine.pl", "stmill.*", false},
        {"STMILL.CGI", "stmill.*", false},
        {"item7.htm", "item#.htm", true},
        {"itemx.htm", "item#.htm", false},
        {"cat1.htm", "cat?.htm", true},
        {"cat12.htm", "cat?.htm", false},
        {"cat12.htm", "cat*", true},
        {"b.gif", "[abc].gif", true},
        {"d.gif", "[a-c].gif", false},
        {"d.gif", "[!a-c].gif", true},
        {"a.gif", "[!a-c].gif", false},
        {"*.gif", "[*].gif", true},
        {"x.gif", "[*].gif", false},
        {"x.gif", "[x.gif", false},
        {"", "", true},
        {"a", "", false},
        {"aaa", "a*a*a", true},
        {"abcabd", "*abd", true},
        {"abc", "*", true},
        {"", "*", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.matches)
            << c.name << " ~ " << c.mask;
    }
    // An empty string gives no masks, while a trailing comma leaves an empty last mask.
    EXPECT_EQ(SplitExcludeMasks(QString()), QStringList());
    EXPECT_EQ(SplitExcludeMasks(QStringLiteral("*.*")), QStringList{QStringLiteral("*.*")});
    EXPECT_EQ(SplitExcludeMasks(QStringLiteral("*.bak,*.tmp,")),
              QStringList({QStringLiteral("*.bak"), QStringLiteral("*.tmp"), QString()}));
}

TEST(ActivityLines, KeepsTheLast250) {
    ActivityLines lines;
    // Adding 300 lines to a list that keeps 250 drops the first 50, so the front is "51" and the
    // back "300".
    for (int i = 1; i <= 300; ++i)
        lines.Add(QString::number(i));
    ASSERT_EQ(lines.Lines().size(), 250u);
    EXPECT_EQ(lines.Lines().front(), QStringLiteral("51"));
    EXPECT_EQ(lines.Lines().back(), QStringLiteral("300"));
}

using CompletionReportTest = CatalogTest;

TEST_F(CompletionReportTest, AddressFollowsOrderingAndCookies) {
    const QString linkMessage = QStringLiteral("Remote publishing to the web server is complete, to create a "
                                               "link to your catalog you should use the URL "
                                               "below, to visit the site now, click the link below.");
    struct Case {
        bool ordering;
        bool cookies;
        const char* publishPath;
        const char* serverPath;
        const char* address;
    };
    // With ordering and no cookies the address is the CGI URL plus the script name. With cookies
    // it is the trimmed HTML URL, the part of the catalog path beyond the server HTML path with
    // slashes, and the HTML file name: "\www\shop\" less "\www\" leaves "shop", giving
    // ".../shop/index.htm", while "/www/shop" less "/www" leaves "/shop" and so a double slash.
    // Without ordering there is no address.
    const Case cases[] = {
        {true, false, "\\www\\shop\\", "\\www\\", "https://shop.example.com/cgi-bin/stmill.cgi"},
        {true, true, "\\www\\shop\\", "\\www\\", "http://shop.example.com/shop/index.htm"},
        {true, true, "\\www\\", "\\www\\", "http://shop.example.com/index.htm"},
        {true, true, "/www/shop", "/www", "http://shop.example.com//shop/index.htm"},
        {false, true, "\\www\\shop\\", "\\www\\", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address));
        Set({{QStringLiteral("Order Enabled"), c.ordering},
             {QStringLiteral("Order Use Cookies"), c.cookies},
             {QStringLiteral("Publish Path To Catalog HTML"), QString::fromUtf8(c.publishPath)},
             {QStringLiteral("Server Path To HTML"), QString::fromUtf8(c.serverPath)},
             {QStringLiteral("Server URL To HTML"), QStringLiteral(" http://shop.example.com ")},
             {QStringLiteral("Server URL To Catalog CGI"),
              QStringLiteral("https://shop.example.com/cgi-bin")},
             {QStringLiteral("Server Script Name"), QStringLiteral("stmill.cgi")},
             {QStringLiteral("HTML File"), QStringLiteral("/srv/store/index.htm")}});
        // An error count of 0 leaves errorLine empty in every case.
        const CompletionReport report = MakeCompletionReport(Preferences(), 0);
        EXPECT_EQ(report.address, QString::fromUtf8(c.address));
        EXPECT_EQ(report.message, c.ordering
                                      ? linkMessage
                                      : QStringLiteral("Remote publishing to the web server is complete."));
        EXPECT_TRUE(report.errorLine.isEmpty());
    }
    // With errors the line gives their count, here 2.
    EXPECT_EQ(MakeCompletionReport(Preferences(), 2).errorLine,
              QStringLiteral(
                  "2 errors have occurred during remote publishing, please check the logs for details."));

    struct Shown {
        bool autoRun;
        bool cancelled;
        bool remind;
        bool shown;
    };
    // The report shows only outside auto-run, when not cancelled and with reminders on; each other
    // case turns one of these off.
    for (const Shown s : {Shown{false, false, true, true}, Shown{true, false, true, false},
                          Shown{false, true, true, false}, Shown{false, false, false, false}}) {
        shell::App().autoRunActive = s.autoRun;
        shell::Settings().publishRemind = s.remind;
        EXPECT_EQ(ShouldShowCompletionReport(s.cancelled), s.shown);
    }
    // The global flag is reset so later tests do not start in auto-run.
    shell::App().autoRunActive = false;
}

using RemotePublishTest = CatalogTest;

TEST_F(RemotePublishTest, GeneratingFirstRunsTheGenerationAndStopsWhenItFails) {
    // Enough preferences for every check to pass, so only the generate question is asked.
    Set({{QStringLiteral("Preferences Set"), true},
         {QStringLiteral("Publish Remote Server"), QStringLiteral("ftp.example.com")},
         {QStringLiteral("Publish Login Name"), QStringLiteral("merchant")},
         {QStringLiteral("Publish Password"), QStringLiteral("secret")},
         {QStringLiteral("Publish Path To Catalog HTML"), QStringLiteral("\\shop\\")}});
    for (const bool generated : {true, false}) {
        SCOPED_TRACE(generated);
        test::ScriptedPrompter prompter;
        // Yes to generating runs the callback exactly once; its result alone decides between Run
        // and Stop.
        prompter.QueueAnswer(Answer::Yes);
        int runs = 0;
        const PublishStart start = PrepareRemotePublish(Preferences(), [&] {
            ++runs;
            return generated;
        });
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(start, generated ? PublishStart::Run : PublishStart::Stop);
    }
}

TEST_F(RemotePublishTest, QuestionsAndChecksComeInOrder) {
    const QString generate = QStringLiteral("Generate HTML?");
    const QString setup = QStringLiteral("Preferences Setup Required");
    const QString pathTitle = QStringLiteral("Remote Server Path Not Specified");
    const PreferenceValues ready = {
        {QStringLiteral("Preferences Set"), true},
        {QStringLiteral("Publish Remote Server"), QStringLiteral("ftp.example.com")},
        {QStringLiteral("Publish Login Name"), QStringLiteral("merchant")},
        {QStringLiteral("Publish Password"), QStringLiteral("secret")},
        {QStringLiteral("Publish Path To Catalog HTML"), QStringLiteral("\\shop\\")}};
    struct Case {
        const char* what;
        bool autoRun;
        PreferenceValues change;
        std::vector<Answer> answers;
        PublishStart outcome;
        QStringList titles;
    };
    const Case cases[] = {
        {"cancel publishes nothing", false, {}, {Answer::Cancel}, PublishStart::Cancelled, {generate}},
        {"all set", false, {}, {Answer::No}, PublishStart::Run, {generate}},
        {"autorun asks nothing", true, {}, {}, PublishStart::Run, {}},
        {"preferences never set, Yes",
         true,
         {{QStringLiteral("Preferences Set"), false}},
         {Answer::Yes},
         PublishStart::OpenPreferences,
         {setup}},
        {"preferences never set, No",
         false,
         {{QStringLiteral("Preferences Set"), false}},
         {Answer::No, Answer::No},
         PublishStart::Stop,
         {generate, setup}},
        {"no server",
         true,
         {{QStringLiteral("Publish Remote Server"), QStringLiteral("   ")}},
         {},
         PublishStart::Stop,
         {QStringLiteral("Remote Server Not Specified")}},
        {"no login",
         true,
         {{QStringLiteral("Publish Login Name"), QString()}},
         {},
         PublishStart::Stop,
         {QStringLiteral("Login Name Not Specified")}},
        {"no password",
         true,
         {{QStringLiteral("Publish Password"), QVariant()}},
         {},
         PublishStart::Stop,
         {QStringLiteral("Password Not Specified")}},
        // Over SFTP the login may be by SSH key: no password is needed.
        {"no password, SFTP",
         true,
         {{QStringLiteral("Publish Password"), QVariant()},
          {QStringLiteral("Publish Protocol"), QStringLiteral("SFTP")}},
         {},
         PublishStart::Run,
         {}},
        {"no password, sftp:// server",
         true,
         {{QStringLiteral("Publish Password"), QVariant()},
          {QStringLiteral("Publish Remote Server"), QStringLiteral("sftp://shop.example.com")}},
         {},
         PublishStart::Run,
         {}},
        {"no path, No",
         true,
         {{QStringLiteral("Publish Path To Catalog HTML"), QString()}},
         {Answer::No},
         PublishStart::Stop,
         {pathTitle}},
        {"no path, Yes",
         true,
         {{QStringLiteral("Publish Path To Catalog HTML"), QString()}},
         {Answer::Yes},
         PublishStart::Run,
         {pathTitle}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting to the ready values first keeps the cases apart, since Set leaves unlisted
        // keys as they were.
        Set(ready);
        Set(c.change);
        shell::App().autoRunActive = c.autoRun;
        test::ScriptedPrompter prompter;
        for (Answer a : c.answers)
            prompter.QueueAnswer(a);
        // No case here answers Yes to generating, so no generation callback is passed.
        EXPECT_EQ(PrepareRemotePublish(Preferences(), nullptr), c.outcome);
        EXPECT_EQ(prompter.Titles(), c.titles);
    }
    shell::App().autoRunActive = false;

    // The exact texts of the warnings and the questions.
    Set(ready);
    Set({{QStringLiteral("Publish Login Name"), QString()}});
    test::ScriptedPrompter prompter;
    // No to generating, then the login warning: two messages in all.
    prompter.QueueAnswer(Answer::No);
    PrepareRemotePublish(Preferences(), nullptr);
    ASSERT_EQ(prompter.Messages().size(), 2u);
    EXPECT_EQ(
        prompter.Messages()[0].text,
        QStringLiteral("Please be sure you are connected to the Internet before continuing.  Would you like "
                       "to generate HTML before publishing this catalog?"));
    EXPECT_EQ(prompter.Messages()[0].buttons, shell::Buttons::YesNoCancel);
    EXPECT_EQ(prompter.Messages()[0].icon, shell::Icon::Question);
    EXPECT_EQ(prompter.Messages()[1].text,
              QStringLiteral("You must specifiy an FTP account login name prior to publishing this catalog, "
                             "please check the catalog preferences."));
    EXPECT_EQ(prompter.Messages()[1].icon, shell::Icon::Warning);
}

// The unattended run: `storemill CATALOG publish` against a local server. The
// waits between attempts are cut to nothing here.
test::ProgramRun PublishUnattended(const QString& catalog, const QString& home) {
    // The headless environment runs the program without a display under the given home; the retry
    // wait scale of 0 makes waits between attempts take no time.
    QProcessEnvironment env = test::HeadlessEnvironment(home);
    env.insert(QStringLiteral("STOREMILL_RETRY_WAIT_SCALE"), QStringLiteral("0"));
    return test::RunProgram(QStringLiteral(STOREMILL_BINARY), {catalog, QStringLiteral("publish")}, env);
}

TEST(UnattendedPublish, PublishesTheCatalogAndReportsARefusedLogin) {
    QTemporaryDir home;
    test::FtpTestServer server;
    ASSERT_TRUE(server.Started()) << server.Problem().toStdString();
    const test::StoreTree store(home.filePath(QStringLiteral("store")));
    const QString catalog = home.filePath(QStringLiteral("shop.smc"));
    store::WriteEmptyCatalog(catalog);
    // Edits the catalog file through its own database, since the program runs as a separate
    // process and reads the file itself.
    const auto setPreferences = [&](const PreferenceValues& values) {
        store::Database db(catalog);
        store::Preferences preferences(db);
        preferences.BeginEdit();
        for (const auto& [name, value] : values)
            preferences.Set(name, value);
        preferences.Update();
    };
    // Preferences that point the store's publishing at this server with its user and password.
    setPreferences(test::PublishingPreferences(store, server.Address(), server.Options().user,
                                               server.Options().password));

    const QString programHome = home.filePath(QStringLiteral("program"));
    const test::ProgramRun ok = PublishUnattended(catalog, programHome);
    EXPECT_EQ(ok.status, 0) << ok.err.toStdString();
    EXPECT_TRUE(QFile::exists(server.Root(QStringLiteral("shop/items/item2.htm"))));
    EXPECT_TRUE(QFile::exists(server.Root(QStringLiteral("shop/cgi-bin/stmill.cgi"))));
    EXPECT_TRUE(QFileInfo(server.Root(QStringLiteral("shop/carts"))).isDir());
    // The run's log is the first *.log file in the program home's catlogs folder.
    const auto log = [&] {
        return test::ReadFileText(QDir(programHome + QStringLiteral("/catlogs"))
                                      .entryInfoList({QStringLiteral("*.log")})
                                      .value(0)
                                      .filePath());
    };
    EXPECT_TRUE(log().contains(QStringLiteral("No errors detected")));

    // The server refuses the login: every item is skipped and the run fails.
    setPreferences({{QStringLiteral("Publish Password"), QStringLiteral("wrong")},
                    {QStringLiteral("Order Enabled"), false}});
    const test::ProgramRun refused = PublishUnattended(catalog, programHome);
    // Exit status 1 marks a run that did not complete.
    EXPECT_EQ(refused.status, 1) << refused.err.toStdString();
    // Neither the good nor the wrong password may appear on standard error.
    EXPECT_FALSE(refused.err.contains(server.Options().password));
    EXPECT_FALSE(refused.err.contains(QStringLiteral("wrong")));
    // A refused login is not tried again, neither for the item nor for the
    // items after it.
    EXPECT_FALSE(log().contains(QStringLiteral("Retrying"))) << log().toStdString();
    const QString refusal =
        QStringLiteral("cannot login to remote server please check login name and password");
    // Once a login is refused, each later item is skipped without a new connection, and its log
    // line says so.
    for (const char* item : {"images", "item pages"})
        EXPECT_TRUE(log().contains(refusal + QStringLiteral(": Skipping ") + QString::fromUtf8(item) +
                                   QStringLiteral(" without connecting again")))
            << log().toStdString();

    // Standard error tells what happened, as the generate command does.
    EXPECT_TRUE(ok.err.contains(QStringLiteral("storemill: published the store to ") + server.Address() +
                                QStringLiteral(": 16 files sent, 0 deleted, 0 errors.")))
        << ok.err.toStdString();
    // The refusal counts as a single error although three items are not published.
    EXPECT_TRUE(refused.err.contains(QStringLiteral("storemill: publishing did not complete to ") +
                                     server.Address() +
                                     QStringLiteral(": 0 files sent, 0 deleted, 1 errors.")))
        << refused.err.toStdString();
    for (const char* item : {"store pages", "images", "item pages"})
        EXPECT_TRUE(refused.err.contains(QStringLiteral("storemill: ") + QString::fromUtf8(item) +
                                         QStringLiteral(" not published: ") + refusal))
            << refused.err.toStdString();
}

} // namespace
} // namespace storemill::publish
