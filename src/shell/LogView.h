#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// What the log chooser lists and what the log window shows.
namespace storemill::shell {

// At most this many bytes of a log are shown: the end of the file.
inline constexpr qint64 kLogViewBytes = 60000;

// A date in the system's long date form.
QString LongDate(const QDate& date);

// The log chooser's lines for the log files in dir: "cat########.log - " and
// the file's date in the long date form, sorted alphabetically. Other files
// are not listed.
QStringList LogChoices(const QString& dir);

// The log file a chooser line names (its first 15 characters).
QString LogFileOfChoice(const QString& choice);
// The log window's caption for a chooser line.
QString LogWindowCaption(const QString& choice);

// The log window's text for the file at path, lines joined by CR LF: a notice
// that nothing is there for a missing file; otherwise each line read (of only
// the last kLogViewBytes of a longer file, under a notice that points to an
// external editor), then an end-of-log trailer.
QString LogViewText(const QString& path);

} // namespace storemill::shell
