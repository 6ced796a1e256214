/*
 * Runs start-up in a fixed order: settings and splash on a first start only, then application
 * paths and seeding, reset of the autorun state, the log location, command-line interpretation,
 * the choice of catalog path, and loading through the caller's hooks. SetCommandLine fills a
 * function-local string; StartApplication reads it and then clears it, so a restart sees no
 * command line. RestartApplication sets the restart flag around a nested StartApplication, so the
 * catalog path it is given is used as is. RunAutorunDispatch later acts on the autorun fields
 * InterpretCommandLine left in App().
 */
#include "Startup.h"

#include "AppState.h"
#include "Events.h"
#include "Log.h"
#include "Paths.h"
#include "Prompter.h"
#include "Settings.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace storemill::shell {

namespace {

QString& CommandLine() {
    static QString line;
    return line;
}

// A catalog is an existing file whose name ends in ".smc", in any case.
bool IsCatalogFile(const QString& path) {
    return FileExists(false, path) && GetExtension(GetFilePart(path)).toLower() == u"smc";
}

} // namespace

void SetCommandLine(const QString& commandLine) {
    CommandLine() = commandLine;
}

QString AutorunKeyword(const QString& commandLine) {
    const QString lower = commandLine.trimmed().toLower();
    // The keyword is matched at the end of the lowered line and needs no blank before it, so
    // "shop.smc generate" and "shop.smcgenerate" both give "generate".
    for (const char* keyword : {"generate", "publish", "genpub"}) {
        const QString k = QString::fromLatin1(keyword);
        if (lower.endsWith(k))
            return k;
    }
    return QString();
}

QString InterpretCommandLine(const QString& commandLine) {
    AppState& app = App();
    const QString line = commandLine.trimmed();
    const QString keyword = AutorunKeyword(line);
    if (!keyword.isEmpty()) {
        app.autoRunAction = keyword;
        // The file part is everything before the keyword, with any blank that separated them left
        // on.
        app.autoRunFile = line.left(line.size() - keyword.size());
        if (IsCatalogFile(app.autoRunFile)) {
            app.autoRunPending = true;
        } else {
            ShowMessage(
                QStringLiteral("The file specified for this autorun session (") + app.autoRunFile +
                    QStringLiteral(") does not exist, or is of the wrong type, please check the file and "
                                   "try again."),
                QStringLiteral("Invalid AutoRun File"), Icon::Warning);
        }
        // An autorun line never returns a catalog to open; the catalog comes from autoRunFile, and
        // only when that file is valid.
        return QString();
    }
    if (!line.isEmpty() && IsCatalogFile(line))
        return line;
    return QString();
}

