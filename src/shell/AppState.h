#pragma once

#include <QString>

// Process-wide start-up state and where the program keeps its files.
namespace storemill::shell {

inline constexpr const char* kTitlePrefix = "Trivex Storemill: ";

struct AppState {
    QString catalogPath;        // the catalog that is, or is about to be, open
    QString appDir;             // program directory, with a trailing separator
    QString defaultTemplateDir; // appDir + templates/_default/
    QString logFilePath;        // the day's log file, fixed at each start-up
    QString helpFile;           // appDir + help/index.html
    QString titlePrefix = QString::fromLatin1(kTitlePrefix);

    QString autoRunAction; // "", "generate", "publish" or "genpub"
    QString autoRunFile;
    bool autoRunPending = false;
    bool autoRunActive = false;
    bool newCatalogCreated = false;
    bool restartInProgress = false;
    bool headless = false; // no window system: messages go to standard error
};

AppState& App();

// The program directory: $STOREMILL_HOME when set, else
// $XDG_DATA_HOME/storemill/ (~/.local/share/storemill/). Ends in a separator.
QString ResolveAppDir();
// appDir + "catlogs/".
QString LogDirectory();

// The installed resources (templates, cgi, default.dat, ...): found relative
// to the executable (share/storemill beside it or one level up), so that a
// build tree runs as it is. Empty when not found.
QString ResourceDirectory();
// For tests and tools that run outside the program's directory.
void SetResourceDirectory(const QString& dir);

// Copies every installed resource that is missing from the program directory,
// without overwriting what is there. False when a file could not be copied.
bool SeedAppDir(const QString& appDir, const QString& resourceDir);

} // namespace storemill::shell
