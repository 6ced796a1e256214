/*
 * Builds the log chooser's lines and the log window's text. Each chooser line starts with the
 * 15-character file name, which LogFileOfChoice and LogWindowCaption cut at kFileNameLength, so
 * that layout must hold. LogViewText reads the whole file or only its tail, splits it into lines
 * and wraps them in a header and trailer.
 */
#include "LogView.h"

#include "Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace storemill::shell {

namespace {

// Must equal the length of LogFileName's names, since chooser lines are cut here.
constexpr qsizetype kFileNameLength = 15; // "cat" + mmddyyyy + ".log"
const QString kCrLf = QStringLiteral("\r\n");

// Bytes from the middle of a UTF-8 character cannot be shown: skip to the
// start of the next one.
QByteArray FromCharacterStart(const QByteArray& bytes) {
    qsizetype start = 0;
    // Continuation bytes have the top bits 10; a UTF-8 character has at most three of them, so no
    // more than three are skipped.
    while (start < bytes.size() && start < 3 && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80)
        ++start;
    return bytes.mid(start);
}

} // namespace

QString LongDate(const QDate& date) {
    const QLocale locale = QLocale::system();
    // The C locale's long form reads "Friday, 11 December 2026"; keep to the
    // familiar form the log's other dates take without a configured locale.
    if (locale.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QLocale::LongFormat);
    return locale.toString(date, QLocale::LongFormat);
}

QStringList LogChoices(const QString& dir) {
    QStringList choices;
    // The wildcard preselects, and IsLogFileName then drops names such as "catalog.log".
    const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("cat*.log")}, QDir::Files);
    for (const QFileInfo& file : files) {
        if (IsLogFileName(file.fileName()))
            choices << file.fileName() + QStringLiteral(" - ") + LongDate(file.lastModified().date());
    }
    // Sorting the whole line sorts by name, where the month comes first: cat01152027 sorts before
    // cat12012026.
    choices.sort(Qt::CaseInsensitive);
    return choices;
}

QString LogFileOfChoice(const QString& choice) {
    return choice.left(kFileNameLength);
}

QString LogWindowCaption(const QString& choice) {
    // Everything after the name, so the caption carries the " - " separator before the date.
    return QStringLiteral("Storemill log for: ") + choice.mid(kFileNameLength);
}

QString LogViewText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("No Log Data To Display...");
    QString text;
    QByteArray bytes;
    if (file.size() > kLogViewBytes) {
        // Only the last kLogViewBytes are read, and the cut may split a character, hence
        // FromCharacterStart.
        file.seek(file.size() - kLogViewBytes);
        bytes = FromCharacterStart(file.read(kLogViewBytes));
        text = QStringLiteral("*****") + kCrLf +
               QStringLiteral("To view previous of log entries, please use an external editor...") + kCrLf;
    } else {
        bytes = file.readAll();
    }
    QString contents = QString::fromUtf8(bytes);
    // CR LF and a bare LF both end a line; the last newline is dropped so that no empty line is
    // added at the end.
    contents.replace(kCrLf, QStringLiteral("\n"));
    if (contents.endsWith(u'\n'))
        contents.chop(1);
    // An empty file would split into one empty line; this check leaves only the trailer.
    if (!bytes.isEmpty()) {
        const QStringList lines = contents.split(u'\n');
        for (const QString& line : lines)
            text += kCrLf + line;
    }
    text += kCrLf + QStringLiteral("****") + kCrLf + QStringLiteral("End of log...");
    return text;
}

} // namespace storemill::shell
