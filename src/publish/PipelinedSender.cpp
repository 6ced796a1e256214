// The only file that speaks FTP over its own sockets (everything else goes
// through libcurl in FtpClient.cpp). Failures get the codes FtpClient gives:
// a refused STOR by its reply (FtpReplyErrorCode), a data connection that
// cannot be made 22040, a timeout 22020, a server that hangs up 22022, socket
// errors 22015 / 22016, a local file that cannot be opened or read 22036 /
// 22037, a refused login 22039, an interrupt 22029.
#include "PipelinedSender.h"

#include "FtpErrors.h"

#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace storemill::publish {

namespace {

using Clock = std::chrono::steady_clock;

// One reply from the control connection. text holds the whole reply, every line of a multi-line
// reply included, with its outer whitespace trimmed; code holds its first three digits.
struct Reply {
    int code = 0; // 0: none came (see the error)
    QByteArray text;
};

// Without blocking, send, recv and connect return EAGAIN or EINPROGRESS, so every wait goes
// through poll with a deadline and can be ended by the wake pipe. FD_CLOEXEC keeps the descriptor
// out of any program started with exec.
void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// The port of an EPSV reply: "229 Entering Extended Passive Mode (|||6446|)".
int PortOfEpsv(const QByteArray& text) {
    // The delimiter is whatever character opens the parentheses, so "(|||6446|)" has the inner
    // text "|||6446|". Splitting it on '|' gives "", "", "", "6446", "", which is five parts, and
    // part 3 is the port. Inner text shorter than four characters, or a missing "(", answers 0.
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.indexOf(')', open + 1);
    if (open < 0 || close < open + 5)
        return 0;
    const QByteArray inner = text.mid(open + 1, close - open - 1);
    const char d = inner.front();
    const QList<QByteArray> parts = inner.split(d);
    if (parts.size() != 5)
        return 0;
    bool ok = false;
    const int port = parts[3].toInt(&ok);
    return ok && port > 0 && port < 65536 ? port : 0;
}

// The port of a PASV reply: "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)".
// The address is not taken: the data connection goes to the server the
// control connection is to, so a reply cannot send data elsewhere.
int PortOfPasv(const QByteArray& text) {
    // Scanning starts after the three-digit code, skips the words up to the first digit, then
    // takes the run of digits and commas. For "(10,0,0,5,25,46)" there are six parts and the port
    // is 25*256+46 = 6446.
    qsizetype start = 4;
    while (start < text.size() && !std::isdigit(static_cast<unsigned char>(text[start])))
        ++start;
    qsizetype end = start;
    while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == ','))
        ++end;
    const QList<QByteArray> parts = text.mid(start, end - start).split(',');
    if (parts.size() != 6)
        return 0;
    bool ok1 = false;
    bool ok2 = false;
    const int high = parts[4].toInt(&ok1);
    const int low = parts[5].toInt(&ok2);
    if (!ok1 || !ok2 || high < 0 || high > 255 || low < 0 || low > 255)
        return 0;
    // A port of 0 is refused too, because 0 is the value that tells callers no port was found.
    const int port = high * 256 + low;
    return port > 0 ? port : 0;
}

} // namespace

// The state of one control connection and of the file being sent over it. An invariant holds here:
// while passiveAsked is true, the next reply on the control connection belongs to EPSV or PASV and
// must be read with ReadPassive before any other reply. unsupported and usePasv survive Close and
// are reset only by a fresh Connect.
struct PipelinedSender::Impl {
    FtpSettings settings;
    int control = -1;
    int wake[2] = {-1, -1}; // a byte in wake[0] ends a wait early
    QByteArray input;       // control bytes read but not yet taken
    sockaddr_storage peer{};
    socklen_t peerLength = 0;
    bool loggedIn = false;
    bool unsupported = false;
    bool usePasv = false;      // the server refused EPSV
    bool passiveAsked = false; // EPSV/PASV sent, reply not yet read
    QString directory;         // entered on the server, without a trailing "/"
    QString pendingDirectory;  // to enter with the next file
    int error = kFtpOk;
    QString detail;
    std::atomic<bool> interrupted = false;
    std::function<void(const QString&)> trace;
    std::function<void(const FtpProgress&)> progress;
    // The file under way.
    qint64 length = 0;
    // Begin sets this back to -1, so the final Report(length) in Stream always fires, even for an
    // empty file whose length is 0.
    qint64 reported = -1;

