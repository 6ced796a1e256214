#include "Log.h"

#include "AppState.h"
#include "Events.h"
#include "Prompter.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace storemill::shell {

namespace {

std::function<void(const QString&)>& Mirror() {
    static std::function<void(const QString&)> mirror;
    return mirror;
}

// Runs on worker threads write lines too: the mirror, the cached timestamp
// and the file are taken one line at a time.
std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

// The timestamp of the current minute and " - ", in UTF-8: a publish or
// generation run writes thousands of lines a minute, and working out local
// time for each is most of the cost of a line. Taken under the log's lock.
const QByteArray& CurrentStampUtf8() {
    static QByteArray stamp;
    static qint64 minuteStart = 1; // an impossible start: nothing cached yet
    static qint64 minuteEnd = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now < minuteStart || now >= minuteEnd) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(now);
        const QTime t = local.time();
        minuteStart = now - (t.second() * 1000 + t.msec());
        minuteEnd = minuteStart + 60000;
        stamp = (LogTimestamp(local) + QStringLiteral(" - ")).toUtf8();
    }
    return stamp;
}

// Writes all of bytes to fd; answers 0 or the errno of the failed write.
int WriteAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        written += n;
    }
    return 0;
}

int OpenForAppend(const QString& path) {
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

// The file a LogSession holds open: the path it was opened for and its
// descriptor (-1 until the first line of the session, or after a failure).
struct OpenLog {
    int sessions = 0;
    QString path;
    int fd = -1;

    void Close() {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        path.clear();
    }
};

OpenLog& Session() {
    static OpenLog open;
    return open;
}

// Appends bytes to the file. Inside a session the file is opened once and
// kept; outside one it is opened and closed around the write, so that the log
// is never held open between lines. Answers 0, or the errno of the step that
// failed.
int AppendToFile(const QString& path, const QByteArray& bytes) {
    OpenLog& session = Session();
    if (session.sessions > 0) {
        if (session.fd >= 0 && session.path != path)
            session.Close();
        if (session.fd < 0) {
            session.fd = OpenForAppend(path);
            if (session.fd < 0)
                return errno;
            session.path = path;
        }
        const int error = WriteAll(session.fd, bytes);
        if (error != 0)
            session.Close(); // the next line tries a fresh open
        return error;
    }
    const int fd = OpenForAppend(path);
    if (fd < 0)
        return errno;
    int error = WriteAll(fd, bytes);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

// Tells the merchant, once for each log file, that the log is not being
// written; the program goes on without it. The text goes through the
// Prompter: a message box with a display, standard error without one.
void ReportUnwritableLog(const QString& path, int error) {
    static QString reported;
    if (reported == path)
        return;
    // Set first: the unattended prompter logs what it shows, and that line
    // fails in the same way.
    reported = path;
    ShowMessage(QStringLiteral("Storemill can not write to its activity log ") + path + QStringLiteral(" (") +
                    QString::fromLocal8Bit(std::strerror(error)) +
                    QStringLiteral("). The program goes on without logging."),
                QStringLiteral("Activity Log"), Icon::Warning);
}

// Lets the window repaint and its Cancel button work; more often than every
// few milliseconds would cost more than it brings.
void PumpEventsNowAndThen() {
    // Only the interface thread has window events to process.
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return;
    static QElapsedTimer sinceLastPump;
    if (!sinceLastPump.isValid() || sinceLastPump.elapsed() >= 10) {
        PumpEvents();
        sinceLastPump.restart();
    }
}

bool LevelPasses(LogLevel message, const QString& setting) {
    // Read again only when the setting changed: a run may log 100,000 lines.
    thread_local bool read = false;
    thread_local QString lastSetting;
    thread_local std::optional<LogLevel> lastLimit;
    if (!read || setting != lastSetting) {
        read = true;
        lastSetting = setting;
        lastLimit = ParseLogLevel(setting);
    }
    const std::optional<LogLevel> limit = lastLimit;
    if (!limit)
        return false;
    return static_cast<int>(message) <= static_cast<int>(*limit);
}

} // namespace

QString LogTimestamp(const QDateTime& when) {
    const QLocale locale = QLocale::system();
    // Without a configured locale the system's forms would be the C locale's
    // ("12 Dec 2026 19:54:07"); use the familiar numeric forms instead.
    if (locale.language() == QLocale::C)
        return when.toString(QStringLiteral("MM/dd/yyyy HH:mm"));
    return locale.toString(when.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(when.time(), QLocale::ShortFormat);
}

std::optional<LogLevel> ParseLogLevel(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(u"errors only", Qt::CaseInsensitive) == 0)
        return LogLevel::ErrorsOnly;
    if (t.compare(u"terse", Qt::CaseInsensitive) == 0)
        return LogLevel::Terse;
    if (t.compare(u"verbose", Qt::CaseInsensitive) == 0)
        return LogLevel::Verbose;
    return std::nullopt;
}

QString LogFileName(const QDate& date) {
    return QStringLiteral("cat") + date.toString(QStringLiteral("MMddyyyy")) + QStringLiteral(".log");
}

bool IsLogFileName(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("^cat[0-9]{8}\\.log$"));
    return pattern.match(fileName.toLower()).hasMatch();
}