bool StartApplication(const StartupHooks& hooks) {
    AppState& app = App();
    app.newCatalogCreated = false;

    QString commandLine;
    // On a restart the settings are not read again and the command line stays empty, so
    // InterpretCommandLine below sets no autorun and returns nothing.
    if (!app.restartInProgress) {
        commandLine = CommandLine().trimmed();
        GetSaveSettings(QStringLiteral("Get"));
        if (hooks.showSplash) {
            hooks.showSplash();
            WaitSeconds(hooks.splashSeconds);
            PumpEvents();
        }
    }

    app.titlePrefix = QString::fromLatin1(kTitlePrefix);
    app.appDir = ResolveAppDir();
    app.defaultTemplateDir = app.appDir + QStringLiteral("templates") + QDir::separator() +
                             QStringLiteral("_default") + QDir::separator();
    SeedAppDir(app.appDir, ResourceDirectory());

    // The autorun state is cleared before InterpretCommandLine runs, so it reflects only this
    // start's command line.
    app.autoRunPending = false;
    app.autoRunActive = false;
    app.autoRunFile.clear();
    app.autoRunAction.clear();
    if (hooks.resetMainWindow)
        hooks.resetMainWindow();

    app.helpFile = app.appDir + QStringLiteral("help") + QDir::separator() + QStringLiteral("index.html");

    app.logFilePath = LogDirectory() + LogFileName(QDate::currentDate());
    if (!FileExists(false, LogDirectory()))
        QDir().mkdir(LogDirectory());

    const QString commandLineCatalog = InterpretCommandLine(commandLine);
    CommandLine().clear();

    // On a restart RestartApplication has already set catalogPath, so this choice is skipped.
    // Otherwise the order is: a named catalog, a valid autorun file, the remembered last file if
    // it still exists, then stmill.smc in the application directory.
    if (app.catalogPath.isEmpty()) {
        // A path the command line gives relative to where the program was
        // started is kept in full: the title shows it and the settings
        // remember it for a start from anywhere else.
        if (!commandLineCatalog.isEmpty()) {
            app.catalogPath = QFileInfo(commandLineCatalog.trimmed()).absoluteFilePath();
        } else if (app.autoRunPending && !app.autoRunFile.trimmed().isEmpty()) {
            app.catalogPath = QFileInfo(app.autoRunFile.trimmed()).absoluteFilePath();
        } else if (!Settings().lastOpenFile.isEmpty() && FileExists(false, Settings().lastOpenFile)) {
            app.catalogPath = Settings().lastOpenFile;
        } else {
            app.catalogPath = app.appDir + QStringLiteral("stmill.smc");
            // The default catalog is made only when it is missing and a hook is given; a false
            // from the hook ends start-up before any load.
            if (!QFile::exists(app.catalogPath) && hooks.createDefaultCatalog &&
                !hooks.createDefaultCatalog(app.catalogPath))
                return false;
        }
    }

    if (hooks.loadCatalog && !hooks.loadCatalog())
        return false;

    // The first category is added only to a newly made catalog, and not during a pending autorun.
    if (app.newCatalogCreated && !app.autoRunPending && hooks.addFirstCategory)
        hooks.addFirstCategory();

    if (hooks.closeSplash)
        hooks.closeSplash();
    PumpEvents();
    return true;
}

bool RestartApplication(const QString& catalogPath, const StartupHooks& hooks) {
    AppState& app = App();
    // The previous flag is saved and restored, also when StartApplication throws, so a nested
    // restart does not clear an outer one's flag.
    const bool wasSet = app.restartInProgress;
    app.restartInProgress = true;
    app.catalogPath = catalogPath;
    bool started = false;
    try {
        started = StartApplication(hooks);
    } catch (...) {
        app.restartInProgress = wasSet;
        throw;
    }
    app.restartInProgress = wasSet;
    return started;
}

int RunAutorunDispatch(const AutorunCommands& commands) {
    AppState& app = App();
    if (!app.autoRunPending)
        return 0;
    // The pending flag is cleared before any work, so a second call does nothing.
    app.autoRunPending = false;
    app.autoRunActive = true;

    const QString& action = app.autoRunAction;
    const bool generate = action == u"generate" || action == u"genpub";
    const bool publish = action == u"publish" || action == u"genpub";
    // An unknown action returns 0 without logging, though the run is already marked active.
    if (!generate && !publish)
        return 0;

    WriteLog(QStringLiteral("Starting '") + action + QStringLiteral("' AutoRun event for catalog ") +
                 app.catalogPath + u'.',
             LogLevel::Terse);
    bool ok = true;
    // A failed generation does not stop the publish step of "genpub".
    if (generate)
        ok = (commands.generate && commands.generate()) && ok;
    if (publish)
        ok = (commands.publish && commands.publish()) && ok;
    WriteLog(QStringLiteral("Completed AutoRun event."), LogLevel::Terse);
    return ok ? 0 : 1;
}

void UnloadMainWindow() {
    AppState& app = App();
    // An empty path keeps the remembered file as it was before the settings are saved.
    if (!app.catalogPath.isEmpty())
        Settings().lastOpenFile = app.catalogPath;
    GetSaveSettings(QStringLiteral("Save"));
    PruneLogs();
}

} // namespace storemill::shell
