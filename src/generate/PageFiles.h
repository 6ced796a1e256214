#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

// Files of the generated store: how pages are written so that a page whose
// text did not change keeps its file (its date tells the publisher what to
// send), and the run-time error every file failure of a run is reported as.
namespace storemill::generate {

// A text made a block at a time, for files too large to hold whole:
// blocks(sink) hands sink every block in turn, the same blocks each time it
// is called.
using PageBlocks = std::function<void(const std::function<void(QByteArrayView)>& sink)>;

// Whether path is a regular file of fileSize bytes that begins with the
// blocks' text; the file is read a piece at a time.
bool FileBeginsWith(const QString& path, qint64 fileSize, const PageBlocks& blocks);

class PageManifest;
class PageWriter;

// A failure inside a generation run, numbered as the run's error question
// shows it ("Storemill HTML Generation error: " + number + " " + description).
class RunError : public std::runtime_error {
public:
    RunError(int number, const QString& description);
    int Number() const { return m_number; }
    const QString& Description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

// The error numbers the run uses.
inline constexpr int kErrorDivisionByZero = 11;
inline constexpr int kErrorPathFileAccess = 75;
inline constexpr int kErrorInvalidUseOfNull = 94;
inline constexpr int kErrorImageWrite = 20005;
inline constexpr int kErrorImageRead = 20007;

// Why a file operation failed, as the merchant reads it: the system's words
// for errorNumber when one was caught (ENOSPC: "No space left on device"),
// else Qt's text for the failure, else a text for its kind. Never "Unknown
// error" for a failure Qt could name.
QString FileErrorText(int errorNumber, QFileDevice::FileError error, const QString& qtText);

// A skeleton or other text file of the template set, read whole as UTF-8.
// Throws RunError.
QString ReadTextFile(const QString& path);

// True when both files exist, have the same non-zero length and the same
// bytes. Two empty files count as different. A read error is logged ("Error
// byte comparing files " + a + " to " + b) and answers false.
bool FilesEqual(const QString& a, const QString& b);

// Writes bytes to path through a temporary file beside it renamed into place,
// so the path holds either its old or its complete new content. Throws
// RunError; no temporary file is left behind.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

// Copies source over target the same way. Throws RunError.
void CopyFileReplacing(const QString& source, const QString& target);

// Deletes a file when present. Throws RunError when it stays.
void RemoveFile(const QString& path);

// The manifest a page write consults and keeps up to date, and the digest of
// the page's inputs (0 for a page whose inputs are not tracked). Without a
// manifest the rules below read the old page as they always did.
struct ManifestUse {
    PageManifest* manifest = nullptr;
    quint64 inputs = 0;
    const std::vector<qint64>* order = nullptr; // a listing page's items, in its order
};

// The verbose line of a page found up-to-date, and logging it.
QString PageUpToDateLine(const QString& kind, const QString& pagePath);
void LogPageUpToDate(const QString& kind, const QString& pagePath);

// The two page-write rules. text is the page without its final CR LF, which
// the rule appends. kind is "Initial catalog page ", "Item page ",
// "Category page " or "Sub category page " (the log lines start with it).
// Each answers true when the page file was (re)written. When the manifest
// vouches that the file already holds this text, the file is not read.

// Store front and item pages: the old text is the file minus its last two
// bytes; a differing (or forced) page is written. Logs " is up-to-date..." or
// " is not up-to-date, updating page..." (verbose).
bool WritePageComparingInMemory(const QString& pagePath, const QString& kind, const QByteArray& text,
                                bool force = false, ManifestUse manifest = {});

// The same rule for a page made a block at a time (a site map runs to
// megabytes; see PageBlocks).
bool WritePageComparingInBlocks(const QString& pagePath, const QString& kind, const PageBlocks& blocks,
                                ManifestUse manifest = {});

// The same rule with the write left to writer's thread: a page to write is
// queued (with item, the item whose "changed" mark goes once it is on disk,
// or -1) and recorded in the manifest when writer hands it back. True when
// the page was queued. content: DigestOf(text) when the builder made it already.
bool QueuePageComparingInMemory(PageWriter& writer, const QString& pagePath, const QString& kind,
                                QByteArray text, bool force, ManifestUse manifest, qint64 item,
                                std::optional<quint64> content = std::nullopt);

// Category and sub category pages: the text goes to tempPath first, which
// replaces the page when FilesEqual says they differ and is deleted otherwise.
bool WritePageComparingByFile(const QString& tempPath, const QString& pagePath, const QString& kind,
                              const QByteArray& text, ManifestUse manifest = {});

} // namespace storemill::generate
