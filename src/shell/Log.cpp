#include "Log.h"

#include "AppState.h"
#include "Events.h"
#include "Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

namespace storemill::shell {

namespace {

std::function<void(const QString&)>& Mirror() {
    static std::function<void(const QString&)> mirror;
    return mirror;
}

bool LevelPasses(LogLevel message, const QString& setting) {
    const std::optional<LogLevel> limit = ParseLogLevel(setting);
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
    return locale.toString(when.date(), QLocale::ShortFormat) + u' ' + locale.toString(when.time(), QLocale::ShortFormat);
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

bool WriteLog(const QString& message, LogLevel level) {
    PumpEvents();
    if (Mirror())
        Mirror()(message);
    if (!LevelPasses(level, Settings().loggingLevel))
        return true;

    const QString path = App().logFilePath;
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QString line = LogTimestamp(QDateTime::currentDateTime()) + QStringLiteral(" - ") + message +
                         QStringLiteral("\r\n");
    const QByteArray bytes = line.toUtf8();
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

void SetLogMirror(std::function<void(const QString&)> mirror) { Mirror() = std::move(mirror); }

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
