// The only file that speaks to libcurl.
//
// How libcurl's failures become the FTP layer's codes:
//   login refused (CURLE_LOGIN_DENIED, odd PASS reply)          -> 22039
//   host not resolved (CURLE_COULDNT_RESOLVE_HOST), bad host text -> 22005
//   no connection (CURLE_COULDNT_CONNECT), TLS handshake, certificate or
//     "TLS required" failures (CURLE_SSL_*, CURLE_PEER_FAILED_VERIFICATION,
//     CURLE_USE_SSL_FAILED)                                      -> 22008
//   timeouts (CURLE_OPERATION_TIMEDOUT, CURLE_FTP_ACCEPT_TIMEOUT) -> 22020
//   directory not entered (CURLE_REMOTE_ACCESS_DENIED from CWD)  -> 22049
//   a refused MKD, DELE or SITE (CURLE_QUOTE_ERROR) and a refused STOR
//     (CURLE_UPLOAD_FAILED) by the server's reply: 421 -> 22022, 425 -> 22040,
//     426 -> 22029, 450 -> 22041, 452 -> 22042, 500 -> 22043, 501 -> 22044,
//     502/504 -> 22045, 503 -> 22046, 530 -> 22047, 532 -> 22048,
//     550 -> 22049 for MKD and 22041 otherwise, 552 -> 22050, 553 -> 22051,
//     anything else -> 22052
//   listing refused (CURLE_REMOTE_FILE_NOT_FOUND, CURLE_FTP_COULDNT_RETR_FILE) -> 22041
//   passive mode replies (CURLE_FTP_WEIRD_PASV_REPLY, _227_FORMAT) -> 22034
//   data connection (CURLE_FTP_CANT_GET_HOST)                    -> 22040
//   active mode (CURLE_FTP_PORT_FAILED) -> 22026, CURLE_FTP_ACCEPT_FAILED -> 22007
//   TYPE refused -> 22032, short transfer (CURLE_PARTIAL_FILE) -> 22017
//   socket send/receive (CURLE_SEND_ERROR, CURLE_RECV_ERROR)     -> 22016 / 22015
//   server hung up (CURLE_GOT_NOTHING)                           -> 22022
//   odd server reply (CURLE_WEIRD_SERVER_REPLY, CURLE_FTP_BAD_FILE_LIST) -> 22052
//   local file: cannot open -> 22036, cannot read (CURLE_READ_ERROR) -> 22037,
//     cannot store received data (CURLE_WRITE_ERROR) -> 22038
//   aborted (CURLE_ABORTED_BY_CALLBACK) -> 22029, CURLE_OUT_OF_MEMORY -> 22002
//   CURLE_FILESIZE_EXCEEDED -> 22050, resume errors -> 22053,
//   CURLE_FAILED_INIT and unsupported protocol -> 22004, bad option -> 22012,
//   CURLE_INTERFACE_FAILED -> 22010, anything else -> 22025
//
// Over SFTP the same codes are used, read from libcurl's SFTP failures
// (CodeForSftp): a refused login -> 22039, a refused or failed host key check
// and a failed SSH handshake -> 22008; a directory that cannot be listed,
// created or entered -> 22049; a file that cannot be written, renamed, deleted
// or have its mode changed -> 22041; a full disk or quota -> 22050; an SFTP
// failure of the session itself (CURLE_SSH) -> 22025; everything else as for FTP.
//
// SFTP has no current directory and no SITE command: the client keeps its
// own current directory, enters a directory by listing it (the listing is kept
// for the next OpenListing, so the item's directory is read once), and turns
// MKD, DELE and SITE CHMOD into libcurl's SFTP quote commands on absolute paths.
#include "FtpClient.h"

#include "FtpErrors.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <utility>

