#pragma once

#include "Database.h"

#include "shell/Result.h"

#include <QString>
#include <QVariant>

// A look at a file that may be a catalog, before anything opens it.
namespace storemill::store {

// What a look at a file, without writing to it, found.
struct CatalogCheck {
    enum class Status {
        Catalog,
        Missing,
        NotCatalog,   // not a catalog, or a damaged one
        InUse,        // another program holds the file locked
        AccessDenied, // this user may not read (or write) the file
    };
    Status status = Status::NotCatalog;
    QString version; // the schema version the file holds (Catalog only)
    QString reason;  // why it is not a catalog, for the message
    // "Images Path To Theme Dir" as stored (Catalog only); Null when the
    // preferences table has no row yet.
    QVariant themePreference;
};
// Opens the file read-only and checks that it is an undamaged catalog with a
// readable version. Nothing is written to the file or beside it, except that
// a write a crash cut short (a hot journal) is rolled back first.
CatalogCheck CheckCatalogFile(const QString& path);

// Whether the file at path is a whole SQLite file that a read-only look
// leaves exactly as it is: not in WAL mode, and without a journal beside it
// for a write to be played back.
bool ReadableWithoutSideFiles(const QString& path);

// What a database error met while looking at or opening a catalog says about
// the file.
CatalogCheck FailedCheck(const DatabaseError& error);

// A refusal to open the catalog at path: "Unable to open the catalog PATH. "
// followed by why, under the title every refusal has.
shell::Failure CatalogRefusal(const QString& path, const QString& why);
// The same for a check that found no catalog there.
shell::Failure CatalogRefusal(const QString& path, const CatalogCheck& check);

} // namespace storemill::store
