#pragma once

#include "PageFiles.h"

#include "shell/Progress.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace storemill::store {
class Database;
class Preferences;
} // namespace storemill::store

// Preparing the order scripts of a store: copying the script sources into
// cgi-bin/ and filling stmill.setup for this catalog and server (the item list
// beside them is ServerItemList.h's).
//
// File failures (a copy, read or write that does not succeed) throw
// std::runtime_error carrying a description fit for the run's error dialog.
namespace storemill::generate {

struct ScriptContext {
    QString storeDirectory;    // the store directory, ending in a separator
    QString pageExtension;     // ".htm" (a generation run, never a preview)
    QString catalogBaseUrl;    // the catalog's web address, ending in "/"
    QString compactSearchForm; // the compact search form of this run
    // Asked the messages (a missing script source) when given; else the Prompter in force.
    shell::ProgressObserver* observer = nullptr;
    // Progress of the run's window: done, total and the status text.
    std::function<void(int done, int total, const QString& status)> progress;
    // Called before the catalog is written to (a forced update's mark is
    // cleared): a write waits for every other connection's reading.
    std::function<void()> beforeCatalogWrite;
};

// Copies and fills the scripts of the catalog (db and its preferences record)
// into storeDirectory/cgi-bin/; a forced script update is cleared once it was
// obeyed. Answers false when the run must stop (a script source is missing;
// the user has been told).
bool PrepareServerScripts(store::Database& db, store::Preferences& prefs, const ScriptContext& context);

// Replaces the file as a whole, so that a failed write never leaves half a
// script on disk.
void WriteScriptFile(const QString& path, const QByteArray& bytes);
// The same for a file made a block at a time.
void WriteScriptFileInBlocks(const QString& path, const PageBlocks& blocks);

// Turns every LF of the file into CR LF when serverType begins with "windows"
// (any case); other servers keep the file as it is. Not idempotent: apply it
// once to a freshly written file.
void ConvertScriptLineEnds(const QString& path, const QString& serverType);

// The text with a backslash put before each of \ @ $ " | ( ) [ { ^ * + ?, so
// that it reads back unchanged inside a double-quoted Perl string.
QString EscapePerlText(const QString& text);

// The program version as the page banner and the order scripts write it:
// major "." minor revision ("1.50" for 1.5.0).
QString PageBannerVersion();

// The name of an order form field's input: its position with at least two
// digits, "_" and its field name ("03_email").
QString OrderFieldCode(qint64 order, const QString& fieldName);

} // namespace storemill::generate
