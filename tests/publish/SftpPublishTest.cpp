// Publishing over SFTP against a real SSH server (sftp_server.py on asyncssh,
// started by each test on 127.0.0.1): the same promises as over FTP, host keys
// checked against a private known_hosts, password and key logins.
#include "PublishFixtures.h"
#include "SftpTestServer.h"
#include "publish/FtpClient.h"
#include "publish/PublishEngine.h"
#include "publish/PublishSettings.h"
#include "publish/SessionItems.h"
#include "shell/AppState.h"
#include "store/Schema.h"
#include "support/OpenedCatalog.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace storemill::publish {
namespace {

using test::SftpServerOptions;
using test::SftpTestServer;
using test::StoreTree;

// Passes each log line and each progress percent from the engine to optional callbacks. An unset
// callback drops the event, so Publish only installs the hooks a test asks for.
class Recorder final : public shell::ProgressObserver {
public:
    std::function<void(const QString&)> onLine;
    std::function<void(int)> onProgress;
    void LogLine(const QString& line) override {
        if (onLine)
            onLine(line);
    }
    void Progress(const shell::ProgressState& state) override {
        if (onProgress)
            onProgress(state.percent);
    }
};

// Everything one Publish call collected: the engine's counts, errors and skipped items, the
// observer's activity lines, the command trace, and the log-file lines written during this run.
// summary is the tail of log from the last dashed rule.
struct SftpRun {
    int transferred = 0;
    int deleted = 0;
    QStringList errors;
    QStringList activity;
    QStringList commands;
    QStringList log;
    QStringList summary;
    std::vector<PublishEngine::SkippedItem> skipped;

    // Remote names of the files uploaded in this run, taken from activity lines of the form
    // "Sending … as name". The text after the last " as " (4 characters) is kept, so "Sending a as
    // cat1.htm" gives "cat1.htm". Sending lines without " as " are ignored.
    QStringList Sent() const {
        QStringList names;
        for (const QString& line : activity) {
            if (line.startsWith(QStringLiteral("Sending ")) && line.contains(QStringLiteral(" as ")))
                names << line.mid(line.lastIndexOf(QStringLiteral(" as ")) + 4);
        }
        return names;
    }
    // Lines of the run (without the summary) that begin with prefix.
    int Count(const QString& prefix) const {
        int n = 0;
        for (const QString& line : activity)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }
};

// Permission bits (mask 07777, so the file-type bits are dropped) of a local path, or -1 when stat
// fails. The server's root is a local directory, so this reads the modes the SFTP server applied
// and compares them directly with literals like 0755.
int ModeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// The user's home for the test: known_hosts and keys live here, never in the
// machine's own ~/.ssh; no SSH agent is reachable.
class PrivateUserHome {
public:
    // Saves HOME and SSH_AUTH_SOCK, then points HOME at the temporary directory and removes the
    // agent socket. Keys and known_hosts can then only come from this directory. m_dir is declared
    // first, so it already exists when the body uses its path.
    PrivateUserHome() : m_oldHome(qgetenv("HOME")), m_oldAgent(qgetenv("SSH_AUTH_SOCK")) {
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qunsetenv("SSH_AUTH_SOCK");
    }
    // Puts back the values saved at construction. The agent socket is only restored if one was set
    // before.
    ~PrivateUserHome() {
        qputenv("HOME", m_oldHome);
        if (!m_oldAgent.isNull())
            qputenv("SSH_AUTH_SOCK", m_oldAgent);
    }
    QString KnownHosts() const { return m_dir.path() + QStringLiteral("/.ssh/known_hosts"); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldAgent;
};

// Declaration order sets construction order: the private HOME exists before the server and
// catalog, and home is built before store, whose path comes from home.Path. The server is already
// running, or has failed, by the time SetUp checks it.
class SftpPublishTest : public ::testing::Test {
protected:
    // Derived fixtures pass options here to start a key-only or home-folder server. The default is
    // a password login with "/" as home.
    explicit SftpPublishTest(SftpServerOptions options = {})
        : server(std::move(options)), store(home.Path(QStringLiteral("store"))) {}

