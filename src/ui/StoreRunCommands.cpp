/*
 * Runs the build, preview and remote-publish commands for the main window. Each one gets its
 * document from PreparedDocument, then passes the refusals that are asked before any window opens,
 * then does its work inside RunGuarded under a RunScope that marks the window's run as active
 * until the scope ends. A generation run is handed the compact search form from the previous
 * started run, which is kept in a single function-local static for the whole session. Publishing
 * can trigger a generation first, through the callback given to PrepareRemotePublish.
 */
#include "StoreRunCommands.h"

#include "CommandSupport.h"
#include "GenerateWindow.h"
#include "MainWindow.h"
#include "PublishWindow.h"
#include "RunWorker.h"

#include "generate/GenerationRun.h"
#include "publish/PublishCommand.h"
#include "shell/Result.h"
#include "store/CatalogDocument.h"

#include <QAction>

namespace storemill::ui {

namespace {

// The compact search form the session's last run built: a run whose search
// form is off hands it on to the order scripts.
QString& SessionSearchForm() {
    // A function-local static: it is empty until the first run that started, and each later
    // started run replaces it.
    static QString form;
    return form;
}

void OpenCatalogPreferences(MainWindow& window) {
    // Opens the preferences by triggering the main window's action named mnuCatPref; if no such
    // action exists, nothing happens.
    if (auto* command = window.findChild<QAction*>(QStringLiteral("mnuCatPref")))
        command->trigger();
}

// The refusals a run makes before anything is written, asked before its
// window opens.
bool ReadyForRun(MainWindow& window, const store::Preferences& preferences) {
    bool openPreferences = false;
    // On a refusal, PreferencesReadyForRun can ask through openPreferences for the catalog
    // preferences to be opened.
    if (!generate::PreferencesReadyForRun(preferences, &openPreferences)) {
        if (openPreferences)
            OpenCatalogPreferences(window);
        return false;
    }
    if (const std::optional<shell::Failure> problem =
            generate::StoreFrontPageProblem(preferences.Text(store::Pref::HTMLFile))) {
        shell::ShowFailure(*problem);
        return false;
    }
    return true;
}

// While a run works on the catalog the main window reloads nothing.
class RunScope {
public:
    explicit RunScope(MainWindow& window) : m_window(window) { m_window.SetRunActive(true); }
    ~RunScope() { m_window.SetRunActive(false); }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    MainWindow& m_window;
};

generate::RunResult RunGeneration(MainWindow& window, bool preview) {
    generate::RunResult result;
    store::CatalogDocument* document = PreparedDocument(window);
    if (!document || !ReadyForRun(window, document->Prefs()))
        return result;
    RunGuarded([&] {
        const RunScope scope(window);
        GenerateWindow progress(&window, preview);
        // Copied before the run starts, so the run reads the form left by the previous run even
        // though the shared value is replaced afterwards.
        const QString searchForm = SessionSearchForm();
        progress.Run([&] {
            result = preview ? generate::GeneratePreview(*document, &progress.Observer(), searchForm)
                             : generate::GenerateStore(*document, &progress.Observer(), searchForm);
        });
        if (result.started)
            SessionSearchForm() = result.compactSearchForm;
        // The preview window appears only for a preview that started and was not aborted, but
        // CleanUpPreview runs for every preview that gets this far.
        if (preview && result.started && !result.aborted)
            PreviewWindow::Show(&progress, progress.pos(), result);
        progress.hide();
        if (preview)
            generate::CleanUpPreview(result);
    });
    // Checked after RunGuarded returns, so the preferences open only once the run window and the
    // RunScope are gone.
    if (result.openPreferences)
        OpenCatalogPreferences(window);
    return result;
}

} // namespace

bool GenerateHtmlCommand(MainWindow& window) {
    return RunGeneration(window, false).Succeeded();
}

void PreviewHtmlCommand(MainWindow& window) {
    RunGeneration(window, true);
}

bool RemotePublishCommand(MainWindow& window) {
    store::CatalogDocument* document = PreparedDocument(window);
    if (!document)
        return false;
    switch (
        publish::PrepareRemotePublish(document->Prefs(), [&window] { return GenerateHtmlCommand(window); })) {
    case publish::PublishStart::Run:
        break;
    case publish::PublishStart::Cancelled:
        // Only a cancelled start reactivates the main window; the other refusals just answer
        // false.
        window.Reactivate();
        return false;
    case publish::PublishStart::OpenPreferences:
        OpenCatalogPreferences(window);
        return false;
    case publish::PublishStart::Stop:
        return false;
    }
    bool succeeded = false;
    RunGuarded([&] {
        const RunScope scope(window);
        succeeded = RunPublishSessionWindow(&window, document->Prefs());
    });
    return succeeded;
}

shell::AutorunCommands WindowAutorunCommands(MainWindow& window) {
    return {[&window] { return GenerateHtmlCommand(window); },
            [&window] { return RemotePublishCommand(window); }};
}

} // namespace storemill::ui
