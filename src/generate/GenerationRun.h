#pragma once

#include "shell/Progress.h"
#include "shell/Result.h"

#include <QString>

#include <memory>
#include <optional>

namespace storemill::store {
class CatalogDocument;
class Preferences;
} // namespace storemill::store

// Generating the store: the run that turns the open catalog and its template
// set into the store directory (pages, item images and thumbnails, template
// graphics, order forms and, with ordering on, the prepared order scripts),
// and the preview run that does the same under temporary page names.
namespace storemill::generate {

struct RunOptions {
    bool preview = false; // pages named "<name>~.<ext>", opened locally, removed again
    // The compact search form an earlier run of this session built. A run that
    // builds none (its search form is off, or it is a preview) hands this one
    // on to the order scripts and to its result.
    QString compactSearchForm;
};

class Generator;

// One generation or preview run over the open catalog.
class GenerationRun {
public:
    // The observer sees the progress, may cancel, and is asked the run's
    // questions; without one they go to the Prompter in force.
    explicit GenerationRun(store::CatalogDocument& document, RunOptions options = {},
                           shell::ProgressObserver* observer = nullptr);
    ~GenerationRun();
    GenerationRun(const GenerationRun&) = delete;
    GenerationRun& operator=(const GenerationRun&) = delete;

    // The run itself, step by step. Failures go to the run's error question
    // ("Yes" continues after the failed step or category, "No" ends the run);
    // nothing is thrown.
    void GenerateCatalog();

    // Sets the abort flag: the builders return at their next test and the run
    // ends without removing stale pages.
    void Cancel();

    bool Aborted() const;
    // The run reached its last step (it may still have met errors).
    bool Completed() const;
    // Errors reported to the merchant: error questions, missing files, paths
    // that could not be created.
    int ErrorCount() const;

    // Run-wide values (valid once the run has started).
    QString StoreDirectory() const; // D, ending in a separator
    QString PageExtension() const;  // ".htm", or "~.htm" in a preview
    QString FrontPagePath() const;  // the trimmed front page path (Pref::HTMLFile)
    QString CatalogUrlPath() const; // "" or "shop/"
    QString CatalogBaseUrl() const; // "http://host/shop/"
    QString OrderActionUrl() const;
    bool ScriptServed() const;
    // Whether a preview parked an existing store front page as "~pindex.tmp".
    bool FrontPageParked() const;
    // The compact search form the order scripts carry: the one this run built,
    // else the one its options brought.
    QString CompactSearchForm() const;

    // Files written and left alone by this run.
    int PagesWritten() const;
    int PagesUpToDate() const;
    int ImagesWritten() const;
    int PagesFromManifest() const;

private:
    std::unique_ptr<Generator> m;
};

// The outcome of the Generate HTML and Preview HTML commands.
struct RunResult {
    bool started = false;         // false: refused (preferences never confirmed, unusable store front page)
    bool openPreferences = false; // refused, and the merchant asked to set the preferences now
    bool aborted = false;
    bool completed = false;
    int errors = 0;
    int pagesWritten = 0;
    int pagesUpToDate = 0;
    int imagesWritten = 0;
    int pagesFromManifest = 0; // of pagesUpToDate: not built again, as the page manifest vouched
    bool preview = false;
    bool frontPageParked = false;
    QString storeDirectory;
    QString pageExtension;
    QString frontPagePath;     // the page a preview opens in the browser
    QString compactSearchForm; // for the next run's options (GenerationRun::CompactSearchForm)

    // True when the run completed without any error.
    bool Succeeded() const { return started && completed && !aborted && errors == 0; }
};

// The refusal of a catalog whose preferences were never confirmed: asks
// "Before you can generate HTML you must update the preferences ..." and
// answers false (openPreferences tells whether the merchant said Yes); the
// question goes to the observer when one is given. Answers true when a run
// may start.
bool PreferencesReadyForRun(const store::Preferences& preferences, bool* openPreferences = nullptr,
                            shell::ProgressObserver* observer = nullptr);

// Why the file "HTML File" names cannot be the store front page, or nothing
// when it can: a directory, or a name the run gives to pages or folders of its
// own (cat12.htm, subcat3.htm, orderform.htm, searchresults.htm, items, ...),
// whose file the run would overwrite or its cleanup delete. A path without a
// directory is left to the run, which reports it when it makes the store
// directory. A run refuses such a catalog before it writes anything.
std::optional<shell::Failure> StoreFrontPageProblem(const QString& htmlFile);

// The Generate HTML command without its window: the refusal, then a run.
// compactSearchForm is the one the session's last run handed on (its
// RunResult::compactSearchForm), so that a run with the search form off keeps
// giving the order scripts the form last built.
RunResult GenerateStore(store::CatalogDocument& document, shell::ProgressObserver* observer = nullptr,
                        const QString& compactSearchForm = QString());
// The Preview HTML command without its windows: the refusal, then a preview
// run. The caller shows frontPagePath and then calls CleanUpPreview (also
// after an aborted run).
RunResult GeneratePreview(store::CatalogDocument& document, shell::ProgressObserver* observer = nullptr,
                          const QString& compactSearchForm = QString());

// Puts the store directory back after a preview: the parked store front page
// returns under its own name (a preview page written where none stood
// before goes), and the search results page and every "*~.<ext>" file in
// the store directory and its items/ directory are deleted.
void CleanUpPreview(const RunResult& preview);

// Opens the preview's store front page in the browser, from the store
// directory; answers ShellOpen's code (greater than 32 on success).
int OpenPreviewInBrowser(const RunResult& preview);

// The text of the window shown while the preview is open.
QString PreviewCompleteText(const QString& htmlFile);

} // namespace storemill::generate
