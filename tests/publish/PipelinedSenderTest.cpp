/*
 * Drives PipelinedSender against a real local FTP server from FtpTestServer, one server per test.
 * The fixture starts the server, makes a "my store" directory in its root and records each command
 * line the sender traces; Send carries one transfer through Begin, an optional AskAhead and End.
 * The tests check that replies stay matched to their files when the next data connection is asked
 * for early, that a login is reused for equal settings and a refused one reported, that a
 * connection the server dropped is opened afresh, and how the sender falls back from EPSV to PASV
 * or gives up without passive mode.
 */
#include "publish/PipelinedSender.h"
#include "FtpTestServer.h"
#include "publish/FtpErrors.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace storemill::publish {
namespace {

using test::FtpServerOptions;
using test::FtpTestServer;
using Outcome = PipelinedSender::Outcome;

// Yields "(none)" for a file that cannot be opened, so a missing upload shows as a mismatch
// instead of as empty bytes, which would equal an expected empty file.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

class PipelinedSenderTest : public ::testing::Test {
protected:
    // Derived fixtures pass their options here because the server starts in the fixture's
    // constructor, before SetUp runs.
    explicit PipelinedSenderTest(FtpServerOptions options = {}) : server(std::move(options)) {}

    void SetUp() override {
        // Every test needs a running server; the assertion ends the test at once if it did not
        // start.
        ASSERT_TRUE(server.Started()) << server.Problem().toStdString();
        ASSERT_TRUE(QDir().mkpath(server.Root(QStringLiteral("my store"))));
        // The trace gathers lines as the sender writes them, so tests can count commands and check
        // that the password was masked.
        sender.SetCommandTrace([this](const QString& line) { commands << line; });
    }

    FtpSettings Settings() const { return server.ClientSettings(); }

    QString LocalFile(const QString& name, const QByteArray& bytes) {
        const QString path = home.Path(QStringLiteral("local/") + name);
        test::WriteFileText(path, bytes);
        return path;
    }

    // Sends a file to the end, asking for the next file's data connection
    // while the last reply is on its way when askAhead.
    Outcome Send(const QString& localPath, const QString& remoteName, bool askAhead) {
        // Any outcome other than Pending is already final, such as a rejected name or a missing
        // local file, and End is not called for it.
        Outcome outcome = sender.Begin(localPath, remoteName);
        if (outcome != Outcome::Pending)
            return outcome;
        // AskAhead requests the next data connection while this file's last reply is still on its
        // way; End must still collect that reply for this file.
        if (askAhead)
            sender.AskAhead();
        return sender.End();
    }

