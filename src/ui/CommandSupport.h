#pragma once

#include "shell/Result.h"

#include <exception>
#include <functional>

namespace storemill::store {
class CatalogDocument;
}

// What the editing commands of the main window share.
namespace storemill::ui {

class MainWindow;

// Shows the hourglass while it lives.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// What the merchant is told when the catalog could not take a change; the
// failure is written to the log as well.
shell::Failure CatalogWriteFailure(const std::exception& error);

// Runs a command's work as its one catch point: a change the catalog could
// not take is shown. True when the work completed.
bool RunGuarded(const std::function<void()>& work);

// The open catalog, with the current item's edits saved before a command
// changes what the window shows; nullptr when no catalog is open.
store::CatalogDocument* PreparedDocument(MainWindow& window);

} // namespace storemill::ui
