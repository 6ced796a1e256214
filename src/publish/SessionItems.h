#pragma once

#include "FtpClient.h"

#include <QString>

#include <vector>

namespace storemill::store {
class Preferences;
}

// Publish session items: each pairs one local directory of the generated store
// with one remote directory and carries the connection and transfer settings
// for it. They are built afresh from the catalog's preferences for every run.
namespace storemill::publish {

// What the publisher does in an item's remote directory beyond sending files.
enum class SessionItemRole {
    Pages,   // pages, images, item pages
    Carts,   // the order scripts' carts: created, never emptied, opened for the scripts
    Admin,   // the order scripts' order records: likewise
    Scripts, // the order scripts: only "stmill.*" files are deleted, the script is made executable
};

struct SessionItem {
    QString localPath;  // a directory, ending in the local separator
    QString remotePath; // components each ending in a backslash; empty: the login directory
    QString host;       // "name" or "name:port", as the merchant typed it
    QString loginName;
    QString password;
    int port = 21; // when the host names none
    int timeoutSeconds = 60;
    bool updateOnlyChanged = true;
    bool deleteUnreferenced = false;
    QString excludeMasks;        // comma-separated wildcard masks (see FileMask.h)
    int timeZoneOffsetHours = 0; // positive when the server's clock is later than ours
    int toleranceMinutes = 0;
    int retryCount = 3;
    int retryWaitSeconds = 10;
    QString itemName; // names the item in the log and error texts ("store pages", "images", ...)
    SessionItemRole role = SessionItemRole::Pages;
    FtpTls tls = FtpTls::WhenOffered;
    QString caFile; // certificates to trust instead of the system's; empty: the system's
    FtpProtocol protocol = FtpProtocol::Ftp;
    QString privateKeyFile; // SFTP: the key to log in with; empty: the agent and ~/.ssh's usual keys
    QString knownHostsFile; // SFTP: empty: ~/.ssh/known_hosts
};

// The number of the built-in items.
inline constexpr int kBuiltInItemCount = 7;

// The protocol a catalog publishes with: "SFTP" in any case from the
// protocol setting, or an "sftp://" prefix typed in the server field; else
// FTP. The server text comes back without the prefix (and any "/" after the
// address), as the items carry it.
struct PublishServer {
    FtpProtocol protocol = FtpProtocol::Ftp;
    QString host;
};
PublishServer ReadPublishServer(const QString& protocolSetting, const QString& serverText);
PublishServer ReadPublishServer(const store::Preferences& preferences);

// "Offered", "Required" or "Off" in any case; anything else (Null included)
// is the default, TLS when the server offers it.
FtpTls TlsModeFromText(const QString& text);

// The seven built-in items from the preferences, in run order: the store
// directory (the directory of "HTML File"), images, items, carts, admin, and
// the order scripts for the catalog's and the secure script directory.
std::vector<SessionItem> BuiltInSessionItems(const store::Preferences& preferences);

// How many of the built-in items run: 3 without ordering, else 6, or 7 when a
// secure script directory differs from the catalog's. Writes the verbose line
// about the two script directories when both secure fields are set.
int ItemsToRun(const store::Preferences& preferences);

} // namespace storemill::publish