    test::TempHome home;
    FtpTestServer server;
    PipelinedSender sender;
    QStringList commands;
};

TEST_F(PipelinedSenderTest, EveryReplyMeetsItsFileWhenTheNextTransferIsAskedEarly) {
    // A directory where a file should go: its STOR is refused.
    ASSERT_TRUE(QDir().mkpath(server.Root(QStringLiteral("my store/taken.htm"))));
    // 300 KiB of varying bytes, large enough that the transfer spans many writes and a lost or
    // shifted byte would show in the comparison.
    QByteArray big(300 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    struct Case {
        const char* remote;
        QByteArray bytes; // empty with !local: no local file
        bool local;
        Outcome outcome;
        int code;
    };
    // The cases mix accepted files, a server refusal, a missing local file, an empty file and two
    // names the sender rejects itself, one with CR LF that could carry a second command and one
    // with a slash that would leave the directory, so each kind of reply follows a pipelined
    // request.
    const Case cases[] = {
        {"index.htm", "<HTML>index</HTML>\r\n", true, Outcome::Sent, kFtpOk},
        {"taken.htm", "<HTML>taken</HTML>", true, Outcome::Failed, kFtpFileUnavailable},
        {"photo.jpg", big, true, Outcome::Sent, kFtpOk},
        {"missing.htm", {}, false, Outcome::Failed, kFtpCannotOpenLocalFile},
        {"empty.txt", {}, true, Outcome::Sent, kFtpOk},
        {"bad\r\nDELE index.htm", "x", true, Outcome::Failed, kFtpInvalidFileName},
        {"a/b.htm", "x", true, Outcome::Failed, kFtpInvalidFileName},
        {"last.htm", "<HTML>last</HTML>", true, Outcome::Sent, kFtpOk},
    };
    ASSERT_TRUE(sender.Connect(Settings())) << sender.ErrorDetail().toStdString();
    sender.EnterDirectory(QStringLiteral("/my store"));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.remote);
        const QString remote = QString::fromUtf8(c.remote);
        // The missing-file case points at a path that is never written.
        const QString local = c.local ? LocalFile(QStringLiteral("f%1").arg(i), c.bytes)
                                      : home.Path(QStringLiteral("local/none"));
        // Every file but the last asks ahead for its successor's data connection.
        EXPECT_EQ(Send(local, remote, i + 1 < std::size(cases)), c.outcome);
        // The error code is checked on successes too, so a code left over from a failed file would
        // fail the next case.
        EXPECT_EQ(sender.ErrorCode(), c.code) << sender.ErrorDetail().toStdString();
        if (c.outcome == Outcome::Sent) {
            EXPECT_EQ(Bytes(server.Root(QStringLiteral("my store/") + remote)), c.bytes);
        }
        // Neither a server refusal nor a name rejected locally may drop the control connection.
        EXPECT_TRUE(sender.Connected());
    }
    EXPECT_TRUE(QFile::exists(server.Root(QStringLiteral("my store/index.htm"))));
    // Nothing but the files that were sent arrived, and only in the directory.
    QStringList arrived = QDir(server.Root(QStringLiteral("my store"))).entryList(QDir::Files);
    arrived.sort();
    EXPECT_EQ(arrived, QStringList({QStringLiteral("empty.txt"), QStringLiteral("index.htm"),
                                    QStringLiteral("last.htm"), QStringLiteral("photo.jpg")}));
    // No files arrived at the top of the root, so the rejected names left nothing outside the
    // directory.
    EXPECT_TRUE(QDir(server.Root()).entryList(QDir::Files).isEmpty());

    // The last data connection asked ahead is answered before the goodbye.
    EXPECT_TRUE(sender.Settle());
    sender.Disconnect();
    EXPECT_FALSE(sender.Connected());
    const QString trace = commands.join(u'\n');
    // The trace shows a masked PASS line, never the real password.
    EXPECT_FALSE(trace.contains(server.Options().password));
    EXPECT_TRUE(commands.contains(QStringLiteral("PASS ****")));
    // A single CWD for the whole run: the directory is entered once and kept across all eight
    // files.
    EXPECT_EQ(commands.count(QStringLiteral("CWD /my store")), 1);
    EXPECT_TRUE(commands.contains(QStringLiteral("TYPE I")));
    // No DELE anywhere shows the CR LF name never reached the server as an extra command.
    EXPECT_FALSE(trace.contains(QStringLiteral("DELE")));
}

TEST_F(PipelinedSenderTest, LoginFailuresAndConnectionsKeptForTheSameSettings) {
    // A wrong password is a login error and not Unsupported, so the caller must not hand it on to
    // libcurl.
    FtpSettings wrong = Settings();
    wrong.password = QStringLiteral("not-it");
    EXPECT_FALSE(sender.Connect(wrong));
    EXPECT_EQ(sender.ErrorCode(), kFtpCannotLogin);
    EXPECT_FALSE(sender.Unsupported());
    EXPECT_FALSE(commands.join(u'\n').contains(QStringLiteral("not-it")));

    FtpSettings tls = Settings();
    // Required TLS is not handled by this sender; Unsupported tells the caller to use libcurl
    // instead.
    tls.tls = FtpTls::Required;
    EXPECT_FALSE(sender.Connect(tls));
    EXPECT_TRUE(sender.Unsupported()); // left to libcurl

    commands.clear();
    ASSERT_TRUE(sender.Connect(Settings()));
    // Connecting again with equal settings keeps the existing connection, hence a single USER
    // line.
    ASSERT_TRUE(sender.Connect(Settings()));
    EXPECT_EQ(commands.count(QStringLiteral("USER merchant")), 1);

    // A directory another connection entered but this one cannot: the file
    // is left for libcurl, which says why.
    sender.EnterDirectory(QStringLiteral("/gone"));
    EXPECT_EQ(Send(LocalFile(QStringLiteral("x"), "x"), QStringLiteral("x.htm"), false),
              Outcome::Unsupported);
    // After an Unsupported outcome the connection is dropped.
    EXPECT_FALSE(sender.Connected());
}

