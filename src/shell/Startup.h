#pragma once

#include <QString>

#include <functional>

// Start-up, command line and the unattended autorun.
namespace storemill::shell {

// The steps of start-up that belong to windows and to the catalog store; any
// hook left empty is skipped.
struct StartupHooks {
    std::function<void()> showSplash;
    double splashSeconds = 3.0;
    std::function<void()> resetMainWindow; // clear selections, set up list columns and display mode
    // Makes the default catalog at the path from default.dat; false when the
    // program cannot go on.
    std::function<bool(const QString& path)> createDefaultCatalog;
    // Opens App().catalogPath; false when it could not be opened and the
    // program cannot go on.
    std::function<bool()> loadCatalog;
    std::function<void()> addFirstCategory;
    std::function<void()> closeSplash;
};

// The command line as the program received it (the arguments joined by blanks).
void SetCommandLine(const QString& commandLine);

// Runs start-up: at the first start it reads the settings and interprets the
// command line; on re-entry (RestartInProgress) it keeps App().catalogPath.
// False when no catalog could be made or opened: the program ends then.
[[nodiscard]] bool StartApplication(const StartupHooks& hooks);

// Re-enters start-up for a replaced catalog, with RestartInProgress set for
// the duration of the call. False as for StartApplication.
[[nodiscard]] bool RestartApplication(const QString& catalogPath, const StartupHooks& hooks);

// The autorun keyword a command line ends with ("generate", "publish",
// "genpub", found without regard to case), or an empty text.
QString AutorunKeyword(const QString& commandLine);

// Interprets a trimmed command line into the autorun fields of App(); a
// catalog named on its own is returned (empty otherwise).
QString InterpretCommandLine(const QString& commandLine);

// The work an autorun can ask for; each answers true when it completed
// without errors.
struct AutorunCommands {
    std::function<bool()> generate;
    std::function<bool()> publish;
};

// Runs a pending autorun request: the start line, the requested work, the
// completion line. Answers the exit status: 0 when everything completed
// without errors, 1 otherwise.
int RunAutorunDispatch(const AutorunCommands& commands);

// What the main window's unload does: remember the catalog, save the settings
// and prune old logs.
void UnloadMainWindow();

} // namespace storemill::shell