namespace {

// Writes the lines in one write; messages points at count of them.
bool WriteLines(const QString* messages, qsizetype count, LogLevel level) {
    PumpEventsNowAndThen();
    std::function<void(const QString&)> mirror;
    {
        const std::lock_guard lock(LogMutex());
        mirror = Mirror();
    }
    if (mirror) {
        for (qsizetype i = 0; i < count; ++i)
            mirror(messages[i]);
    }
    if (!LevelPasses(level, Settings().loggingLevel) || count == 0)
        return true;

    const QString& path = App().logFilePath;
    if (path.isEmpty())
        return false;
    int error = 0;
    {
        const std::lock_guard lock(LogMutex());
        const QByteArray& stamp = CurrentStampUtf8();
        qsizetype bound = 0; // a UTF-16 unit takes at most three bytes
        for (qsizetype i = 0; i < count; ++i)
            bound += stamp.size() + messages[i].size() * 3 + 2;
        QByteArray lines(bound, Qt::Uninitialized);
        char* out = lines.data();
        QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        for (qsizetype i = 0; i < count; ++i) {
            const QString& message = messages[i];
            std::memcpy(out, stamp.constData(), static_cast<size_t>(stamp.size()));
            out += stamp.size();
            char* const end = encoder.appendToBuffer(out, message);
            // Half of a surrogate pair is written as a '?', as QString's own
            // conversion writes it; only a line beyond ASCII can hold one.
            if (end - out != message.size() &&
                std::any_of(message.begin(), message.end(), [](QChar c) { return c.isSurrogate(); })) {
                const QByteArray utf8 = message.toUtf8();
                std::memcpy(out, utf8.constData(), static_cast<size_t>(utf8.size()));
                out += utf8.size();
            } else {
                out = end;
            }
            *out++ = '\r';
            *out++ = '\n';
        }
        lines.truncate(out - lines.constData());
        error = AppendToFile(path, lines);
    }
    // Reported outside the lock: the message may wait for another thread that logs.
    if (error != 0) {
        ReportUnwritableLog(path, error);
        return false;
    }
    return true;
}

} // namespace

bool WriteLogLines(const QStringList& messages, LogLevel level) {
    return WriteLines(messages.constData(), messages.size(), level);
}

bool WriteLog(const QString& message, LogLevel level) {
    return WriteLines(&message, 1, level);
}

LogSession::LogSession() {
    ++Session().sessions;
}

LogSession::~LogSession() {
    OpenLog& session = Session();
    if (--session.sessions == 0)
        session.Close();
}

void SetLogMirror(std::function<void(const QString&)> mirror) {
    const std::lock_guard lock(LogMutex());
    Mirror() = std::move(mirror);
}

void PruneLogs(const QDate& today) {
    const UserSettings& s = Settings();
    if (!s.autoPruneLog)
        return;
    const QDir dir(LogDirectory());
    const QStringList names = dir.entryList({QStringLiteral("*.log")}, QDir::Files);
    for (const QString& name : names) {
        if (!IsLogFileName(name))
            continue;
        const QString digits = name.mid(3, 8);
        const QDate date(digits.mid(4, 4).toInt(), digits.left(2).toInt(), digits.mid(2, 2).toInt());
        if (!date.isValid())
            continue;
        if (date.daysTo(today) > s.autoPruneLogDays)
            QFile::remove(dir.filePath(name));
    }
}

} // namespace storemill::shell
