#pragma once

#include <QString>

#include <functional>

// Preparing the order scripts of a store: copying the script sources into
// cgi-bin/, filling stmill.setup for this catalog and server, and writing the
// server-side item list the scripts check every cart line against.
namespace storemill::generate {

struct ScriptContext {
    QString storeDirectory;    // the store directory, ending in a separator
    QString pageExtension;     // ".htm" (a generation run, never a preview)
    QString catalogBaseUrl;    // the catalog's web address, ending in "/"
    QString compactSearchForm; // the compact search form of this run
    // Progress of the run's window: done, total and the status text.
    std::function<void(int done, int total, const QString& status)> progress;
};

// Copies and fills the scripts of the open catalog into storeDirectory/cgi-bin/.
// Answers false when the run must stop (a script source is missing; the user
// has been told).
bool PrepareServerScripts(const ScriptContext& context);

// Writes cgi-bin/stmill_items.txt: every enabled item of the open catalog with
// its name, catalog number, category, weight, price and options.
void WriteServerItemList(const QString& cgiBinDirectory);

} // namespace storemill::generate
