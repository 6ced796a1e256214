#pragma once

#include "store/CatalogDocument.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QFile>
#include <QString>

// Small helpers shared by the store tests: fresh catalogs and looks at files.
namespace storemill::test {

// Writes a new, empty catalog at path (replacing any file there).
inline QString MakeCatalog(const QString& path) {
    QFile::remove(path);
    store::WriteEmptyCatalog(path);
    return path;
}

// Runs one statement on a catalog file through a connection of its own.
inline void ExecuteOn(const QString& path, const QString& sql, const QVariantList& params = {}) {
    store::Database db(path);
    db.Execute(sql, params);
}

// The names of the document's categories in display order.
inline QStringList CategoryNames(store::CatalogDocument& document) {
    QStringList names;
    for (const store::CategoryRow& row : document.Categories())
        names << row.name;
    return names;
}

inline QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True when SQLite left a journal or WAL file beside the database.
inline bool HasSideFiles(const QString& path) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        if (QFile::exists(path + QString::fromLatin1(suffix)))
            return true;
    }
    return false;
}

} // namespace storemill::test