    // If pipe fails, both ends stay -1. poll ignores a negative descriptor, Wake checks for one,
    // and DrainWake's read then fails at once, so the sender works on without early wake-ups.
    Impl() {
        if (pipe(wake) == 0) {
            SetNonBlocking(wake[0]);
            SetNonBlocking(wake[1]);
        }
    }

    ~Impl() {
        Close();
        for (int fd : wake) {
            if (fd >= 0)
                close(fd);
        }
    }

    // A timeout of zero or a negative timeout becomes one second, so no deadline is ever already
    // past when it is set.
    int TimeoutMs() const { return std::max(1, settings.timeoutSeconds) * 1000; }

    // Only state tied to this socket is reset. Settings, errors, pendingDirectory, usePasv and
    // unsupported stay. directory is cleared, so the next Begin sends CWD again on a new
    // connection.
    void Close() {
        if (control >= 0)
            close(control);
        control = -1;
        input.clear();
        loggedIn = false;
        passiveAsked = false;
        directory.clear();
    }

    // Every occurrence of the password is replaced, so a server reply that echoes it cannot carry
    // it into the detail text or into the trace.
    QString Redact(QString text) const {
        if (!settings.password.isEmpty())
            text.replace(settings.password, QStringLiteral("****"));
        return text;
    }

    // Always answers false, so callers can end with return Fail(...).
    bool Fail(int code, const QString& why) {
        error = code;
        detail = Redact(why);
        return false;
    }

    // Fails with the connection closed: what the server still sends could
    // not be matched to a command any more.
    bool Drop(int code, const QString& why) {
        Close();
        return Fail(code, why);
    }

    // Sets the sticky unsupported flag, which makes Failed() answer Outcome::Unsupported, and
    // drops the connection with 22052.
    bool Misbehaves(const QString& why) {
        unsupported = true;
        return Drop(kFtpUnexpectedServerError, why);
    }

    // Empties the pipe so that a Wake already handled cannot end a later wait. The read end is
    // non-blocking, so the loop stops once the pipe is empty.
    void DrainWake() {
        char buffer[64];
        while (read(wake[0], buffer, sizeof buffer) > 0) {
        }
    }

    // Waits until fd has one of events; false on the deadline or an
    // interrupt, with the connection closed and the error set.
    bool WaitFor(int fd, short events, Clock::time_point deadline) {
        // Each poll waits at most one second, so the deadline and the interrupted flag are checked
        // again at least once a second. A Wake byte ends the poll at once. Readiness includes
        // POLLERR and POLLHUP, which answer true so the caller's send or recv meets the error
        // itself.
        for (;;) {
            if (interrupted)
                return Drop(kFtpTransferAborted, QStringLiteral("interrupted"));
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return Drop(kFtpTimeout, QStringLiteral("no answer from the server in time"));
            pollfd fds[2] = {{fd, events, 0}, {wake[0], POLLIN, 0}};
            const int n = poll(fds, 2, static_cast<int>(std::min<long long>(left, 1000)));
            if (n < 0 && errno != EINTR)
                return Drop(kFtpCannotReadSocket, QString::fromLocal8Bit(std::strerror(errno)));
            if (n <= 0)
                continue;
            if (fds[1].revents)
                DrainWake();
            if (fds[0].revents)
                return true;
        }
    }

