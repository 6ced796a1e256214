/*
 * Runs the Python SFTP server for one test as a child process that serves a temporary directory's
 * "root" folder. The constructor creates that folder and the home folder under it. It then
 * generates an ed25519 host key and, when client keys are accepted, a client key whose ".pub"
 * becomes authorized_keys, and starts the server on port 0. Start learns the port the system chose
 * from the server's first "PORT n" output line, and Restart reuses that port. Failures are stored
 * in m_problem instead of thrown, so the fixture reports them through Started() and Problem().
 */
#include "SftpTestServer.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

namespace storemill::test {

namespace {

// Upper bound, in milliseconds, for each wait: ssh-keygen, python3 starting, the first output
// line, and process exit.
constexpr int kStartMs = 30000;

} // namespace

SftpTestServer::SftpTestServer(SftpServerOptions options) : m_options(std::move(options)) {
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("root"))) {
        m_problem = QStringLiteral("no temporary directory");
        return;
    }
    // "/home/shop" becomes mkpath("home/shop") under root. mid(1) drops the leading slash so the
    // path stays relative.
    if (m_options.home != u"/")
        QDir(Root()).mkpath(m_options.home.mid(1));
    // Any early return leaves m_port at 0, so Started() is false and Problem() gives the reason.
    if (!MakeKey(m_dir.filePath(QStringLiteral("host_key")), QStringLiteral("ed25519")))
        return;
    if (m_options.acceptClientKey) {
        if (!MakeKey(ClientKeyFile(), QStringLiteral("ed25519")))
            return;
        QFile::copy(ClientKeyFile() + QStringLiteral(".pub"),
                    m_dir.filePath(QStringLiteral("authorized_keys")));
    }
    // Port 0 lets the system choose a free port, which Start reads back.
    Start(0);
}

SftpTestServer::~SftpTestServer() {
    Kill();
}

bool SftpTestServer::MakeKey(const QString& file, const QString& type) {
    // Removes the old pair first, since ssh-keygen would otherwise stop to ask about overwriting
    // the existing file.
    QFile::remove(file);
    QFile::remove(file + QStringLiteral(".pub"));
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"),
                 {QStringLiteral("-q"), QStringLiteral("-t"), type, QStringLiteral("-N"), QString(),
                  QStringLiteral("-C"), QStringLiteral("storemill-test"), QStringLiteral("-f"), file});
    // Fails on a timeout, a crash or a nonzero exit, and keeps ssh-keygen's stderr as the reason.
    if (!keygen.waitForFinished(kStartMs) || keygen.exitStatus() != QProcess::NormalExit ||
        keygen.exitCode() != 0) {
        m_problem = QStringLiteral("ssh-keygen could not make a key: ") +
                    QString::fromUtf8(keygen.readAllStandardError()) + keygen.errorString();
        return false;
    }
    return true;
}

bool SftpTestServer::Start(int port) {
    QStringList args = {QStringLiteral("-W"),
                        QStringLiteral("ignore"),
                        QStringLiteral(STOREMILL_SOURCE_DIR "/tests/publish/sftp_server.py"),
                        QStringLiteral("--root"),
                        Root(),
                        QStringLiteral("--home"),
                        m_options.home,
                        QStringLiteral("--user"),
                        m_options.user,
                        QStringLiteral("--host-key"),
                        m_dir.filePath(QStringLiteral("host_key")),
                        QStringLiteral("--port"),
                        QString::number(port),
                        QStringLiteral("--log"),
                        m_dir.filePath(QStringLiteral("server.log"))};
    if (m_options.acceptClientKey)
        args << QStringLiteral("--authorized-keys") << m_dir.filePath(QStringLiteral("authorized_keys"));
    if (m_options.homeOnly)
        args << QStringLiteral("--home-only");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password reaches the server through its environment rather than its arguments. An empty
    // value is what turns off password logins.
    env.insert(QStringLiteral("SFTP_TEST_PASSWORD"), m_options.password);
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(kStartMs)) {
        m_problem = QStringLiteral("python3 did not start: ") + m_process.errorString();
        return false;
    }
    QByteArray output;
    // Reads stdout until a whole first line has arrived. A timeout or an early exit ends the wait
    // with stderr as the problem.
    while (!output.contains('\n')) {
        if (!m_process.waitForReadyRead(kStartMs)) {
            m_problem = QStringLiteral("the SFTP server did not come up: ") +
                        QString::fromUtf8(m_process.readAllStandardError());
            return false;
        }
        output += m_process.readAllStandardOutput();
    }
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    // "PORT 40123" gives 40123. Any other first line gives 0 and is reported with the whole
    // output.
    m_port = line.startsWith("PORT ") ? line.mid(5).toInt() : 0;
    if (m_port <= 0) {
        m_problem = QStringLiteral("unexpected launcher output: ") + QString::fromUtf8(output);
        return false;
    }
    return true;
}

void SftpTestServer::Kill() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Waits for the exit so the process is gone before a Restart tries the same port.
        m_process.waitForFinished(kStartMs);
    }
}

bool SftpTestServer::Restart() {
    Kill();
    // The port can stay taken for a moment by the connections the kill cut.
    const int port = m_port;
    // Up to 40 tries on the old port, 250 ms apart, and each failed process is reaped before the
    // next try.
    for (int attempt = 0; attempt < 40; ++attempt) {
        if (Start(port))
            return true;
        m_process.waitForFinished(kStartMs);
        QThread::msleep(250);
    }
    return false;
}

bool SftpTestServer::NewHostKey() {
    // Overwrites host_key and its ".pub". A running server keeps the old key until it restarts.
    return MakeKey(m_dir.filePath(QStringLiteral("host_key")), QStringLiteral("ed25519"));
}

QString SftpTestServer::Address() const {
    return QStringLiteral("127.0.0.1:") + QString::number(m_port);
}

QString SftpTestServer::Root(const QString& relative) const {
    const QString root = m_dir.filePath(QStringLiteral("root"));
    return relative.isEmpty() ? root : root + u'/' + relative;
}

QString SftpTestServer::LogText() const {
    return ReadFileText(m_dir.filePath(QStringLiteral("server.log")));
}

QString SftpTestServer::KnownHostsLine() const {
    const QStringList words =
        ReadFileText(m_dir.filePath(QStringLiteral("host_key.pub"))).split(u' ', Qt::SkipEmptyParts);
    return QStringLiteral("[127.0.0.1]:") + QString::number(m_port) + u' ' + words.value(0) + u' ' +
           words.value(1).trimmed();
}

QString SftpTestServer::WriteKnownHosts(const QString& file) const {
    // Creates the parent folder, such as HOME/.ssh, then replaces the file's contents with the
    // single line.
    QDir().mkpath(file.left(file.lastIndexOf(u'/')));
    WriteFileText(file, KnownHostsLine().toUtf8() + '\n');
    return file;
}

QString SftpTestServer::ClientKeyFile() const {
    return m_dir.filePath(QStringLiteral("client_key"));
}

} // namespace storemill::test
