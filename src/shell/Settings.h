#pragma once

#include <QString>

// Per-user settings: stmill.ini, section "General Info".
namespace storemill::shell {

inline constexpr const char* kSettingsSection = "General Info";

struct UserSettings {
    int orderBy = 1;
    bool showToolTips = true;
    int paintSizeMode = 2;
    int lastTab = 0;
    QString loggingLevel = QStringLiteral("Verbose");
    bool autoPruneLog = true;
    int autoPruneLogDays = 7;
    QString lastOpenFile;
    int formTop = 0;
    int formLeft = 0;
    bool publishRemind = true;
    bool showStMillIcon = true;
    QString authorizeNet25Url;
    QString authorizeNet30Url;
    QString quickCommerce25Url;
    QString quickCommerce30Url;
    bool displayImageProperties = false;
    int imagePropertiesX = 0;
    int imagePropertiesY = 0;
    QString initialOrderFormTarget = QStringLiteral("_top");

    UserSettings();
};

// The process-wide settings.
UserSettings& Settings();

// Where stmill.ini lives: $STOREMILL_HOME/stmill.ini when that is set, else
// $XDG_CONFIG_HOME/storemill/stmill.ini.
QString SettingsFilePath();

// "Get" reads every key with its default into Settings(); "Save" writes every
// key from it, in the file's order; any other mode does nothing. "Save"
// answers false when the file could not be written.
bool GetSaveSettings(const QString& mode);

} // namespace storemill::shell