    // The PASS line is traced as "PASS ****" whatever it holds, and every other line is redacted.
    // A single deadline covers the whole line across partial sends. MSG_NOSIGNAL turns a closed
    // peer into EPIPE, which gives 22016, instead of raising SIGPIPE.
    bool SendLine(const QString& line) {
        if (trace) {
            const bool pass = line.startsWith(QStringLiteral("PASS "), Qt::CaseInsensitive);
            trace(pass ? QStringLiteral("PASS ****") : Redact(line));
        }
        const QByteArray bytes = line.toUtf8() + "\r\n";
        qsizetype sent = 0;
        const auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs());
        while (sent < bytes.size()) {
            const ssize_t n = send(control, bytes.constData() + sent,
                                   static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                if (!WaitFor(control, POLLOUT, deadline))
                    return false;
                continue;
            }
            return Drop(kFtpCannotWriteSocket, QString::fromLocal8Bit(std::strerror(errno)));
        }
        return true;
    }

    // Whether a whole reply is in `input`; its length in bytes when it is.
    qsizetype CompleteReply() const {
        // Looks only at the first reply in input and leaves any later bytes there. A single-line
        // reply ends at its first LF, so "200 OK\r\n" answers 8. A multi-line reply begins with a
        // line like "211-..." and ends at a later line that starts with "211" followed by a blank,
        // a CR or nothing.
        qsizetype start = 0;
        bool multi = false;
        QByteArray code;
        for (;;) {
            const qsizetype end = input.indexOf('\n', start);
            if (end < 0)
                return 0;
            const QByteArray line = input.mid(start, end - start);
            if (start == 0) {
                code = line.left(3);
                multi = line.size() > 3 && line[3] == '-';
                if (!multi)
                    return end + 1;
            } else if (line.startsWith(code) && (line.size() == 3 || line[3] == ' ' || line[3] == '\r')) {
                return end + 1;
            }
            start = end + 1;
        }
    }

    // Makes one recv of up to 4 KiB after poll reports the socket ready. A recv of 0 means the
    // server hung up, which gives 22022. An EAGAIN after a spurious wake-up answers true so the
    // caller loops.
    bool Fill(Clock::time_point deadline) {
        if (!WaitFor(control, POLLIN, deadline))
            return false;
        char buffer[4096];
        const ssize_t n = recv(control, buffer, sizeof buffer, 0);
        if (n > 0) {
            input.append(buffer, n);
            return true;
        }
        if (n == 0)
            return Drop(kFtpServerClosedConnection, QStringLiteral("the server closed the connection"));
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return true;
        return Drop(kFtpCannotReadSocket, QString::fromLocal8Bit(std::strerror(errno)));
    }

    // The next reply, waiting up to the time-out (or waitMs) for it; code 0
    // when none came.
    Reply Read(int waitMs = 0) {
        // The deadline covers the whole reply, not each chunk of it. Stream passes 2000 ms to take
        // a refusal quickly. An empty Reply means the error is already set and the connection is
        // closed, either because filling failed or because the text did not begin with a code of
        // 100..599.
        const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : TimeoutMs());
        qsizetype length = 0;
        while (control >= 0 && (length = CompleteReply()) == 0) {
            if (!Fill(deadline))
                return {};
        }
        if (control < 0)
            return {};
        Reply reply;
        // Trimming removes the final CRLF; the line breaks inside a multi-line reply stay.
        reply.text = input.left(length).trimmed();
        input.remove(0, length);
        bool ok = false;
        reply.code = reply.text.left(3).toInt(&ok);
        if (!ok || reply.code < 100 || reply.code > 599) {
            Misbehaves(QStringLiteral("a reply without a code: ") + QString::fromUtf8(reply.text.left(80)));
            return {};
        }
        return reply;
    }

    // The text is capped at 200 bytes, so a long multi-line reply cannot flood the log, for
    // example "550 No such directory (server reply 550)".
    QString Why(const Reply& reply) const {
        return QString::fromUtf8(reply.text.left(200)) + QStringLiteral(" (server reply ") +
               QString::number(reply.code) + u')';
    }

    // With AF_UNSPEC, both IPv4 and IPv6 addresses are tried, in the resolver's order, and the
    // first that connects is used. Its address is kept in peer for every later data connection.
    // After an interrupt the loop stops; the error is 22029, or 22020 for a timed-out connect, or
    // otherwise 22008 with the last errno text.
    bool Open(const FtpAddress& address) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_family = AF_UNSPEC;
        addrinfo* found = nullptr;
        const QByteArray host = address.host.toUtf8();
        const QByteArray port = QByteArray::number(address.port);
        if (getaddrinfo(host.constData(), port.constData(), &hints, &found) != 0 || !found)
            return Fail(kFtpInvalidHostname, QStringLiteral("server name not resolved: ") + address.host);
        int lastError = ECONNREFUSED;
        for (addrinfo* at = found; at; at = at->ai_next) {
            const int fd = ConnectTo(at->ai_addr, at->ai_addrlen, lastError);
            if (fd >= 0) {
                control = fd;
                std::memcpy(&peer, at->ai_addr, at->ai_addrlen);
                peerLength = static_cast<socklen_t>(at->ai_addrlen);
                break;
            }
            if (lastError == ETIMEDOUT && interrupted)
                break;
        }
        freeaddrinfo(found);
        if (control < 0)
            return Fail(interrupted              ? kFtpTransferAborted
                        : lastError == ETIMEDOUT ? kFtpTimeout
                                                 : kFtpCannotConnect,
                        QString::fromLocal8Bit(std::strerror(lastError)));
        const int one = 1;
        // TCP_NODELAY sends each short command line at once instead of holding it back to merge
        // with later writes; keepalive lets a dead idle connection be noticed.
        setsockopt(control, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(control, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
        return true;
    }

    // A connected socket to address, or -1 with lastError.
    int ConnectTo(const sockaddr* address, socklen_t length, int& lastError) {
        // The connect is non-blocking and polled in 200 ms slices, so an interrupt is seen
        // quickly. SO_ERROR then tells whether it succeeded. An interrupt is reported as
        // ETIMEDOUT, and Open tells the two apart by the interrupted flag. A returned descriptor
        // stays non-blocking.
        const int fd = socket(address->sa_family, SOCK_STREAM, 0);
        if (fd < 0) {
            lastError = errno;
            return -1;
        }
        SetNonBlocking(fd);
        if (connect(fd, address, length) == 0)
            return fd;
        if (errno != EINPROGRESS) {
            lastError = errno;
            close(fd);
            return -1;
        }
        const auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs());
        for (;;) {
            if (interrupted) {
                lastError = ETIMEDOUT;
                close(fd);
                return -1;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                lastError = ETIMEDOUT;
                close(fd);
                return -1;
            }
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, static_cast<int>(std::min<long long>(left, 200))) > 0)
                break;
        }
        int status = 0;
        socklen_t size = sizeof status;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &status, &size);
        if (status != 0) {
            lastError = status;
            close(fd);
            return -1;
        }
        return fd;
    }

    // 1xx greetings, such as "ready in a few minutes", are skipped until the real greeting
    // arrives; 421 gives 22022 and any other code but 220 gives 22008. Under WhenOffered, any AUTH
    // TLS reply below 400 means the server would encrypt, which marks the sender unsupported. A
    // refusal leaves plain FTP, as WhenOffered allows. Off sends no AUTH.
    bool Login() {
        Reply greeting = Read();
        while (greeting.code >= 100 && greeting.code < 200)
            greeting = Read();
        if (greeting.code == 0)
            return false;
        if (greeting.code != 220)
            return Drop(greeting.code == 421 ? kFtpServerClosedConnection : kFtpCannotConnect, Why(greeting));
        if (settings.tls == FtpTls::WhenOffered) {
            // This connection cannot speak TLS: one that the server would
            // encrypt goes through libcurl instead.
            if (!SendLine(QStringLiteral("AUTH TLS")))
                return false;
            const Reply auth = Read();
            if (auth.code == 0)
                return false;
            if (auth.code < 400)
                return Misbehaves(QStringLiteral("the server offers TLS"));
        }
        // Checked before anything is sent, since a CR or LF here would put a second command onto
        // the control connection.
        if (!IsFtpCommandSafe(settings.userName) || !IsFtpCommandSafe(settings.password))
            return Drop(kFtpCannotLogin, QStringLiteral("line break in the user name or password"));
        if (!SendLine(QStringLiteral("USER ") + settings.userName))
            return false;
        Reply reply = Read();
        // A 230 straight after USER is a login that needs no password, and it is accepted without
        // PASS being sent.
        if (reply.code == 331) {
            if (!SendLine(QStringLiteral("PASS ") + settings.password))
                return false;
            reply = Read();
        }
        if (reply.code == 0)
            return false;
        if (reply.code == 332)
            return Misbehaves(QStringLiteral("the server asks for an account"));
        if (reply.code != 230)
            return Drop(kFtpCannotLogin, Why(reply));
        // Binary type, so that remote sizes equal local ones; a server that refuses it is handed
        // over as unsupported.
        if (!SendLine(QStringLiteral("TYPE I")))
            return false;
        reply = Read();
        if (reply.code == 0)
            return false;
        if (reply.code != 200)
            return Misbehaves(Why(reply));
        loggedIn = true;
        return true;
    }

    // Sends the request without reading its reply, so the reply can be awaited together with
    // another one, such as Begin's CWD or a transfer's final reply after AskAhead. passiveAsked
    // records that the reply is still to be read.
    bool AskPassive() {
        if (!SendLine(usePasv ? QStringLiteral("PASV") : QStringLiteral("EPSV")))
            return false;
        passiveAsked = true;
        return true;
    }

    // The data port the server opened for the next transfer; 0 on failure.
    int ReadPassive() {
        // passiveAsked is cleared first, because the reply is either taken here or lost with a
        // dropped connection. Any code below 500 other than 229 marks the sender unsupported. A
        // 5xx to EPSV switches to PASV until the next fresh Connect, and PASV is asked for at
        // once.
        passiveAsked = false;
        Reply reply = Read();
        if (reply.code == 0)
            return 0;
        if (!usePasv) {
            if (reply.code == 229) {
                if (const int port = PortOfEpsv(reply.text))
                    return port;
                Misbehaves(QStringLiteral("unreadable EPSV reply: ") +
                           QString::fromUtf8(reply.text.left(80)));
                return 0;
            }
            if (reply.code < 500) {
                Misbehaves(Why(reply));
                return 0;
            }
            // No extended passive mode (an IPv4 server of old): PASV from now on.
            usePasv = true;
            if (!SendLine(QStringLiteral("PASV")))
                return 0;
            reply = Read();
            if (reply.code == 0)
                return 0;
        }
        if (reply.code == 227) {
            if (const int port = PortOfPasv(reply.text))
                return port;
        }
        Misbehaves(QStringLiteral("no passive mode: ") + Why(reply));
        return 0;
    }

    // reported records the last value given to the handler, so Stream can tell whether the final
    // length still has to be reported.
    void Report(qint64 bytes) {
        reported = bytes;
        if (!progress)
            return;
        progress(ProgressOf(bytes, length));
    }

    // Streams the file over the data connection and ends it; false with the
    // error set (the connection closed) on failure.
    bool Stream(int data, QFile& file) {
        // The file goes in 64 KiB chunks. The deadline restarts after every partial send, so the
        // timeout limits a stall rather than the whole file. On a hard send error the server gets
        // two seconds to say why: a 452 gives 22042, a 421 also closes the connection, and no
        // reply gives 22016.
        constexpr qint64 kChunk = 64 * 1024;
        QByteArray buffer(kChunk, Qt::Uninitialized);
        qint64 sent = 0;
        for (;;) {
            const qint64 read = file.read(buffer.data(), kChunk);
            if (read < 0)
                return Drop(kFtpCannotReadLocalFile, file.errorString());
            if (read == 0)
                break;
            qint64 offset = 0;
            auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs());
            while (offset < read) {
                const ssize_t n =
                    send(data, buffer.constData() + offset, static_cast<size_t>(read - offset), MSG_NOSIGNAL);
                if (n > 0) {
                    offset += n;
                    deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs());
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
                    if (!WaitFor(data, POLLOUT, deadline))
                        return false;
                    continue;
                }
                // A server that refuses the file part way (a full disk) says
                // why before it drops the data connection.
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                const Reply reply = Read(2000);
                if (reply.code >= 400) {
                    Fail(FtpReplyErrorCode(reply.code), Why(reply));
                    if (reply.code == 421)
                        Close();
                    return false;
                }
                return Drop(kFtpCannotWriteSocket, why);
            }
            sent += read;
            Report(sent);
        }
        // An empty file never enters the loop's Report, so this reports 0 of 0 as done. It also
        // makes the last progress report equal the length.
        if (reported != length)
            Report(length);
        // The end of the file; the server closes its side once it has taken
        // it all, and only then may the next command go out without
        // reaching a server still busy with this transfer.
        shutdown(data, SHUT_WR);
        // Either the transfer's reply arrives on the control connection, or the server closes the
        // data side, which shows as recv 0 or a hard error. Both answer true while the reply is
        // left unread for End. Bytes the server sends on the data connection are read and
        // discarded.
        const auto deadline = Clock::now() + std::chrono::milliseconds(TimeoutMs());
        for (;;) {
            if (CompleteReply() > 0)
                return true; // the transfer's reply came first
            pollfd fds[3] = {{data, POLLIN, 0}, {control, POLLIN, 0}, {wake[0], POLLIN, 0}};
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (interrupted)
                return Drop(kFtpTransferAborted, QStringLiteral("interrupted"));
            if (left <= 0)
                return Drop(kFtpTimeout, QStringLiteral("the server did not end the transfer in time"));
            const int n = poll(fds, 3, static_cast<int>(std::min<long long>(left, 1000)));
            if (n <= 0)
                continue;
            if (fds[2].revents)
                DrainWake();
            if (fds[0].revents) {
                char sink[512];
                const ssize_t r = recv(data, sink, sizeof sink, 0);
                if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    return true;
            }
            // Control bytes are taken into input, so the next round's CompleteReply can see the
            // transfer's reply; a failed Fill has already closed the connection.
            if (fds[1].revents && !Fill(deadline))
                return false;
        }
    }

    // An empty reply means Read has already set the error. 226 and 250 clear any earlier error. A
    // 4xx or 5xx is mapped without makingDirectory, so 550 gives 22041. Any other code, such as
    // 1xx or 3xx, marks the sender unsupported.
    Outcome Finish(const Reply& reply) {
        if (reply.code == 0)
            return Outcome::Failed;
        if (reply.code == 226 || reply.code == 250) {
            error = kFtpOk;
            detail.clear();
            return Outcome::Sent;
        }
        if (reply.code >= 400) {
            Fail(FtpReplyErrorCode(reply.code), Why(reply));
            if (reply.code == 421)
                Close();
            return Outcome::Failed;
        }
        Misbehaves(QStringLiteral("unexpected reply to STOR: ") + Why(reply));
        return Outcome::Unsupported;
    }

    // unsupported stays set until the next fresh Connect, so after any Misbehaves every later
    // failure reads as Unsupported.
    Outcome Failed() { return unsupported ? Outcome::Unsupported : Outcome::Failed; }

    // The order is: check, open the local file, CWD if needed, EPSV or PASV unless already asked,
    // read the CWD reply, read the passive reply, connect the data socket, STOR, read its 1xx,
    // stream. Pending then leaves the final reply for End. A name with "/" or a line break is
    // refused before anything is sent.
    Outcome Begin(const QString& localPath, const QString& remoteName) {
        error = kFtpOk;
        detail.clear();
        if (control < 0 || !loggedIn) {
            Fail(kFtpConnectionNotInUse, QStringLiteral("not connected"));
            return Outcome::Failed;
        }
        if (remoteName.isEmpty() || remoteName.contains(u'/') || !IsFtpCommandSafe(remoteName)) {
            Fail(kFtpInvalidFileName, QStringLiteral("remote file name not usable: ") + remoteName);
            return Outcome::Failed;
        }
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly)) {
            Fail(kFtpCannotOpenLocalFile, file.errorString());
            return Outcome::Failed;
        }
        length = file.size();
        reported = -1;
        bool entering = false;
        if (!pendingDirectory.isEmpty() && pendingDirectory != directory) {
            // A passive request already on the wire would get its reply before CWD's, while the
            // reads below expect CWD's reply first, so the replies could no longer be matched to
            // their commands.
            if (passiveAsked) {
                Misbehaves(QStringLiteral("directory changed with a transfer asked for"));
                return Outcome::Unsupported;
            }
            if (!SendLine(QStringLiteral("CWD ") + pendingDirectory))
                return Failed();
            entering = true;
        }
        // Asked together with the directory: one wait for both replies.
        if (!passiveAsked && !AskPassive())
            return Failed();
        if (entering) {
            const Reply reply = Read();
            if (reply.code == 0)
                return Failed();
            if (reply.code != 250) {
                // Another connection entered it: a server that refuses
                // this one is left to libcurl, which says why.
                Misbehaves(QStringLiteral("directory not entered: ") + Why(reply));
                return Outcome::Unsupported;
            }
            directory = pendingDirectory;
        }
        const int port = ReadPassive();
        if (port == 0)
            return Failed();

        // The data connection goes to the control connection's peer address with only the port
        // swapped for the passive one, whether the family is IPv4 or IPv6.
        sockaddr_storage target = peer;
        if (target.ss_family == AF_INET6)
            reinterpret_cast<sockaddr_in6*>(&target)->sin6_port = htons(static_cast<uint16_t>(port));
        else
            reinterpret_cast<sockaddr_in*>(&target)->sin_port = htons(static_cast<uint16_t>(port));
        int connectError = 0;
        const int data = ConnectTo(reinterpret_cast<const sockaddr*>(&target), peerLength, connectError);
        if (data < 0) {
            // The server waits for a data connection that will not come.
            Drop(interrupted ? kFtpTransferAborted : kFtpCannotOpenDataConnection,
                 QStringLiteral("data connection not made: ") +
                     QString::fromLocal8Bit(std::strerror(connectError)));
            return Outcome::Failed;
        }
        const auto closeData = [data] { close(data); };
        if (!SendLine(QStringLiteral("STOR ") + remoteName)) {
            closeData();
            return Failed();
        }
        // A 1xx such as 150 means the server is waiting for the data. A 2xx or 3xx without a
        // transfer is handed over as unsupported. A 4xx or 5xx is mapped by Finish. The data
        // socket is closed on each of these ways out.
        const Reply start = Read();
        if (start.code == 0 || start.code >= 200) {
            closeData();
            if (start.code >= 200 && start.code < 400) {
                Misbehaves(QStringLiteral("STOR not started: ") + Why(start));
                return Outcome::Unsupported;
            }
            return Finish(start);
        }
        const bool streamed = Stream(data, file);
        closeData();
        if (!streamed)
            return Failed();
        // The data has gone but the final reply is not read yet; End reads it, and AwaitReply and
        // AskAhead may come before that.
        return Outcome::Pending;
    }
};