namespace storemill::publish {

namespace {

enum class Operation { Connect, ChangeDirectory, MakeDirectory, Delete, Site, List, Send };

int CodeForCurl(CURLcode result, long reply, Operation operation) {
    switch (result) {
    case CURLE_OK:
        return kFtpOk;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_FAILED_INIT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
        return kFtpCannotInitializeNetwork;
    case CURLE_URL_MALFORMAT:
        return operation == Operation::Connect ? kFtpInvalidHostname : kFtpInvalidFileName;
    case CURLE_COULDNT_RESOLVE_HOST:
        return kFtpInvalidHostname;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return kFtpCannotConnect;
    case CURLE_LOGIN_DENIED:
    case CURLE_FTP_WEIRD_PASS_REPLY:
        return kFtpCannotLogin;
    case CURLE_REMOTE_ACCESS_DENIED:
        return kFtpCannotAccessDirectory;
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_ACCEPT_TIMEOUT:
        return kFtpTimeout;
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
        return FtpReplyErrorCode(static_cast<int>(reply), operation == Operation::MakeDirectory);
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_REMOTE_FILE_EXISTS:
        return kFtpFileUnavailable;
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
        return kFtpCannotDeterminePassiveAddress;
    case CURLE_FTP_CANT_GET_HOST:
        return kFtpCannotOpenDataConnection;
    case CURLE_FTP_PORT_FAILED:
        return kFtpCannotSetDataPort;
    case CURLE_FTP_ACCEPT_FAILED:
        return kFtpCannotAcceptConnection;
    case CURLE_FTP_COULDNT_SET_TYPE:
        return kFtpCannotSetFileType;
    case CURLE_PARTIAL_FILE:
        return kFtpEndOfFileOnData;
    case CURLE_SEND_ERROR:
        return kFtpCannotWriteSocket;
    case CURLE_RECV_ERROR:
        return kFtpCannotReadSocket;
    case CURLE_GOT_NOTHING:
    case CURLE_SSL_SHUTDOWN_FAILED:
        return kFtpServerClosedConnection;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_BAD_FILE_LIST:
    case CURLE_FTP_PRET_FAILED:
        return kFtpUnexpectedServerError;
    case CURLE_READ_ERROR:
    case CURLE_SEND_FAIL_REWIND:
        return kFtpCannotReadLocalFile;
    case CURLE_FILE_COULDNT_READ_FILE:
        return kFtpCannotOpenLocalFile;
    case CURLE_WRITE_ERROR:
        return kFtpCannotWriteLocalFile;
    case CURLE_ABORTED_BY_CALLBACK:
        return kFtpTransferAborted;
    case CURLE_OUT_OF_MEMORY:
        return kFtpNoGlobalMemory;
    case CURLE_FILESIZE_EXCEEDED:
    case CURLE_REMOTE_DISK_FULL:
        return kFtpStorageAllocationExceeded;
    case CURLE_FTP_COULDNT_USE_REST:
    case CURLE_RANGE_ERROR:
    case CURLE_BAD_DOWNLOAD_RESUME:
        return kFtpCannotRestartTransfer;
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
        return kFtpInvalidParameter;
    case CURLE_INTERFACE_FAILED:
        return kFtpCannotBindSocket;
    default:
        return kFtpUnknownRemoteProblem;
    }
}

// libcurl's SFTP failures as the FTP layer's codes; the rest as for FTP.
int CodeForSftp(CURLcode result, Operation operation) {
    const bool directory = operation == Operation::ChangeDirectory || operation == Operation::MakeDirectory;
    switch (result) {
    case CURLE_LOGIN_DENIED:
        return kFtpCannotLogin;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSH:
        if (operation == Operation::Connect)
            return kFtpCannotConnect;
        return directory ? kFtpCannotAccessDirectory : kFtpUnknownRemoteProblem;
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_QUOTE_ERROR:
    case CURLE_REMOTE_FILE_EXISTS:
    case CURLE_UPLOAD_FAILED:
        return directory ? kFtpCannotAccessDirectory : kFtpFileUnavailable;
    case CURLE_REMOTE_DISK_FULL:
        return kFtpStorageAllocationExceeded;
    default:
        return CodeForCurl(result, 0, operation);
    }
}

void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsBadHostCharacter(QChar c) {
    return c.isSpace() || c.category() == QChar::Other_Control || c == u'/' || c == u'\\' || c == u'@' ||
           c == u'?' || c == u'#' || c == u'%' || c == u'[' || c == u']';
}

// A path as one argument of libcurl's SFTP quote commands: in double quotes,
// with the quote and the backslash escaped.
QString QuotePath(QString path) {
    path.replace(u'\\', QStringLiteral("\\\\"));
    path.replace(u'"', QStringLiteral("\\\""));
    return u'"' + path + u'"';
}

// An SFTP URL's path: the absolute directory from the server's root.
QByteArray EncodeSftpPath(const QString& directory) {
    QByteArray path = QByteArrayLiteral("/");
    for (const QString& part : directory.split(u'/', Qt::SkipEmptyParts))
        path += QUrl::toPercentEncoding(part) + '/';
    return path;
}

// The first string of an SSH public key blob: its type ("ssh-ed25519").
QString KeyTypeOfBlob(const QByteArray& blob) {
    if (blob.size() < 4)
        return QString();
    const quint32 length = (quint32(quint8(blob[0])) << 24) | (quint32(quint8(blob[1])) << 16) |
                           (quint32(quint8(blob[2])) << 8) | quint32(quint8(blob[3]));
    if (length == 0 || length > 64 || static_cast<qsizetype>(length) > blob.size() - 4)
        return QString();
    return QString::fromLatin1(blob.mid(4, static_cast<qsizetype>(length)));
}

// Appends one line to a known_hosts file, creating it (and its folder, as
// ssh does, readable by its owner only) when missing.
bool AppendKnownHost(const QString& file, const QString& line) {
    const QFileInfo info(file);
    QDir folder = info.dir();
    if (!folder.exists()) {
        if (!folder.mkpath(QStringLiteral(".")))
            return false;
        QFile::setPermissions(folder.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QFile out(file);
    if (!out.open(QIODevice::ReadWrite | QIODevice::Append))
        return false;
    // A last line without its line feed would be joined to ours.
    if (out.size() > 0) {
        out.seek(out.size() - 1);
        char last = '\n';
        out.getChar(&last);
        out.seek(out.size());
        if (last != '\n')
            out.write("\n");
    }
    out.write(line.toUtf8() + '\n');
    return out.error() == QFileDevice::NoError;
}

QByteArray EncodePath(const QString& directory) {
    const bool absolute = directory.startsWith(u'/');
    QByteArray path = absolute ? QByteArrayLiteral("/%2F") : QByteArrayLiteral("/");
    const QStringList parts = directory.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts)
        path += QUrl::toPercentEncoding(part) + '/';
    return path;
}

struct CurlList {
    curl_slist* list = nullptr;
    CurlList() = default;
    explicit CurlList(const QString& command) {
        list = curl_slist_append(nullptr, command.toUtf8().constData());
    }
    ~CurlList() { curl_slist_free_all(list); }
    CurlList(const CurlList&) = delete;
    CurlList& operator=(const CurlList&) = delete;
};

enum class Request { Command, Listing, Upload };

// Settings under which one open connection serves as well as a new one.
bool SameConnection(const FtpSettings& a, const FtpSettings& b) {
    return a.host == b.host && a.userName == b.userName && a.password == b.password && a.port == b.port &&
           a.timeoutSeconds == b.timeoutSeconds && a.tls == b.tls && a.caFile == b.caFile &&
           a.protocol == b.protocol && a.privateKeyFile == b.privateKeyFile &&
           a.knownHostsFile == b.knownHostsFile;
}

} // namespace

bool IsFtpCommandSafe(const QString& text) {
    // A CR or LF would end the command early and let the rest be read as a
    // second command.
    return !text.contains(u'\r') && !text.contains(u'\n') && !text.contains(QChar(0));
}

FtpProgress ProgressOf(qint64 bytesSent, qint64 length) {
    FtpProgress p;
    p.bytesSent = bytesSent;
    p.length = length;
    p.percent = length > 0 ? static_cast<int>(bytesSent * 100 / length) : 100;
    return p;
}

int DefaultPort(FtpProtocol protocol) {
    return protocol == FtpProtocol::Sftp ? 22 : 21;
}

std::optional<FtpAddress> ParseFtpAddress(const QString& text, int defaultPort) {
    const QString trimmed = text.trimmed();
    FtpAddress address;
    address.port = defaultPort;
    QString portText;
    bool hasPort = false;
    if (trimmed.startsWith(u'[')) {
        const qsizetype close = trimmed.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        address.host = trimmed.mid(1, close - 1);
        const QString rest = trimmed.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(u':'))
                return std::nullopt;
            portText = rest.mid(1);
            hasPort = true;
        }
        if (!address.host.contains(u':'))
            return std::nullopt;
    } else if (trimmed.count(u':') == 1) {
        const qsizetype colon = trimmed.indexOf(u':');
        address.host = trimmed.left(colon);
        portText = trimmed.mid(colon + 1);
        hasPort = true;
    } else {
        address.host = trimmed; // a name, or a bare IPv6 literal
    }
    if (address.host.isEmpty())
        return std::nullopt;
    for (QChar c : address.host) {
        if (IsBadHostCharacter(c))
            return std::nullopt;
    }
    if (hasPort) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        if (!ok || portText.isEmpty() || !portText.front().isDigit() || port < 1 || port > 65535)
            return std::nullopt;
        address.port = port;
    }
    if (address.port < 1 || address.port > 65535)
        return std::nullopt;
    return address;
}

