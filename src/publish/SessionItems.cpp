/*
 * Turns the stored publish preferences into the connection settings and the list of directories a
 * publish session works through. ReadPublishServer takes the protocol and host from the protocol
 * setting and the server text, where a scheme prefix on the host wins over the setting.
 * BuiltInSessionItems copies one shared base of connection fields into seven items that differ in
 * local path, remote path, masks, deletion and role. ItemsToRun answers 3, 6 or 7 from the order
 * and secure-script settings.
 */
#include "SessionItems.h"

#include "PublishSettings.h"
#include "shell/Log.h"
#include "shell/Paths.h"
#include "shell/Text.h"
#include "store/Preferences.h"

namespace storemill::publish {

namespace {

using store::Pref;

QString Field(const store::Preferences& preferences, Pref field) {
    return preferences.Text(field);
}

} // namespace

// Only "SFTP" in the setting, trimmed and in any case, picks SFTP; any other text leaves
// PublishServer's default protocol.
PublishServer ReadPublishServer(const QString& protocolSetting, const QString& serverText) {
    PublishServer server;
    server.host = serverText.trimmed();
    if (protocolSetting.trimmed().compare(u"SFTP", Qt::CaseInsensitive) == 0)
        server.protocol = FtpProtocol::Sftp;
    for (const auto& [prefix, protocol] : {std::pair{QStringLiteral("sftp://"), FtpProtocol::Sftp},
                                           std::pair{QStringLiteral("ftp://"), FtpProtocol::Ftp}}) {
        if (server.host.startsWith(prefix, Qt::CaseInsensitive)) {
            server.protocol = protocol;
            server.host = server.host.mid(prefix.size());
            // "sftp://host:2222/" names the server only.
            while (server.host.endsWith(u'/'))
                server.host.chop(1);
            break;
        }
    }
    return server;
}

// A catalog without the protocol field passes an empty setting, which matches nothing, so only a
// prefix on the server text can pick the protocol.
PublishServer ReadPublishServer(const store::Preferences& preferences) {
    return ReadPublishServer(preferences.Has(Pref::PublishProtocol) ? preferences.Text(Pref::PublishProtocol)
                                                                    : QString(),
                             Field(preferences, Pref::PublishRemoteServer));
}

// Trimmed and compared in any case; empty or unknown text falls through to WhenOffered.
FtpTls TlsModeFromText(const QString& text) {
    const QString mode = text.trimmed();
    if (mode.compare(u"Required", Qt::CaseInsensitive) == 0)
        return FtpTls::Required;
    if (mode.compare(u"Off", Qt::CaseInsensitive) == 0)
        return FtpTls::Off;
    return FtpTls::WhenOffered;
}

std::vector<SessionItem> BuiltInSessionItems(const store::Preferences& preferences) {
    SessionItem base;
    // Catalogs written before the protocol setting existed lack the field: FTP then.
    const PublishServer server = ReadPublishServer(preferences);
    base.host = server.host;
    base.protocol = server.protocol;
    // The port follows the protocol alone: a ":2222" left in the host text stays part of host and
    // does not change this field.
    base.port = DefaultPort(server.protocol);
    if (preferences.Has(Pref::PublishSSHKeyFile))
        base.privateKeyFile = preferences.Text(Pref::PublishSSHKeyFile).trimmed();
    base.loginName = Field(preferences, Pref::PublishLoginName).trimmed();
    base.password = Field(preferences, Pref::PublishPassword).trimmed();
    base.updateOnlyChanged = preferences.Bool(Pref::PublishUpdateChanged);
    base.timeZoneOffsetHours =
        static_cast<int>(shell::RoundHalfEven(preferences.Double(Pref::PublishTimeZoneOffset)));
    base.toleranceMinutes = static_cast<int>(preferences.Int(Pref::PublishTolerance));
    // Catalogs written before the TLS setting existed lack the field: the default then.
    base.tls = TlsModeFromText(preferences.Has(Pref::PublishTLSMode) ? preferences.Text(Pref::PublishTLSMode)
                                                                     : QString());

    const bool deleteUnreferenced = preferences.Bool(Pref::PublishDeleteUnreferenced);
    // The directory of the HTML file, with a separator, is the local root; the other items append
    // a subdirectory name and the local separator to it.
    const QString storeDir =
        shell::AddPathSeparator(shell::GetDirectoryPart(Field(preferences, Pref::HTMLFile)));
    const QString remoteRoot = shell::ServerPathForm(Field(preferences, Pref::PublishPathToCatalogHTML));
    const QString local = QString(shell::SeparatorOf(shell::PathForm::Local));

    const auto item = [&](const char* name, const QString& localPath, const QString& remotePath,
                          const char* masks, bool deletes, SessionItemRole role) {
        SessionItem i = base;
        i.itemName = QString::fromUtf8(name);
        i.localPath = localPath;
        i.remotePath = remotePath;
        i.excludeMasks = QString::fromUtf8(masks);
        i.deleteUnreferenced = deletes;
        i.role = role;
        return i;
    };
    // Without a remote root the subdirectories go below the login directory.
    const auto below = [&](const char* name) { return remoteRoot + QString::fromUtf8(name) + u'\\'; };
    // Both scripts items send the same local cgi-bin directory and differ only in remote path;
    // they always delete unreferenced files, whatever the preference says, while the three page
    // items follow it.
    return {
        item("store pages", storeDir, remoteRoot, "", deleteUnreferenced, SessionItemRole::Pages),
        item("images", storeDir + QStringLiteral("images") + local, below("images"), "", deleteUnreferenced,
             SessionItemRole::Pages),
        item("item pages", storeDir + QStringLiteral("items") + local, below("items"), "", deleteUnreferenced,
             SessionItemRole::Pages),
        // The scripts keep their carts and order records in these two: they are
        // created on the server, nothing local is sent and nothing is deleted.
        item("carts", storeDir + QStringLiteral("carts") + local, below("carts"), "*.*", false,
             SessionItemRole::Carts),
        item("admin", storeDir + QStringLiteral("admin") + local, below("admin"), "*.*", false,
             SessionItemRole::Admin),
        item("scripts", storeDir + QStringLiteral("cgi-bin") + local,
             shell::ServerPathForm(Field(preferences, Pref::ServerPathToCatalogCGI)), "", true,
             SessionItemRole::Scripts),
        item("secure scripts", storeDir + QStringLiteral("cgi-bin") + local,
             shell::ServerPathForm(Field(preferences, Pref::ServerPathToSecureCGI)), "", true,
             SessionItemRole::Scripts),
    };
}

// The count depends only on the order and secure-CGI preferences. Ordering off gives 3; a blank
// secure path or URL gives 6.
int ItemsToRun(const store::Preferences& preferences) {
    if (!preferences.Bool(Pref::OrderEnabled))
        return 3;
    const QString securePath = Field(preferences, Pref::ServerPathToSecureCGI);
    const QString secureUrl = Field(preferences, Pref::ServerURLToSecureCGI);
    if (securePath.trimmed().isEmpty() || secureUrl.trimmed().isEmpty())
        return 6;
    // The paths are compared exactly, untrimmed and case-sensitive, so a trailing blank or a
    // different letter case alone makes them differ and gives 7.
    if (securePath != Field(preferences, Pref::ServerPathToCatalogCGI)) {
        shell::WriteLog(QStringLiteral("Secure CGI directory and non-secure CGI directory are different, "
                                       "configuring to transfer secure CGI scripts."),
                        shell::LogLevel::Verbose);
        return 7;
    }
    shell::WriteLog(QStringLiteral("Secure CGI directory and non-secure CGI directory are identical."),
                    shell::LogLevel::Verbose);
    return 6;
}

} // namespace storemill::publish