PipelinedSender::PipelinedSender() : m_impl(std::make_unique<Impl>()) {}

PipelinedSender::~PipelinedSender() = default;

void PipelinedSender::SetCommandTrace(std::function<void(const QString&)> trace) {
    m_impl->trace = std::move(trace);
}

void PipelinedSender::SetProgressHandler(std::function<void(const FtpProgress&)> handler) {
    m_impl->progress = std::move(handler);
}

bool PipelinedSender::Connect(const FtpSettings& settings) {
    Impl& d = *m_impl;
    // Only fields this sender uses are compared, while caFile, privateKeyFile and knownHostsFile
    // play no part in plain FTP. Reuse also needs no passive reply outstanding and no unread
    // bytes. A zero-wait poll answering 0 then shows that the server has neither written nor hung
    // up.
    const bool same = d.settings.host == settings.host && d.settings.port == settings.port &&
                      d.settings.userName == settings.userName && d.settings.password == settings.password &&
                      d.settings.timeoutSeconds == settings.timeoutSeconds &&
                      d.settings.tls == settings.tls && d.settings.protocol == settings.protocol;
    // Clearing the flag and the pipe keeps an Interrupt aimed at an earlier operation from ending
    // this one.
    d.interrupted = false;
    d.DrainWake();
    if (same && d.control >= 0 && d.loggedIn && !d.passiveAsked && d.input.isEmpty()) {
        // An idle connection has nothing to say: one the server closed or
        // wrote to meanwhile (a time-out's 421) is opened afresh.
        pollfd p{d.control, POLLIN, 0};
        if (poll(&p, 1, 0) == 0) {
            d.error = kFtpOk;
            d.detail.clear();
            return true;
        }
    }
    d.Close();
    d.settings = settings;
    // The host-key question belongs to SFTP only; dropping the copy also releases whatever the
    // caller's function captured.
    d.settings.acceptUnknownHost = nullptr;
    d.unsupported = false;
    d.usePasv = false;
    d.error = kFtpOk;
    d.detail.clear();
    // SFTP and required TLS are refused at once, before any network use, and are marked
    // unsupported.
    if (settings.protocol != FtpProtocol::Ftp || settings.tls == FtpTls::Required)
        return d.Misbehaves(QStringLiteral("not plain FTP"));
    const std::optional<FtpAddress> address = ParseFtpAddress(settings.host, settings.port);
    if (!address)
        return d.Fail(kFtpInvalidHostname, QStringLiteral("server address not usable: ") + settings.host);
    if (!d.Open(*address))
        return false;
    return d.Login();
}

