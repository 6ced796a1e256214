#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The activity log: one plain-text file a day under catlogs/ of the program
// directory, written at three levels of detail.
namespace storemill::shell {

enum class LogLevel { ErrorsOnly, Terse, Verbose };

// "errors only", "terse", "verbose" in any case; anything else gives nothing.
std::optional<LogLevel> ParseLogLevel(const QString& text);

// The date and time at the start of a log line: the system's short date and
// short time forms.
QString LogTimestamp(const QDateTime& when);

// The day's file name, "cat" + mmddyyyy + ".log".
QString LogFileName(const QDate& date);
// True for names of the form cat + 8 digits + .log (in any case).
bool IsLogFileName(const QString& fileName);

// Appends one dated line when the LoggingLevel setting lets the level through,
// with one write. Outside a LogSession the file is opened and closed for the
// line; inside one it stays open. While a mirror is set (a
// publish run is active) every message is also handed to it, whatever its
// level. Answers false only when a line that should be written could not be;
// the first such failure for a log file is shown to the merchant, once.
bool WriteLog(const QString& message, LogLevel level);
// Logs several lines of one level at once, in one write to the file.
bool WriteLogLines(const QStringList& messages, LogLevel level);

// Keeps the day's log file open while it lives, so that a run writing tens of
// thousands of lines does not open and close the file for each; the file is
// closed again when the last (outermost) session ends, and other readers then
// see a complete, closed file. Sessions nest; use them on the GUI thread only.
class LogSession {
public:
    LogSession();
    ~LogSession();
    LogSession(const LogSession&) = delete;
    LogSession& operator=(const LogSession&) = delete;
};

// The publish window's message list; an empty function clears it.
void SetLogMirror(std::function<void(const QString&)> mirror);

// Deletes log files older than AutoPruneLogDays when AutoPruneLog is set;
// other files in the log directory are left alone.
void PruneLogs(const QDate& today = QDate::currentDate());

} // namespace storemill::shell
