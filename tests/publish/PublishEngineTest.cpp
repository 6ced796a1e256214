/*
 * Runs PublishEngine against a real FTP test server and checks what arrives on the server, what is
 * deleted, and what the run reports. SetUp seeds a temporary home with a store tree and an empty
 * catalog, opens it, and points the publishing preferences at the server. Publish builds the
 * built-in session items from the current preferences and runs one session. It collects the
 * counts, the errors, the activity lines, the command trace and the run's slice of the log file
 * into a RunResult. Since Publish reads preferences on every call, SetPreferences between calls
 * shapes only the next run. Subclasses vary the server's options or add a second server for
 * parallel publishes.
 */
#include "publish/PublishEngine.h"
#include "FtpTestServer.h"
#include "PublishFixtures.h"
#include "publish/PublishSettings.h"
#include "publish/SessionItems.h"
#include "shell/AppState.h"
#include "store/Schema.h"
#include "support/OpenedCatalog.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>

namespace storemill::publish {
namespace {

using test::FtpServerOptions;
using test::FtpTestServer;
using test::StoreTree;

// Hands every line of the activity list to a function.
class ActivityRecorder final : public shell::ProgressObserver {
public:
    // Keeps the callback that each activity line is handed to; Publish always passes a non-empty
    // lambda.
    explicit ActivityRecorder(std::function<void(const QString&)> onLine) : m_onLine(std::move(onLine)) {}
    // Anything the callback throws leaves through this override into the engine's call, which is
    // how AnUnexpectedErrorIsShownAndTheItemSkipped injects its failure.
    void LogLine(const QString& line) override { m_onLine(line); }

private:
    std::function<void(const QString&)> m_onLine;
};

// A snapshot of one Publish call, taken after RunPublishSession returns, plus helpers that pick
// commands and sent names out of the collected lines.
struct RunResult {
    // Read from FilesTransferred and FilesDeleted once the session has ended.
    int transferred = 0;
    int deleted = 0;
    // Each entry is one error line from ErrorList, e.g. "...: Retrying store pages in 0 seconds.",
    // in the order the engine recorded them.
    QStringList errors;
    QStringList activity; // lines shown while the run was active
    QStringList commands; // command lines sent to the server
    QStringList log;      // the run's lines in the log file
    QStringList summary;  // from the dashes on

    // Matches a line that equals the verb or starts with the verb and a space, ignoring case. So
    // "SITE" finds "site chmod 733 .", while "STAT" does not match a longer word that only begins
    // with STAT.
    QStringList Commands(const QString& verb) const {
        QStringList found;
        for (const QString& line : commands) {
            if (line.compare(verb, Qt::CaseInsensitive) == 0 ||
                line.startsWith(verb + u' ', Qt::CaseInsensitive))
                found << line;
        }
        return found;
    }
    // The listings asked for: over the control connection (STAT) or a data connection (LIST).
    int Listings() const {
        // Counts every directory listing of any kind; an unchanged store expects one per remote
        // directory, 6 with ordering on.
        return static_cast<int>(Commands(QStringLiteral("STAT")).size() +
                                Commands(QStringLiteral("LIST")).size());
    }
    // The remote names of the files sent, in order.
    QStringList Sent() const {
        // Takes the text after the last " as " of each "Sending ..." line, so a line ending in "
        // as cat1.htm" yields "cat1.htm". The result keeps activity order and contains duplicates
        // if a name is sent twice.
        QStringList names;
        for (const QString& line : activity) {
            if (line.startsWith(QStringLiteral("Sending ")) && line.contains(QStringLiteral(" as ")))
                names << line.mid(line.lastIndexOf(QStringLiteral(" as ")) + 4);
        }
        return names;
    }
};

// Returns the permission bits of a local path, including the setuid, setgid and sticky bits, or -1
// when stat fails. Tests compare the result with octal literals such as 0733.
int ModeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Masking with 07777 drops the file-type bits, so a directory with mode 0733 compares equal to
    // 0733.
    return static_cast<int>(info.st_mode & 07777);
}

// A store, a catalog that publishes it, and a real FTP server started for the test.
class PublishEngineTest : public ::testing::Test {
protected:
    // Members are built in declaration order (opened, home, server, store), not in this list's
    // order. store's path therefore comes from a home that already exists, and the server is
    // started before SetUp runs.
    explicit PublishEngineTest(FtpServerOptions options = {})
        : server(std::move(options)), store(home.Path(QStringLiteral("store"))) {}

    void SetUp() override {
        // An ASSERT failing in SetUp ends the test before the body runs, so no test body publishes
        // to a server that did not start.
        ASSERT_TRUE(server.Started()) << server.Problem().toStdString();
        home.Seed();
        // The catalog must exist on disk and be registered as the app's catalog before it is
        // opened; Publish and the log paths read from the shared shell::App state.
        const QString catalog = home.Path(QStringLiteral("shop.smc"));
        store::WriteEmptyCatalog(catalog);
        shell::App().catalogPath = catalog;
        opened.Open(shell::App().catalogPath);
        // The preferences name this server's address and credentials, so every later
        // SetPreferences call only overrides single entries on top of them.
        SetPreferences(test::PublishingPreferences(store, server.Address(), server.Options().user,
                                                   server.Options().password));
    }

    // Closes the catalog opened in SetUp; the members, including the server, are destroyed
    // afterwards in reverse declaration order.
    void TearDown() override { opened.Close(); }

    test::OpenedCatalog opened;

    // Applies all values inside one BeginEdit/Update pair on the open document. The next Publish
    // call reads them through ReadPublishSettings and BuiltInSessionItems.
    void SetPreferences(const test::PreferenceValues& values) {
        store::Preferences& preferences = opened.Document().Prefs();
        preferences.BeginEdit();
        for (const auto& [name, value] : values)
            preferences.Set(name, value);
        preferences.Update();
    }

