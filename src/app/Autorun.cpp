#include "Autorun.h"

#include "generate/GenerateCommand.h"
#include "publish/PublishCommand.h"
#include "shell/AppState.h"
#include "shell/Prompter.h"
#include "store/Catalog.h"

#include <cstdio>

namespace storemill::app {

void LoadCatalogForStartup() { store::LoadCatalog(); }

shell::AutorunCommands AutorunCommandSet() {
    return {[] { return generate::GenerateHtmlCommand(); }, [] { return publish::RemotePublishCommand(); }};
}

int RunHeadless(const QString& commandLine) {
    if (shell::AutorunKeyword(commandLine).isEmpty()) {
        std::fprintf(stderr, "storemill: nothing to do without a display; give a catalog and "
                             "generate, publish or genpub (see --help).\n");
        return 2;
    }
    shell::AppState& app = shell::App();
    app.headless = true;
    shell::SetPrompter(nullptr);
    shell::SetCommandLine(commandLine);

    shell::StartupHooks hooks;
    hooks.loadCatalog = LoadCatalogForStartup;
    try {
        shell::StartApplication(hooks);
    } catch (const shell::ProgramExit& exit) {
        // A rejected autorun request is the answer, whatever happened after it.
        return !app.autoRunAction.isEmpty() && !app.autoRunPending ? 2 : exit.status;
    }
    if (!app.autoRunPending) {
        shell::UnloadMainWindow();
        return 2;
    }
    int status = 1;
    try {
        status = shell::RunAutorunDispatch(AutorunCommandSet());
    } catch (const shell::ProgramExit& exit) {
        status = exit.status;
    }
    shell::UnloadMainWindow();
    return status;
}

} // namespace storemill::app
