#include "SessionItems.h"

#include "PublishSettings.h"
#include "shell/Log.h"
#include "shell/Paths.h"
#include "shell/Text.h"
#include "store/Preferences.h"

namespace storemill::publish {

namespace {

QString Field(const store::Preferences& preferences, const char* name) {
    return preferences.Text(QString::fromUtf8(name));
}

} // namespace

QString ServerPathForm(const QString& path) {
    QString text = path.trimmed();
    text.replace(u'/', u'\\');
    return shell::AddBackslash(text);
}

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
    base.host = Field(preferences, "Publish Remote Server").trimmed();
    base.loginName = Field(preferences, "Publish Login Name").trimmed();
    base.password = Field(preferences, "Publish Password").trimmed();
    base.updateOnlyChanged = preferences.Bool(QStringLiteral("Publish Update Changed"));
    base.timeZoneOffsetHours = static_cast<int>(
        shell::RoundHalfEven(preferences.Double(QStringLiteral("Publish Time Zone Offset"))));
    base.toleranceMinutes = static_cast<int>(preferences.Int(QStringLiteral("Publish Tolerance")));
    // Catalogs written before the TLS setting existed lack the field: the default then.
    const QString tlsField = QString::fromUtf8(kPublishTlsModeField);
    base.tls = TlsModeFromText(preferences.Has(tlsField) ? preferences.Text(tlsField) : QString());

    const bool deleteUnreferenced = preferences.Bool(QStringLiteral("Publish Delete Unreferenced"));
    const QString storeDir =
        shell::AddPathSeparator(shell::GetDirectoryPart(Field(preferences, "HTML File")));
    const QString remoteRoot = ServerPathForm(Field(preferences, "Publish Path To Catalog HTML"));
    const QString local = QString(shell::SeparatorOf(shell::PathForm::Local));

    const auto item = [&](const QString& localPath, const QString& remotePath, const char* masks,
                          bool deletes, SessionItemRole role) {
        SessionItem i = base;
        i.localPath = localPath;
        i.remotePath = remotePath;
        i.excludeMasks = QString::fromUtf8(masks);
        i.deleteUnreferenced = deletes;
        i.role = role;
        return i;
    };
    // Without a remote root the subdirectories go below the login directory.
    const auto below = [&](const char* name) { return remoteRoot + QString::fromUtf8(name) + u'\\'; };
    return {
        item(storeDir, remoteRoot, "", deleteUnreferenced, SessionItemRole::Pages),
        item(storeDir + QStringLiteral("images") + local, below("images"), "", deleteUnreferenced,
             SessionItemRole::Pages),
        item(storeDir + QStringLiteral("items") + local, below("items"), "", deleteUnreferenced,
             SessionItemRole::Pages),
        // The scripts keep their carts and order records in these two: they are
        // created on the server, nothing local is sent and nothing is deleted.
        item(storeDir + QStringLiteral("carts") + local, below("carts"), "*.*", false,
             SessionItemRole::Carts),
        item(storeDir + QStringLiteral("admin") + local, below("admin"), "*.*", false,
             SessionItemRole::Admin),
        item(storeDir + QStringLiteral("cgi-bin") + local,
             ServerPathForm(Field(preferences, "Server Path To Catalog CGI")), "", true,
             SessionItemRole::Scripts),
        item(storeDir + QStringLiteral("cgi-bin") + local,
             ServerPathForm(Field(preferences, "Server Path To Secure CGI")), "", true,
             SessionItemRole::Scripts),
    };
}

int ItemsToRun(const store::Preferences& preferences) {
    if (!preferences.Bool(QStringLiteral("Order Enabled")))
        return 3;
    const QString securePath = Field(preferences, "Server Path To Secure CGI");
    const QString secureUrl = Field(preferences, "Server URL To Secure CGI");
    if (securePath.trimmed().isEmpty() || secureUrl.trimmed().isEmpty())
        return 6;
    if (securePath != Field(preferences, "Server Path To Catalog CGI")) {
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
