/*
 * Starts a Python FTP server as a child process for one test, serving a "root" folder inside a
 * fresh temporary directory, and reports the port it listens on or why it could not start. The
 * constructor builds the launcher's arguments from the options, makes a self-signed certificate
 * first when TLS is wanted, passes the password through the environment, then blocks until the
 * launcher prints its port. Every failure leaves m_port at zero and fills m_problem, so Started()
 * is false and Problem() explains it. The destructor kills the process, and the other methods only
 * compose paths, addresses and settings from the directory and port.
 */
#include "FtpTestServer.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace storemill::test {

namespace {

// Generous limits for a slow machine; a healthy start takes a fraction of a second.
constexpr int kStartMs = 30000;

} // namespace

// Each early return leaves m_port at 0, which Started() reads as failure; later steps run only
// after the earlier ones succeeded.
FtpTestServer::FtpTestServer(FtpServerOptions options) : m_options(std::move(options)) {
    // The served root must exist before the server is told to use it; an invalid QTemporaryDir has
    // no path to serve at all.
    if (!m_dir.isValid() || !QDir(m_dir.path()).mkpath(QStringLiteral("root"))) {
        m_problem = QStringLiteral("no temporary directory");
        return;
    }
    // The script path is fixed at build time from the source directory macro, so the tests use the
    // launcher from the tree they were built from.
    QStringList args = {QStringLiteral(STOREMILL_SOURCE_DIR "/tests/publish/ftp_server.py"),
                        QStringLiteral("--home"),
                        Root(),
                        QStringLiteral("--user"),
                        m_options.user,
                        QStringLiteral("--log"),
                        m_dir.filePath(QStringLiteral("server.log"))};
    if (m_options.tls) {
        // MakeCertificate fills m_problem itself before returning false, so nothing more is needed
        // here.
        if (!MakeCertificate())
            return;
        // The server loads the combined certificate-and-key file, not cert.pem, which stays for
        // clients to trust.
        args << QStringLiteral("--certfile") << m_dir.filePath(QStringLiteral("server.pem"));
        if (m_options.tlsRequired)
            args << QStringLiteral("--tls-required");
    }
    if (m_options.rejectPwd)
        args << QStringLiteral("--no-pwd");
    if (m_options.rejectStat)
        args << QStringLiteral("--no-stat");
    if (m_options.rejectEpsv)
        args << QStringLiteral("--no-epsv");
    if (m_options.rejectPasv)
        args << QStringLiteral("--no-pasv");
    // Zero or a negative value leaves the flag out, so the server keeps its own idle timeout.
    if (m_options.idleTimeoutSeconds > 0)
        args << QStringLiteral("--idle-timeout") << QString::number(m_options.idleTimeoutSeconds);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes by environment rather than on the command line; the rest of the system
    // environment is kept unchanged.
    env.insert(QStringLiteral("FTP_TEST_PASSWORD"), m_options.password);
    m_process.setProcessEnvironment(env);
    // Separate channels keep standard error apart, so the port line is read from standard output
    // alone and the error text can be quoted on failure.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(kStartMs)) {
        m_problem = QStringLiteral("python3 did not start: ") + m_process.errorString();
        return;
    }
    // The launcher prints "PORT <n>" once the server accepts connections.
    QByteArray output;
    while (!output.contains('\n')) {
        // False on a timeout or when the process exits; in either case standard error usually
        // holds the Python error that is reported.
        if (!m_process.waitForReadyRead(kStartMs)) {
            m_problem = QStringLiteral("the FTP server did not come up: ") +
                        QString::fromUtf8(m_process.readAllStandardError());
            return;
        }
        output += m_process.readAllStandardOutput();
    }
    // Only the first line counts; for "PORT 2121\n", mid(5) gives "2121" and toInt gives 2121.
    const QByteArray line = output.left(output.indexOf('\n')).trimmed();
    if (line.startsWith("PORT "))
        m_port = line.mid(5).toInt();
    // A missing prefix or a non-number leaves m_port at 0, since toInt returns 0 on failure, so
    // the whole output is quoted in the message.
    if (m_port <= 0)
        m_problem = QStringLiteral("unexpected launcher output: ") + QString::fromUtf8(output);
}

FtpTestServer::~FtpTestServer() {
    // Skipped when the start failed or the server already quit; waiting after kill reaps the
    // process before the members, the temporary directory among them, are destroyed.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(kStartMs);
    }
}

QString FtpTestServer::Address() const {
    return QStringLiteral("127.0.0.1:") + QString::number(m_port);
}

publish::FtpSettings FtpTestServer::ClientSettings() const {
    publish::FtpSettings settings;
    settings.host = Address();
    settings.userName = m_options.user;
    settings.password = m_options.password;
    // Only host, user, password and timeout are set here; the other fields keep FtpSettings' own
    // defaults, so tests set TLS themselves where they need it.
    settings.timeoutSeconds = 20;
    return settings;
}

QString FtpTestServer::Root(const QString& relative) const {
    const QString root = m_dir.filePath(QStringLiteral("root"));
    // An empty relative path names the root itself; otherwise it is joined with a slash, e.g. "my
    // store" gives ".../root/my store".
    return relative.isEmpty() ? root : root + u'/' + relative;
}

QString FtpTestServer::CaFile() const {
    // MakeCertificate writes this file, so it exists only for servers started with TLS.
    return m_dir.filePath(QStringLiteral("cert.pem"));
}

QString FtpTestServer::LogText() const {
    // Read on each call, so it shows whatever the server has logged up to that moment.
    return ReadFileText(m_dir.filePath(QStringLiteral("server.log")));
}

bool FtpTestServer::MakeCertificate() {
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                   QStringLiteral("-out"), CaFile()});
    // A timeout, a crash and a non-zero exit code each count as failure.
    if (!openssl.waitForFinished(kStartMs) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        m_problem = QStringLiteral("openssl could not make a certificate: ") +
                    QString::fromUtf8(openssl.readAllStandardError());
        return false;
    }
    // pyftpdlib takes the certificate and its key in one file.
    QFile combined(m_dir.filePath(QStringLiteral("server.pem")));
    if (!combined.open(QIODevice::WriteOnly)) {
        m_problem = QStringLiteral("cannot write server.pem");
        return false;
    }
    // Certificate first, then key, in one PEM file, read back from the two files openssl wrote.
    combined.write(ReadFileText(CaFile()).toUtf8());
    combined.write(ReadFileText(key).toUtf8());
    return true;
}

} // namespace storemill::test