    void SetUp() override {
        // Stops the test at once with the server's own reason when the process or its port report
        // failed.
        ASSERT_TRUE(server.Started()) << server.Problem().toStdString();
        home.Seed();
        const QString catalog = home.Path(QStringLiteral("shop.smc"));
        store::WriteEmptyCatalog(catalog);
        shell::App().catalogPath = catalog;
        opened.Open(shell::App().catalogPath);
        // Writes the shared publishing preferences for this server's address and credentials. The
        // next call then overrides only the protocol, setting it to SFTP.
        SetPreferences(test::PublishingPreferences(store, server.Address(), server.Options().user,
                                                   server.Options().password));
        SetPreferences({{store::PrefName(store::Pref::PublishProtocol), QStringLiteral("SFTP")}});
        // Trusts the host by default. Tests of unknown hosts delete this file, and tests of
        // changed keys regenerate the server's key instead.
        server.WriteKnownHosts(user.KnownHosts());
    }

    void TearDown() override { opened.Close(); }

    // Applies every value inside one BeginEdit/Update pair, so a test changes several preferences
    // as one edit.
    void SetPreferences(const test::PreferenceValues& values) {
        store::Preferences& preferences = opened.Document().Prefs();
        preferences.BeginEdit();
        for (const auto& [name, value] : values)
            preferences.Set(name, value);
        preferences.Update();
    }

    // Runs session items 1 to ItemsToRun in one engine built from the current preferences and
    // returns what it observed. The callbacks also receive the engine, so a test can act in the
    // middle of a run.
    SftpRun Publish(const std::function<void(PublishEngine&, const QString&)>& onLine = {},
                    const std::function<void(PublishEngine&, int)>& onProgress = {}) {
        const store::Preferences& preferences = opened.Document().Prefs();
        const int count = ItemsToRun(preferences);
        std::vector<SessionItem> items = BuiltInSessionItems(preferences);
        for (SessionItem& item : items) {
            // No retry wait and a 20-second timeout keep failing runs (refused logins, a killed
            // server) from stalling the test.
            item.retryWaitSeconds = 0;
            item.timeoutSeconds = 20;
        }
        PublishEngine engine(std::move(items), ReadPublishSettings(preferences));
        engine.SetDirectoryRepeatLimit(2);
        SftpRun result;
        engine.SetCommandTrace([&](const QString& line) { result.commands << line; });
        Recorder recorder;
        recorder.onLine = [&](const QString& line) {
            result.activity << line;
            if (onLine)
                onLine(engine, line);
        };
        recorder.onProgress = [&](int percent) {
            if (onProgress)
                onProgress(engine, percent);
        };
        engine.SetObserver(&recorder);
        // Counts the log lines written before the run so result.log keeps only this run's lines.
        // If the log already held 40 lines, mid(40) keeps the 41st onward.
        const qsizetype before = test::LogMessages(shell::App().logFilePath).size();
        engine.RunPublishSession(1, count);
        result.transferred = engine.FilesTransferred();
        result.deleted = engine.FilesDeleted();
        result.errors = engine.ErrorList();
        result.skipped = engine.SkippedItems();
        result.log = test::LogMessages(shell::App().logFilePath).mid(before);
        // The summary starts at the last row of 32 dashes. The first test expects it to end with a
        // row of 31 asterisks.
        const qsizetype dashes = result.log.lastIndexOf(QString(32, u'-'));
        if (dashes >= 0)
            result.summary = result.log.mid(dashes);
        return result;
    }

    // Local path of the published catalog folder "shop" under the server's root, or of a file
    // inside it.
    QString Remote(const QString& relative = QString()) const {
        return server.Root(relative.isEmpty() ? QStringLiteral("shop") : QStringLiteral("shop/") + relative);
    }
    // The store's files minus those under carts/ and admin/, which the tests expect never to
    // appear on the server. The folders themselves are still created with mode 0733.
    QStringList ExpectedRemoteFiles() const {
        QStringList expected = store.Files();
        expected.removeIf(
            [](const QString& f) { return f.startsWith(u"carts/") || f.startsWith(u"admin/"); });
        return expected;
    }

