#pragma once

#include "shell/Startup.h"
#include "store/Database.h"

#include <memory>

namespace storemill::store {
class CatalogDocument;
}

namespace storemill::app {

// The catalog the program has open, and the start-up steps that make and
// open it. A refusal is shown through the Prompter; whether the program ends
// then is decided here, in the program's own layer.
class OpenCatalog {
public:
    // users: who uses the catalog once open (see CatalogDocument::Open).
    explicit OpenCatalog(store::Database::Users users = store::Database::Users::Threads);
    ~OpenCatalog();
    OpenCatalog(const OpenCatalog&) = delete;
    OpenCatalog& operator=(const OpenCatalog&) = delete;

    // Opens App().catalogPath, closing the catalog open before. False when it
    // was refused: the program ends.
    bool Load();
    void Close();
    // The open catalog; nullptr when none is open.
    store::CatalogDocument* Document() const { return m_document.get(); }

    // Start-up hooks that make the default catalog and open the catalog.
    shell::StartupHooks Hooks();

private:
    std::unique_ptr<store::CatalogDocument> m_document;
    store::Database::Users m_users;
};

// Makes the default catalog from default.dat; false when the program cannot
// go on (the message was shown).
bool CreateDefaultCatalog(const QString& path);

// The commands an autorun dispatches to, on the catalog open in catalog;
// "genpub" chains generation and publishing here.
shell::AutorunCommands AutorunCommandSet(OpenCatalog& catalog);

// Start-up and autorun without any window. Answers the exit status: 0 when
// all requested work completed, 1 when a step reported an error, 2 when there
// was no valid autorun request.
int RunHeadless(const QString& commandLine);

} // namespace storemill::app