    // One publish session over the catalog's items, as the publish window runs
    // it, with waits cut short.
    RunResult Publish(const std::function<void(PublishEngine&, const QString&)>& onLine = {},
                      const std::function<void(PublishEngine&)>& configure = {}) {
        const store::Preferences& preferences = opened.Document().Prefs();
        // ItemsToRun and BuiltInSessionItems depend on the same preferences, e.g. three items with
        // ordering off and six with it on.
        const int count = ItemsToRun(preferences);
        std::vector<SessionItem> items = BuiltInSessionItems(preferences);
        for (SessionItem& item : items) {
            // No wait between retries keeps failure tests fast; it is why every retry message ends
            // "in 0 seconds."
            item.retryWaitSeconds = 0;
            item.timeoutSeconds = 20;
            // Over TLS each item must trust the test server's CA file, or the handshake would fail
            // before login.
            if (server.Options().tls)
                item.caFile = server.CaFile();
        }
        PublishEngine engine(std::move(items), ReadPublishSettings(preferences));
        RunResult result;
        // The trace receives each command line as sent, with the password masked ("PASS ****").
        engine.SetCommandTrace([&](const QString& line) { result.commands << line; });
        // Besides recording, the recorder checks that the engine reports itself active for every
        // line, then lets the test react, for example by requesting a cancel or throwing.
        ActivityRecorder recorder([&](const QString& line) {
            result.activity << line;
            EXPECT_TRUE(engine.PublishActive());
            if (onLine)
                onLine(engine, line);
        });
        // The recorder and result live on this stack frame until RunPublishSession returns, so the
        // observer and trace never outlive what they capture.
        engine.SetObserver(&recorder);
        // Runs after the observer is set and before the session, e.g. to lower the directory
        // repeat limit.
        if (configure)
            configure(engine);
        // The log file accumulates across runs in one test, so the line count taken here lets
        // result.log keep only this run's lines.
        const qsizetype before = test::LogMessages(shell::App().logFilePath).size();
        engine.RunPublishSession(1, count);
        EXPECT_FALSE(engine.PublishActive());
        result.transferred = engine.FilesTransferred();
        result.deleted = engine.FilesDeleted();
        result.errors = engine.ErrorList();
        result.log = test::LogMessages(shell::App().logFilePath).mid(before);
        // The summary starts at the last line of exactly 32 dashes. If no such line exists,
        // summary stays empty and value() lookups on it return empty strings.
        const qsizetype dashes = result.log.lastIndexOf(QString(32, u'-'));
        if (dashes >= 0)
            result.summary = result.log.mid(dashes);
        return result;
    }

    // Maps a relative path under the server's "shop" directory, e.g. Remote("carts") gives
    // server.Root("shop/carts"); an empty argument gives the shop directory itself.
    QString Remote(const QString& relative = QString()) const {
        return server.Root(relative.isEmpty() ? QStringLiteral("shop") : QStringLiteral("shop/") + relative);
    }

