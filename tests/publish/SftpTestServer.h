#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real SSH server with SFTP (sftp_server.py, on Debian's python3-asyncssh)
// on 127.0.0.1 and a port of the system's choosing, serving a fresh temporary
// directory as "/" for one test. It checks passwords itself (sshd could only
// do so as root) and public keys against its own authorized_keys; its host key
// and the client key it trusts are made for the test, and a private
// known_hosts file stands for the user's.
namespace storemill::test {

struct SftpServerOptions {
    QString user = QStringLiteral("merchant");
    QString password = QStringLiteral("Op3n-Sesame!"); // empty: no password logins
    bool acceptClientKey = false;                      // trust the key ClientKeyFile() names
    QString home = QStringLiteral("/");                // the login's starting folder
    bool homeOnly = false;                             // nothing outside the home folder can be changed
};

class SftpTestServer {
public:
    explicit SftpTestServer(SftpServerOptions options = {});
    ~SftpTestServer();
    SftpTestServer(const SftpTestServer&) = delete;
    SftpTestServer& operator=(const SftpTestServer&) = delete;

    bool Started() const { return m_port > 0 && m_process.state() == QProcess::Running; }
    QString Problem() const { return m_problem; }
    int Port() const { return m_port; }
    // "127.0.0.1:<port>".
    QString Address() const;
    const SftpServerOptions& Options() const { return m_options; }
    QString Root(const QString& relative = QString()) const;
    // The server's log of logins and file operations.
    QString LogText() const;

    // Stops the server at once, as a crash or a dropped line would.
    void Kill();
    // Starts it again on the same port with the same keys.
    bool Restart();
    // Gives the server a new host key (takes effect at the next Restart).
    bool NewHostKey();

    // The known_hosts line for the server's host key.
    QString KnownHostsLine() const;
    // A private known_hosts file that holds the server's key.
    QString WriteKnownHosts(const QString& file) const;
    // A client key (OpenSSH format, no passphrase) and its ".pub".
    QString ClientKeyFile() const;

private:
    bool Start(int port);
    bool MakeKey(const QString& file, const QString& type);

    SftpServerOptions m_options;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_problem;
};

} // namespace storemill::test
