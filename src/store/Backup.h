#pragma once

#include "CatalogCommands.h"

#include <QString>

#include <functional>

// Backup and restore of the catalog file: one backup copy per
// catalog, beside it, which a backup replaces and a restore swaps with the
// working file. Both commands close the open catalog and name the catalog
// start-up opens next, like the File commands.
namespace storemill::store {

// The catalog's file name without its last four characters: store.smc gives "store".
QString CatalogFileStem(const QString& path);
// The backup beside the catalog: /shop/store.smc has /shop/store.bak.
QString CatalogBackupPath(const QString& path);
// The scratch name a restore swaps the files through: "~backup.tmp" beside the catalog.
QString RestoreSwapPath(const QString& path);

enum class BackupOperation { Backup, Restore };

// The texts of the confirmation window Form5 and the progress window Form6.
namespace backup_texts {
inline constexpr const char* kConfirmCaption = "Compact Database";
inline constexpr const char* kBackupExplanation =
    "This process will create a backup copy of your catalog, then compact the current working catalog to "
    "save space on your hard drive, keep the catalog in good order and improve performance.";
inline constexpr const char* kRestoreExplanation =
    "This process will restore that most recent backup copy of your catalog, the current working copy of "
    "your catalog will then replace the previously backed up copy you are restoring now.  If you wish undo "
    "the changes you are about to make, run this restore procedure again (before you backup your catalog "
    "again).";
inline constexpr const char* kBackupCaption = "Backup Catalog";
inline constexpr const char* kRestoreCaption = "Restore Catalog";
inline constexpr const char* kDeletingPrevious = "Deleting previous backup...";
inline constexpr const char* kBackingUp = "Backing up catalog...";
inline constexpr const char* kCompacting = "Compacting catalog...";
inline constexpr const char* kRestoring = "Restoring catalog, please wait...";
inline constexpr const char* kNoBackup =
    "No backup copy for this catalog was found. Unable to restore from backup.";
inline constexpr const char* kNoBackupTitle = "Not Backup Found";
} // namespace backup_texts

// The explanation Form5 shows for the operation.
QString BackupExplanation(BackupOperation operation);

// What the windows of a backup or restore do; each part may be left empty.
struct BackupWindows {
    // Form5: shows the explanation and answers whether the user confirmed.
    // Empty: confirmed.
    std::function<bool(BackupOperation)> confirm;
    // Form6 opens with this caption, after the catalog has been closed.
    std::function<void(const QString& caption)> begin;
    // Form6's label shows this text; pending window events are processed.
    std::function<void(const QString& label)> progress;
    // Form6 is hidden before start-up is entered again.
    std::function<void()> end;
};

// Works on the closed catalog at path. Backup: deletes the old backup, renames
// the catalog to the backup and compacts the backup into a new file at path.
// When compacting fails the data stay in the backup, a copy of it is put back
// at path, and the failure (not yet shown) says so.
shell::Status BackupCatalogFiles(const QString& path, const BackupWindows& windows = {});
// Restore: swaps the catalog and its backup through "~backup.tmp". Without a
// backup the failure is "Not Backup Found" and the files stay as they were.
shell::Status RestoreCatalogFiles(const QString& path, const BackupWindows& windows = {});

// Tools > Backup Catalog / Restore Catalog: asks through windows.confirm and,
// when confirmed, has the open catalog closed (closeOpenCatalog), does the work
// and shows any failure through the Prompter. The catalog to open next is
// always the open catalog's path (it holds the compacted or restored file);
// replaced tells whether the operation did what was asked. Cancel: nothing
// happens and the open catalog stays open.
CatalogSwitch BackupCatalogCommand(const std::function<void()>& closeOpenCatalog,
                                   const BackupWindows& windows = {});
CatalogSwitch RestoreCatalogCommand(const std::function<void()>& closeOpenCatalog,
                                    const BackupWindows& windows = {});

} // namespace storemill::store
