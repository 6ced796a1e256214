#pragma once

#include <QString>

#include <functional>
#include <map>
#include <vector>

// Preparing the order scripts of a store: copying the script sources into
// cgi-bin/, filling stmill.setup for this catalog and server, and writing the
// server-side item list the scripts check every cart line against.
//
// File failures (a copy, read or write that does not succeed) throw
// std::runtime_error carrying a description fit for the run's error dialog.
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

// One option value of an item, as the item list carries it.
struct ItemListOption {
    QString option;
    QString value;
    double priceDifference = 0;
};

// One line of the item list; categoryText is "category" or "category,sub category".
QString ServerItemListLine(qint64 counter, const QString& name, const QString& catalogNumber,
                           const QString& categoryText, double weight, double price,
                           const std::vector<ItemListOption>& options);

// Writes the item list from lines a generation run collected while it listed
// the items (counter -> line); an unchanged list keeps its file.
void WriteServerItemListLines(const QString& cgiBinDirectory, const std::map<qint64, QString>& lines);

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
