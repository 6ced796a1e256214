#pragma once

#include "shell/Startup.h"

// The commands that build, preview and publish the store from the main
// window, each in its run window.
namespace storemill::ui {

class MainWindow;

// Tools > "&Generate HTML": saves the current item, checks the catalog, then
// runs the generation in frmGenerate. True when it completed without errors.
bool GenerateHtmlCommand(MainWindow& window);
// Tools > "&Preview HTML": a preview run in frmGenerate, frmPreview while the
// merchant looks at it in the browser, then the store directory put back.
void PreviewHtmlCommand(MainWindow& window);
// Tools > "&Remote Publish...": the command's questions and checks (offering
// to generate first), then a session in frmPublish and the completion report.
// True when the session completed without errors.
bool RemotePublishCommand(MainWindow& window);

// The work an autorun dispatches to when the program has its windows: the
// same commands, shown in their windows.
shell::AutorunCommands WindowAutorunCommands(MainWindow& window);

} // namespace storemill::ui