    test::TempHome home;
    FtpTestServer server;
    StoreTree store;
};

TEST_F(PublishEngineTest, FirstPublishSendsTheStoreThenOnlyWhatChanged) {
    const RunResult first = Publish();
    EXPECT_TRUE(first.errors.isEmpty()) << first.errors.join(u'\n').toStdString();

    // Every page, image, item page and script arrives; the carts and admin
    // directories are created, but their local files stay at home.
    QStringList expected = store.Files();
    // Local files under carts/ and admin/ are masked and never sent, so they are left out of the
    // expected remote listing and of the transfer count.
    expected.removeIf([](const QString& f) { return f.startsWith(u"carts/") || f.startsWith(u"admin/"); });
    EXPECT_EQ(StoreTree::ListFiles(Remote()), expected);
    EXPECT_EQ(first.transferred, expected.size());
    // The log names only the last path segment of each created directory; section(u'/', -1) turns
    // "shop/images" into "images".
    for (const char* dir : {"shop", "shop/images", "shop/items", "shop/carts", "shop/admin", "shop/cgi-bin"})
        EXPECT_TRUE(
            first.log.contains(QStringLiteral("Directory does not exist, creating and changing to: ") +
                               QString::fromUtf8(dir).section(u'/', -1)))
            << dir;
    EXPECT_TRUE(QFileInfo(Remote(QStringLiteral("carts"))).isDir());
    EXPECT_TRUE(QFileInfo(Remote(QStringLiteral("admin"))).isDir());

    // On a UNIX server the scripts' directories get write and search access
    // for the scripts only, and the order script becomes executable.
    EXPECT_EQ(first.Commands(QStringLiteral("SITE")),
              QStringList({QStringLiteral("site chmod 733 ."), QStringLiteral("site chmod 733 ."),
                           QStringLiteral("site chmod 755 stmill.cgi")}));
    // Checked on the server's disk: 0733 lets the scripts write into and search the directories
    // without listing them.
    EXPECT_EQ(ModeOf(Remote(QStringLiteral("carts"))), 0733);
    EXPECT_EQ(ModeOf(Remote(QStringLiteral("admin"))), 0733);
    EXPECT_EQ(ModeOf(Remote(QStringLiteral("cgi-bin/stmill.cgi"))), 0755);
    EXPECT_TRUE(first.log.contains(QStringLiteral("Setting permissions with: site chmod 733 .")));

    // The summary is exactly six lines with no errors: dashes, title, counts, "No errors
    // detected", and a line of 31 asterisks.
    EXPECT_EQ(first.summary,
              QStringList({QString(32, u'-'), QStringLiteral("Remote publish of Corner Shop complete"),
                           QString::number(expected.size()) + QStringLiteral(" files transferred"),
                           QStringLiteral("No files deleted"), QStringLiteral("No errors detected"),
                           QString(31, u'*')}));
    // The run's first lines and the summary are fixed.
    EXPECT_EQ(first.activity.mid(0, 3),
              QStringList({QString(31, u'*'), QStringLiteral("Starting transfer of catalog Corner Shop"),
                           QStringLiteral("Connecting to: ") + server.Address()}));
    // The dashes line is written to the log only, so the summary's first line never appears in the
    // activity list.
    EXPECT_FALSE(first.activity.contains(QString(32, u'-'))) << "the summary reaches the log file only";

    // Nothing changed: nothing is sent, and each directory costs one listing.
    const RunResult second = Publish();
    EXPECT_TRUE(second.errors.isEmpty());
    EXPECT_EQ(second.transferred, 0);
    EXPECT_TRUE(second.Commands(QStringLiteral("STOR")).isEmpty());
    // One listing per remote directory (shop, images, items, carts, admin, cgi-bin) and no
    // per-file STOR when nothing changed.
    EXPECT_EQ(second.Listings(), 6);
    EXPECT_EQ(second.summary.mid(2, 3),
              QStringList({QStringLiteral("No files transferred"), QStringLiteral("No files deleted"),
                           QStringLiteral("No errors detected")}));
    EXPECT_TRUE(
        second.log.contains(QStringLiteral("Local and remote file sizes match for index.htm size: ") +
                            QString::number(QFileInfo(store.Path(QStringLiteral("index.htm"))).size())));
    // The skip message uses the local path in lower case, so the expected text lowercases
    // store.Path the same way.
    EXPECT_TRUE(second.log.contains(QStringLiteral("Skipping ") +
                                    store.Path(QStringLiteral("index.htm")).toLower() +
                                    QStringLiteral(" - File date and times within tolerance")));
    // The cart file is skipped as masked, even though the cart directory itself was created and
    // chmodded.
    EXPECT_TRUE(second.log.contains(
        QStringLiteral("Skipping ") +
        store.Path(QStringLiteral("carts/0123456789abcdef0123456789abcdef.cart")).toLower() +
        QStringLiteral(" - Reason: file masked")));

    // A page that grew is sent; so is one of the same size changed an hour
    // after the server's copy. Nothing else is.
    store.Write(QStringLiteral("cat1.htm"), "<HTML>a longer category page</HTML>\r\n");
    store.Write(QStringLiteral("items/item1.htm"), "<HTML>item 9</HTML>\r\n");
    // Per the comment above, item1.htm keeps the same size; moving its time an hour ahead puts it
    // outside the date tolerance, so it is sent for its date.
    store.Touch(QStringLiteral("items/item1.htm"), QDateTime::currentDateTime().addSecs(3600));
    const RunResult third = Publish();
    // Only the two changed pages are sent, in that order, which shows that the unchanged files in
    // between were skipped.
    EXPECT_EQ(third.Sent(), QStringList({QStringLiteral("cat1.htm"), QStringLiteral("item1.htm")}));
    EXPECT_EQ(test::ReadFileText(Remote(QStringLiteral("items/item1.htm"))),
              QStringLiteral("<HTML>item 9</HTML>\r\n"));
    EXPECT_TRUE(
        third.log.contains(QStringLiteral("Local and remote file sizes do not match for cat1.htm size: ") +
                           QString::number(QFileInfo(store.Path(QStringLiteral("cat1.htm"))).size())));
}

TEST_F(PublishEngineTest, UnreferencedFilesGoOnlyWhenAskedAndScriptsKeepTheMerchants) {
    struct Case {
        bool deleteUnreferenced;
        bool pagesDeleted;
    };
    // The first case deletes unreferenced pages and expects them gone; the second keeps them. The
    // script directory behaves the same in both cases.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.deleteUnreferenced);
        // Emptying the server each round makes both cases start from a first publish rather than
        // from the previous case's tree.
        QDir(Remote()).removeRecursively();
        // Rebuilding a StoreTree at the same directory, minus its last character, restores the
        // files the previous round removed locally.
        StoreTree fresh(store.Dir().chopped(1)); // puts back item 2
        SetPreferences({{QStringLiteral("Publish Delete Unreferenced"), c.deleteUnreferenced}});
        ASSERT_TRUE(Publish().errors.isEmpty());

        // Item 2 is gone from the catalog; the merchant keeps a script of his
        // own beside ours, and an old script of ours is no longer produced.
        for (const char* file : {"items/item2.htm", "images/item2.jpg", "images/sm-item2.jpg"})
            store.Remove(QString::fromUtf8(file));
        // mine.pl and the cart are the merchant's; stmill.pl is an old file of the engine's own
        // naming that the store no longer produces.
        test::WriteFileText(Remote(QStringLiteral("cgi-bin/mine.pl")), "merchant's own");
        test::WriteFileText(Remote(QStringLiteral("cgi-bin/stmill.pl")), "an old script");
        test::WriteFileText(Remote(QStringLiteral("carts/ffffffffffffffffffffffffffffffff.cart")), "a cart");

        const RunResult run = Publish();
        EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join(u'\n').toStdString();
        for (const char* file : {"items/item2.htm", "images/item2.jpg", "images/sm-item2.jpg"})
            EXPECT_EQ(QFile::exists(Remote(QString::fromUtf8(file))), !c.pagesDeleted) << file;
        // The script directory always loses our stale scripts and keeps the merchant's.
        EXPECT_FALSE(QFile::exists(Remote(QStringLiteral("cgi-bin/stmill.pl"))));
        EXPECT_TRUE(QFile::exists(Remote(QStringLiteral("cgi-bin/mine.pl"))));
        EXPECT_TRUE(QFile::exists(Remote(QStringLiteral("carts/ffffffffffffffffffffffffffffffff.cart"))));
        // With deletion on, the three item-2 files plus stmill.pl give 4; with it off, only
        // stmill.pl is removed, giving 1.
        EXPECT_EQ(run.deleted, c.pagesDeleted ? 4 : 1);
        // The fourth summary line reports the same deleted count the engine returns.
        EXPECT_EQ(run.summary.value(3), QString::number(run.deleted) + QStringLiteral(" files deleted"));
        EXPECT_TRUE(run.log.contains(QStringLiteral("Deleting unreferenced remote file: stmill.pl")));
        EXPECT_FALSE(run.log.contains(QStringLiteral("Deleting unreferenced remote file: mine.pl")));
    }
}

