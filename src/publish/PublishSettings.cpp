#include "PublishSettings.h"

#include "store/Preferences.h"

namespace storemill::publish {

PublishSettings ReadPublishSettings(const store::Preferences& preferences) {
    PublishSettings settings;
    settings.storeName = preferences.Text(QStringLiteral("Store Name"));
    settings.serverType = preferences.Text(QStringLiteral("Server Type"));
    settings.scriptName = preferences.Text(QStringLiteral("Server Script Name"));
    const QString worldWritable = QString::fromUtf8(kPublishWorldWritableField);
    settings.worldWritableDirs = preferences.Has(worldWritable) && preferences.Bool(worldWritable);
    return settings;
}

QString ScriptDataDirectoryMode(const PublishSettings& settings) {
    return QString::fromUtf8(settings.worldWritableDirs ? kWorldWritableDirectoryMode
                                                        : kScriptDataDirectoryMode);
}

} // namespace storemill::publish
