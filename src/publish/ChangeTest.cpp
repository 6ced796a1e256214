/*
 * Decides whether a local file must be sent again by comparing it with the remote row of the same
 * name. Sizes are compared first and dates second. The dates are compared in whole minutes against
 * the time zone offset less a tolerance. Every step adds a line for the activity log to the
 * result.
 */
#include "ChangeTest.h"

#include "RemoteDate.h"
#include "shell/Text.h"

namespace storemill::publish {

namespace {

// Drops seconds and milliseconds and relabels the zone as UTC, so only the displayed date and time
// are compared.
QDateTime ToMinute(const QDateTime& when) {
    const QTime t = when.time();
    return QDateTime(when.date(), QTime(t.hour(), t.minute()), Qt::UTC);
}

QString DateAndTime(const QDateTime& when) {
    return MediumDate(when.date()) + QStringLiteral(" : ") + ShortTime(when.time());
}

} // namespace

qint64 RemoteMinusLocalMinutes(const QDateTime& local, const QDateTime& remote) {
    // For example, local 10:05:59 against remote 12:04:10 compares 10:05 with 12:04, giving 119.
    return ToMinute(local).secsTo(ToMinute(remote)) / 60;
}

bool RemoteDateWithinTolerance(const QDateTime& local, const QDateTime& remote, int offsetHours,
                               int toleranceMinutes) {
    // With offsetHours 2 and toleranceMinutes 5, the threshold is 115, so the 119 minutes above
    // count as current.
    const qint64 threshold = static_cast<qint64>(offsetHours) * 60 - toleranceMinutes;
    return RemoteMinusLocalMinutes(local, remote) >= threshold;
}

RemoteComparison CompareWithRemote(const RemoteFile& remote, const QString& localName, qint64 localSize,
                                   const QDateTime& localModified, int offsetHours, int toleranceMinutes,
                                   const QDateTime& now) {
    RemoteComparison result;
    const QString size = QString::number(localSize);
    // The leading numeric value of the size text is compared as a double. On a mismatch the dates
    // are never looked at, and send stays true.
    if (shell::LeadingNumber(remote.sizeText) != static_cast<double>(localSize)) {
        result.verboseLines << QStringLiteral("Local and remote file sizes do not match for ") + localName +
                                   QStringLiteral(" size: ") + size;
        return result;
    }
    result.verboseLines << QStringLiteral("Local and remote file sizes match for ") + localName +
                               QStringLiteral(" size: ") + size;

    const std::optional<QDateTime> remoteDate = ParseRemoteDate(remote.dateText, now);
    const QString local = DateAndTime(localModified);
    // When the date cannot be read, the log shows the row's raw text, trimmed.
    const QString shown = remoteDate ? DateAndTime(*remoteDate) : remote.dateText.trimmed();
    // An unreadable remote date takes the else branch, so send stays true and the file is sent.
    if (remoteDate && RemoteDateWithinTolerance(localModified, *remoteDate, offsetHours, toleranceMinutes)) {
        result.send = false;
        result.verboseLines << QStringLiteral("File dates within tolerance for ") + localName +
                                   QStringLiteral(" - local: ") + local + QStringLiteral(" - remote: ") +
                                   shown;
    } else {
        result.verboseLines << QStringLiteral("File dates not within tolerance for ") + localName +
                                   QStringLiteral(" - local: ") + local + QStringLiteral(" - remote: ") +
                                   shown;
    }
    return result;
}

QString NotOnRemoteServerText(const QString& localName) {
    return localName + QStringLiteral(" ") + QStringLiteral("does not exist on remote server - sending file");
}

} // namespace storemill::publish