QString ResolveRemoteDirectory(const QString& current, const QString& name) {
    const QString base = name.startsWith(u'/') ? QStringLiteral("/") : current;
    const bool absolute = base.startsWith(u'/');
    QStringList parts = base.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    const QString joined = parts.isEmpty() ? QString() : parts.join(u'/') + u'/';
    return absolute ? u'/' + joined : joined;
}

struct FtpClient::Impl {
    CURL* handle = nullptr;
    // Every request runs on this multi handle, which also keeps the connection
    // between requests (see Drive).
    CURLM* multi = nullptr;
    FtpSettings settings;
    FtpAddress address;
    QByteArray baseUrl;
    bool connected = false;
    int error = kFtpOk;
    QString detail;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QString cwd; // our notion of the current directory, ending in "/"; empty when unknown
    ListingBuffer listing;
    std::function<void(const FtpProgress&)> progress;
    std::function<void(const QString&)> trace;
    bool inTransfer = false;
    // Set by Abort during a transfer, or by Interrupt from another thread.
    std::atomic<bool> abortRequested = false;
    // A connection kept open by Park for the next Connect with the same settings.
    bool parked = false;
    QString loginDirectory; // the server's entry path, ending in "/"; empty when unknown
    // FTP: directories proven on this connection (entered or created), which
    // are entered again without asking the server.
    QSet<QString> knownDirectories;
    // FTP: whether this connection lists directories with STAT over the
    // control connection, until the server answers it otherwise than with a
    // listing (then LIST).
    bool statListing = true;
    int expectedEntries = 0; // of the next listing; 0: not known
    // The directory part of the last URL requested: the connection is there.
    QByteArray lastDirectoryUrl;
    // The server's reply lines while collecting them (see StatListing).
    bool collectReplies = false;
    QList<QByteArray> replyLines;
    // FTP: the server took "AUTH TLS", so the control connection is encrypted.
    bool encrypted = false;
    // The file being sent.
    QFile* upload = nullptr;
    qint64 uploadLength = 0;
    qint64 reportedBytes = -1;
    // SFTP: the directory whose listing `listing` holds after a
    // ChangeDirectory, until anything changes on the server; empty: none.
    QString listedDirectory;
    // SFTP: why the host key was refused at the last Connect; empty: it was not.
    QString hostKeyProblem;
    QByteArray knownHostsFile; // kept alive for libcurl
    QByteArray privateKeyFile;
    QByteArray publicKeyFile;

    ~Impl() { Close(); }

    bool Sftp() const { return settings.protocol == FtpProtocol::Sftp; }

    void Close() {
        if (multi)
            curl_multi_cleanup(multi); // closes the connection, sending QUIT on a live one
        multi = nullptr;
        if (handle)
            curl_easy_cleanup(handle);
        handle = nullptr;
        connected = false;
        parked = false;
        cwd.clear();
        loginDirectory.clear();
        listedDirectory.clear();
        knownDirectories.clear();
        statListing = true;
        lastDirectoryUrl.clear();
        encrypted = false;
    }

    QString Redact(QString text) const {
        if (!settings.password.isEmpty())
            text.replace(settings.password, QStringLiteral("****"));
        return text;
    }

    bool Fail(int code, const QString& why = QString()) {
        error = code;
        detail = Redact(why);
        return false;
    }

    bool CheckConnected() {
        if (!connected || !handle)
            return Fail(kFtpConnectionNotInUse, QStringLiteral("not connected"));
        return true;
    }

    QByteArray DirectoryUrl(const QString& directory) const {
        return baseUrl + (Sftp() ? EncodeSftpPath(directory) : EncodePath(directory));
    }

