#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Catalog files that passed the integrity scan at opening and have been
// written since only by this program. The scan reads the whole file, which
// on a big catalog is a good part of a short run; a file that is still as
// this program left it (the same file, size, times and SQLite change
// counter) is not scanned again. Any other program's write changes its
// change time, and the file is scanned at the next opening.
namespace storemill::store {

// What identifies the catalog file at path as it is now: which file it is,
// its size and times, and the counter SQLite moves on with every write it
// commits. Nothing when it cannot be read.
std::optional<QByteArray> CatalogFileStamp(const QString& path);

// Whether the file at path is as this program last left it.
bool KnownIntact(const QString& path);

// Notes the file at path, as it is now, as intact: called when this program
// lets go of a catalog it opened. Nothing is noted without a program
// directory; a note that cannot be written is simply not kept.
void RememberIntact(const QString& path);

} // namespace storemill::store
