#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <map>
#include <vector>

namespace storemill::store {
class Database;
} // namespace storemill::store

// The server-side item list (cgi-bin/stmill_items.txt) the order scripts check
// every cart line against. File failures throw std::runtime_error, as the
// scripts' own files do (ServerScripts.h).
namespace storemill::generate {

// Writes cgi-bin/stmill_items.txt: every enabled item of the catalog with its
// name, catalog number, category, weight, price and options.
void WriteServerItemList(store::Database& db, const QString& cgiBinDirectory);

// One option value of an item, as the item list carries it.
struct ItemListOption {
    QString option;
    QString value;
    double priceDifference = 0;
};

// One line of the item list, in UTF-8; categoryText is "category" or "category,sub category".
QByteArray ServerItemListLine(qint64 counter, const QString& name, const QString& catalogNumber,
                              const QString& categoryText, double weight, double price,
                              const std::vector<ItemListOption>& options);

// Writes the item list from lines a generation run collected while it listed
// the items (counter -> line, UTF-8); an unchanged list keeps its file.
void WriteServerItemListLines(const QString& cgiBinDirectory, const std::map<qint64, QByteArray>& lines);

// The item list file's path, and its lines as written (none when the file is
// missing or not an item list).
QString ServerItemListPath(const QString& cgiBinDirectory);
struct ItemListFile {
    QByteArray bytes;                   // the file
    std::map<qint64, QByteArray> lines; // its lines, each a view of bytes
};
std::optional<ItemListFile> ReadServerItemListLines(const QString& cgiBinDirectory);

} // namespace storemill::generate
