/*
 * Picks out the order scripts' cart files that have expired from a remote listing and deletes them
 * over FTP. ExpiredCartFiles does the choosing without any I/O, using a server clock from
 * ServerWallClock. RemoveExpiredCarts feeds it and deletes each chosen name, logging each result.
 */
#include "CartExpiry.h"

#include "FtpClient.h"
#include "RemoteDate.h"

#include "shell/Log.h"

#include <QHash>
#include <QRegularExpression>

#include <optional>

namespace storemill::publish {

namespace {

// Compiled once and shared. The \A and \z anchors force a whole-name match. Group 1 is the cart id
// and group 2 is the optional suffix.
const QRegularExpression& CartNamePattern() {
    static const QRegularExpression pattern(
        QStringLiteral("\\A([0-9a-f]{32})\\.cart(\\.lock|\\.tmp[0-9]+)?\\z"));
    return pattern;
}

} // namespace

bool IsCartFileName(const QString& name) {
    return CartNamePattern().match(name).hasMatch();
}

QStringList ExpiredCartFiles(const std::vector<RemoteFile>& files, int keepDays, const QDateTime& serverNow) {
    QStringList expired;
    if (keepDays <= 0)
        return expired;
    // One extra day of margin: with keepDays 7, only files dated before serverNow minus 8 days
    // count as old.
    const QDateTime limit = serverNow.addDays(-(static_cast<qint64>(keepDays) + 1));
    // Cart id -> whether its cart file is expired (absent: not listed).
    QHash<QString, bool> cartExpired;
    std::vector<std::pair<QString, QString>> locks; // name, cart id
    for (const RemoteFile& file : files) {
        const QRegularExpressionMatch match = CartNamePattern().match(file.name);
        if (!match.hasMatch())
            continue;
        // A date that cannot be read never makes a file old.
        const std::optional<QDateTime> date = ParseRemoteDate(file.dateText, serverNow);
        const bool old = date && *date < limit;
        const QString suffix = match.captured(2);
        // Locks are held back until every cart has been seen, because the listing may name a lock
        // before its cart.
        if (suffix == QStringLiteral(".lock")) {
            locks.emplace_back(file.name, match.captured(1));
            continue;
        }
        // Only the bare cart records whether its id has expired; temporary files expire by their
        // own dates alone.
        if (suffix.isEmpty())
            cartExpired.insert(match.captured(1), old);
        if (old)
            expired << file.name;
    }
    // A lock's own date is ignored: it goes only when its cart is missing or expired.
    for (const auto& [name, id] : locks) {
        const auto cart = cartExpired.constFind(id);
        if (cart == cartExpired.constEnd() || *cart)
            expired << name;
    }
    return expired;
}

QDateTime ServerWallClock(int offsetHours, const QDateTime& localNow) {
    // The local wall-clock reading is relabelled as UTC and then shifted. For example, 10:00 local
    // with offsetHours -3 gives 07:00.
    return QDateTime(localNow.date(), localNow.time(), Qt::UTC)
        .addSecs(static_cast<qint64>(offsetHours) * 3600);
}

int RemoveExpiredCarts(FtpClient& ftp, const std::vector<RemoteFile>& files, int keepDays, int offsetHours) {
    int removed = 0;
    for (const QString& name : ExpiredCartFiles(files, keepDays, ServerWallClock(offsetHours))) {
        // The error is cleared before each delete, so one failure does not color the next attempt;
        // the final clear leaves no error behind from skipped files.
        ftp.ClearError();
        if (ftp.Delete(name)) {
            shell::WriteLog(QStringLiteral("Deleting expired cart: ") + name, shell::LogLevel::Verbose);
            ++removed;
        } else {
            shell::WriteLog(QStringLiteral("Unable to delete expired cart ") + name,
                            shell::LogLevel::ErrorsOnly);
        }
    }
    ftp.ClearError();
    return removed;
}

} // namespace storemill::publish