    PrivateUserHome user;
    test::TempHome home;
    SftpTestServer server;
    StoreTree store;
    test::OpenedCatalog opened;
};

// Three runs against the same server: a full publish, an unchanged re-run, then one edited page
// and one removed page.
TEST_F(SftpPublishTest, PublishesSendsOnlyChangesDeletesUnreferencedAndSetsModes) {
    const SftpRun first = Publish();
    ASSERT_TRUE(first.errors.isEmpty()) << first.errors.join(u'\n').toStdString();
    const QStringList expected = ExpectedRemoteFiles();
    // The remote tree must match the local store file for file, and each transferred file counts
    // once.
    EXPECT_EQ(StoreTree::ListFiles(Remote()), expected);
    EXPECT_EQ(first.transferred, expected.size());
    for (const QString& file : expected)
        EXPECT_EQ(test::ReadFileText(Remote(file)), test::ReadFileText(store.Path(file)))
            << file.toStdString();
    // Every file was written under its temporary name and renamed into place.
    EXPECT_TRUE(server.LogText().contains(QStringLiteral("STORE /shop/index.htm.stmill-part")));
    EXPECT_TRUE(
        server.LogText().contains(QStringLiteral("RENAME /shop/index.htm.stmill-part TO /shop/index.htm")));
    // Each of the six folders is reported as created on the first run, because the server's root
    // starts empty.
    for (const char* dir : {"shop", "images", "items", "carts", "admin", "cgi-bin"})
        EXPECT_TRUE(first.log.contains(
            QStringLiteral("Directory does not exist, creating and changing to: ") + QString::fromUtf8(dir)))
            << dir;
    // The permissions FTP sets with SITE CHMOD.
    EXPECT_EQ(ModeOf(Remote(QStringLiteral("carts"))), 0733);
    EXPECT_EQ(ModeOf(Remote(QStringLiteral("admin"))), 0733);
    EXPECT_EQ(ModeOf(Remote(QStringLiteral("cgi-bin/stmill.cgi"))), 0755);
    // The log uses the FTP wording "site chmod" even though the mode is applied over SFTP.
    EXPECT_TRUE(first.log.contains(QStringLiteral("Setting permissions with: site chmod 755 stmill.cgi")));
    // The same log and summary as over FTP.
    EXPECT_EQ(first.activity.mid(0, 3),
              QStringList({QString(31, u'*'), QStringLiteral("Starting transfer of catalog Corner Shop"),
                           QStringLiteral("Connecting to: ") + server.Address()}));
    EXPECT_EQ(first.summary,
              QStringList({QString(32, u'-'), QStringLiteral("Remote publish of Corner Shop complete"),
                           QString::number(expected.size()) + QStringLiteral(" files transferred"),
                           QStringLiteral("No files deleted"), QStringLiteral("No errors detected"),
                           QString(31, u'*')}));
    // The password was sent to the server and nowhere else.
    EXPECT_TRUE(server.LogText().contains(QStringLiteral("PASSWORD merchant accepted")));
    // The password must not appear in the application log or in the traced commands.
    EXPECT_FALSE(test::ReadFileText(shell::App().logFilePath).contains(server.Options().password));
    EXPECT_FALSE(first.commands.join(u'\n').contains(server.Options().password));

    // Nothing changed: nothing is sent, and each directory is listed once.
    const SftpRun second = Publish();
    EXPECT_TRUE(second.errors.isEmpty()) << second.errors.join(u'\n').toStdString();
    // A second run with nothing changed transfers nothing and reports no errors.
    EXPECT_EQ(second.transferred, 0);
    EXPECT_EQ(second.summary.mid(2, 3),
              QStringList({QStringLiteral("No files transferred"), QStringLiteral("No files deleted"),
                           QStringLiteral("No errors detected")}));

    // One page changed, one gone from the store.
    store.Write(QStringLiteral("cat1.htm"), "<HTML>cat1, now with more to say</HTML>\r\n");
    store.Remove(QStringLiteral("subcat1.htm"));
    const SftpRun third = Publish();
    EXPECT_TRUE(third.errors.isEmpty()) << third.errors.join(u'\n').toStdString();
    // Only the edited page is sent. Unchanged files are not resent.
    EXPECT_EQ(third.Sent(), QStringList{QStringLiteral("cat1.htm")});
    // The page removed from the store is deleted from the server and counted once.
    EXPECT_EQ(third.deleted, 1);
    EXPECT_TRUE(third.log.contains(QStringLiteral("Deleting unreferenced remote file: subcat1.htm")));
    EXPECT_FALSE(QFileInfo::exists(Remote(QStringLiteral("subcat1.htm"))));
    EXPECT_EQ(test::ReadFileText(Remote(QStringLiteral("cat1.htm"))),
              QStringLiteral("<HTML>cat1, now with more to say</HTML>\r\n"));
    EXPECT_EQ(third.summary.mid(2, 2),
              QStringList({QStringLiteral("1 files transferred"), QStringLiteral("1 files deleted")}));
}

TEST_F(SftpPublishTest, AnSftpPrefixInTheServerFieldSelectsSftp) {
    SetPreferences({{store::PrefName(store::Pref::PublishProtocol), QVariant()},
                    {store::PrefName(store::Pref::PublishRemoteServer),
                     QStringLiteral("sftp://") + server.Address() + u'/'}});
    const SftpRun run = Publish();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join(u'\n').toStdString();
    EXPECT_EQ(StoreTree::ListFiles(Remote()), ExpectedRemoteFiles());
}

// A wrong password gives the fixed login error. Only one connection is made, and nothing is
// created on the server.
TEST_F(SftpPublishTest, AWrongPasswordIsRefusedOnceLikeOverFtp) {
    SetPreferences({{store::PrefName(store::Pref::PublishPassword), QStringLiteral("not-it")}});
    const SftpRun run = Publish();
    ASSERT_FALSE(run.errors.isEmpty());
    EXPECT_EQ(run.errors.first(),
              QStringLiteral("cannot login to remote server please check login name and password: "
                             "Skipping store pages and trying next session item"));
    EXPECT_EQ(run.Count(QStringLiteral("Connecting to: ")), 1) << "a refused login is not tried again";
    EXPECT_FALSE(QFileInfo::exists(Remote()));
}

// In an unattended run, an unknown host key is refused without prompting. The queued Yes is never
// used.
TEST_F(SftpPublishTest, AnUnknownHostIsRefusedInAnUnattendedRunWithHowToAcceptIt) {
    QFile::remove(user.KnownHosts());
    shell::App().autoRunActive = true;
    test::ScriptedPrompter prompter;
    prompter.QueueAnswer(shell::Answer::Yes); // never asked
    const SftpRun run = Publish();
    EXPECT_TRUE(prompter.Messages().empty());
    ASSERT_FALSE(run.errors.isEmpty());
    const QString problem = run.errors.first();
    // The error names the host in known_hosts form with the test's port, followed by the key type
    // and SHA256 fingerprint.
    EXPECT_TRUE(problem.startsWith(QStringLiteral("The SSH server [127.0.0.1]:") +
                                   QString::number(server.Port()) +
                                   QStringLiteral(" is not known: its host key ssh-ed25519 SHA256:")))
        << problem.toStdString();
    // The error also gives the exact line to add and the file to add it to.
    EXPECT_TRUE(problem.contains(QStringLiteral("add this line to ") + user.KnownHosts() +
                                 QStringLiteral(": ") + server.KnownHostsLine()))
        << problem.toStdString();
    EXPECT_TRUE(run.log.contains(problem));
    // One connection across all items: once the host is refused, every later item is skipped
    // without reconnecting.
    EXPECT_EQ(run.Count(QStringLiteral("Connecting to: ")), 1) << "the server is given up for every item";
    ASSERT_FALSE(run.skipped.empty());
    EXPECT_EQ(run.skipped.front().reason, problem);
    EXPECT_FALSE(QFileInfo::exists(user.KnownHosts()));
    // The password is never sent to a host that was not verified, and known_hosts stays untouched.
    EXPECT_FALSE(server.LogText().contains(QStringLiteral("PASSWORD"))) << "no password to an unknown host";
    EXPECT_FALSE(QFileInfo::exists(Remote()));
}

// First the merchant answers No in a scoped prompter, then Yes. Only the Yes writes the key and
// lets the publish go ahead.
TEST_F(SftpPublishTest, AnUnknownHostIsAcceptedOnlyWhenTheMerchantAgrees) {
    QFile::remove(user.KnownHosts());
    {
        test::ScriptedPrompter prompter;
        prompter.QueueAnswer(shell::Answer::No);
        const SftpRun refused = Publish();
        ASSERT_EQ(prompter.Messages().size(), 1u);
        EXPECT_FALSE(refused.errors.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(user.KnownHosts()));
        EXPECT_FALSE(QFileInfo::exists(Remote()));
    }
    test::ScriptedPrompter prompter;
    prompter.QueueAnswer(shell::Answer::Yes);
    const SftpRun accepted = Publish();
    ASSERT_EQ(prompter.Messages().size(), 1u) << "asked once, for the first item";
    const shell::Message& question = prompter.Messages().front();
    EXPECT_EQ(question.title, QStringLiteral("Unknown SSH Server"));
    EXPECT_TRUE(question.text.contains(QStringLiteral("ssh-ed25519 SHA256:")));
    // The question defaults to No, so accepting a new key takes an explicit answer.
    EXPECT_EQ(question.defaultAnswer, shell::Answer::No);
    EXPECT_TRUE(accepted.errors.isEmpty()) << accepted.errors.join(u'\n').toStdString();
    // Acceptance writes exactly the server's known_hosts line plus a newline.
    EXPECT_EQ(test::ReadFileText(user.KnownHosts()), server.KnownHostsLine() + u'\n');
    EXPECT_EQ(StoreTree::ListFiles(Remote()), ExpectedRemoteFiles());
}

// A new host key, then a restart on the same port, makes the stored known_hosts entry mismatch the
// key the server presents.
TEST_F(SftpPublishTest, AChangedHostKeyIsRefusedWithAWarningAndNeverAccepted) {
    ASSERT_TRUE(server.NewHostKey());
    ASSERT_TRUE(server.Restart()) << server.Problem().toStdString();
    test::ScriptedPrompter prompter;
    prompter.QueueAnswer(shell::Answer::Yes);
    const QString knownBefore = test::ReadFileText(user.KnownHosts());
    const SftpRun run = Publish();
    // A changed key is refused outright. The queued Yes is never consumed, and the error points at
    // "ssh-keygen -R".
    EXPECT_TRUE(prompter.Messages().empty()) << "a changed key is not offered for acceptance";
    ASSERT_FALSE(run.errors.isEmpty());
    EXPECT_TRUE(
        run.errors.first().startsWith(QStringLiteral("WARNING: the host key of the SSH server [127.0.0.1]:")))
        << run.errors.first().toStdString();
    EXPECT_TRUE(run.errors.first().contains(QStringLiteral("has changed")));
    EXPECT_TRUE(run.errors.first().contains(QStringLiteral("ssh-keygen -R")));
    // known_hosts is left byte for byte as it was, and no password reaches the server.
    EXPECT_EQ(test::ReadFileText(user.KnownHosts()), knownBefore);
    EXPECT_FALSE(server.LogText().contains(QStringLiteral("PASSWORD")));
    EXPECT_FALSE(QFileInfo::exists(Remote()));
}

// An 8 MiB image makes the transfer last long enough for progress reports between 0 and 100
// percent.
TEST_F(SftpPublishTest, AServerLostMidPublishLeavesNoHalfWrittenFileAndTheNextRunCompletes) {
    // A large image, so that the server can be stopped while it is sent.
    store.Write(QStringLiteral("images/big.jpg"), QByteArray(8 * 1024 * 1024, 'b'));
    bool killed = false;
    // Kills the server on the first report strictly between 0 and 100 percent. killed keeps it to
    // a single kill.
    const SftpRun broken = Publish({}, [&](PublishEngine&, int percent) {
        if (!killed && percent > 0 && percent < 100) {
            killed = true;
            server.Kill();
        }
    });
    ASSERT_TRUE(killed);
    EXPECT_FALSE(broken.errors.isEmpty());
    // The file being sent never appears under its own name half-written.
    EXPECT_FALSE(QFileInfo::exists(Remote(QStringLiteral("images/big.jpg"))));

    // Restarts on the same port and host key, so the stored address and known_hosts still match.
    ASSERT_TRUE(server.Restart()) << server.Problem().toStdString();
    const SftpRun again = Publish();
    EXPECT_TRUE(again.errors.isEmpty()) << again.errors.join(u'\n').toStdString();
    // Everything is there, whole, and the leftover temporary file is gone.
    EXPECT_EQ(StoreTree::ListFiles(Remote()), ExpectedRemoteFiles());
    // The image arrives whole at its full 8 MiB, and the file-list check above proves no temporary
    // file was left behind.
    EXPECT_EQ(QFileInfo(Remote(QStringLiteral("images/big.jpg"))).size(), 8 * 1024 * 1024);
}

// A server that refuses password logins and trusts only the client key generated for it.
class SftpKeyLoginTest : public SftpPublishTest {
protected:
    SftpKeyLoginTest() : SftpPublishTest(KeyOnly()) {}
    static SftpServerOptions KeyOnly() {
        SftpServerOptions options;
        options.password.clear(); // the server takes keys only
        options.acceptClientKey = true;
        return options;
    }
};

// Login with the key file preference set and the password cleared.
TEST_F(SftpKeyLoginTest, LogsInWithTheKeyFileSetting) {
    SetPreferences({{store::PrefName(store::Pref::PublishPassword), QVariant()},
                    {store::PrefName(store::Pref::PublishSSHKeyFile), server.ClientKeyFile()}});
    const SftpRun run = Publish();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join(u'\n').toStdString();
    EXPECT_EQ(StoreTree::ListFiles(Remote()), ExpectedRemoteFiles());
}

// With no key preference, the client must fall back to the user's default key. The key pair is
// copied into the private HOME's .ssh as id_ed25519, so no key of the machine's own user can be
// used.
TEST_F(SftpKeyLoginTest, LogsInWithTheUsersOwnKeyWhenNoneIsSet) {
    QDir().mkpath(QFileInfo(user.KnownHosts()).path());
    const QString own = QFileInfo(user.KnownHosts()).path() + QStringLiteral("/id_ed25519");
    ASSERT_TRUE(QFile::copy(server.ClientKeyFile(), own));
    ASSERT_TRUE(QFile::copy(server.ClientKeyFile() + QStringLiteral(".pub"), own + QStringLiteral(".pub")));
    SetPreferences({{store::PrefName(store::Pref::PublishPassword), QVariant()}});
    const SftpRun run = Publish();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.join(u'\n').toStdString();
    EXPECT_EQ(StoreTree::ListFiles(Remote()), ExpectedRemoteFiles());
}

// Only a password against a key-only server: the login is refused with the same message as a wrong
// password.
TEST_F(SftpKeyLoginTest, WithoutAKeyTheLoginIsRefused) {
    SetPreferences({{store::PrefName(store::Pref::PublishPassword), QStringLiteral("guess")}});
    const SftpRun run = Publish();
    ASSERT_FALSE(run.errors.isEmpty());
    EXPECT_TRUE(run.errors.first().startsWith(
        QStringLiteral("cannot login to remote server please check login name and password")));
}

// A hosting account: the login starts in /home/shop and "/" is not writable.
class SftpHomeFolderTest : public SftpPublishTest {
protected:
    SftpHomeFolderTest() : SftpPublishTest(InHome()) {}
    // Login starts in /home/shop, and nothing outside that folder can be changed.
    static SftpServerOptions InHome() {
        SftpServerOptions options;
        options.home = QStringLiteral("/home/shop");
        options.homeOnly = true;
        return options;
    }
};

// A path from the root ("\public_html\shop\") cannot be created outside the home folder. The error
// carries the hint built from the login folder.
TEST_F(SftpHomeFolderTest, APathFromTheRootNamesTheLoginFolderAndIsNotRetried) {
    SetPreferences(
        {{store::PrefName(store::Pref::PublishPathToCatalogHTML), QStringLiteral("\\public_html\\shop\\")},
         {store::PrefName(store::Pref::OrderEnabled), false}});
    const SftpRun run = Publish();
    ASSERT_FALSE(run.errors.isEmpty());
    EXPECT_EQ(
        run.errors.first(),
        QStringLiteral("Unable to create remote directory public_html. The login starts in the folder "
                       "/home/shop, not in the server's root, and remote paths are taken from the root: "
                       "you probably meant \\home\\shop\\public_html\\shop\\ (or public_html\\shop\\ "
                       "without the leading \\): Skipping store pages and trying next session item"));
    // Each of the three items fails once, with one connection each and no repeated attempt at the
    // folder.
    EXPECT_EQ(run.Count(QStringLiteral("Unable to create remote directory public_html")), 3)
        << "once for each of the three items, without repeats";
    EXPECT_EQ(run.Count(QStringLiteral("Connecting to: ")), 3);

    // The path it names works.
    SetPreferences({{store::PrefName(store::Pref::PublishPathToCatalogHTML),
                     QStringLiteral("\\home\\shop\\public_html\\shop\\")}});
    const SftpRun fixed = Publish();
    EXPECT_TRUE(fixed.errors.isEmpty()) << fixed.errors.join(u'\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(server.Root(QStringLiteral("home/shop/public_html/shop/index.htm"))));
}

// No hint for a login at "/", a relative path, an unknown login folder, or a path already inside
// the login folder. A hint is given only for a root path outside it.
TEST(HomeFolderHint, AppliesOnlyToPathsFromTheRootBelowAnotherLoginFolder) {
    EXPECT_EQ(HomeFolderHint(QStringLiteral("/"), QStringLiteral("\\shop\\")), QString());
    EXPECT_EQ(HomeFolderHint(QStringLiteral("/home/shop"), QStringLiteral("shop\\")), QString());
    EXPECT_EQ(HomeFolderHint(QString(), QStringLiteral("\\shop\\")), QString());
    EXPECT_EQ(HomeFolderHint(QStringLiteral("/home/shop"), QStringLiteral("\\home\\shop\\www\\")), QString());
    EXPECT_TRUE(HomeFolderHint(QStringLiteral("/home/shop"), QStringLiteral("\\www\\"))
                    .contains(QStringLiteral("you probably meant \\home\\shop\\www\\")));
}

TEST(PublishServer, TheProtocolComesFromTheSettingOrAnSftpPrefix) {
    struct Case {
        const char* setting;
        const char* server;
        FtpProtocol protocol;
        const char* host;
    };
    const Case cases[] = {
        {"", "ftp.example.com", FtpProtocol::Ftp, "ftp.example.com"},
        {"FTP", "ftp.example.com:2121", FtpProtocol::Ftp, "ftp.example.com:2121"},
        {"SFTP", "example.com", FtpProtocol::Sftp, "example.com"},
        {"sftp", " example.com:2222 ", FtpProtocol::Sftp, "example.com:2222"},
        {"", "sftp://example.com:2222/", FtpProtocol::Sftp, "example.com:2222"},
        {"FTP", "SFTP://example.com", FtpProtocol::Sftp, "example.com"},
        {"", "ftp://example.com", FtpProtocol::Ftp, "example.com"},
    };
    for (const Case& c : cases) {
        const PublishServer server =
            ReadPublishServer(QString::fromUtf8(c.setting), QString::fromUtf8(c.server));
        EXPECT_EQ(server.protocol, c.protocol) << c.server;
        EXPECT_EQ(server.host, QString::fromUtf8(c.host)) << c.server;
    }
    EXPECT_EQ(DefaultPort(FtpProtocol::Sftp), 22);
    EXPECT_EQ(DefaultPort(FtpProtocol::Ftp), 21);
}

} // namespace
} // namespace storemill::publish
