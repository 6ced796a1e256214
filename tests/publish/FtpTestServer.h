#pragma once

#include "publish/FtpClient.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real FTP server (Debian's pyftpdlib) on 127.0.0.1 and a port of the
// system's choosing, serving a fresh temporary directory for one test.
namespace storemill::test {

struct FtpServerOptions {
    QString user = QStringLiteral("merchant");
    QString password = QStringLiteral("Op3n-Sesame!");
    bool tls = false;           // offer explicit TLS with a self-signed certificate for 127.0.0.1
    bool tlsRequired = false;   // refuse logins that do not use TLS
    bool rejectPwd = false;     // answer PWD as an unknown command
    bool rejectStat = false;    // answer STAT as an unknown command (listings only by LIST)
    bool rejectEpsv = false;    // answer EPSV as an unknown command (passive mode only by PASV)
    bool rejectPasv = false;    // answer PASV as an unknown command
    int idleTimeoutSeconds = 0; // close control connections idle this long; 0: the default
};

class FtpTestServer {
public:
    explicit FtpTestServer(FtpServerOptions options = {});
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    // False when the server could not be started; Problem() says why.
    bool Started() const { return m_port > 0; }
    QString Problem() const { return m_problem; }
    int Port() const { return m_port; }
    // "127.0.0.1:<port>", the server address as a merchant would type it.
    QString Address() const;
    const FtpServerOptions& Options() const { return m_options; }
    // Settings that log in to this server as its user, over plain FTP.
    publish::FtpSettings ClientSettings() const;
    // The directory the server serves as "/".
    QString Root(const QString& relative = QString()) const;
    // The certificate clients trust for this server (TLS servers only).
    QString CaFile() const;
    // The server's own log: logins, created directories, stored and deleted files.
    QString LogText() const;

private:
    bool MakeCertificate();

    FtpServerOptions m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_problem;
};

} // namespace storemill::test
