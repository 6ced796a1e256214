#include "Autorun.h"

#include "generate/GenerateCommand.h"
#include "imaging/Imaging.h"
#include "publish/PublishCommand.h"
#include "shell/AppState.h"
#include "shell/Prompter.h"
#include "store/CatalogCommands.h"
#include "store/CatalogDocument.h"

#include <QScopeGuard>

#include <cstdio>

namespace storemill::app {

OpenCatalog::OpenCatalog(store::Database::Users users) : m_users(users) {}

OpenCatalog::~OpenCatalog() {
    Close();
}

bool OpenCatalog::Load() {
    Close();
    shell::Result<std::unique_ptr<store::CatalogDocument>> opened =
        store::CatalogDocument::Open(shell::App().catalogPath, m_users);
    if (!opened) {
        shell::ShowFailure(opened.Error());
        return false;
    }
    m_document = std::move(opened).Value();
    return true;
}

void OpenCatalog::Close() {
    m_document.reset();
}

shell::StartupHooks OpenCatalog::Hooks() {
    shell::StartupHooks hooks;
    hooks.createDefaultCatalog = CreateDefaultCatalog;
    hooks.loadCatalog = [this] { return Load(); };
    return hooks;
}

bool CreateDefaultCatalog(const QString& path) {
    const shell::Result<bool> created = store::CreateCatalogFromDefault(path);
    if (!created) {
        shell::ShowFailure(created.Error());
        return false;
    }
    // A failed copy shows when the catalog is opened.
    return true;
}

shell::AutorunCommands AutorunCommandSet(OpenCatalog& catalog) {
    auto generate = [&catalog] {
        store::CatalogDocument* document = catalog.Document();
        return document && generate::GenerateHtmlCommand(*document);
    };
    auto publish = [&catalog, generate] {
        store::CatalogDocument* document = catalog.Document();
        return document && publish::RemotePublishCommand(document->Prefs(), generate);
    };
    return {generate, publish};
}

int RunHeadless(const QString& commandLine) {
    const QString keyword = shell::AutorunKeyword(commandLine);
    if (keyword.isEmpty()) {
        std::fprintf(stderr, "storemill: nothing to do without a display; give a catalog and "
                             "generate, publish or genpub (see --help).\n");
        return 2;
    }
    // Opening a catalog checks the whole file. A run meanwhile loads the
    // imaging library, which it needs for the template's pictures early on,
    // and reads what it takes up first from the catalog.
    const auto dropEarlyReads = qScopeGuard([] { generate::DropEarlySideReads(); });
    if (keyword != u"publish") {
        imaging::StartInBackground();
        const QString line = commandLine.trimmed();
        generate::StartSideReadsEarly(line.left(line.size() - keyword.size()).trimmed());
    }
    shell::AppState& app = shell::App();
    app.headless = true;
    shell::SetPrompter(nullptr);
    shell::SetCommandLine(commandLine);

    // Without windows the catalog is used by this thread alone.
    OpenCatalog catalog(store::Database::Users::OneThread);
    if (!shell::StartApplication(catalog.Hooks())) {
        // A rejected autorun request is the answer, whatever happened after it.
        return !app.autoRunAction.isEmpty() && !app.autoRunPending ? 2 : 1;
    }
    if (!app.autoRunPending) {
        shell::UnloadMainWindow();
        return 2;
    }
    const int status = shell::RunAutorunDispatch(AutorunCommandSet(catalog));
    shell::UnloadMainWindow();
    return status;
}

} // namespace storemill::app
