#pragma once

#include "shell/Startup.h"

#include <QString>

#include <functional>

namespace storemill::store {
class CatalogDocument;
}

namespace storemill::ui {

// What the program hands its windows at start.
struct WindowedStart {
    // Start-up hooks: loadCatalog opens App().catalogPath (false: the program ends).
    shell::StartupHooks hooks;
    // The catalog loadCatalog opened, and closing it.
    std::function<store::CatalogDocument*()> document;
    std::function<void()> closeCatalog;
    // The commands an autorun dispatches to, once the catalog is open; when
    // none are given the main window runs its own commands in their windows.
    std::function<shell::AutorunCommands()> commands;
};

// Starts the program with its windows: start-up, then the main window and
// the event loop. Answers the exit status.
int RunWithWindows(int& argc, char** argv, const QString& commandLine, const WindowedStart& start);

} // namespace storemill::ui
