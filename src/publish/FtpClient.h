#pragma once

#include "RemoteListing.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The connection of a publish session item: one FTP control connection, or one
// SSH session with SFTP, kept open from Connect to Disconnect and spoken
// through libcurl. Every operation sets an error code (0, or one of
// 22001..22053, see FtpErrors.h) and answers whether it succeeded, whatever the
// protocol. Files are sent in binary mode, so that remote sizes equal local ones.
namespace storemill::publish {

enum class FtpProtocol {
    Ftp,  // FTP, with TLS as FtpTls says
    Sftp, // SSH file transfer: host key checked against known_hosts, password or key login
};

// The default port of a protocol: 21 or 22.
int DefaultPort(FtpProtocol protocol);

// What the SSH server's host key is to the known_hosts file.
enum class HostKeyStatus {
    Unknown, // no key for this host and port
    Changed, // a different key of the same type is recorded: never accepted
};

struct HostKeyQuestion {
    HostKeyStatus status = HostKeyStatus::Unknown;
    QString host;           // as known_hosts names it: "name", or "[name]:port" for other ports than 22
    QString keyType;        // "ssh-ed25519", "ssh-rsa", "ecdsa-sha2-nistp256", ...
    QString fingerprint;    // "SHA256:" and the base64 of the key's SHA-256, as ssh shows it
    QString knownHostsLine; // the line that accepting adds to known_hosts
    QString knownHostsFile;
};

enum class FtpTls {
    WhenOffered, // explicit TLS (AUTH TLS) when the server offers it, plain FTP otherwise
    Required,    // refuse servers that do not offer TLS
    Off,         // plain FTP, for servers whose TLS is broken
};

struct FtpSettings {
    QString host; // "name", "name:port", "[IPv6]" or "[IPv6]:port", as the merchant typed it
    QString userName;
    QString password;        // handed to libcurl alone: never logged, traced or put into a URL
    int port = 21;           // when the host text names none
    int timeoutSeconds = 60; // connecting, each server reply, and a stalled transfer
    FtpTls tls = FtpTls::WhenOffered;
    QString caFile; // trusted certificates (PEM) instead of the system's; empty: the system's
    FtpProtocol protocol = FtpProtocol::Ftp;
    // SFTP only. The private key to log in with; empty: the first of
    // ~/.ssh/id_ed25519, id_ecdsa, id_rsa that exists. An SSH agent
    // (SSH_AUTH_SOCK) is tried too, then the password.
    QString privateKeyFile;
    // SFTP only. The known_hosts file host keys are checked against; empty:
    // ~/.ssh/known_hosts.
    QString knownHostsFile;
    // SFTP only. Asked about an unknown host key: true accepts it, and the
    // client then adds it to the known_hosts file. Not set: unknown hosts are
    // refused. A changed key is refused without asking.
    std::function<bool(const HostKeyQuestion&)> acceptUnknownHost;
};

struct FtpProgress {
    qint64 bytesSent = 0;
    qint64 length = 0;
    int percent = 0; // 0..100
};
// The progress of a file of length bytes of which bytesSent went; an empty
// file is done at once.
FtpProgress ProgressOf(qint64 bytesSent, qint64 length);

struct FtpAddress {
    QString host; // without brackets
    int port = 21;
};

// The suffix of the temporary name an SFTP upload is written under.
inline constexpr const char* kSftpPartSuffix = ".stmill-part";

// Splits the server text into host and port: "name:port", "[IPv6]:port", or
// without a port the default. A bare IPv6 literal (several colons) has no port.
// Nothing for an empty host, a bad port, or characters that would change what
// the address means (blanks, "/", "\", "@", "?", "#", "%", control characters).
std::optional<FtpAddress> ParseFtpAddress(const QString& text, int defaultPort);

// Whether text can go into an FTP command line: no CR, LF or NUL.
bool IsFtpCommandSafe(const QString& text);

// The directory that `name` leads to from `current`, with a trailing "/": a
// name beginning with "/" starts at the root; "." and ".." are resolved.
QString ResolveRemoteDirectory(const QString& current, const QString& name);

class FtpClient final : public ListingSource {
public:
    FtpClient();
    ~FtpClient() override;
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Connects and logs in (an open connection is closed first). Answers the
    // connected state: false means the connection failed, see ErrorCode().
    // A parked connection with the same settings is taken up again instead,
    // in its login directory, without a word to the server.
    bool Connect(const FtpSettings& settings);
    bool Connected() const;
    // Whether the connection is encrypted: SFTP, or FTP after the server took
    // "AUTH TLS".
    bool Encrypted() const;
    // Logs out and closes the connection.
    void Disconnect();
    // Ends the use of the connection like Disconnect, but keeps it logged in
    // for the next Connect with the same settings. Disconnect and Abort close it.
    void Park();
    // Asks the operation under way to stop as soon as it can; safe from
    // another thread. The operation fails with 22029.
    void Interrupt();
    // Makes a directory that another connection of the session entered or
    // created the current one (an absolute path), without asking the server.
    void EnterProvenDirectory(const QString& path);
    // Stops the transfer under way (when called from the progress handler);
    // otherwise drops the connection without waiting long for the server.
    void Abort();
    // Clears the error code and any pending abort; the connection stays as it is.
    void Reset();

    int ErrorCode() const override;
    void ClearError();
    // libcurl's wording of the last failure with the server's reply code, for
    // the log; never holds the password.
    QString ErrorDetail() const;
    // The last Connect refused the SSH server's host key (unknown and not
    // accepted, or changed): HostKeyProblem() words it for the log.
    bool HostKeyRefused() const;
    QString HostKeyProblem() const;

    // The current remote directory as the server names it ("/", "/home/shop"):
    // right after Connect the login directory. Empty on failure.
    QString Pwd();
    // Enters a directory, relative to the current one or absolute. 22049 when
    // it cannot be entered; the current directory is then unchanged.
    bool ChangeDirectory(const QString& name);
    bool MakeDirectory(const QString& name);
    // Deletes a file of the current directory.
    bool Delete(const QString& name);
    // Sends "SITE ..." in the current directory; the command may be given with
    // or without its leading "site". Over SFTP only "site chmod MODE NAME" is
    // known (NAME "." is the current directory); others fail with 22045.
    bool Site(const QString& command);
    // Stores the local file in the current directory under remoteName,
    // reporting progress to the progress handler. Over SFTP the file is written
    // under a temporary name (remoteName + kSftpPartSuffix) and renamed into
    // place once complete, so that nobody reads a half-written file; SFTP's
    // rename replaces nothing, so a file of that name is removed just before,
    // unless mayExist says that the directory's listing had none.
    bool Send(const QString& localPath, const QString& remoteName, bool mayExist = true);
    void SetProgressHandler(std::function<void(const FtpProgress&)> handler);

    // A full listing of the current directory, read as ListingSource says:
    // over the control connection (STAT) when the server allows it and the
    // listing is expected to fit in the replies of one command, else LIST.
    bool OpenListing() override;
    // About how many entries the next listing holds; 0: not known.
    void ExpectListingOf(int entries);
    QString ReadListing() override;
    void CloseListing() override;

    // Every command line sent to the server, the password replaced by "****";
    // for diagnostics and tests. An empty function turns it off.
    void SetCommandTrace(std::function<void(const QString&)> trace);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace storemill::publish