bool PipelinedSender::Connected() const {
    return m_impl->control >= 0 && m_impl->loggedIn;
}

bool PipelinedSender::Unsupported() const {
    return m_impl->unsupported;
}

// The path is resolved from the root and its trailing "/" is removed unless it is the root itself,
// so "shop/img" becomes "/shop/img". Nothing is sent here: the next Begin sends CWD only when this
// differs from the directory already entered.
void PipelinedSender::EnterDirectory(const QString& path) {
    QString resolved = ResolveRemoteDirectory(QStringLiteral("/"), path);
    if (resolved.size() > 1)
        resolved.chop(1);
    m_impl->pendingDirectory = resolved;
}

PipelinedSender::Outcome PipelinedSender::Begin(const QString& localPath, const QString& remoteName) {
    return m_impl->Begin(localPath, remoteName);
}

// Answers true once a reply is complete, the connection is gone, a read failed (End then reports
// the failure) or Interrupt was called. It answers false when waitMs passes without a reply, or
// when a Wake without an interrupt ends the wait. Nothing is parsed or taken from input here.
bool PipelinedSender::AwaitReply(int waitMs) {
    Impl& d = *m_impl;
    if (d.control < 0 || d.CompleteReply() > 0)
        return true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    while (d.control >= 0 && d.CompleteReply() == 0) {
        pollfd fds[2] = {{d.control, POLLIN, 0}, {d.wake[0], POLLIN, 0}};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || d.interrupted)
            return d.interrupted.load();
        const int n = poll(fds, 2, static_cast<int>(left));
        if (n <= 0)
            continue;
        if (fds[1].revents) {
            d.DrainWake();
            return d.interrupted.load();
        }
        char buffer[4096];
        const ssize_t r = recv(d.control, buffer, sizeof buffer, 0);
        if (r > 0)
            d.input.append(buffer, r);
        else if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return true; // End reads the failure
    }
    return true;
}

