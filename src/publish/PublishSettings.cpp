/*
 * Reads the publish choices out of the preferences record into PublishSettings, leaving each field
 * at its struct default when the record lacks a usable value, and maps the world-writable choice
 * to the mode string for the carts and admin directories.
 */
#include "PublishSettings.h"

#include "store/Preferences.h"

#include <algorithm>

namespace storemill::publish {

using store::Pref;

PublishSettings ReadPublishSettings(const store::Preferences& preferences) {
    PublishSettings settings;
    settings.storeName = preferences.Text(Pref::StoreName);
    settings.serverType = preferences.Text(Pref::ServerType);
    settings.scriptName = preferences.Text(Pref::ServerScriptName);
    // A record without this field reads false, so the 733 mode applies.
    settings.worldWritableDirs =
        preferences.Has(Pref::PublishWorldWritableDirs) && preferences.Bool(Pref::PublishWorldWritableDirs);
    // With ordering off, keepCartsDays stays 0; without cookies it is 1.
    if (preferences.Bool(Pref::OrderEnabled))
        settings.keepCartsDays = preferences.Bool(Pref::OrderUseCookies)
                                     ? static_cast<int>(preferences.Int(Pref::OrderCartsDays))
                                     : 1;
    // An absent or null field keeps the default 4 connections; a stored 0 becomes 1 and 20 becomes
    // 8.
    if (preferences.Has(Pref::PublishConnections) && !preferences.IsNull(Pref::PublishConnections))
        settings.connections = static_cast<int>(
            std::clamp<qint64>(preferences.Int(Pref::PublishConnections), 1, kMaxPublishConnections));
    return settings;
}

QString ScriptDataDirectoryMode(const PublishSettings& settings) {
    return QString::fromUtf8(settings.worldWritableDirs ? kWorldWritableDirectoryMode
                                                        : kScriptDataDirectoryMode);
}

} // namespace storemill::publish