    CURLcode Perform(const QByteArray& url, Request request, curl_slist* postQuote = nullptr,
                     curl_slist* quote = nullptr) {
        curl_easy_setopt(handle, CURLOPT_URL, url.constData());
        lastDirectoryUrl = url.left(url.lastIndexOf('/') + 1);
        curl_easy_setopt(handle, CURLOPT_NOBODY, request == Request::Command ? 1L : 0L);
        curl_easy_setopt(handle, CURLOPT_UPLOAD, request == Request::Upload ? 1L : 0L);
        curl_easy_setopt(handle, CURLOPT_POSTQUOTE, postQuote);
        curl_easy_setopt(handle, CURLOPT_QUOTE, quote);
        errorBuffer[0] = '\0';
        inTransfer = true;
        const CURLcode result = Drive();
        inTransfer = false;
        curl_easy_setopt(handle, CURLOPT_POSTQUOTE, static_cast<curl_slist*>(nullptr));
        curl_easy_setopt(handle, CURLOPT_QUOTE, static_cast<curl_slist*>(nullptr));
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 0L);
        return result;
    }

    // SFTP: runs quote commands (each line one command) on the open session.
    bool SftpCommand(const QStringList& commands, Operation operation) {
        if (!CheckConnected())
            return false;
        CurlList list;
        for (const QString& command : commands) {
            if (!IsFtpCommandSafe(command))
                return Fail(kFtpInvalidFileName, QStringLiteral("line break in a command"));
            if (trace)
                trace(Redact(command));
            list.list = curl_slist_append(list.list, command.toUtf8().constData());
        }
        listedDirectory.clear();
        return Finish(Perform(baseUrl + '/', Request::Command, nullptr, list.list), operation);
    }

    // SFTP: the absolute path of a name in the current directory.
    QString SftpPath(const QString& name) const {
        if (name == u".")
            return cwd.size() > 1 && cwd.endsWith(u'/') ? cwd.chopped(1) : cwd;
        return cwd + name;
    }

    // Runs the request set on the handle to its end. Not curl_easy_perform:
    // when a server answers EPSV or PASV at once, libcurl 7.88 can leave the
    // data connection unstarted until its next wake-up, and curl_easy_perform
    // sleeps up to a second before that, on every file sent. Running the state
    // machine once more before waiting starts the connection without delay.
    CURLcode Drive() {
        if (curl_multi_add_handle(multi, handle) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode result = CURLE_FAILED_INIT;
        const auto step = [&]() -> bool { // true once the request has ended
            int running = 0;
            const CURLMcode code = curl_multi_perform(multi, &running);
            if (code != CURLM_OK) {
                result = code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
                return true;
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == handle) {
                    result = message->data.result;
                    return true;
                }
            }
            return running == 0;
        };
        while (!step() && !step()) {
            // Wait for the sockets, at most until libcurl's next timer and
            // never long, so that a missed wake-up costs little.
            long timeout = -1;
            curl_multi_timeout(multi, &timeout);
            constexpr long kLongestWaitMs = 50;
            const int wait =
                static_cast<int>(timeout < 0 || timeout > kLongestWaitMs ? kLongestWaitMs : timeout);
            if (curl_multi_poll(multi, nullptr, 0, wait, nullptr) != CURLM_OK)
                break;
        }
        curl_multi_remove_handle(multi, handle);
        return result;
    }

    // Records the outcome of a perform; true on success.
    bool Finish(CURLcode result, Operation operation) {
        if (result == CURLE_OK) {
            error = kFtpOk;
            detail.clear();
            return true;
        }
        long reply = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply);
        QString why = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
        if (Sftp())
            return Fail(CodeForSftp(result, operation), why);
        if (reply != 0)
            why += QStringLiteral(" (server reply ") + QString::number(reply) + u')';
        return Fail(CodeForCurl(result, reply, operation), why);
    }

    bool Command(const QString& command, Operation operation) {
        if (!CheckConnected())
            return false;
        if (!IsFtpCommandSafe(command))
            return Fail(kFtpInvalidFileName, QStringLiteral("line break in a command"));
        const CurlList postQuote(command);
        return Finish(Perform(DirectoryUrl(cwd), Request::Command, postQuote.list), operation);
    }

    static size_t WriteListing(char* data, size_t size, size_t count, void* user) {
        static_cast<Impl*>(user)->listing.Append(data, static_cast<qsizetype>(size * count));
        return size * count;
    }

    static size_t CollectReply(char* data, size_t size, size_t count, void* user) {
        Impl* self = static_cast<Impl*>(user);
        // 234 answers AUTH alone: from here on the connection speaks TLS.
        if (size * count >= 3 && std::memcmp(data, "234", 3) == 0)
            self->encrypted = true;
        if (self->collectReplies) {
            QByteArray line(data, static_cast<qsizetype>(size * count));
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            self->replyLines.append(line);
        }
        return size * count;
    }

    // A listing line as STAT may carry it: UNIX ("-rw-r--r-- ...", "d...",
    // "total 12") or DOS ("12-13-26  10:42AM ...").
    static bool LooksLikeListingLine(const QByteArray& line) {
        if (line.isEmpty() || line.startsWith("total "))
            return true;
        if (QByteArrayView("-dlbcps").contains(line.front()))
            return true;
        return line.size() >= 8 && std::isdigit(static_cast<unsigned char>(line[0])) &&
               std::isdigit(static_cast<unsigned char>(line[1])) && line[2] == '-';
    }

    // Lists the current directory with STAT over the control connection: one
    // round trip, where LIST takes a data connection and three. Named by its
    // absolute path, the directory is not entered first. True with the listing
    // in `listing`; false when the server did not answer with a listing that
    // reads like LIST's, and LIST must do. `broken`: the connection failed on
    // the way (libcurl reads at most 300 KB of replies per request, a few
    // thousand files), and what the server still sends would be read as the
    // replies to the next commands.
    bool StatListing(bool& broken) {
        broken = false;
        const bool absolute = cwd.startsWith(u'/') && IsFtpCommandSafe(cwd);
        const QString path = cwd.size() > 1 && cwd.endsWith(u'/') ? cwd.chopped(1) : cwd;
        replyLines.clear();
        collectReplies = true;
        const CurlList postQuote(absolute ? QStringLiteral("STAT ") + path : QStringLiteral("STAT ."));
        // The directory of the last request again: the connection stays where it is.
        const QByteArray here = lastDirectoryUrl.isEmpty() ? baseUrl + '/' : lastDirectoryUrl;
        const CURLcode result =
            Perform(absolute ? here : DirectoryUrl(cwd), Request::Command, postQuote.list);
        collectReplies = false;
        const QList<QByteArray> lines = std::exchange(replyLines, {});
        if (result != CURLE_OK) {
            broken = result != CURLE_QUOTE_ERROR; // a refused STAT leaves the connection as it was
            return false;
        }
        if (lines.isEmpty())
            return false;
        // The last reply is STAT's: "212" or "213" status of the directory,
        // in several lines; "211" (the server's own status) and a one-line
        // answer are no listing.
        const QByteArray& last = lines.back();
        if (last.size() < 4 || last[3] != ' ' || !(last.startsWith("212") || last.startsWith("213")))
            return false;
        const QByteArray opener = last.left(3) + '-';
        qsizetype first = lines.size() - 2;
        while (first >= 0 && !lines[first].startsWith(opener))
            --first;
        if (first < 0)
            return false;
        ListingBuffer read;
        QStringList subdirectories;
        for (qsizetype i = first + 1; i < lines.size() - 1; ++i) {
            QByteArray line = lines[i];
            if (line.startsWith(' ')) // some servers indent the lines of a reply
                line.remove(0, 1);
            if (!LooksLikeListingLine(line))
                return false;
            if (line.startsWith('d'))
                subdirectories << QString::fromUtf8(line);
            line += "\r\n";
            read.Append(line.constData(), line.size());
        }
        listing = std::move(read);
        LearnSubdirectories(subdirectories);
        return true;
    }

    // The subdirectories a UNIX listing of the current directory shows exist:
    // entering one of them needs no question to the server.
    void LearnSubdirectories(QStringList lines) {
        for (QString& line : lines)
            line[0] = u'-'; // read like a file's line, for its name
        for (const RemoteFile& entry : ParseListingLines(lines).files) {
            if (!entry.name.isEmpty() && !entry.name.endsWith(u'.') && !entry.name.contains(u'/'))
                knownDirectories.insert(ResolveRemoteDirectory(cwd, entry.name));
        }
    }

    static size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
        Impl* self = static_cast<Impl*>(user);
        if (!self->upload)
            return 0;
        const qint64 read = self->upload->read(buffer, static_cast<qint64>(size * count));
        if (read < 0)
            return CURL_READFUNC_ABORT;
        return static_cast<size_t>(read);
    }

    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
        Impl* self = static_cast<Impl*>(user);
        if (self->abortRequested)
            return 1;
        if (self->upload && uploaded != self->reportedBytes)
            self->Report(uploaded);
        return self->abortRequested ? 1 : 0;
    }

    void Report(qint64 bytes) {
        reportedBytes = bytes;
        if (!progress)
            return;
        progress(ProgressOf(bytes, uploadLength));
    }

    static int Debug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
        Impl* self = static_cast<Impl*>(user);
        // Over SFTP the client traces its own commands.
        if (type != CURLINFO_HEADER_OUT || !self->trace || self->Sftp())
            return 0;
        const QString text = QString::fromUtf8(data, static_cast<qsizetype>(size));
        for (QString line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            if (line.startsWith(QStringLiteral("PASS "), Qt::CaseInsensitive))
                line = QStringLiteral("PASS ****");
            self->trace(self->Redact(line));
        }
        return 0;
    }

    void ApplyTrace() {
        if (!handle)
            return;
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &Impl::Debug);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(handle, CURLOPT_VERBOSE, trace ? 1L : 0L);
    }

    void SetupSsh();
    static int HostKey(CURL*, const curl_khkey* known, const curl_khkey* found, curl_khmatch match,
                       void* user);

    bool Setup() {
        handle = curl_easy_init();
        multi = curl_multi_init();
        if (!handle || !multi)
            return Fail(kFtpCannotInitializeNetwork, QStringLiteral("libcurl could not start"));
        const long timeout = std::max(1, settings.timeoutSeconds);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, Sftp() ? "sftp" : "ftp");
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(handle, CURLOPT_USERNAME, settings.userName.toUtf8().constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, settings.password.toUtf8().constData());
        // One control connection for the whole item: curl keeps it between
        // operations and changes directory only when the path differs.
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 0L);
        curl_easy_setopt(handle, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(handle, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_NONE));
        curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
        // Every passive data connection is a new host:port entry in libcurl's
        // name cache, and the cache is swept entry by entry after each request:
        // thousands of files would make each send slower than the one before.
        curl_easy_setopt(handle, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, timeout);
        curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, timeout);
        const long useSsl = settings.tls == FtpTls::Required ? static_cast<long>(CURLUSESSL_ALL)
                            : settings.tls == FtpTls::Off    ? static_cast<long>(CURLUSESSL_NONE)
                                                             : static_cast<long>(CURLUSESSL_TRY);
        curl_easy_setopt(handle, CURLOPT_USE_SSL, useSsl);
        // "AUTH TLS" first, the form current servers expect.
        curl_easy_setopt(handle, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.caFile.isEmpty())
            curl_easy_setopt(handle, CURLOPT_CAINFO, settings.caFile.toLocal8Bit().constData());
        if (Sftp())
            SetupSsh();
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Impl::CollectReply);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Impl::WriteListing);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, &Impl::ReadUpload);
        curl_easy_setopt(handle, CURLOPT_READDATA, this);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Impl::Progress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
        ApplyTrace();
        return true;
    }
};