TEST_F(PublishEngineTest, DotFilesArePublishedAndNeverDeletedAsUnreferenced) {
    // Dot files are part of the store and are published like any page, both at the top and in the
    // script directory.
    store.Write(QStringLiteral(".htaccess"), "DirectoryIndex index.htm\n");
    store.Write(QStringLiteral("cgi-bin/.htaccess"), "Options +ExecCGI\n");
    const RunResult first = Publish();
    EXPECT_TRUE(first.errors.isEmpty()) << first.errors.join(u'\n').toStdString();
    EXPECT_EQ(test::ReadFileText(Remote(QStringLiteral(".htaccess"))),
              QStringLiteral("DirectoryIndex index.htm\n"));
    EXPECT_TRUE(QFile::exists(Remote(QStringLiteral("cgi-bin/.htaccess"))));

    // The merchant keeps his own on the server only, and no longer has ours at home.
    test::WriteFileText(Remote(QStringLiteral("images/.htpasswd")), "merchant:secret\n");
    store.Remove(QStringLiteral(".htaccess"));
    const RunResult second = Publish();
    EXPECT_TRUE(second.errors.isEmpty()) << second.errors.join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(Remote(QStringLiteral(".htaccess"))));
    EXPECT_TRUE(QFile::exists(Remote(QStringLiteral("images/.htpasswd"))));
    // No DELE at all shows that dot files are excluded from unreferenced deletion, not merely
    // counted differently.
    EXPECT_TRUE(second.Commands(QStringLiteral("DELE")).isEmpty());
    EXPECT_EQ(second.deleted, 0);
}

TEST_F(PublishEngineTest, ADeletionTheServerRefusesIsNotCounted) {
    ASSERT_TRUE(Publish().errors.isEmpty());
    store.Remove(QStringLiteral("items/item2.htm"));
    // Someone else removes the file between the listing and our DELE: the
    // server refuses it, and the item is done again without it.
    const QString deleting = QStringLiteral("Deleting unreferenced remote file: item2.htm");
    // The file is removed after the engine announces the deletion and before it sends DELE, so the
    // server's refusal is certain.
    const RunResult run = Publish([&](PublishEngine&, const QString& line) {
        if (line == deleting)
            QFile::remove(Remote(QStringLiteral("items/item2.htm")));
    });
    EXPECT_EQ(run.Commands(QStringLiteral("DELE")), QStringList{QStringLiteral("DELE item2.htm")});
    // The refusal becomes one retry error for the item pages; the repeated pass then finds nothing
    // to delete, so there is no second error.
    EXPECT_EQ(run.errors, QStringList{QStringLiteral(
                              "Can not delete file item2.htm: Retrying item pages in 0 seconds.")});
    // A refused DELE adds nothing to the deleted count or to the summary.
    EXPECT_EQ(run.deleted, 0);
    EXPECT_EQ(run.summary.value(3), QStringLiteral("No files deleted"));
}

TEST_F(PublishEngineTest, EmptyRemotePathPublishesToTheLoginDirectoryAndDeletesNothing) {
    // An empty remote path publishes into the login directory. Ordering off leaves three items,
    // and an NT server type suppresses the UNIX chmod commands.
    SetPreferences({{QStringLiteral("Publish Path To Catalog HTML"), QString()},
                    {QStringLiteral("Order Enabled"), false},
                    {QStringLiteral("Server Type"), QStringLiteral("NT")}});
    // A file of the merchant's in the login directory must survive, because deletion is abandoned
    // there.
    test::WriteFileText(server.Root(QStringLiteral("welcome.htm")), "the merchant's own page");

    const RunResult run = Publish();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join(u'\n').toStdString();
    EXPECT_TRUE(QFile::exists(server.Root(QStringLiteral("index.htm"))));
    EXPECT_TRUE(QFile::exists(server.Root(QStringLiteral("images/stmill.gif"))));
    EXPECT_TRUE(QFile::exists(server.Root(QStringLiteral("items/item1.htm"))));
    EXPECT_TRUE(QFile::exists(server.Root(QStringLiteral("welcome.htm"))));
    EXPECT_FALSE(QFile::exists(server.Root(QStringLiteral("cgi-bin")))) << "ordering is off: three items";
    EXPECT_TRUE(run.log.contains(QStringLiteral("Login directory detected, aborting file deletion")));
    EXPECT_TRUE(run.Commands(QStringLiteral("SITE")).isEmpty()) << "not a UNIX server";
    // Three listings: the login directory, images and items, one for each item's directory.
    EXPECT_EQ(run.Listings(), 3);
}

TEST_F(PublishEngineTest, DirectoryModesFollowTheWorldWritableSetting) {
    struct Case {
        QVariant setting;
        int mode;
    };
    // An unset preference and false both give 0733; only true gives 0777.
    for (const Case& c : {Case{QVariant(), 0733}, Case{false, 0733}, Case{true, 0777}}) {
        SCOPED_TRACE(c.setting.toString().toStdString());
        SetPreferences({{store::PrefName(store::Pref::PublishWorldWritableDirs), c.setting}});
        const RunResult run = Publish();
        EXPECT_TRUE(run.errors.isEmpty());
        EXPECT_EQ(ModeOf(Remote(QStringLiteral("carts"))), c.mode);
        EXPECT_EQ(ModeOf(Remote(QStringLiteral("admin"))), c.mode);
        // QString::number(mode, 8) prints the octal digits, e.g. 0733 becomes "733", giving "site
        // chmod 733 .".
        const QString command =
            QStringLiteral("site chmod ") + QString::number(c.mode, 8) + QStringLiteral(" .");
        // One chmod each for carts and admin, whichever mode the setting selects.
        EXPECT_EQ(run.Commands(QStringLiteral("SITE")).count(command), 2);
    }
}

