#pragma once

#include "shell/Startup.h"

namespace storemill::app {

// The store's part of start-up: opens App().catalogPath.
void LoadCatalogForStartup();

// The commands an autorun dispatches to.
shell::AutorunCommands AutorunCommandSet();

// Start-up and autorun without any window. Answers the exit status: 0 when
// all requested work completed, 1 when a step reported an error, 2 when there
// was no valid autorun request.
int RunHeadless(const QString& commandLine);

} // namespace storemill::app
