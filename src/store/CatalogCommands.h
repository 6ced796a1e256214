#pragma once

#include "shell/Startup.h"

#include <QString>

// The File menu commands that replace the open catalog. Each asks through the
// Prompter, and when it goes ahead closes the catalog, unloads the main window
// (shell::UnloadMainWindow) and re-enters start-up with the new file through
// shell::RestartApplication(path, hooks). Each answers true when it did.
namespace storemill::store {

inline constexpr const char* kCatalogFileFilter = "Storemill Files (*.smc)|*.smc";

// File > New: a new empty catalog (a copy of default.dat) at a chosen path.
bool NewCatalogCommand(const shell::StartupHooks& hooks);
// File > Open: an existing catalog. A file that is not a catalog is refused
// with a message and the open catalog stays open.
bool OpenCatalogCommand(const shell::StartupHooks& hooks);
// File > Save As: a copy of the open catalog, which then becomes the open one.
bool SaveCatalogAsCommand(const shell::StartupHooks& hooks);

// True when both paths name the same file (compared without regard to case).
bool IsSameCatalogFile(const QString& a, const QString& b);

} // namespace storemill::store