class PipelinedSenderIdleTest : public PipelinedSenderTest {
protected:
    // A one-second idle limit lets the test outlast the server's patience with a short sleep.
    PipelinedSenderIdleTest() : PipelinedSenderTest({.idleTimeoutSeconds = 1}) {}
};

TEST_F(PipelinedSenderIdleTest, AConnectionTheServerClosedWhileKeptIsOpenedAfresh) {
    ASSERT_TRUE(sender.Connect(Settings()));
    sender.EnterDirectory(QStringLiteral("/my store"));
    ASSERT_EQ(Send(LocalFile(QStringLiteral("one"), "1"), QStringLiteral("one.htm"), false), Outcome::Sent);
    // Kept for the next directory, past the server's patience.
    QThread::msleep(1600);
    ASSERT_TRUE(sender.Connect(Settings())) << sender.ErrorDetail().toStdString();
    sender.EnterDirectory(QStringLiteral("/my store"));
    EXPECT_EQ(Send(LocalFile(QStringLiteral("two"), "2"), QStringLiteral("two.htm"), false), Outcome::Sent)
        << sender.ErrorDetail().toStdString();
    EXPECT_EQ(Bytes(server.Root(QStringLiteral("my store/two.htm"))), QByteArray("2"));
    // Two USER lines: the second Connect found the kept connection closed and logged in again.
    EXPECT_EQ(commands.count(QStringLiteral("USER merchant")), 2);
}

class PipelinedSenderWithoutEpsvTest : public PipelinedSenderTest {
protected:
    PipelinedSenderWithoutEpsvTest() : PipelinedSenderTest({.rejectEpsv = true}) {}
};

TEST_F(PipelinedSenderWithoutEpsvTest, FallsBackToPasvAndKeepsToIt) {
    ASSERT_TRUE(sender.Connect(Settings()));
    sender.EnterDirectory(QStringLiteral("/my store"));
    // Each send also asks ahead, so the fallback has to serve the early requests as well.
    for (const char* name : {"one.htm", "two.htm", "three.htm"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Send(LocalFile(QString::fromUtf8(name), name), QString::fromUtf8(name), true),
                  Outcome::Sent)
            << sender.ErrorDetail().toStdString();
        EXPECT_EQ(Bytes(server.Root(QStringLiteral("my store/") + QString::fromUtf8(name))),
                  QByteArray(name));
    }
    EXPECT_TRUE(sender.Settle());
    // EPSV is tried once and, after its refusal, never again; the four PASV are the three files
    // plus the connection asked ahead after the last, which Settle answers.
    EXPECT_EQ(commands.count(QStringLiteral("EPSV")), 1) << commands.join(u'\n').toStdString();
    EXPECT_EQ(commands.count(QStringLiteral("PASV")), 4);
}

class PipelinedSenderWithoutPassiveTest : public PipelinedSenderTest {
protected:
    PipelinedSenderWithoutPassiveTest() : PipelinedSenderTest({.rejectEpsv = true, .rejectPasv = true}) {}
};

TEST_F(PipelinedSenderWithoutPassiveTest, AServerWithoutPassiveModeIsUnsupported) {
    ASSERT_TRUE(sender.Connect(Settings()));
    sender.EnterDirectory(QStringLiteral("/my store"));
    EXPECT_EQ(Send(LocalFile(QStringLiteral("one"), "1"), QStringLiteral("one.htm"), false),
              Outcome::Unsupported);
    // No bytes are stored, the connection is closed and the sender reports Unsupported so the file
    // is left for libcurl.
    EXPECT_TRUE(sender.Unsupported());
    EXPECT_FALSE(sender.Connected());
    EXPECT_FALSE(QFile::exists(server.Root(QStringLiteral("my store/one.htm"))));
}

} // namespace
} // namespace storemill::publish
