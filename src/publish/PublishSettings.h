#pragma once

#include <QString>

namespace storemill::store {
class Preferences;
}

// The catalog settings a publish run reads besides its session items.
namespace storemill::publish {

// The catalog's transport and permission choices ("Publish TLS Mode":
// "Offered", "Required" or "Off"; "Publish World Writable Dirs"). Null reads as
// the default: TLS when the server offers it, and the least open directory modes.

// The mode "site chmod" gives the carts and admin directories on UNIX servers.
// The order scripts only need to create, read back by name, rename and delete
// their own files there, which write and search permission allow; without read
// permission nobody else on the server can list the cart and order file names.
inline constexpr const char* kScriptDataDirectoryMode = "733";
// The same for servers where the merchant asked for world-writable directories.
inline constexpr const char* kWorldWritableDirectoryMode = "777";
// The mode of the main order script.
inline constexpr const char* kScriptMode = "755";

inline constexpr int kDefaultPublishConnections = 4;
inline constexpr int kMaxPublishConnections = 8;

struct PublishSettings {
    QString storeName;  // "Store Name", for the log
    QString serverType; // "Server Type": "UNIX" servers get their permissions set
    QString scriptName; // "Server Script Name": the order script made executable
    bool worldWritableDirs = false;
    // "Order Carts Days" as the order scripts keep carts (1 without cookies;
    // 0 when ordering is off): older carts are removed from carts/ on publish.
    int keepCartsDays = 0;
    // "Publish Connections": the connections files are sent over at once, 1 to
    // kMaxPublishConnections; one sends them in turn over the item's own connection.
    int connections = kDefaultPublishConnections;
};

// Reads them from the preferences record; a catalog without the newer fields
// reads their defaults.
PublishSettings ReadPublishSettings(const store::Preferences& preferences);

// The mode for the carts and admin directories under these settings.
QString ScriptDataDirectoryMode(const PublishSettings& settings);

} // namespace storemill::publish
