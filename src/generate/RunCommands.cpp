// The Generate HTML and Preview HTML commands: the refusal of unconfirmed
// preferences, then a run.

#include "GenerationRun.h"
#include "RunPrompt.h"

#include "store/CatalogDocument.h"
#include "store/Preferences.h"

namespace storemill::generate {

// Returns true only when the catalog's PreferencesSet flag is on. Otherwise it asks a Yes/No
// question through the observer, or through the Prompter when observer is null, and returns false
// whatever the answer. openPreferences may be null.
bool PreferencesReadyForRun(const store::Preferences& preferences, bool* openPreferences,
                            shell::ProgressObserver* observer) {
    // Cleared first, so a caller that passes a flag sees false whenever no question was asked.
    if (openPreferences)
        *openPreferences = false;
    if (preferences.Bool(store::Pref::PreferencesSet))
        return true;
    const shell::Answer answer = AskDuringRun(
        observer,
        shell::Message{
            QStringLiteral("Before you can generate HTML you must update the preferences for this catalog, "
                           "would you like to display the catalog preferences now?"),
            QStringLiteral("Preferences Setup Required"), shell::Icon::Question, shell::Buttons::YesNo,
            std::nullopt, std::nullopt});
    // Yes only tells the caller to open the preferences; the run still does not go ahead.
    if (openPreferences)
        *openPreferences = answer == shell::Answer::Yes;
    return false;
}

namespace {

RunResult RunCommand(store::CatalogDocument& document, bool preview, shell::ProgressObserver* observer,
                     const QString& compactSearchForm) {
    RunResult result;
    result.preview = preview;
    result.compactSearchForm = compactSearchForm;
    // A preview clears the window before it asks anything; a generation run
    // only once it goes ahead.
    if (preview && observer)
        observer->RunStarting();
    if (!PreferencesReadyForRun(document.Prefs(), &result.openPreferences, observer)) {
        // An abort here leaves started unset and no GenerationRun is built.
        result.aborted = true;
        return result;
    }
    // Refused before the run: a preview's clean-up must not take a store
    // front page it never parked.
    if (const std::optional<shell::Failure> problem =
            StoreFrontPageProblem(document.Prefs().Text(store::Pref::HTMLFile))) {
        // The front page problem is shown as an OK-only message, through the observer when there
        // is one.
        TellDuringRun(observer, problem->message, problem->title, problem->icon);
        result.aborted = true;
        return result;
    }
    if (!preview && observer)
        observer->RunStarting();
    // Set only once both checks pass, so the caller can tell a refused command from a run that
    // began and then aborted.
    result.started = true;
    GenerationRun run(document, RunOptions{preview, compactSearchForm}, observer);
    // Every count below is read only after GenerateCatalog has returned.
    run.GenerateCatalog();
    result.aborted = run.Aborted();
    result.completed = run.Completed();
    result.errors = run.ErrorCount();
    result.pagesWritten = run.PagesWritten();
    result.pagesUpToDate = run.PagesUpToDate();
    result.imagesWritten = run.ImagesWritten();
    result.pagesFromManifest = run.PagesFromManifest();
    result.frontPageParked = run.FrontPageParked();
    result.storeDirectory = run.StoreDirectory();
    result.pageExtension = run.PageExtension();
    result.frontPagePath = run.FrontPagePath();
    // Replaces the value set before the checks with the run's own.
    result.compactSearchForm = run.CompactSearchForm();
    return result;
}

} // namespace

RunResult GenerateStore(store::CatalogDocument& document, shell::ProgressObserver* observer,
                        const QString& compactSearchForm) {
    // A generation run: RunStarting is called only after both checks pass.
    return RunCommand(document, false, observer, compactSearchForm);
}

RunResult GeneratePreview(store::CatalogDocument& document, shell::ProgressObserver* observer,
                          const QString& compactSearchForm) {
    // A preview: RunStarting is called before the preferences question.
    return RunCommand(document, true, observer, compactSearchForm);
}

} // namespace storemill::generate
