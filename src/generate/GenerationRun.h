#pragma once

#include <QString>

#include <memory>

// Generating the store: the run that turns the open catalog and its template
// set into the store directory (pages, item images and thumbnails, template
// graphics, order forms and, with ordering on, the prepared order scripts),
// and the preview run that does the same under temporary page names.
namespace storemill::generate {

struct RunOptions {
    bool preview = false; // pages named "<name>~.<ext>", opened locally, removed again
};

// What the progress window shows.
struct RunProgress {
    int counter = 0;
    int total = 0;
    int percent = 0;     // counter / total as a percentage, at most 100
    bool whiteText = false; // the panel's text turns white past 48 per cent
    QString status;      // as the run wrote it; the label doubles every "&"
};

// The window (or terminal line) a run reports to.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    // Every progress update, after pending window events were processed.
    virtual void Progress(const RunProgress&) {}
    // Polled with every progress update; true sets the run's abort flag, as
    // the progress window's Cancel button does.
    virtual bool CancelRequested() { return false; }
};

class Generator;

// One generation or preview run over the open catalog.
class GenerationRun {
public:
    explicit GenerationRun(RunOptions options = {}, RunObserver* observer = nullptr);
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
    QString StoreDirectory() const;   // D, ending in a separator
    QString PageExtension() const;    // ".htm", or "~.htm" in a preview
    QString FrontPagePath() const;    // the trimmed "HTML File"
    QString CatalogUrlPath() const;   // "" or "shop/"
    QString CatalogBaseUrl() const;   // "http://host/shop/"
    QString OrderActionUrl() const;
    bool ScriptServed() const;
    // Whether a preview parked an existing store front page as "~pindex.tmp".
    bool FrontPageParked() const;

    // Files written and left alone by this run.
    int PagesWritten() const;
    int PagesUpToDate() const;
    int ImagesWritten() const;

private:
    std::unique_ptr<Generator> m;
};

// The outcome of the Generate HTML and Preview HTML commands.
struct RunResult {
    bool started = false;         // false: refused because "Preferences Set" is False
    bool openPreferences = false; // refused, and the merchant asked to set the preferences now
    bool aborted = false;
    bool completed = false;
    int errors = 0;
    int pagesWritten = 0;
    int pagesUpToDate = 0;
    int imagesWritten = 0;
    bool preview = false;
    bool frontPageParked = false;
    QString storeDirectory;
    QString pageExtension;
    QString frontPagePath; // the page a preview opens in the browser

    // True when the run completed without any error.
    bool Succeeded() const { return started && completed && !aborted && errors == 0; }
};

// The refusal of a catalog whose preferences were never confirmed: asks
// "Before you can generate HTML you must update the preferences ..." and
// answers false (openPreferences tells whether the merchant said Yes).
// Answers true when a run may start.
bool PreferencesReadyForRun(bool* openPreferences = nullptr);

// The Generate HTML command without its window: the refusal, then a run.
RunResult GenerateStore(RunObserver* observer = nullptr);
// The Preview HTML command without its windows: the refusal, then a preview
// run. The caller shows frontPagePath and then calls CleanUpPreview (also
// after an aborted run).
RunResult GeneratePreview(RunObserver* observer = nullptr);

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

// The compact search form built by the last generation run (empty before).
QString LastCompactSearchForm();

} // namespace storemill::generate
