/*
 * Carries out Tools > Backup Catalog and Restore Catalog on the catalog file and the one backup
 * beside it. The two commands share one runner: it asks for confirmation, closes the open catalog,
 * opens the progress window, does the file work, shows any failure and names the same path to open
 * next. The file work returns a Status and never shows anything itself, so it can also run without
 * windows; each BackupWindows callback is skipped when empty. Backup replaces the old backup and
 * compacts it into a new working file; restore swaps the two files through a scratch name.
 */
#include "Backup.h"

#include "Database.h"

#include "shell/AppState.h"
#include "shell/Prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace storemill::store {

namespace {

using namespace backup_texts;

QString Text(const char* text) {
    return QString::fromUtf8(text);
}

void Show(const std::function<void(const QString&)>& window, const char* text) {
    if (window)
        window(Text(text));
}

shell::Failure BackupFailure(const QString& message) {
    return shell::Failure{message, Text(kBackupCaption), shell::Icon::Warning};
}
shell::Failure RestoreFailure(const QString& message) {
    return shell::Failure{message, Text(kRestoreCaption), shell::Icon::Warning};
}

CatalogSwitch RunCommand(BackupOperation operation, const std::function<void()>& closeOpenCatalog,
                         const BackupWindows& windows) {
    // Declining returns an empty CatalogSwitch before anything is closed, so the open catalog
    // stays open.
    if (windows.confirm && !windows.confirm(operation))
        return {};
    // The path is taken before the catalog is closed, and the compacted or restored file ends up
    // there.
    const QString path = shell::App().catalogPath;
    closeOpenCatalog();
    if (windows.begin)
        windows.begin(Text(operation == BackupOperation::Backup ? kBackupCaption : kRestoreCaption));
    const shell::Status done = operation == BackupOperation::Backup ? BackupCatalogFiles(path, windows)
                                                                    : RestoreCatalogFiles(path, windows);
    // The message is shown while Form6 still stands, as the operation's own.
    if (!done)
        shell::ShowFailure(done.Error());
    if (windows.end)
        windows.end();
    // The same path is named even on failure, because both operations leave a catalog file there,
    // or the failure message tells where the data are.
    return CatalogSwitch{path, false, done.Ok()};
}

} // namespace

QString CatalogFileStem(const QString& path) {
    const QString fileName = QFileInfo(path).fileName();
    // Drops the last four characters, taken as the extension: "store.smc" gives "store", and a
    // name shorter than four characters gives "".
    return fileName.left(std::max<qsizetype>(0, fileName.size() - 4));
}

QString CatalogBackupPath(const QString& path) {
    return QFileInfo(path).dir().filePath(CatalogFileStem(path) + QStringLiteral(".bak"));
}

QString RestoreSwapPath(const QString& path) {
    // One fixed name in the catalog's folder, whatever the catalog is called, so catalogs in one
    // folder share it.
    return QFileInfo(path).dir().filePath(QStringLiteral("~backup.tmp"));
}

QString BackupExplanation(BackupOperation operation) {
    return Text(operation == BackupOperation::Backup ? kBackupExplanation : kRestoreExplanation);
}

shell::Status BackupCatalogFiles(const QString& path, const BackupWindows& windows) {
    const QString backup = CatalogBackupPath(path);
    Show(windows.progress, kDeletingPrevious);
    // A backup that cannot be removed stops everything before the catalog is touched.
    if (QFile::exists(backup) && !QFile::remove(backup))
        return BackupFailure(QStringLiteral("The previous backup ") + backup +
                             QStringLiteral(" could not be deleted. The catalog was not backed up."));
    Show(windows.progress, kBackingUp);
    // After the rename the only copy of the data is the backup; compacting then writes the fresh
    // working file back at path.
    if (!QFile::rename(path, backup))
        return BackupFailure(QStringLiteral("The catalog ") + path +
                             QStringLiteral(" could not be renamed to ") + backup +
                             QStringLiteral(". The catalog was not backed up."));
    Show(windows.progress, kCompacting);
    try {
        CompactDatabase(backup, path);
    } catch (const DatabaseError& error) {
        // The working data are in the backup, untouched: a copy of it becomes
        // the working file again, so that nothing is lost and the catalog opens.
        QFile::remove(path);
        const bool copied = QFile::copy(backup, path);
        // The copied file is made writable by its owner so that the catalog can be written once it
        // is reopened.
        if (copied)
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
        return BackupFailure(
            QStringLiteral("The catalog could not be compacted (") + error.Message() +
            QStringLiteral("). Your data are safe in the backup copy ") + backup +
            (copied ? QStringLiteral("; the catalog was copied back from it unchanged.")
                    : QStringLiteral("; the catalog could not be copied back from it, use Restore Catalog to "
                                     "bring it back.")));
    }
    return shell::Done();
}

shell::Status RestoreCatalogFiles(const QString& path, const BackupWindows& windows) {
    const QString backup = CatalogBackupPath(path);
    const QString swap = RestoreSwapPath(path);
    Show(windows.progress, kRestoring);
    // A scratch file left over from an earlier restore would block the first rename.
    if (QFile::exists(swap))
        QFile::remove(swap);
    // Without a backup the check comes before any rename, so the files stay as they were.
    if (!QFile::exists(backup))
        return shell::Failure{Text(kNoBackup), Text(kNoBackupTitle), shell::Icon::Warning};
    if (!QFile::rename(path, swap))
        return RestoreFailure(QStringLiteral("The catalog ") + path +
                              QStringLiteral(" could not be renamed to ") + swap +
                              QStringLiteral(". Nothing was restored."));
    if (!QFile::rename(backup, path)) {
        // The catalog is put back from the scratch name, so a failed second step leaves the files
        // as they were.
        QFile::rename(swap, path);
        return RestoreFailure(QStringLiteral("The backup ") + backup +
                              QStringLiteral(" could not be renamed to ") + path +
                              QStringLiteral(". Nothing was restored."));
    }
    // The replaced catalog becomes the new backup, so running restore again swaps the two back.
    if (!QFile::rename(swap, backup))
        return RestoreFailure(
            QStringLiteral("The backup was restored, but the catalog it replaced could not be "
                           "renamed to ") +
            backup + QStringLiteral("; it is kept as ") + swap + u'.');
    return shell::Done();
}

CatalogSwitch BackupCatalogCommand(const std::function<void()>& closeOpenCatalog,
                                   const BackupWindows& windows) {
    return RunCommand(BackupOperation::Backup, closeOpenCatalog, windows);
}

CatalogSwitch RestoreCatalogCommand(const std::function<void()>& closeOpenCatalog,
                                    const BackupWindows& windows) {
    return RunCommand(BackupOperation::Restore, closeOpenCatalog, windows);
}

} // namespace storemill::store
