#pragma once

#include "RemoteListing.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

// Expired carts of the order scripts, removed by the publish run. Where the
// scripts run as the web server's user, their carts/ folder (mode 733) cannot
// be listed by them, so they cannot remove old carts themselves; the FTP
// account, which owns the folder, can. Only the scripts' cart files are
// touched ("<32 hex digits>.cart", with ".lock" or ".tmp<digits>"): order
// records and every other file stay.
namespace storemill::publish {

class FtpClient;

// True for a file name the order scripts give a cart, its lock or its
// temporary file.
bool IsCartFileName(const QString& name);

// The cart files of a carts/ listing older than keepDays days (one day more
// for the listing's coarse dates and the server's clock), by the server's wall
// clock serverNow (carried as UTC, as ParseRemoteDate reads listings). A lock
// file goes only with its cart: when the cart is expired too or not listed.
// Nothing when keepDays is not positive or a date cannot be read.
QStringList ExpiredCartFiles(const std::vector<RemoteFile>& files, int keepDays, const QDateTime& serverNow);

// The server's wall clock now, for a server offsetHours ahead of this machine.
QDateTime ServerWallClock(int offsetHours, const QDateTime& localNow = QDateTime::currentDateTime());

// Deletes the expired cart files in the current remote directory; a file that
// cannot be deleted is logged and skipped. Answers how many were deleted.
int RemoveExpiredCarts(FtpClient& ftp, const std::vector<RemoteFile>& files, int keepDays, int offsetHours);

} // namespace storemill::publish
