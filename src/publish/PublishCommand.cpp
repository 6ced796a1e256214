/*
 * Decides whether a remote publish may start, runs an unattended publish, and builds what the user
 * sees once publishing ends. PrepareRemotePublish may first offer to generate HTML, then checks
 * the catalog preferences in a fixed order and stops at the first one that is missing.
 * RemotePublishCommand depends on that answer being Run, then drives a PublishEngine over the
 * session items and writes the counts to standard error. MakeCompletionReport and
 * ShouldShowCompletionReport serve the interactive path. The report's wording and address depend
 * on the ordering and cookie preferences.
 */
#include "PublishCommand.h"

#include "PublishEngine.h"
#include "PublishSettings.h"
#include "SessionItems.h"
#include "shell/AppState.h"
#include "shell/Paths.h"
#include "shell/Prompter.h"
#include "shell/Settings.h"
#include "store/Preferences.h"
#include "store/StoreAddress.h"

#include <cstdio>

namespace storemill::publish {

using shell::Answer;
using shell::Buttons;
using shell::Icon;
using store::Pref;

namespace {

// Both texts are read as UTF-8 and shown in a warning box; this is the only kind of box this
// helper shows.
void Warn(const char* text, const char* title) {
    shell::ShowMessage(QString::fromUtf8(text), QString::fromUtf8(title), Icon::Warning);
}

// The run's outcome on standard error, where an unattended run's caller looks:
// the counts of the summary, then every item given up and why.
void ReportOutcome(const PublishEngine& engine, const QString& server, bool succeeded) {
    QStringList lines;
    // The first argument picks the wording from the caller's succeeded flag. The counts come
    // straight from the engine, so a failed run still reports how many files did go out.
    lines << QStringLiteral("storemill: %1 %2: %3 files sent, %4 deleted, %5 errors.")
                 .arg(succeeded ? QStringLiteral("published the store to")
                                : QStringLiteral("publishing did not complete to"))
                 .arg(server)
                 .arg(engine.FilesTransferred())
                 .arg(engine.FilesDeleted())
                 .arg(engine.ErrorCount());
    for (const PublishEngine::SkippedItem& skipped : engine.SkippedItems())
        lines << QStringLiteral("storemill: %1 not published: %2").arg(skipped.itemName, skipped.reason);
    for (const QString& line : lines)
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

// Cancelled comes only from Cancel on the HTML question. OpenPreferences comes only when the
// preferences were never set and the user agrees to open them. Every other refusal or missing
// value gives Stop.
PublishStart PrepareRemotePublish(const store::Preferences& preferences,
                                  const std::function<bool()>& generateFirst) {
    if (!shell::App().autoRunActive) {
        const Answer answer = shell::AskQuestion(
            QStringLiteral(
                "Please be sure you are connected to the Internet before continuing.  Would you like "
                "to generate HTML before publishing this catalog?"),
            QStringLiteral("Generate HTML?"), Buttons::YesNoCancel, Icon::Question);
        if (answer == Answer::Cancel)
            return PublishStart::Cancelled;
        // A missing generateFirst counts the same as a failed generation, so answering Yes with no
        // generator stops the publish.
        if (answer == Answer::Yes && !(generateFirst && generateFirst()))
            return PublishStart::Stop;
    }

    if (!preferences.Bool(Pref::PreferencesSet)) {
        const Answer answer = shell::AskQuestion(
            QStringLiteral(
                "Before you can publish HTML you must update the preferences for this catalog, would "
                "you like to display the catalog preferences now?"),
            QStringLiteral("Preferences Setup Required"), Buttons::YesNo, Icon::Question);
        return answer == Answer::Yes ? PublishStart::OpenPreferences : PublishStart::Stop;
    }
    // The value is trimmed first, so a server name made only of spaces counts as missing; the
    // login, password and path checks below work the same way.
    if (preferences.Text(Pref::PublishRemoteServer).trimmed().isEmpty()) {
        Warn("You must specifiy a remote FTP server prior to publishing this catalog, please check the "
             "catalog "
             "preferences.",
             "Remote Server Not Specified");
        return PublishStart::Stop;
    }
    if (preferences.Text(Pref::PublishLoginName).trimmed().isEmpty()) {
        Warn("You must specifiy an FTP account login name prior to publishing this catalog, please check the "
             "catalog preferences.",
             "Login Name Not Specified");
        return PublishStart::Stop;
    }
    // Over SFTP the login may be by SSH key (agent or key file) without a password.
    if (preferences.Text(Pref::PublishPassword).trimmed().isEmpty() &&
        ReadPublishServer(preferences).protocol != FtpProtocol::Sftp) {
        Warn("You must specifiy an FTP account password prior to publishing this catalog, please check the "
             "catalog preferences.",
             "Password Not Specified");
        return PublishStart::Stop;
    }
    // An empty remote path is allowed only by an explicit Yes; No stops the publish.
    if (preferences.Text(Pref::PublishPathToCatalogHTML).trimmed().isEmpty()) {
        const Answer answer = shell::AskQuestion(
            QStringLiteral(
                "You have not specified a path on the remote server to place the HTML document for "
                "this catalog. If you continue, all web documents will be placed in the default login "
                "directory - this is not recommended.  Are you sure you wish to do this?"),
            QStringLiteral("Remote Server Path Not Specified"), Buttons::YesNo, Icon::Question);
        if (answer != Answer::Yes)
            return PublishStart::Stop;
    }
    return PublishStart::Run;
}

// Returns true only when a run actually took place and ended with zero errors. Every start other
// than Run, including OpenPreferences, returns false without further action here.
bool RemotePublishCommand(const store::Preferences& preferences, const std::function<bool()>& generateFirst) {
    if (PrepareRemotePublish(preferences, generateFirst) != PublishStart::Run)
        return false;
    const int itemCount = ItemsToRun(preferences);
    PublishEngine engine(BuiltInSessionItems(preferences), ReadPublishSettings(preferences));
    // Nobody is there to press Cancel: an item whose directory keeps failing is
    // given up after as many repeats as a failed connection gets.
    engine.SetDirectoryRepeatLimit(SessionItem{}.retryCount);
    // The session covers the items numbered 1 to itemCount, the count that ItemsToRun takes from
    // the same preferences.
    engine.RunPublishSession(1, itemCount);
    const bool succeeded = engine.ErrorCount() == 0;
    ReportOutcome(engine, preferences.Text(Pref::PublishRemoteServer).trimmed(), succeeded);
    return succeeded;
}

// errorLine stays empty when errorCount is zero; for example, 3 gives "3 errors have occurred…".
// The address is filled only when ordering is enabled.
CompletionReport MakeCompletionReport(const store::Preferences& preferences, int errorCount) {
    CompletionReport report;
    if (errorCount != 0)
        report.errorLine =
            QString::number(errorCount) +
            QStringLiteral(" errors have occurred during remote publishing, please check the logs "
                           "for details.");
    if (!preferences.Bool(Pref::OrderEnabled)) {
        report.message = QStringLiteral("Remote publishing to the web server is complete.");
        return report;
    }
    report.message = QStringLiteral("Remote publishing to the web server is complete, to create a link to "
                                    "your catalog you should use the URL "
                                    "below, to visit the site now, click the link below.");
    QString address;
    // Without cookies, the address is the trimmed CGI URL passed through AddSlash, followed by the
    // script name as stored. The whole address is trimmed afterwards.
    if (!preferences.Bool(Pref::OrderUseCookies)) {
        address = shell::AddSlash(preferences.Text(Pref::ServerURLToCatalogCGI).trimmed()) +
                  preferences.Text(Pref::ServerScriptName);
    } else {
        // Computed from the preferences as generation computes it, so that the
        // address is right also when nothing was generated since start-up.
        address = store::StoreFrontUrl(preferences);
    }
    report.address = address.trimmed();
    return report;
}

// The report is shown only for an interactive run that was not cancelled and only while the
// publish reminder setting is on.
bool ShouldShowCompletionReport(bool cancelled) {
    return !shell::App().autoRunActive && !cancelled && shell::Settings().publishRemind;
}

} // namespace storemill::publish