void FtpClient::Impl::SetupSsh() {
    QString knownHosts = settings.knownHostsFile;
    if (knownHosts.isEmpty())
        knownHosts = QDir::homePath() + QStringLiteral("/.ssh/known_hosts");
    knownHostsFile = QFile::encodeName(knownHosts);
    curl_easy_setopt(handle, CURLOPT_SSH_KNOWNHOSTS, knownHostsFile.constData());
    curl_easy_setopt(handle, CURLOPT_SSH_KEYFUNCTION, &Impl::HostKey);
    curl_easy_setopt(handle, CURLOPT_SSH_KEYDATA, this);

    QString key = settings.privateKeyFile.trimmed();
    if (key.isEmpty()) {
        // libcurl itself would only look for id_rsa and id_dsa.
        for (const char* name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
            const QString candidate = QDir::homePath() + QStringLiteral("/.ssh/") + QString::fromUtf8(name);
            if (QFileInfo::exists(candidate)) {
                key = candidate;
                break;
            }
        }
    }
    long types = CURLSSH_AUTH_AGENT | CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD;
    if (!key.isEmpty()) {
        types |= CURLSSH_AUTH_PUBLICKEY;
        privateKeyFile = QFile::encodeName(key);
        curl_easy_setopt(handle, CURLOPT_SSH_PRIVATE_KEYFILE, privateKeyFile.constData());
        // Without the public key beside it libssh2 derives it from the private one.
        if (QFileInfo::exists(key + QStringLiteral(".pub"))) {
            publicKeyFile = QFile::encodeName(key + QStringLiteral(".pub"));
            curl_easy_setopt(handle, CURLOPT_SSH_PUBLIC_KEYFILE, publicKeyFile.constData());
        }
    }
    curl_easy_setopt(handle, CURLOPT_SSH_AUTH_TYPES, types);
    // Uploads readable by the web server; directories it can enter.
    curl_easy_setopt(handle, CURLOPT_NEW_FILE_PERMS, 0644L);
    curl_easy_setopt(handle, CURLOPT_NEW_DIRECTORY_PERMS, 0755L);
}