TEST_F(PublishEngineTest, ARefusedLoginIsReportedOnceAndNotTriedAgain) {
    // A wrong password with ordering off gives three items; only the first tries to log in.
    SetPreferences({{QStringLiteral("Publish Password"), QStringLiteral("not-the-password")},
                    {QStringLiteral("Order Enabled"), false}});
    const RunResult run = Publish();
    const QString text = QStringLiteral("cannot login to remote server please check login name and password");
    // A refused login is recorded once, as a skip rather than a retry.
    const QStringList expected{text + QStringLiteral(": Skipping store pages and trying next session item")};
    EXPECT_EQ(run.errors, expected);
    EXPECT_EQ(run.transferred, 0);
    // The summary from its second line on: title, both counts, the error header, the error itself,
    // then the asterisks.
    EXPECT_EQ(run.summary.mid(1),
              QStringList({QStringLiteral("Remote publish of Corner Shop complete"),
                           QStringLiteral("No files transferred"), QStringLiteral("No files deleted"),
                           QStringLiteral("1 Errors occurred, details follow:")}) +
                  expected + QStringList{QString(31, u'*')});
    // One attempt for the whole run: no waiting, and the other items are passed over.
    EXPECT_EQ(run.Commands(QStringLiteral("PASS")).size(), 1);
    EXPECT_EQ(run.activity.count(QStringLiteral("Connecting to: ") + server.Address()), 1);
    EXPECT_FALSE(run.log.join(u'\n').contains(QStringLiteral("before another attempt")));
    for (const char* item : {"images", "item pages"})
        EXPECT_TRUE(run.log.contains(text + QStringLiteral(": Skipping ") + QString::fromUtf8(item) +
                                     QStringLiteral(" without connecting again")))
            << item;
    // Nothing was created on the server, not even the shop directory.
    EXPECT_TRUE(QDir(server.Root()).isEmpty());
    // Neither password reaches the log, the scratch files or the command trace.
    for (const QString& secret : {server.Options().password, QStringLiteral("not-the-password")}) {
        EXPECT_FALSE(test::ReadFileText(shell::App().logFilePath).contains(secret));
        EXPECT_FALSE(run.commands.join(u'\n').contains(secret));
    }
    EXPECT_TRUE(run.Commands(QStringLiteral("PASS")).contains(QStringLiteral("PASS ****")));
}

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort() {
    // Binding to port 0 on loopback makes the kernel pick a free port, which getsockname reads
    // back. Closing the socket leaves that port with no listener.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Stays 0 if bind or getsockname fails.
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

TEST_F(PublishEngineTest, AServerThatCannotBeUsedIsGivenUpForTheItemsAfterIt) {
    struct Case {
        const char* what;
        QString host;
        QString text;
        // Retries made for the first item before it is skipped; later items are skipped without
        // connecting.
        int retries; // before the first item is skipped
    };
    const Case cases[] = {
        // Unreachable: perhaps only for a while, so the first item tries again.
        {"closed port", QStringLiteral("127.0.0.1:") + QString::number(ClosedPort()),
         QStringLiteral("cannot connect to server"), 3},
        // A name that means nothing stays so.
        {"unusable name", QStringLiteral("no such host"), QStringLiteral("invalid hostname"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPreferences({{QStringLiteral("Publish Remote Server"), c.host}});
        const RunResult run = Publish();
        // QStringList(n, s) repeats s n times, so the closed-port case expects three retry lines
        // and then one skip line, and the hostname case expects the skip line alone.
        const QStringList expected =
            QStringList(c.retries, c.text + QStringLiteral(": Retrying store pages in 0 seconds.")) +
            QStringList{c.text + QStringLiteral(": Skipping store pages and trying next session item")};
        EXPECT_EQ(run.errors, expected);
        // Each retry reconnects, so there are retries + 1 connect lines: 4 for the closed port and
        // 1 for the bad name.
        EXPECT_EQ(run.activity.count(QStringLiteral("Connecting to: ") + c.host), c.retries + 1);
        // With ordering on, all five items after the first are skipped with the same reason.
        for (const char* item : {"images", "item pages", "carts", "admin", "scripts"})
            EXPECT_TRUE(run.log.contains(c.text + QStringLiteral(": Skipping ") + QString::fromUtf8(item) +
                                         QStringLiteral(" without connecting again")))
                << item;
    }
}

TEST_F(PublishEngineTest, CancelStopsBetweenFiles) {
    // The cancel is requested while the first file is being sent.
    const RunResult run = Publish([](PublishEngine& engine, const QString& line) {
        if (line.startsWith(QStringLiteral("Sending ")))
            engine.SetCancelRequested(true);
    });
    // The file under way is finished, the item disconnects, and the run ends.
    EXPECT_EQ(run.transferred, 1);
    EXPECT_EQ(run.Commands(QStringLiteral("STOR")).size(), 1);
    EXPECT_EQ(StoreTree::ListFiles(Remote()).size(), 1);
    EXPECT_EQ(run.activity.count(QStringLiteral("Connecting to: ") + server.Address()), 1);
    // The item disconnects before the run ends, so the last activity line is the disconnect.
    EXPECT_EQ(run.activity.last(), QStringLiteral("Disconnected..."));
    EXPECT_EQ(run.summary.value(-1 + run.summary.size()), QString(31, u'*'));
    const qsizetype cancelLine = run.log.indexOf(QStringLiteral("User request to cancel session transfer."));
    ASSERT_GE(cancelLine, 0);
    // The cancel notice is followed directly by the summary's dashes line.
    EXPECT_EQ(run.log.value(cancelLine + 1), QString(32, u'-'));
    EXPECT_EQ(run.summary.value(2), QStringLiteral("1 files transferred"));
}

TEST_F(PublishEngineTest, AnUnexpectedErrorIsShownAndTheItemSkipped) {
    // The prompter collects the message box the engine shows for the exception, so no dialog
    // blocks the test.
    test::ScriptedPrompter prompter;
    bool thrown = false;
    const RunResult run = Publish([&](PublishEngine&, const QString& line) {
        // Throws only once, on the first "Processing " line, so later items run normally.
        if (!thrown && line.startsWith(QStringLiteral("Processing "))) {
            thrown = true;
            throw std::runtime_error("window went away");
        }
    });
    ASSERT_EQ(prompter.Messages().size(), 1u);
    // The shown text carries the exception's message, followed by ": 0".
    EXPECT_EQ(prompter.Messages()[0].text, QStringLiteral("An error has occurred: \nwindow went away: 0"));
    EXPECT_TRUE(prompter.Messages()[0].title.isEmpty());
    EXPECT_EQ(
        run.errors,
        QStringList({QStringLiteral("window went away: Skipping store pages and trying next session item")}));
    // The first item is disconnected as usual and the others run.
    EXPECT_FALSE(QFile::exists(Remote(QStringLiteral("index.htm"))));
    EXPECT_TRUE(QFile::exists(Remote(QStringLiteral("images/stmill.gif"))));
    // Six disconnects, one per item, including the item that failed with the exception.
    EXPECT_EQ(run.activity.count(QStringLiteral("Disconnected...")), 6);
}

// The client ends ("127.0.0.1:port") of the connections that stored files,
// from the server's log.
QSet<QString> StoringConnections(const FtpTestServer& ftp) {
    // Each server log line with " STOR " and "completed=1" contributes the text before "-[" as its
    // client end. The set's size is the number of distinct connections that stored at least one
    // file.
    QSet<QString> ends;
    for (const QString& line : ftp.LogText().split(u'\n')) {
        if (line.contains(QStringLiteral(" STOR ")) && line.contains(QStringLiteral("completed=1")))
            ends.insert(line.section(QStringLiteral("-["), 0, 0));
    }
    return ends;
}

class ParallelPublishTest : public PublishEngineTest {
protected:
    // Forwards the options so the subclass server and the extra server share them.
    explicit ParallelPublishTest(FtpServerOptions options = {}) : PublishEngineTest(std::move(options)) {}

    // Runs the base SetUp first so the catalog and store exist before the photos are added.
    void SetUp() override {
        PublishEngineTest::SetUp();
        ASSERT_TRUE(other.Started()) << other.Problem().toStdString();
        // Files enough that every connection has work.
        for (int n = 1; n <= 40; ++n)
            store.Write(QStringLiteral("images/photo%1.jpg").arg(n),
                        QByteArray(1000 + 37 * n, char('a' + n % 26)));
    }

    // A publish to `target` over `connections` connections at once.
    RunResult PublishTo(const FtpTestServer& target, int connections,
                        const std::function<void(PublishEngine&, const QString&)>& onLine = {},
                        const std::function<void(PublishEngine&)>& configure = {}) {
        // Sets both the connection count and the target server, so one fixture can publish to
        // server and to other in turn.
        SetPreferences({{store::PrefName(store::Pref::PublishConnections), connections},
                        {QStringLiteral("Publish Remote Server"), target.Address()}});
        return Publish(onLine, configure);
    }

    // Declared in the subclass, so it is built after the base and can copy server.Options(),
    // giving a second server with identical settings.
    FtpTestServer other{server.Options()};
};

TEST_F(ParallelPublishTest, SeveralConnectionsLeaveTheTreeCountsAndLogOfOne) {
    const RunResult one = PublishTo(server, 1);
    const RunResult four = PublishTo(other, 4);
    ASSERT_TRUE(one.errors.isEmpty()) << one.errors.join(u'\n').toStdString();
    ASSERT_TRUE(four.errors.isEmpty()) << four.errors.join(u'\n').toStdString();

    // The two servers must end up with the same file list and the same bytes in each file.
    const QStringList files = StoreTree::ListFiles(server.Root(QStringLiteral("shop")));
    EXPECT_EQ(StoreTree::ListFiles(other.Root(QStringLiteral("shop"))), files);
    for (const QString& file : files)
        EXPECT_EQ(test::ReadFileText(other.Root(QStringLiteral("shop/") + file)),
                  test::ReadFileText(server.Root(QStringLiteral("shop/") + file)))
            << file.toStdString();
    EXPECT_EQ(four.transferred, one.transferred);
    // The summary must be identical, including the transferred count.
    EXPECT_EQ(four.summary, one.summary);
    // The same lines in the same order, each file's together (but for the
    // scratch listing that only the first run of the test lacks).
    QStringList activity = four.activity;
    // Activity is compared line by line after swapping addresses, which shows that parallel runs
    // report in the same order as one connection.
    activity.replaceInStrings(other.Address(), server.Address());
    QStringList expected = one.activity;
    for (QStringList* lines : {&activity, &expected})
        lines->removeAll(QStringLiteral("~dirlist.tmp found, backing up and killing file..."));
    EXPECT_EQ(activity.join(u'\n').toStdString(), expected.join(u'\n').toStdString());

    // One connection serves the whole run; four share the files.
    EXPECT_EQ(one.Commands(QStringLiteral("USER")).size(), 1);
    // One connection stored every file in the single-connection run; four connections spread the
    // uploads over more than one and at most four.
    EXPECT_EQ(StoringConnections(server).size(), 1);
    EXPECT_GT(StoringConnections(other).size(), 1);
    EXPECT_LE(StoringConnections(other).size(), 4);
    // The three beside the item's own send without libcurl, which would ask
    // each one's login directory.
    EXPECT_EQ(four.Commands(QStringLiteral("PWD")).size(), 1);

    // Nothing changed: nothing is sent, one login, each directory entered at
    // most once and listed once, and no per-file questions.
    const RunResult again = PublishTo(other, 4);
    EXPECT_TRUE(again.errors.isEmpty());
    EXPECT_EQ(again.transferred, 0);
    EXPECT_TRUE(again.Commands(QStringLiteral("STOR")).isEmpty());
    EXPECT_EQ(again.Commands(QStringLiteral("USER")).size(), 1);
    EXPECT_EQ(again.Listings(), 6);
    // No directory appears twice among the CWD commands of the unchanged run.
    const QStringList entered = again.Commands(QStringLiteral("CWD"));
    EXPECT_EQ(QSet<QString>(entered.begin(), entered.end()).size(), entered.size())
        << entered.join(u',').toStdString();
    EXPECT_EQ(again.Commands(QStringLiteral("PWD")).size(), 1);
    // Per-file size, time and directory-creation commands are absent when nothing changed.
    for (const char* verb : {"SIZE", "MDTM", "MKD"})
        EXPECT_TRUE(again.Commands(QString::fromUtf8(verb)).isEmpty()) << verb;
}

TEST_F(ParallelPublishTest, AFailedFileIsReportedAsOverOneConnectionAndCancelStopsAll) {
    // A directory where a photo should go: its upload fails on every attempt.
    for (const FtpTestServer* target : {&server, &other})
        QDir().mkpath(target->Root(QStringLiteral("shop/images/photo20.jpg")));
    // A repeat limit of 1 stops the item from being repeated indefinitely.
    const auto limit = [](PublishEngine& engine) { engine.SetDirectoryRepeatLimit(1); };
    const RunResult one = PublishTo(server, 1, {}, limit);
    const RunResult four = PublishTo(other, 4, {}, limit);
    // Two errors with one connection, the first an upload failure; the four-connection run must
    // produce exactly the same list.
    ASSERT_EQ(one.errors.size(), 2) << one.errors.join(u'\n').toStdString();
    EXPECT_TRUE(one.errors[0].startsWith(QStringLiteral("Can not upload file ")));
    EXPECT_EQ(four.errors, one.errors);
    // The other items still ran.
    EXPECT_TRUE(QFile::exists(other.Root(QStringLiteral("shop/cgi-bin/stmill.cgi"))));
    // The third summary line agrees with the transferred count even after a failed file.
    EXPECT_EQ(four.summary.value(2),
              QString::number(four.transferred) + QStringLiteral(" files transferred"));

    // Cancel while the photos go out: the files under way finish and are
    // counted, no other starts.
    QDir(other.Root(QStringLiteral("shop"))).removeRecursively();
    int started = 0;
    // The cancel is requested at the sixth photo announced, while other connections may still be
    // mid-transfer.
    const RunResult cancelled = PublishTo(other, 4, [&](PublishEngine& engine, const QString& line) {
        if (line.startsWith(QStringLiteral("Sending ")) && line.contains(QStringLiteral("photo")) &&
            ++started == 6)
            engine.SetCancelRequested(true);
    });
    // Each announced file, and each STOR, ended as a counted transfer: work under way finishes,
    // and nothing new starts.
    EXPECT_EQ(cancelled.Sent().size(), cancelled.transferred);
    EXPECT_EQ(cancelled.Commands(QStringLiteral("STOR")).size(), cancelled.transferred);
    EXPECT_LT(cancelled.transferred, store.Files().size() - 2); // all but carts/ and admin/
    EXPECT_TRUE(cancelled.log.contains(QStringLiteral("User request to cancel session transfer.")));
}

TEST_F(ParallelPublishTest, ServersWithoutExtendedOrAnyPassiveModeGetTheOutcomeOfOneConnection) {
    struct Case {
        bool pasv; // EPSV is refused either way
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.pasv ? "PASV only" : "no passive mode");
        FtpServerOptions options = server.Options();
        // EPSV is refused in both cases; only PASV support differs.
        options.rejectEpsv = true;
        options.rejectPasv = !c.pasv;
        // Two fresh servers per case: one for the single-connection run and one for the parallel
        // run, compared afterwards.
        const FtpTestServer alone(options);
        const FtpTestServer shared(options);
        ASSERT_TRUE(alone.Started() && shared.Started());
        const auto limit = [](PublishEngine& engine) { engine.SetDirectoryRepeatLimit(1); };
        const RunResult one = PublishTo(alone, 1, {}, limit);
        const RunResult four = PublishTo(shared, 4, {}, limit);
        EXPECT_EQ(four.errors, one.errors);
        EXPECT_EQ(four.transferred, one.transferred);
        EXPECT_EQ(four.summary, one.summary);
        const QStringList files = StoreTree::ListFiles(alone.Root(QStringLiteral("shop")));
        EXPECT_EQ(StoreTree::ListFiles(shared.Root(QStringLiteral("shop"))), files);
        for (const QString& file : files)
            EXPECT_EQ(test::ReadFileText(shared.Root(QStringLiteral("shop/") + file)),
                      test::ReadFileText(alone.Root(QStringLiteral("shop/") + file)))
                << file.toStdString();
        // With PASV available, parallel publishing still spreads the uploads, and more than the 40
        // photos arrive.
        if (c.pasv) {
            EXPECT_TRUE(four.errors.isEmpty()) << four.errors.join(u'\n').toStdString();
            EXPECT_GT(four.transferred, 40);
            EXPECT_GT(StoringConnections(shared).size(), 1);
        } else {
            // Every file fails, over libcurl's connections too; none is counted.
            EXPECT_EQ(four.transferred, 0);
            EXPECT_TRUE(files.isEmpty());
            EXPECT_FALSE(four.errors.isEmpty());
        }
    }
}

class PublishWithoutPwdTest : public PublishEngineTest {
protected:
    PublishWithoutPwdTest() : PublishEngineTest(NoPwd()) {}
    static FtpServerOptions NoPwd() {
        FtpServerOptions options;
        // The server refuses PWD, which the engine needs to find the login directory.
        options.rejectPwd = true;
        return options;
    }
};

TEST_F(PublishWithoutPwdTest, ADirectoryFailureRepeatsTheItemUntilCancelOrTheLimit) {
    // Ordering off leaves three items, so the limited run expects errors for exactly three.
    SetPreferences({{QStringLiteral("Order Enabled"), false}});
    const QString failure = QStringLiteral("Unable to determine login directory using PWD. The server does "
                                           "not support the PWD command unable to "
                                           "continue");
    const auto retrying = [&](const char* item) {
        return failure + QStringLiteral(": Retrying ") + QString::fromUtf8(item) +
               QStringLiteral(" in 0 seconds.");
    };
    // Interactive: repeated until the user cancels.
    int failures = 0;
    // Cancels at the fourth retry of the first item; without a limit the item would keep
    // repeating.
    const RunResult cancelled = Publish([&](PublishEngine& engine, const QString& line) {
        if (line.startsWith(failure + QStringLiteral(": Retrying")) && ++failures == 4)
            engine.SetCancelRequested(true);
    });
    // Four retry errors and four connects, all for the store pages; the cancel ends the run there.
    EXPECT_EQ(cancelled.errors, QStringList(4, retrying("store pages")));
    EXPECT_EQ(cancelled.activity.count(QStringLiteral("Connecting to: ") + server.Address()), 4);
    EXPECT_TRUE(cancelled.log.contains(QStringLiteral("User request to cancel session transfer.")));

    // Unattended: each item is given up after the limit and the next one tried.
    const RunResult limited = Publish({}, [](PublishEngine& engine) { engine.SetDirectoryRepeatLimit(2); });
    QStringList expected;
    for (const char* item : {"store pages", "images", "item pages"})
        expected << retrying(item) << retrying(item)
                 << failure + QStringLiteral(": Skipping ") + QString::fromUtf8(item) +
                        QStringLiteral(" and trying next session item");
    EXPECT_EQ(limited.errors, expected);
}

TEST_F(PublishEngineTest, ADirectoryTooLongToListOverTheControlConnectionIsListedWithList) {
    // Unreferenced deletion is off, so the 5000 extra remote photos stay and must be listed on
    // every run.
    SetPreferences({{QStringLiteral("Publish Delete Unreferenced"), false}});
    ASSERT_TRUE(Publish().errors.isEmpty());
    // More files than the replies of one command may hold.
    constexpr int kOldPhotos = 5000;
    // Many long names make the directory's listing larger than a single control-connection reply
    // can hold.
    for (int n = 1; n <= kOldPhotos; ++n)
        test::WriteFileText(
            Remote(QStringLiteral("images/an-old-photo-with-a-rather-long-name-%1.jpg").arg(n)), "x");
    // A new size for item1.jpg makes it the only file sent.
    store.Write(QStringLiteral("images/item1.jpg"), QByteArray(900, 'n'));

    const RunResult run = Publish();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join(u'\n').toStdString();
    EXPECT_EQ(run.Sent(), QStringList{QStringLiteral("item1.jpg")});
    // 5005 is the 5000 extra files plus the images directory's own 5.
    EXPECT_TRUE(run.log.contains(QStringLiteral("Number of remote files in directory: ") +
                                 QString::number(kOldPhotos + 5)));
    // Five LIST commands: images and each directory after it, so once STAT fails for images the
    // connection stays with LIST.
    EXPECT_EQ(run.Commands(QStringLiteral("LIST")).size(), 5) << "from the images on";
    EXPECT_EQ(test::ReadFileText(Remote(QStringLiteral("images/item1.jpg"))), QString(900, u'n'));
}

class PublishWithoutStatTest : public PublishEngineTest {
protected:
    PublishWithoutStatTest() : PublishEngineTest(NoStat()) {}
    static FtpServerOptions NoStat() {
        FtpServerOptions options;
        // The server refuses STAT, so every listing must come over a data connection.
        options.rejectStat = true;
        return options;
    }
};

TEST_F(PublishWithoutStatTest, AServerWithoutStatIsListedWithList) {
    const RunResult first = Publish();
    ASSERT_TRUE(first.errors.isEmpty()) << first.errors.join(u'\n').toStdString();
    const RunResult second = Publish();
    EXPECT_TRUE(second.errors.isEmpty());
    EXPECT_EQ(second.transferred, 0);
    // Refused once, STAT is not asked again on that connection.
    EXPECT_EQ(second.Commands(QStringLiteral("STAT")).size(), 1);
    EXPECT_EQ(second.Commands(QStringLiteral("LIST")).size(), 6);
    EXPECT_TRUE(second.log.contains(QStringLiteral("Skipping ") +
                                    store.Path(QStringLiteral("index.htm")).toLower() +
                                    QStringLiteral(" - File date and times within tolerance")));
}

class PublishOverTlsTest : public PublishEngineTest {
protected:
    PublishOverTlsTest() : PublishEngineTest(Tls()) {}
    static FtpServerOptions Tls() {
        FtpServerOptions options;
        options.tls = true;
        // The server requires TLS, so a plain login would be refused.
        options.tlsRequired = true;
        return options;
    }
};

TEST_F(PublishOverTlsTest, PublishesOverExplicitTls) {
    // The publish settings demand TLS, which makes the engine send AUTH TLS before logging in.
    SetPreferences({{store::PrefName(store::Pref::PublishTLSMode), QStringLiteral("Required")}});
    const RunResult run = Publish();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join(u'\n').toStdString();
    EXPECT_TRUE(run.Commands(QStringLiteral("AUTH")).contains(QStringLiteral("AUTH TLS")));
    EXPECT_TRUE(QFile::exists(Remote(QStringLiteral("items/item2.htm"))));
    // The SITE chmod still works over the encrypted connection.
    EXPECT_EQ(ModeOf(Remote(QStringLiteral("carts"))), 0733);
}

class PublishWhereTlsIsOfferedTest : public PublishEngineTest {
protected:
    PublishWhereTlsIsOfferedTest() : PublishEngineTest(Tls()) {}
    static FtpServerOptions Tls() {
        FtpServerOptions options;
        options.tls = true;
        return options;
    }
};

TEST_F(PublishWhereTlsIsOfferedTest, EveryConnectionOfAParallelPublishIsEncrypted) {
    // Twenty photos give the four connections enough uploads that more than one is used.
    for (int n = 1; n <= 20; ++n)
        store.Write(QStringLiteral("images/photo%1.jpg").arg(n), QByteArray(500 + n, 'p'));
    SetPreferences({{store::PrefName(store::Pref::PublishConnections), 4}});
    const RunResult run = Publish();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join(u'\n').toStdString();
    EXPECT_GT(StoringConnections(server).size(), 1);
    // Every login went over TLS, and no plain connection was tried beside them.
    EXPECT_GT(run.Commands(QStringLiteral("USER")).size(), 1);
    // Every USER was preceded by its own AUTH, so each connection, the extra ones included, was
    // encrypted.
    EXPECT_EQ(run.Commands(QStringLiteral("AUTH")).size(), run.Commands(QStringLiteral("USER")).size())
        << run.commands.join(u'\n').toStdString();
    // photo20.jpg holds 520 bytes (500 + 20), all 'p', so the content arrived intact.
    EXPECT_EQ(test::ReadFileText(Remote(QStringLiteral("images/photo20.jpg"))), QString(520, u'p'));
}

} // namespace
} // namespace storemill::publish
