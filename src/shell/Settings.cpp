/*
 * Holds the per-user settings in one function-local UserSettings and moves them to and from the
 * settings file in a single section. With "Get", GetSaveSettings loads the profile once and reads
 * each key through small helpers that turn text into numbers and flags, using the same defaults
 * the struct carries. With "Save", it loads the existing file, overwrites each key in turn and
 * writes the file back, so keys and comments it does not know survive. SettingsFilePath picks the
 * file both modes use.
 */
#include "Settings.h"

#include "Profile.h"
#include "Text.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace storemill::shell {

namespace {

// Defaults for the four address keys, shared by the constructor and the "Get" path so that a fresh
// struct and a missing key agree.
const QString kAuthorizeNet25 = QStringLiteral("https://secure.authorize.net/scripts/authnet25/WebLink.asp");
const QString kAuthorizeNet30 = QStringLiteral("https://secure.authorize.net/gateway/transact.dll");
const QString kQuickCommerce25 = QStringLiteral("https://secure.quickcommerce.net/scripts/qc25/WebLink.asp");
const QString kQuickCommerce30 = QStringLiteral("https://secure.quickcommerce.net/gateway/transact.dll");

// The fallback is text because Value takes and returns text; LeadingNumber's result is then
// narrowed to int.
int ReadInt(const ProfileFile& p, const char* key, const QString& fallback) {
    return static_cast<int>(LeadingNumber(p.Value(QString::fromLatin1(kSettingsSection), QString::fromLatin1(key), fallback)));
}

// The "True" and "False" fallbacks go through TextToBool under the same rules as stored values.
bool ReadBool(const ProfileFile& p, const char* key, const QString& fallback) {
    return TextToBool(p.Value(QString::fromLatin1(kSettingsSection), QString::fromLatin1(key), fallback));
}

QString ReadText(const ProfileFile& p, const char* key, const QString& fallback) {
    return p.Value(QString::fromLatin1(kSettingsSection), QString::fromLatin1(key), fallback);
}

} // namespace

// The address members have no in-class defaults, so the constructor gives them the built-in
// addresses.
UserSettings::UserSettings()
    : authorizeNet25Url(kAuthorizeNet25), authorizeNet30Url(kAuthorizeNet30),
      quickCommerce25Url(kQuickCommerce25), quickCommerce30Url(kQuickCommerce30) {}

UserSettings& Settings() {
    static UserSettings settings;
    return settings;
}

QString SettingsFilePath() {
    // STOREMILL_HOME wins even when XDG_CONFIG_HOME is set; for example, STOREMILL_HOME=/srv/sm
    // gives /srv/sm/stmill.ini.
    const QString home = qEnvironmentVariable("STOREMILL_HOME");
    if (!home.isEmpty())
        return QDir(home).filePath(QStringLiteral("stmill.ini"));
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset or empty XDG_CONFIG_HOME falls back to ~/.config, which gives
    // ~/.config/storemill/stmill.ini.
    if (config.isEmpty())
        config = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(config).filePath(QStringLiteral("storemill/stmill.ini"));
}

bool GetSaveSettings(const QString& mode) {
    UserSettings& s = Settings();
    const QString path = SettingsFilePath();
    // The mode is matched with case, so "get" or "save" match neither branch and return false
    // without touching anything.
    if (mode == u"Get") {
        // A missing file gives an empty profile, so every field takes its default and "Get" still
        // returns true.
        const ProfileFile p(path);
        s.loggingLevel = ReadText(p, "LoggingLevel", QStringLiteral("Verbose"));
        s.autoPruneLog = ReadBool(p, "AutoPruneLog", QStringLiteral("True"));
        s.autoPruneLogDays = ReadInt(p, "AutoPruneLogDays", QStringLiteral("7"));
        s.showToolTips = ReadBool(p, "ShowToolTips", QStringLiteral("True"));
        s.paintSizeMode = ReadInt(p, "PaintSizeMode", QStringLiteral("2"));
        s.lastTab = ReadInt(p, "LastTab", QStringLiteral("0"));
        s.orderBy = ReadInt(p, "OrderBy", QStringLiteral("1"));
        s.formTop = ReadInt(p, "FormTop", QStringLiteral("0"));
        s.formLeft = ReadInt(p, "FormLeft", QStringLiteral("0"));
        s.publishRemind = ReadBool(p, "PublishRemind", QStringLiteral("True"));
        s.showStMillIcon = ReadBool(p, "ShowStMillIcon", QStringLiteral("True"));
        s.displayImageProperties = ReadBool(p, "DisplayImageProperties", QStringLiteral("False"));
        s.imagePropertiesX = ReadInt(p, "ImagePropertiesX", QStringLiteral("0"));
        s.imagePropertiesY = ReadInt(p, "ImagePropertiesY", QStringLiteral("0"));
        s.authorizeNet25Url = ReadText(p, "AuthorizeNet25URL", kAuthorizeNet25);
        s.authorizeNet30Url = ReadText(p, "AuthorizeNet30URL", kAuthorizeNet30);
        s.quickCommerce25Url = ReadText(p, "QuickCommerce25URL", kQuickCommerce25);
        s.quickCommerce30Url = ReadText(p, "QuickCommerce30URL", kQuickCommerce30);
        s.initialOrderFormTarget = ReadText(p, "InitialOrderFormTarget", QStringLiteral("_top"));
        s.lastOpenFile = ReadText(p, "LastOpenFile", QString());
        return true;
    }
    if (mode == u"Save") {
        // The directory must exist before the file can be created in it; mkpath also succeeds when
        // the directory is already there.
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Reading the current file first is what keeps unknown keys and comments: SetValue
        // replaces known lines in place and adds new keys at the end of the section.
        ProfileFile p(path);
        const QString section = QString::fromLatin1(kSettingsSection);
        auto put = [&](const char* key, const QString& value) { p.SetValue(section, QString::fromLatin1(key), value); };
        put("OrderBy", QString::number(s.orderBy));
        // DontShowSplash is always written as false, and "Get" never reads it back.
        put("DontShowSplash", BoolToText(false));
        put("ShowToolTips", BoolToText(s.showToolTips));
        put("PaintSizeMode", QString::number(s.paintSizeMode));
        put("LastTab", QString::number(s.lastTab));
        put("LoggingLevel", s.loggingLevel);
        put("AutoPruneLog", BoolToText(s.autoPruneLog));
        put("AutoPruneLogDays", QString::number(s.autoPruneLogDays));
        put("LastOpenFile", s.lastOpenFile);
        put("FormTop", QString::number(s.formTop));
        put("FormLeft", QString::number(s.formLeft));
        put("PublishRemind", BoolToText(s.publishRemind));
        put("ShowStMillIcon", BoolToText(s.showStMillIcon));
        put("AuthorizeNet25URL", s.authorizeNet25Url);
        put("AuthorizeNet30URL", s.authorizeNet30Url);
        put("QuickCommerce25URL", s.quickCommerce25Url);
        put("QuickCommerce30URL", s.quickCommerce30Url);
        put("DisplayImageProperties", BoolToText(s.displayImageProperties));
        put("ImagePropertiesX", QString::number(s.imagePropertiesX));
        put("ImagePropertiesY", QString::number(s.imagePropertiesY));
        put("InitialOrderFormTarget", s.initialOrderFormTarget);
        return p.Save();
    }
    return false;
}

} // namespace storemill::shell
