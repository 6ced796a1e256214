/*
 * Drives FtpClient against a local test server over real sockets. Each fixture test starts a fresh
 * server and a temporary program home, then records every traced command so tests can check which
 * verbs went out and how often. The tests cover parsing host text and resolving remote
 * directories, the connect, change-directory, make-directory, send, list, delete and SITE calls,
 * the error codes each failure leaves, and aborting a transfer. They also check that the password
 * never appears in traces, the log or the listing scratch file, and the three TLS settings against
 * plain, optional-TLS and TLS-only servers. Derived fixtures only change the server options passed
 * to the base constructor.
 */
#include "publish/FtpClient.h"
#include "FtpTestServer.h"
#include "publish/FtpErrors.h"
#include "shell/AppState.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace storemill::publish {
namespace {

using test::FtpServerOptions;
using test::FtpTestServer;

TEST(FtpAddress, HostTextMayCarryAPort) {
    struct Case {
        const char* text;
        const char* host; // nullptr: refused
        int port;
    };
    // The text is trimmed, and a port after the last colon replaces the default. An IPv6 literal
    // takes a port only inside brackets, so bare ::1 keeps 21. An empty, zero, signed, non-numeric
    // or above-65535 port is refused, as is text with a user part, a path, a space, a hash or an
    // unbalanced bracket.
    const Case cases[] = {
        {"ftp.example.com", "ftp.example.com", 21},
        {"  ftp.example.com  ", "ftp.example.com", 21},
        {"ftp.example.com:2121", "ftp.example.com", 2121},
        {"127.0.0.1:65535", "127.0.0.1", 65535},
        {"[::1]:2121", "::1", 2121},
        {"[::1]", "::1", 21},
        {"::1", "::1", 21}, // a bare IPv6 literal has no port
        {"ftp.example.com:", nullptr, 0},
        {"ftp.example.com:0", nullptr, 0},
        {"ftp.example.com:65536", nullptr, 0},
        {"ftp.example.com:21x", nullptr, 0},
        {"ftp.example.com:+21", nullptr, 0},
        {"", nullptr, 0},
        {":21", nullptr, 0},
        {"merchant@ftp.example.com", nullptr, 0},
        {"ftp.example.com/store", nullptr, 0},
        {"ftp example.com", nullptr, 0},
        {"ftp.example.com#x", nullptr, 0},
        {"[::1", nullptr, 0},
        {"[::1]x", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<FtpAddress> address = ParseFtpAddress(QString::fromUtf8(c.text), 21);
        ASSERT_EQ(address.has_value(), c.host != nullptr);
        if (address) {
            EXPECT_EQ(address->host, QString::fromUtf8(c.host));
            EXPECT_EQ(address->port, c.port);
        }
    }
}

TEST(FtpPaths, DirectoriesResolveAgainstTheCurrentOne) {
    struct Case {
        const char* current;
        const char* name;
        const char* expected;
    };
    // Relative names append to the current directory and absolute ones replace it. Dot segments
    // are folded, .. at the root stays at the root, and the result always ends with a slash.
    const Case cases[] = {
        {"/", "store", "/store/"},       {"/home/shop/", "store", "/home/shop/store/"},
        {"/home/shop/", "/", "/"},       {"/home/shop/", "/srv/www", "/srv/www/"},
        {"/home/shop/", "..", "/home/"}, {"/", "..", "/"},
        {"/a/", "./b/../c/", "/a/c/"},   {"/a/", "my store", "/a/my store/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveRemoteDirectory(QString::fromUtf8(c.current), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.expected))
            << c.current << " + " << c.name;
    }
}

// A client connected to a fresh server, with a program directory for the log
// and the listing scratch files.
class FtpClientTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the temporary home exists before the server and
    // client are made.
    explicit FtpClientTest(FtpServerOptions options = {}) : server(std::move(options)) {}

    void SetUp() override {
        // Every test depends on a listening server, so a failed start ends the test with the
        // server's own explanation.
        ASSERT_TRUE(server.Started()) << server.Problem().toStdString();
        // Each command line the client traces is kept in order for Sent and for the ordering
        // checks in the TLS tests.
        client.SetCommandTrace([this](const QString& line) { commands << line; });
    }

    FtpSettings Settings() const { return server.ClientSettings(); }

    QString LocalFile(const QString& name, const QByteArray& bytes) {
        const QString path = home.Path(QStringLiteral("local/") + name);
        test::WriteFileText(path, bytes);
        return path;
    }

    // Matches the bare verb or the verb followed by a space, so one verb never counts commands
    // that only share its first letters.
    QStringList Sent(const QString& verb) const {
        QStringList found;
        for (const QString& line : commands) {
            if (line == verb || line.startsWith(verb + u' '))
                found << line;
        }
        return found;
    }

    test::TempHome home;
    FtpTestServer server;
    FtpClient client;
    QStringList commands;
};

TEST_F(FtpClientTest, ConnectsAndWalksDirectories) {
    // A fresh login starts at the root with no error code.
    ASSERT_TRUE(client.Connect(Settings())) << client.ErrorDetail().toStdString();
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.Pwd(), QStringLiteral("/"));
    EXPECT_EQ(client.ErrorCode(), 0);

    // A missing directory cannot be entered: 22049, and the current one stays.
    EXPECT_FALSE(client.ChangeDirectory(QStringLiteral("missing")));
    // A failed change reports the access error and leaves the current directory as it was.
    EXPECT_EQ(client.ErrorCode(), kFtpCannotAccessDirectory);
    EXPECT_EQ(client.Pwd(), QStringLiteral("/"));

    // Clears the 22049 left by the refused change before the next steps.
    client.ClearError();
    ASSERT_TRUE(client.MakeDirectory(QStringLiteral("my store"))) << client.ErrorDetail().toStdString();
    ASSERT_TRUE(client.ChangeDirectory(QStringLiteral("my store")));
    // Pwd shows the path without a trailing slash, unlike ResolveRemoteDirectory.
    EXPECT_EQ(client.Pwd(), QStringLiteral("/my store"));
    ASSERT_TRUE(client.MakeDirectory(QStringLiteral("images")));
    ASSERT_TRUE(client.ChangeDirectory(QStringLiteral("images")));
    EXPECT_EQ(client.Pwd(), QStringLiteral("/my store/images"));
    EXPECT_TRUE(QFileInfo(server.Root(QStringLiteral("my store/images"))).isDir());

    // Making a directory that exists fails without losing the connection.
    EXPECT_FALSE(client.MakeDirectory(QStringLiteral("/my store")));
    EXPECT_EQ(client.ErrorCode(), kFtpCannotAccessDirectory);
    EXPECT_TRUE(client.ChangeDirectory(QStringLiteral("/")));
    EXPECT_TRUE(client.ChangeDirectory(QStringLiteral("my store")));
    EXPECT_TRUE(client.ChangeDirectory(QStringLiteral("..")));
    EXPECT_EQ(client.Pwd(), QStringLiteral("/"));

    // All of the above shared one login: USER went out only once.
    EXPECT_EQ(Sent(QStringLiteral("USER")).size(), 1) << commands.join(u'\n').toStdString();
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(client.Pwd().isEmpty());
    // After Disconnect, the working directory is empty and an error code is set.
    EXPECT_NE(client.ErrorCode(), 0);
}

TEST_F(FtpClientTest, SendsListsAndDeletesFiles) {
    ASSERT_TRUE(client.Connect(Settings()));
    ASSERT_TRUE(client.MakeDirectory(QStringLiteral("store")));
    ASSERT_TRUE(client.ChangeDirectory(QStringLiteral("store")));

    // Large enough to arrive in several pieces; binary bytes must arrive unchanged.
    QByteArray page;
    // Byte values 0 to 250 repeat, so CR and LF bytes occur throughout. Any line-ending
    // translation on the way would change the stored file.
    for (int i = 0; i < 300000; ++i)
        page += static_cast<char>(i % 251);
    page += "\r\nline\r\n";
    std::vector<FtpProgress> reports;
    client.SetProgressHandler([&](const FtpProgress& p) { reports.push_back(p); });
    ASSERT_TRUE(client.Send(LocalFile(QStringLiteral("page.htm"), page), QStringLiteral("my page.htm")))
        << client.ErrorDetail().toStdString();
    QFile arrived(server.Root(QStringLiteral("store/my page.htm")));
    ASSERT_TRUE(arrived.open(QIODevice::ReadOnly));
    EXPECT_EQ(arrived.readAll(), page);
    ASSERT_FALSE(reports.empty());
    // The final report covers the whole file, and reported progress never goes backwards.
    EXPECT_EQ(reports.back().bytesSent, page.size());
    EXPECT_EQ(reports.back().length, page.size());
    EXPECT_EQ(reports.back().percent, 100);
    for (std::size_t i = 1; i < reports.size(); ++i)
        EXPECT_LE(reports[i - 1].bytesSent, reports[i].bytesSent);

    const QString accented = QString::fromUtf8("caf\xc3\xa9 #1.htm");
    // Spaces, a hash and a non-ASCII letter in the remote name must reach the server unchanged.
    ASSERT_TRUE(client.Send(LocalFile(QStringLiteral("cafe.htm"), "<p>menu</p>"), accented));
    EXPECT_EQ(test::ReadFileText(server.Root(QStringLiteral("store/") + accented)),
              QStringLiteral("<p>menu</p>"));
    ASSERT_TRUE(
        client.Send(LocalFile(QStringLiteral("empty.htm"), QByteArray()), QStringLiteral("empty.htm")));
    // Even a zero-length file ends with a 100 percent report.
    EXPECT_EQ(reports.back().percent, 100);
    ASSERT_TRUE(client.MakeDirectory(QStringLiteral("items")));
    // The link made on the server side counts neither as a file nor as a subdirectory in the
    // listing.
    ASSERT_TRUE(QFile::link(server.Root(QStringLiteral("store/empty.htm")),
                            server.Root(QStringLiteral("store/alias"))));

    // The listing of the real server, read into the remote file table.
    const RemoteListing listing = RetrieveRemoteListing(client, QString());
    ASSERT_FALSE(listing.failed) << listing.errorText.toStdString();
    EXPECT_EQ(listing.subdirectoryCount, 1);
    ASSERT_EQ(listing.files.size(), 3u);
    QStringList names;
    for (const RemoteFile& f : listing.files) {
        names << f.name;
        if (f.name == QStringLiteral("my page.htm")) {
            EXPECT_EQ(f.sizeText, QString::number(page.size()));
            const QDateTime modified =
                QFileInfo(server.Root(QStringLiteral("store/my page.htm"))).lastModified();
            // The date column starts with the English month abbreviation of the server file's
            // modification time.
            EXPECT_EQ(f.dateText.left(3), QLocale::c().toString(modified.date(), QStringLiteral("MMM")));
        }
    }
    names.sort();
    EXPECT_EQ(names, QStringList({accented, QStringLiteral("empty.htm"), QStringLiteral("my page.htm")}));
    EXPECT_EQ(Sent(QStringLiteral("STAT")), QStringList({QStringLiteral("STAT /store")}));

    ASSERT_TRUE(client.Delete(QStringLiteral("my page.htm")));
    EXPECT_FALSE(QFile::exists(server.Root(QStringLiteral("store/my page.htm"))));
    // Deleting what is not there fails; the connection goes on.
    EXPECT_FALSE(client.Delete(QStringLiteral("my page.htm")));
    EXPECT_EQ(client.ErrorCode(), kFtpFileUnavailable);
    EXPECT_TRUE(client.Delete(accented));
    EXPECT_FALSE(QFile::exists(server.Root(QStringLiteral("store/") + accented)));
    EXPECT_EQ(Sent(QStringLiteral("USER")).size(), 1);
}

TEST_F(FtpClientTest, AbortStopsTheTransferAndDropsTheConnection) {
    ASSERT_TRUE(client.Connect(Settings()));
    const QString local = LocalFile(QStringLiteral("big.htm"), QByteArray(1 << 20, 'x'));
    // Aborting from the progress handler ends the send mid-transfer with the aborted code.
    client.SetProgressHandler([this](const FtpProgress&) { client.Abort(); });
    EXPECT_FALSE(client.Send(local, QStringLiteral("big.htm")));
    EXPECT_EQ(client.ErrorCode(), kFtpTransferAborted);

    // Outside a transfer, Abort drops the connection; a new one works as before.
    client.SetProgressHandler({});
    client.Abort();
    EXPECT_FALSE(client.Connected());
    // Reset returns the error code to zero so the client can connect again and send the full
    // mebibyte.
    client.Reset();
    EXPECT_EQ(client.ErrorCode(), 0);
    ASSERT_TRUE(client.Connect(Settings()));
    EXPECT_TRUE(client.Send(local, QStringLiteral("big.htm")));
    EXPECT_EQ(QFileInfo(server.Root(QStringLiteral("big.htm"))).size(), 1 << 20);
}

TEST_F(FtpClientTest, RefusesUnusableNamesAndLocalFiles) {
    ASSERT_TRUE(client.Connect(Settings()));
    const QString local = LocalFile(QStringLiteral("a.htm"), "a");
    // Cleared so the check below sees only commands caused by these refused calls.
    commands.clear();
    // A line break would let the rest of the name be read as a second command.
    EXPECT_FALSE(client.Send(local, QStringLiteral("a.htm\r\nDELE victim.htm")));
    EXPECT_EQ(client.ErrorCode(), kFtpInvalidFileName);
    EXPECT_FALSE(client.Delete(QStringLiteral("x\r\nRMD /")));
    EXPECT_EQ(client.ErrorCode(), kFtpInvalidFileName);
    EXPECT_FALSE(client.ChangeDirectory(QStringLiteral("x\nCWD /")));
    EXPECT_EQ(client.ErrorCode(), kFtpInvalidFileName);
    EXPECT_FALSE(client.Send(local, QStringLiteral("sub/a.htm")));
    EXPECT_EQ(client.ErrorCode(), kFtpInvalidFileName);
    EXPECT_TRUE(commands.isEmpty()) << commands.join(u'\n').toStdString();

    // A missing local file gives its own code, and a valid send on the same connection still works
    // afterwards.
    EXPECT_FALSE(client.Send(home.Path(QStringLiteral("local/none.htm")), QStringLiteral("none.htm")));
    EXPECT_EQ(client.ErrorCode(), kFtpCannotOpenLocalFile);
    EXPECT_TRUE(client.Send(local, QStringLiteral("a.htm")));
}

TEST_F(FtpClientTest, SiteChmodSetsPermissions) {
    ASSERT_TRUE(client.Connect(Settings()));
    ASSERT_TRUE(client.MakeDirectory(QStringLiteral("cgi-bin")));
    ASSERT_TRUE(client.ChangeDirectory(QStringLiteral("cgi-bin")));
    ASSERT_TRUE(client.Send(LocalFile(QStringLiteral("stmill.pl"), "#!/usr/bin/perl\n"),
                            QStringLiteral("stmill.pl")));

    struct stat st {};
    // Site accepts the command with or without a leading site word. The mode is applied to the
    // file in the current directory, and a dot means that directory itself.
    ASSERT_TRUE(client.Site(QStringLiteral("site chmod 755 stmill.pl")))
        << client.ErrorDetail().toStdString();
    ASSERT_EQ(::stat(server.Root(QStringLiteral("cgi-bin/stmill.pl")).toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_TRUE(client.Site(QStringLiteral("chmod 733 .")));
    ASSERT_EQ(::stat(server.Root(QStringLiteral("cgi-bin")).toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0733u);

    // A missing file or an unknown SITE command fails with a code set, yet later commands still
    // run on the same login.
    EXPECT_FALSE(client.Site(QStringLiteral("site chmod 755 missing.pl")));
    EXPECT_NE(client.ErrorCode(), 0);
    EXPECT_FALSE(client.Site(QStringLiteral("site nonsense")));
    EXPECT_NE(client.ErrorCode(), 0);
    EXPECT_TRUE(client.Site(QStringLiteral("site chmod 700 stmill.pl")));
    EXPECT_EQ(Sent(QStringLiteral("USER")).size(), 1);
}

TEST_F(FtpClientTest, OneConnectionAndOneListPerListing) {
    ASSERT_TRUE(client.Connect(Settings()));
    ASSERT_TRUE(client.ChangeDirectory(QStringLiteral("/")));
    // Each pass makes a directory, sends index.htm into it and lists it. Three passes need one
    // login, three STATs and three STORs, with the file stored under its bare name in the
    // directory just entered.
    for (int i = 0; i < 3; ++i) {
        const QString dir = QStringLiteral("dir") + QString::number(i);
        ASSERT_TRUE(client.MakeDirectory(dir));
        ASSERT_TRUE(client.ChangeDirectory(dir));
        ASSERT_TRUE(client.Send(LocalFile(dir + QStringLiteral(".htm"), "x"), QStringLiteral("index.htm")));
        ASSERT_FALSE(RetrieveRemoteListing(client, QString()).failed);
        ASSERT_TRUE(client.ChangeDirectory(QStringLiteral("..")));
    }
    client.Disconnect();
    EXPECT_EQ(Sent(QStringLiteral("USER")).size(), 1);
    EXPECT_EQ(Sent(QStringLiteral("STAT")).size(), 3);
    // The server's own log confirms a single login.
    EXPECT_EQ(server.LogText().count(QStringLiteral("logged in")), 1) << server.LogText().toStdString();
    // Each file was stored by its name in the directory already entered.
    EXPECT_EQ(Sent(QStringLiteral("STOR")).size(), 3);
    EXPECT_TRUE(QFile::exists(server.Root(QStringLiteral("dir2/index.htm"))));
}

TEST_F(FtpClientTest, PasswordStaysOutOfEveryTrace) {
    ASSERT_TRUE(client.Connect(Settings()));
    // The listing writes the scratch file that is searched below.
    ASSERT_FALSE(RetrieveRemoteListing(client, QString()).failed);
    FtpClient wrong;
    QStringList wrongCommands;
    wrong.SetCommandTrace([&](const QString& line) { wrongCommands << line; });
    FtpSettings bad = Settings();
    bad.password = QStringLiteral("Not-The-Right-One");
    EXPECT_FALSE(wrong.Connect(bad));

    const QString password = server.Options().password;
    // The PASS line is traced with the password masked.
    EXPECT_TRUE(Sent(QStringLiteral("PASS")) == QStringList({QStringLiteral("PASS ****")}));
    // Neither the right nor the wrong password may appear in either command trace, the failed
    // client's error detail, the program log or the listing scratch file.
    for (const QString& text : {commands.join(u'\n'), wrongCommands.join(u'\n'), wrong.ErrorDetail(),
                                test::ReadFileText(shell::App().logFilePath),
                                test::ReadFileText(home.Path() + QStringLiteral("~dirlist.tmp"))}) {
        EXPECT_FALSE(text.contains(password)) << text.toStdString();
        EXPECT_FALSE(text.contains(bad.password)) << text.toStdString();
    }
}

TEST_F(FtpClientTest, ConnectionFailures) {
    FtpSettings wrongPassword = Settings();
    wrongPassword.password = QStringLiteral("wrong");
    // A refused password or user gives the login code and leaves no connection, so later directory
    // calls fail.
    EXPECT_FALSE(client.Connect(wrongPassword));
    EXPECT_EQ(client.ErrorCode(), kFtpCannotLogin);
    EXPECT_FALSE(client.Connected());
    EXPECT_FALSE(client.ChangeDirectory(QStringLiteral("/")));

    FtpSettings wrongUser = Settings();
    wrongUser.userName = QStringLiteral("somebody");
    EXPECT_FALSE(client.Connect(wrongUser));
    EXPECT_EQ(client.ErrorCode(), kFtpCannotLogin);

    // The host text is checked before anything goes on the network.
    FtpSettings badHost = Settings();
    // Bad host texts fail with the host code before any connection is tried.
    for (const char* host : {"127.0.0.1:port", "user@127.0.0.1", "127.0.0.1/x", ""}) {
        badHost.host = QString::fromUtf8(host);
        EXPECT_FALSE(client.Connect(badHost)) << host;
        EXPECT_EQ(client.ErrorCode(), kFtpInvalidHostname) << host;
    }

    // Nothing listens on port 1.
    FtpSettings closed = Settings();
    closed.host = QStringLiteral("127.0.0.1:1");
    EXPECT_FALSE(client.Connect(closed));
    EXPECT_EQ(client.ErrorCode(), kFtpCannotConnect);

    // The port given apart from the host text.
    FtpSettings separatePort = Settings();
    separatePort.host = QStringLiteral("127.0.0.1");
    separatePort.port = server.Port();
    // With no port in the host text, the separate port field is used.
    ASSERT_TRUE(client.Connect(separatePort)) << client.ErrorDetail().toStdString();
    EXPECT_EQ(client.Pwd(), QStringLiteral("/"));
}

class FtpClientNoPwdTest : public FtpClientTest {
protected:
    FtpClientNoPwdTest() : FtpClientTest(NoPwd()) {}
    static FtpServerOptions NoPwd() {
        FtpServerOptions o;
        o.rejectPwd = true;
        return o;
    }
};

TEST_F(FtpClientNoPwdTest, ServerWithoutPwdFailsPwd) {
    ASSERT_TRUE(client.Connect(Settings())) << client.ErrorDetail().toStdString();
    // A server that refuses PWD still allows the login; only Pwd comes back empty with an error
    // set.
    EXPECT_TRUE(client.Pwd().isEmpty());
    EXPECT_NE(client.ErrorCode(), 0);
}

class FtpClientTlsTest : public FtpClientTest {
protected:
    FtpClientTlsTest() : FtpClientTest(Tls()) {}
    static FtpServerOptions Tls() {
        FtpServerOptions o;
        o.tls = true;
        return o;
    }
};

TEST_F(FtpClientTlsTest, UsesTlsWhenOfferedAndChecksTheCertificate) {
    FtpSettings settings = Settings();
    // The test server's CA file must be trusted for the TLS handshake to succeed.
    settings.caFile = server.CaFile();
    ASSERT_TRUE(client.Connect(settings)) << client.ErrorDetail().toStdString();
    ASSERT_TRUE(client.Send(LocalFile(QStringLiteral("index.htm"), "<html>"), QStringLiteral("index.htm")))
        << client.ErrorDetail().toStdString() << commands.join(u'\n').toStdString();
    const RemoteListing listing = RetrieveRemoteListing(client, QString());
    ASSERT_FALSE(listing.failed) << listing.errorText.toStdString();
    ASSERT_EQ(listing.files.size(), 1u);
    EXPECT_EQ(test::ReadFileText(server.Root(QStringLiteral("index.htm"))), QStringLiteral("<html>"));
    // Control and data connections were both protected, before the login.
    ASSERT_FALSE(Sent(QStringLiteral("AUTH")).isEmpty());
    // AUTH must precede the login so that the user name and password travel encrypted.
    EXPECT_LT(commands.indexOf(Sent(QStringLiteral("AUTH")).first()),
              commands.indexOf(QStringLiteral("USER merchant")));
    // PROT P is sent once per session even though both a send and a listing opened data
    // connections.
    EXPECT_EQ(Sent(QStringLiteral("PROT")), QStringList({QStringLiteral("PROT P")}));

    // Required works as well.
    settings.tls = FtpTls::Required;
    // The same client connects again under Required, reusing the CA file.
    ASSERT_TRUE(client.Connect(settings)) << client.ErrorDetail().toStdString();

    // Without the server's certificate among the trusted ones the connection is
    // refused, not quietly made without TLS.
    FtpSettings untrusted = Settings();
    // Without the CA file, the default setting fails to connect rather than falling back to plain
    // FTP.
    EXPECT_FALSE(client.Connect(untrusted));
    EXPECT_EQ(client.ErrorCode(), kFtpCannotConnect);
}

TEST_F(FtpClientTest, RequiredTlsRefusesAPlainServer) {
    FtpSettings settings = Settings();
    settings.tls = FtpTls::Required;
    // Required against a server without TLS fails before any USER is sent.
    EXPECT_FALSE(client.Connect(settings));
    EXPECT_EQ(client.ErrorCode(), kFtpCannotConnect);
    EXPECT_TRUE(Sent(QStringLiteral("USER")).isEmpty());
    // The default falls back to plain FTP for a server without TLS.
    settings.tls = FtpTls::WhenOffered;
    EXPECT_TRUE(client.Connect(settings)) << client.ErrorDetail().toStdString();
}

class FtpClientTlsOnlyTest : public FtpClientTest {
protected:
    FtpClientTlsOnlyTest() : FtpClientTest(TlsOnly()) {}
    static FtpServerOptions TlsOnly() {
        FtpServerOptions o;
        o.tls = true;
        o.tlsRequired = true;
        return o;
    }
};

TEST_F(FtpClientTlsOnlyTest, TlsOffSpeaksPlainFtp) {
    FtpSettings settings = Settings();
    settings.caFile = server.CaFile();
    // Off sends no AUTH, so a server that demands TLS refuses the session. WhenOffered then
    // negotiates TLS and succeeds.
    settings.tls = FtpTls::Off;
    EXPECT_FALSE(client.Connect(settings));
    EXPECT_TRUE(Sent(QStringLiteral("AUTH")).isEmpty());
    settings.tls = FtpTls::WhenOffered;
    EXPECT_TRUE(client.Connect(settings)) << client.ErrorDetail().toStdString();
}

} // namespace
} // namespace storemill::publish