// Asks for the next file's data port while the current transfer's reply is still due. The passive
// reply then follows that reply, so End must read first; Begin or Settle takes the passive reply
// afterwards.
void PipelinedSender::AskAhead() {
    Impl& d = *m_impl;
    if (d.control >= 0 && !d.passiveAsked)
        d.AskPassive();
}

// Reads the final reply of the transfer Begin left pending. If the connection is already gone,
// 22022 is reported unless an earlier error is already set.
PipelinedSender::Outcome PipelinedSender::End() {
    Impl& d = *m_impl;
    if (d.control < 0) {
        if (d.error == kFtpOk)
            d.Fail(kFtpServerClosedConnection, QStringLiteral("the server closed the connection"));
        return d.Failed();
    }
    return d.Finish(d.Read());
}

// Takes an outstanding passive reply, so that the next command's reply is read in step. A passive
// reply that cannot be read closes the connection, since the replies would be out of order from
// then on.
bool PipelinedSender::Settle() {
    Impl& d = *m_impl;
    if (d.control < 0)
        return false;
    if (!d.passiveAsked)
        return true;
    const bool ok = d.ReadPassive() != 0;
    if (!ok)
        d.Close();
    return ok;
}

int PipelinedSender::ErrorCode() const {
    return m_impl->error;
}

QString PipelinedSender::ErrorDetail() const {
    return m_impl->detail;
}

// One unread byte is enough to end a wait, so a full pipe, whose non-blocking write then fails,
// loses nothing; the result is ignored.
void PipelinedSender::Wake() {
    if (m_impl->wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = write(m_impl->wake[1], &byte, 1);
    }
}

// The flag is set before the wake-up, so the wait that wakes always finds it.
void PipelinedSender::Interrupt() {
    m_impl->interrupted = true;
    Wake();
}

// QUIT is sent only when no passive reply is due, as the read would otherwise take that reply
// instead. The shortened timeout stays in settings, so the next Connect never reuses this closed
// connection anyway.
void PipelinedSender::Disconnect() {
    Impl& d = *m_impl;
    if (d.control >= 0 && d.loggedIn && !d.passiveAsked) {
        // A short wait for the goodbye: the connection closes either way.
        d.settings.timeoutSeconds = std::min(d.settings.timeoutSeconds, 2);
        if (d.SendLine(QStringLiteral("QUIT")))
            d.Read();
    }
    d.Close();
}

// Closes at once, with no QUIT, and any reply still due is lost; the next use needs Connect.
void PipelinedSender::Abort() {
    m_impl->Close();
}

} // namespace storemill::publish