int FtpClient::Impl::HostKey(CURL*, const curl_khkey* known, const curl_khkey* found, curl_khmatch match,
                             void* user) {
    Impl* self = static_cast<Impl*>(user);
    if (match == CURLKHMATCH_OK)
        return CURLKHSTAT_FINE;
    HostKeyQuestion question;
    question.status = match == CURLKHMATCH_MISMATCH ? HostKeyStatus::Changed : HostKeyStatus::Unknown;
    question.host = self->address.port == 22 ? self->address.host
                                             : u'[' + self->address.host + QStringLiteral("]:") +
                                                   QString::number(self->address.port);
    question.knownHostsFile = QFile::decodeName(self->knownHostsFile);
    QByteArray blob;
    if (found && found->key) {
        blob = found->len > 0 ? QByteArray(found->key, static_cast<qsizetype>(found->len))
                              : QByteArray::fromBase64(QByteArray(found->key));
    }
    question.keyType = KeyTypeOfBlob(blob);
    question.fingerprint =
        QStringLiteral("SHA256:") +
        QString::fromLatin1(QCryptographicHash::hash(blob, QCryptographicHash::Sha256)
                                .toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
    question.knownHostsLine =
        question.host + u' ' + question.keyType + u' ' + QString::fromLatin1(blob.toBase64());
    (void)known;

    if (blob.isEmpty() || question.keyType.isEmpty()) {
        self->hostKeyProblem = QStringLiteral("The SSH server ") + question.host +
                               QStringLiteral(" sent a host key of a kind that cannot be checked; "
                                              "publishing to it was refused.");
        return CURLKHSTAT_REJECT;
    }
    if (question.status == HostKeyStatus::Changed) {
        self->hostKeyProblem =
            QStringLiteral("WARNING: the host key of the SSH server ") + question.host +
            QStringLiteral(" has changed: it is now ") + question.keyType + u' ' + question.fingerprint +
            QStringLiteral(", not the key recorded in ") + question.knownHostsFile +
            QStringLiteral(". Someone may be intercepting the connection, or the server was "
                           "reinstalled. Publishing was refused. If the server's administrator "
                           "confirms the new key, remove the old one with: ssh-keygen -R \"") +
            question.host + QStringLiteral("\" -f ") + question.knownHostsFile;
        return CURLKHSTAT_REJECT;
    }
    if (self->settings.acceptUnknownHost && self->settings.acceptUnknownHost(question)) {
        // When the file cannot be written the key is accepted for this session
        // only, and the next one asks again.
        AppendKnownHost(question.knownHostsFile, question.knownHostsLine);
        return CURLKHSTAT_FINE;
    }
    self->hostKeyProblem =
        QStringLiteral("The SSH server ") + question.host + QStringLiteral(" is not known: its host key ") +
        question.keyType + u' ' + question.fingerprint + QStringLiteral(" is not in ") +
        question.knownHostsFile +
        QStringLiteral(". Publishing to it was refused. To accept the server, publish once from "
                       "Storemill's window and agree to its key after checking the fingerprint with "
                       "the server's administrator, or add this line to ") +
        question.knownHostsFile + QStringLiteral(": ") + question.knownHostsLine;
    return CURLKHSTAT_REJECT;
}

FtpClient::FtpClient() : m_impl(std::make_unique<Impl>()) {
    InitCurlOnce();
}

FtpClient::~FtpClient() = default;

bool FtpClient::Connect(const FtpSettings& settings) {
    Impl& d = *m_impl;
    if (d.parked && d.handle && SameConnection(d.settings, settings)) {
        // The parked connection is still logged in: it starts again in the
        // login directory, as a new one would.
        d.parked = false;
        d.connected = true;
        d.abortRequested = false;
        d.settings.acceptUnknownHost = settings.acceptUnknownHost;
        d.cwd = d.loginDirectory;
        d.error = kFtpOk;
        d.detail.clear();
        return true;
    }
    d.Close();
    d.abortRequested = false;
    d.hostKeyProblem.clear();
    d.settings = settings;
    const std::optional<FtpAddress> address = ParseFtpAddress(settings.host, settings.port);
    if (!address)
        return d.Fail(kFtpInvalidHostname, QStringLiteral("server address not usable: ") + settings.host);
    d.address = *address;
    const QString host = d.address.host.contains(u':') ? u'[' + d.address.host + u']' : d.address.host;
    d.baseUrl = (d.Sftp() ? QByteArrayLiteral("sftp://") : QByteArrayLiteral("ftp://")) + host.toUtf8() +
                ':' + QByteArray::number(d.address.port);
    if (!d.Setup())
        return false;

    // Logging in without a path: curl connects, logs in and asks for the
    // login directory (PWD, or SFTP's realpath of "."), and changes no directory.
    const QByteArray loginUrl = d.Sftp() ? d.baseUrl + "/~/" : d.baseUrl + '/';
    if (!d.Finish(d.Perform(loginUrl, Request::Command), Operation::Connect)) {
        const int code = d.error;
        const QString why = d.detail;
        d.Close();
        d.error = code;
        d.detail = why;
        return false;
    }
    char* entry = nullptr;
    if (curl_easy_getinfo(d.handle, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry && *entry) {
        d.cwd = QString::fromUtf8(entry);
        if (!d.cwd.endsWith(u'/'))
            d.cwd += u'/';
    }
    if (d.Sftp() && !d.cwd.startsWith(u'/'))
        d.cwd = QStringLiteral("/"); // a server that names no absolute home: paths from the root
    d.loginDirectory = d.cwd;
    if (!d.cwd.isEmpty())
        d.knownDirectories.insert(d.cwd);
    d.connected = true;
    return true;
}

void FtpClient::Park() {
    Impl& d = *m_impl;
    if (!d.connected)
        return;
    d.connected = false;
    d.parked = true;
    d.listing.Clear();
    d.listedDirectory.clear();
}

void FtpClient::Interrupt() {
    m_impl->abortRequested = true;
}

void FtpClient::EnterProvenDirectory(const QString& path) {
    Impl& d = *m_impl;
    d.cwd = ResolveRemoteDirectory(QStringLiteral("/"), path);
    d.knownDirectories.insert(d.cwd);
    d.listedDirectory.clear();
}

bool FtpClient::HostKeyRefused() const {
    return !m_impl->hostKeyProblem.isEmpty();
}

QString FtpClient::HostKeyProblem() const {
    return m_impl->hostKeyProblem;
}

bool FtpClient::Encrypted() const {
    return m_impl->encrypted || m_impl->Sftp();
}

bool FtpClient::Connected() const {
    return m_impl->connected;
}

void FtpClient::Disconnect() {
    m_impl->Close();
}

void FtpClient::Abort() {
    Impl& d = *m_impl;
    if (d.inTransfer) {
        d.abortRequested = true;
        return;
    }
    if (d.handle && d.multi && !d.Sftp()) {
        // Do not wait the full time-out for the reply to QUIT of a server that
        // may be wedged. The connection is closed by the multi handle, which
        // takes its time-outs from the handle added last.
        curl_easy_setopt(d.handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, 2L);
        if (curl_multi_add_handle(d.multi, d.handle) == CURLM_OK)
            curl_multi_remove_handle(d.multi, d.handle);
    }
    d.Close();
}

void FtpClient::Reset() {
    ClearError();
    m_impl->abortRequested = false;
    m_impl->listing.Clear();
    m_impl->listedDirectory.clear();
}

int FtpClient::ErrorCode() const {
    return m_impl->error;
}

void FtpClient::ClearError() {
    m_impl->error = kFtpOk;
    m_impl->detail.clear();
}

QString FtpClient::ErrorDetail() const {
    return m_impl->detail;
}

QString FtpClient::Pwd() {
    Impl& d = *m_impl;
    if (!d.CheckConnected())
        return QString();
    if (d.cwd.isEmpty()) {
        // The server did not answer PWD after login.
        d.Fail(kFtpCommandNotRecognized, QStringLiteral("the server did not name its login directory"));
        return QString();
    }
    d.error = kFtpOk;
    d.detail.clear();
    return d.cwd.size() > 1 && d.cwd.endsWith(u'/') ? d.cwd.chopped(1) : d.cwd;
}

bool FtpClient::ChangeDirectory(const QString& name) {
    Impl& d = *m_impl;
    if (!d.CheckConnected())
        return false;
    if (name.isEmpty())
        return d.Fail(kFtpInvalidArgument, QStringLiteral("no directory named"));
    if (!IsFtpCommandSafe(name))
        return d.Fail(kFtpInvalidFileName, QStringLiteral("line break in a directory name"));
    const QString target = ResolveRemoteDirectory(d.cwd, name);
    if (d.Sftp()) {
        // SFTP has no directory to change to: listing it proves that it can
        // be entered, and the listing serves the next OpenListing.
        d.listing.Clear();
        d.listedDirectory.clear();
        if (d.trace)
            d.trace(QStringLiteral("LIST ") + target);
        if (!d.Finish(d.Perform(d.DirectoryUrl(target), Request::Listing), Operation::ChangeDirectory)) {
            d.listing.Clear();
            return false;
        }
        d.listing.Finish();
        d.listedDirectory = target;
        d.cwd = target;
        return true;
    }
    if (!d.knownDirectories.contains(target)) {
        if (!d.Finish(d.Perform(d.DirectoryUrl(target), Request::Command), Operation::ChangeDirectory))
            return false;
        d.knownDirectories.insert(target);
    }
    d.error = kFtpOk;
    d.detail.clear();
    d.cwd = target;
    return true;
}

bool FtpClient::MakeDirectory(const QString& name) {
    Impl& d = *m_impl;
    if (d.Sftp()) {
        if (!d.CheckConnected())
            return false;
        const QString target = ResolveRemoteDirectory(d.cwd, name);
        return d.SftpCommand({QStringLiteral("mkdir ") + QuotePath(target.chopped(1))},
                             Operation::MakeDirectory);
    }
    if (!d.Command(QStringLiteral("MKD ") + name, Operation::MakeDirectory))
        return false;
    d.knownDirectories.insert(ResolveRemoteDirectory(d.cwd, name));
    return true;
}

bool FtpClient::Delete(const QString& name) {
    Impl& d = *m_impl;
    if (d.Sftp()) {
        if (!d.CheckConnected())
            return false;
        if (name.isEmpty() || name.contains(u'/'))
            return d.Fail(kFtpInvalidFileName, QStringLiteral("remote file name not usable: ") + name);
        return d.SftpCommand({QStringLiteral("rm ") + QuotePath(d.SftpPath(name))}, Operation::Delete);
    }
    return d.Command(QStringLiteral("DELE ") + name, Operation::Delete);
}

bool FtpClient::Site(const QString& command) {
    Impl& d = *m_impl;
    QString text = command.trimmed();
    if (!text.startsWith(QStringLiteral("site "), Qt::CaseInsensitive))
        text = QStringLiteral("SITE ") + text;
    if (d.Sftp()) {
        if (!d.CheckConnected())
            return false;
        // "SITE CHMOD mode name": SFTP sets the mode as an attribute.
        const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
        bool octal = words.size() == 4;
        if (octal)
            words[2].toUInt(&octal, 8);
        if (!octal || words[1].compare(u"chmod", Qt::CaseInsensitive) != 0 || words[3].contains(u'/'))
            return d.Fail(kFtpCommandNotImplemented, QStringLiteral("not an SFTP command: ") + text);
        return d.SftpCommand({QStringLiteral("chmod ") + words[2] + u' ' + QuotePath(d.SftpPath(words[3]))},
                             Operation::Site);
    }
    return d.Command(text, Operation::Site);
}

bool FtpClient::Send(const QString& localPath, const QString& remoteName, bool mayExist) {
    Impl& d = *m_impl;
    if (!d.CheckConnected())
        return false;
    if (remoteName.isEmpty() || remoteName.contains(u'/') || !IsFtpCommandSafe(remoteName))
        return d.Fail(kFtpInvalidFileName, QStringLiteral("remote file name not usable: ") + remoteName);
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        return d.Fail(kFtpCannotOpenLocalFile, file.errorString());

    d.upload = &file;
    d.uploadLength = file.size();
    d.reportedBytes = -1;
    curl_easy_setopt(d.handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(d.uploadLength));
    CURLcode result = CURLE_OK;
    if (d.Sftp()) {
        // Written under a temporary name and renamed into place once complete
        // (libcurl runs the commands after the upload only when it succeeded).
        // SFTP's rename does not replace a file, so the old one is removed
        // first; "*" lets that fail when there is none.
        const QString partName = remoteName + QString::fromUtf8(kSftpPartSuffix);
        const QString finalPath = d.SftpPath(remoteName);
        CurlList postQuote;
        if (mayExist)
            postQuote.list = curl_slist_append(
                postQuote.list, (QStringLiteral("*rm ") + QuotePath(finalPath)).toUtf8().constData());
        postQuote.list =
            curl_slist_append(postQuote.list, (QStringLiteral("rename ") + QuotePath(d.SftpPath(partName)) +
                                               u' ' + QuotePath(finalPath))
                                                  .toUtf8()
                                                  .constData());
        if (d.trace)
            d.trace(QStringLiteral("STORE ") + d.SftpPath(partName) + QStringLiteral(" RENAME TO ") +
                    finalPath);
        d.listedDirectory.clear();
        result = d.Perform(d.DirectoryUrl(d.cwd) + QUrl::toPercentEncoding(partName), Request::Upload,
                           postQuote.list);
    } else {
        const QByteArray url = d.DirectoryUrl(d.cwd) + QUrl::toPercentEncoding(remoteName);
        result = d.Perform(url, Request::Upload);
    }
    curl_easy_setopt(d.handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(-1));
    d.upload = nullptr;
    if (!d.Finish(result, Operation::Send))
        return false;
    if (d.reportedBytes != d.uploadLength)
        d.Report(d.uploadLength);
    return true;
}

void FtpClient::SetProgressHandler(std::function<void(const FtpProgress&)> handler) {
    m_impl->progress = std::move(handler);
}

bool FtpClient::OpenListing() {
    Impl& d = *m_impl;
    if (!d.CheckConnected()) {
        d.listing.Clear();
        return false;
    }
    if (d.Sftp() && !d.listedDirectory.isEmpty() && d.listedDirectory == d.cwd) {
        // Read when the directory was entered, and nothing changed since.
        d.listedDirectory.clear();
        d.error = kFtpOk;
        d.detail.clear();
        return true;
    }
    d.listing.Clear();
    d.listedDirectory.clear();
    // STAT replies end at 300 KB, some 4,000 lines: a directory expected to
    // be bigger than half that goes straight to LIST.
    constexpr int kLargestStatListing = 2000;
    const int expected = std::exchange(d.expectedEntries, 0);
    if (!d.Sftp() && d.statListing && expected <= kLargestStatListing) {
        bool broken = false;
        if (d.StatListing(broken)) {
            d.listing.Finish();
            d.error = kFtpOk;
            d.detail.clear();
            return true;
        }
        d.listing.Clear();
        if (broken) {
            // Started afresh in the same directory, the connection lists with LIST.
            const FtpSettings settings = d.settings;
            const QString directory = d.cwd;
            const QSet<QString> known = d.knownDirectories;
            Abort();
            if (!Connect(settings))
                return false;
            d.cwd = directory;
            d.knownDirectories.unite(known);
        }
        d.statListing = false;
    }
    if (d.Sftp() && d.trace)
        d.trace(QStringLiteral("LIST ") + d.cwd);
    const bool ok = d.Finish(d.Perform(d.DirectoryUrl(d.cwd), Request::Listing), Operation::List);
    if (!ok) {
        d.listing.Clear();
        return false;
    }
    d.listing.Finish();
    return true;
}

void FtpClient::ExpectListingOf(int entries) {
    m_impl->expectedEntries = entries;
}

QString FtpClient::ReadListing() {
    return m_impl->listing.NextRead();
}

void FtpClient::CloseListing() {
    m_impl->listing.Clear();
    m_impl->listedDirectory.clear();
}

void FtpClient::SetCommandTrace(std::function<void(const QString&)> trace) {
    m_impl->trace = std::move(trace);
    m_impl->ApplyTrace();
}

} // namespace storemill::publish
