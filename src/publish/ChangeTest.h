#pragma once

#include "RemoteListing.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Whether a remote copy of a local file is current: the change test run for
// every local file that has a remote row of the same name.
namespace storemill::publish {

// The reason logged when a file is skipped because its remote copy is current.
inline constexpr const char* kWithinToleranceReason = "File date and times within tolerance";

// Minutes from the local to the remote time (remote minus local), both cut to
// the minute. Only the wall-clock readings (date and time as shown) count, so
// the time zone the server's clock runs in is left to the offset below.
qint64 RemoteMinusLocalMinutes(const QDateTime& local, const QDateTime& remote);

// True when the remote copy is current: the span is at least the time zone
// offset (hours, positive when the server's clock is later) times 60 minus the
// tolerance (minutes). Below that the remote copy is older than the local file.
bool RemoteDateWithinTolerance(const QDateTime& local, const QDateTime& remote, int offsetHours,
                               int toleranceMinutes);

struct RemoteComparison {
    bool send = true;         // false: the remote copy is current and the file is skipped
    QStringList verboseLines; // the comparison's lines for the activity log, in order
};

// Compares one local file with the remote row of the same name: sizes first
// (the numeric value of the row's size text), then, when they match, the dates.
// `localName` is the file's lower-case name as the log shows it. A row whose
// date cannot be read counts as older, so the file is sent.
RemoteComparison CompareWithRemote(const RemoteFile& remote, const QString& localName, qint64 localSize,
                                   const QDateTime& localModified, int offsetHours, int toleranceMinutes,
                                   const QDateTime& now = QDateTime::currentDateTime());

// The line logged when no remote row has the local file's name.
QString NotOnRemoteServerText(const QString& localName);

} // namespace storemill::publish
