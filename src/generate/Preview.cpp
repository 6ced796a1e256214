// Putting the store directory back after a preview, and opening the preview.

#include "GenerationRun.h"

#include "shell/Desktop.h"
#include "shell/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace storemill::generate {

namespace {

// Deletes the files matching pattern in directory; failures are logged.
void RemoveMatching(const QString& directory, const QString& pattern) {
    const QDir dir(directory);
    // Only files directly in the directory are matched, hidden ones included; subdirectories are
    // neither matched nor searched.
    for (const QString& name : dir.entryList({pattern}, QDir::Files | QDir::Hidden)) {
        if (!QFile::remove(dir.filePath(name)))
            shell::WriteLog(QStringLiteral("Unable to delete preview file ") + dir.filePath(name),
                            shell::LogLevel::ErrorsOnly);
    }
}

} // namespace

void CleanUpPreview(const RunResult& preview) {
    // Nothing is touched unless a preview run actually started and knows its store directory.
    if (!preview.started || !preview.preview || preview.storeDirectory.isEmpty())
        return;
    const QString d = preview.storeDirectory;
    // Paths are built by plain appending, so the store directory is expected to end with a slash,
    // as the items/ path below also needs.
    const QString parked = d + QStringLiteral("~pindex.tmp");
    if (QFileInfo(parked).isFile()) {
        // The preview's front page is removed first because QFile::rename does not overwrite an
        // existing file.
        QFile::remove(preview.frontPagePath);
        if (!QFile::rename(parked, preview.frontPagePath))
            shell::WriteLog(QStringLiteral("Unable to restore the store front page ") +
                                preview.frontPagePath + QStringLiteral(" from ") + parked,
                            shell::LogLevel::ErrorsOnly);
    } else if (!preview.frontPageParked) {
        // There was no store front page before the preview: the preview's own
        // would link to pages that are about to go.
        QFile::remove(preview.frontPagePath);
    }
    QFile::remove(d + QStringLiteral("searchresults") + preview.pageExtension);
    const QString pattern = QStringLiteral("*") + preview.pageExtension; // "*~.htm"
    // Preview pages share the extension, so this pattern clears them from the store directory and
    // from items/; the search results page above is removed separately.
    RemoveMatching(d, pattern);
    RemoveMatching(d + QStringLiteral("items/"), pattern);
}

int OpenPreviewInBrowser(const RunResult& preview) {
    QString directory = preview.storeDirectory;
    // A single trailing slash is dropped unless the directory is just "/": "/store/" becomes
    // "/store", while "/" stays.
    if (directory.size() > 1 && directory.endsWith(u'/'))
        directory.chop(1);
    return shell::ShellOpen(preview.frontPagePath, directory);
}

QString PreviewCompleteText(const QString& htmlFile) {
    // The file name is inserted as given, with no quoting or escaping.
    return QStringLiteral(
               "Preview complete! If your web browser does not automatically start in a few seconds you "
               "can double click on the file ") +
           htmlFile +
           QStringLiteral(
               ".  When viewing the preview, please keep in mind that some features including some "
               "shopping cart functions and final order processing will not be operational until the "
               "catalog is posted to a server. When you have completed viewing the preview click 'Done' "
               "below to return to Storemill.");
}

} // namespace storemill::generate
