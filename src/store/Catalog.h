#pragma once

#include "Database.h"
#include "Preferences.h"

#include <QString>
#include <QVariant>

#include <memory>

// The open catalog: opening it at start-up, the state kept while it is open,
// and closing it.
namespace storemill::store {

// Everything the program keeps about the open catalog (one per process).
struct CatalogSession {
    std::unique_ptr<Database> database;       // the open catalog file
    std::unique_ptr<Preferences> preferences; // its preferences record, open as long as the file
    RecordSet categories;                     // [categories] in display order
    QString catalogVersion;                   // [preferences].Version as read
    QString themeDirectory;                   // the template set in use, ending in a separator
    QString pageExtension;                    // ".htm", ".html", ...: the extension of every generated page
    int sortOrder = 1;                        // the item order 1..4 (setting OrderBy), 0 when none is chosen
    QString sortField = QStringLiteral("Product Name"); // the field of that order
};

// The process-wide session.
CatalogSession& Session();
// True while a catalog is open.
bool CatalogIsOpen();
// The open catalog's database and preferences; throw DatabaseError when no
// catalog is open.
Database& CatalogDatabase();
Preferences& CatalogPreferences();

// Opens App().catalogPath: refuses with a message (and throws
// shell::ProgramExit{1}) a file that is missing, not a catalog, damaged or of
// a newer version, without writing anything to it; clears a read-only
// attribute; brings an older catalog up to date through UpgradeCatalog; loads
// the preferences record, the category list, the theme directory, the page
// extension (PageExtension of TemplateSet.h) and the item sort order.
void LoadCatalog();
// Closes the open catalog and clears the session; does nothing when none is open.
void CloseCatalog();
// Reads the category list again in display order.
void ReloadCategories();
// Sets the item order 1..4 (anything else: none chosen, sorted by name).
void SetItemSortOrder(int sortOrder);

// What a look at a file, without writing to it, found.
struct CatalogCheck {
    enum class Status { Catalog, Missing, NotCatalog };
    Status status = Status::NotCatalog;
    QString version; // the schema version the file holds (Catalog only)
    QString reason;  // why it is not a catalog, for the message
};
// Opens the file read-only and checks that it is an undamaged catalog with a
// readable version; nothing is written to the file or beside it.
CatalogCheck CheckCatalogFile(const QString& path);

} // namespace storemill::store
