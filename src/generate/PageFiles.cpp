/*
 * Decides for each page whether its file must change, and writes files so that a reader never sees
 * a half-written one. A page's text is taken as unchanged when the manifest already holds its
 * digest and size, or else when the file on disk is read and found to begin with the same bytes. A
 * changed text is written to a ".tmp" file beside the page and renamed over it, or handed to a
 * PageWriter to write later. Every page file ends with CR LF after its text, which is why sizes
 * are checked as the text's size plus two. Every file failure is thrown as a RunError numbered
 * kErrorPathFileAccess.
 */
#include "PageFiles.h"

#include "PageManifest.h"
#include "PageWriter.h"

#include "shell/Log.h"
#include "store/Database.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace storemill::generate {

namespace {

// Added after every page's text. Manifest and file checks therefore expect the text's size plus
// two bytes.
const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// QFile::encodeName gives the path in the file system's 8-bit encoding, so std::filesystem and the
// POSIX calls see the same name that QFile uses.
std::filesystem::path NativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

[[noreturn]] void FileFailure(const QString& what, const QString& path, const QString& reason) {
    throw RunError(kErrorPathFileAccess, QStringLiteral("Path/File access error (") + what + u' ' + path +
                                             QStringLiteral(": ") + reason + u')');
}

// Why the operation on file just failed: errno is looked at at once, before
// anything else can change it.
QString FailureText(const QFileDevice& file) {
    // Taken before file.error() or errorString() run, since those could set errno again.
    const int errorNumber = errno;
    return FileErrorText(errorNumber, file.error(), file.errorString());
}

// Writes the blocks into path, created or emptied; throws RunError.
void WriteBlocks(const QString& path, const PageBlocks& blocks) {
    QFile file(path);
    // Cleared before each step, so a stale errno from an earlier call is not reported;
    // FileErrorText prefers errno whenever it is non-zero.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        FileFailure(QStringLiteral("writing"), path, FailureText(file));
    errno = 0;
    // The reason is taken where the write fails: closing the file afterwards
    // forgets it.
    QString reason;
    // Only the first failure is kept. Once a write has failed, the remaining blocks are still
    // offered but are no longer written.
    blocks([&](QByteArrayView block) {
        if (reason.isEmpty() && file.write(block.data(), block.size()) != block.size())
            reason = FailureText(file);
    });
    if (reason.isEmpty() && !file.flush())
        reason = FailureText(file);
    errno = 0;
    // Closing can fail after a flush that succeeded, so its error is checked separately and only
    // used if nothing failed before.
    file.close();
    if (reason.isEmpty() && file.error() != QFileDevice::NoError)
        reason = FailureText(file);
    if (!reason.isEmpty()) {
        // A partly written file is removed before throwing, so it cannot later pass as a finished
        // page or temporary file.
        QFile::remove(path);
        FileFailure(QStringLiteral("writing"), path, reason);
    }
}

// With the default empty second array, the sink writes zero bytes for it and the file holds only
// the first.
void WriteWhole(const QString& path, const QByteArray& first, const QByteArray& second = QByteArray()) {
    WriteBlocks(path, [&](const std::function<void(QByteArrayView)>& sink) {
        sink(first);
        sink(second);
    });
}

// Moves from over to (replacing it in one step); from is gone afterwards
// whatever happens.
void RenameOver(const QString& from, const QString& to) {
    // Uses the error_code overload, so a failed rename comes back here instead of as a
    // filesystem_error; the temporary file is then removed and a RunError thrown.
    std::error_code error;
    std::filesystem::rename(NativePath(from), NativePath(to), error);
    if (error) {
        QFile::remove(from);
        FileFailure(QStringLiteral("renaming"), from, QString::fromStdString(error.message()));
    }
}

void WriteThroughTemporary(const QString& path, const QByteArray& first, const QByteArray& second) {
    // For example, "page.html" is written as "page.html.tmp" and then renamed into place. A ".tmp"
    // file left over from an earlier run is truncated by WriteBlocks.
    const QString temporary = path + QStringLiteral(".tmp");
    WriteWhole(temporary, first, second);
    RenameOver(temporary, path);
}

} // namespace

// Builds the text in a fixed order of preference: the C library's text for a non-zero errno, then
// Qt's own text unless it is empty or "Unknown error", then a fixed phrase for the QFileDevice
// error code. If none of these applies, the result is "Unknown error".
QString FileErrorText(int errorNumber, QFileDevice::FileError error, const QString& qtText) {
    if (errorNumber != 0)
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    if (!qtText.isEmpty() && qtText != QStringLiteral("Unknown error"))
        return qtText;
    switch (error) {
    case QFileDevice::ReadError:
        return QStringLiteral("Read error");
    case QFileDevice::WriteError:
        return QStringLiteral("Write error");
    case QFileDevice::ResourceError:
        return QStringLiteral("Out of resources");
    case QFileDevice::OpenError:
        return QStringLiteral("The file could not be opened");
    case QFileDevice::AbortError:
        return QStringLiteral("The operation was aborted");
    case QFileDevice::TimeOutError:
        return QStringLiteral("The operation timed out");
    case QFileDevice::RemoveError:
        return QStringLiteral("The file could not be removed");
    case QFileDevice::RenameError:
        return QStringLiteral("The file could not be renamed");
    case QFileDevice::PositionError:
        return QStringLiteral("The position in the file could not be changed");
    case QFileDevice::ResizeError:
        return QStringLiteral("The file could not be resized");
    case QFileDevice::PermissionsError:
        return QStringLiteral("The file's permissions could not be changed");
    case QFileDevice::CopyError:
        return QStringLiteral("The file could not be copied");
    case QFileDevice::FatalError:
        return QStringLiteral("Fatal error");
    case QFileDevice::NoError:
    case QFileDevice::UnspecifiedError:
        break;
    }
    return QStringLiteral("Unknown error");
}

QString ReadTextFile(const QString& path) {
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        FileFailure(QStringLiteral("reading"), path, FailureText(file));
    // Older template sets were written in Latin-1.
    return store::TextFromBytes(file.readAll());
}

// The description is kept both as the std::runtime_error message and as a QString, next to the
// error number.
RunError::RunError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), m_number(number), m_description(description) {}

// Returns false, not an error, when either path is not a regular file, when the sizes differ, and
// when the files are empty; two empty files therefore never count as equal. Open failures and
// short reads are logged and also give false.
bool FilesEqual(const QString& a, const QString& b) {
    const QFileInfo infoA(a);
    const QFileInfo infoB(b);
    if (!infoA.isFile() || !infoB.isFile())
        return false;
    const qint64 length = infoA.size();
    if (length == 0 || length != infoB.size())
        return false;
    QFile fileA(a);
    QFile fileB(b);
    if (!fileA.open(QIODevice::ReadOnly) || !fileB.open(QIODevice::ReadOnly)) {
        shell::WriteLog(QStringLiteral("Error byte comparing files ") + a + QStringLiteral(" to ") + b,
                        shell::LogLevel::ErrorsOnly);
        return false;
    }
    // Block by block; the answer is the same whatever the block size.
    constexpr qint64 kBlock = 64 * 1024;
    qint64 left = length;
    while (left > 0) {
        const qint64 size = std::min(left, kBlock);
        const QByteArray blockA = fileA.read(size);
        const QByteArray blockB = fileB.read(size);
        // A read that returns fewer bytes than asked for means the file changed or failed during
        // the comparison. It is logged and taken as different.
        if (blockA.size() != size || blockB.size() != size) {
            shell::WriteLog(QStringLiteral("Error byte comparing files ") + a + QStringLiteral(" to ") + b,
                            shell::LogLevel::ErrorsOnly);
            return false;
        }
        if (blockA != blockB)
            return false;
        left -= size;
    }
    return true;
}

// Goes through the same ".tmp" file and rename as pages, with no CR LF added.
void WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    WriteThroughTemporary(path, bytes, QByteArray());
}

// The whole source is read into memory, and a read error after opening is caught before anything
// is written. The target is then replaced in one rename.
void CopyFileReplacing(const QString& source, const QString& target) {
    QFile file(source);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly))
        FileFailure(QStringLiteral("reading"), source, FailureText(file));
    errno = 0;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        FileFailure(QStringLiteral("reading"), source, FailureText(file));
    WriteFileAtomically(target, bytes);
}

// A path that does not exist is not an error; only a failed removal of an existing file throws.
void RemoveFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return;
    errno = 0;
    if (!file.remove())
        FileFailure(QStringLiteral("deleting"), path, FailureText(file));
}

namespace {

// Whether the page file holds the blocks' text of size bytes plus two final
// bytes (the CR LF of the last write); an empty text is held by no file or
// one of at most two bytes. Done with the plain system calls: this runs once
// per item page and most often finds the page unchanged.
bool PageHoldsBlocks(const QString& pagePath, qint64 size, const PageBlocks& blocks) {
    // For a text of 1000 bytes, this needs a regular file of exactly 1002 bytes whose first 1000
    // bytes equal the text. The closing two bytes are not read.
    if (size > 0)
        return FileBeginsWith(pagePath, size + 2, blocks);
    const QByteArray name = QFile::encodeName(pagePath);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    // No file at all counts as holding the empty text.
    if (fd < 0)
        return true;
    struct stat info {};
    const bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size < 3;
    ::close(fd);
    return same;
}

bool PageHolds(const QString& pagePath, const QByteArray& text) {
    return PageHoldsBlocks(pagePath, text.size(),
                           [&](const std::function<void(QByteArrayView)>& sink) { sink(text); });
}

} // namespace

QString PageUpToDateLine(const QString& kind, const QString& pagePath) {
    return kind + pagePath + QStringLiteral(" is up-to-date...");
}

void LogPageUpToDate(const QString& kind, const QString& pagePath) {
    shell::WriteLog(PageUpToDateLine(kind, pagePath), shell::LogLevel::Verbose);
}

namespace {

void LogPageUpdating(const QString& kind, const QString& pagePath) {
    shell::WriteLog(kind + pagePath + QStringLiteral(" is not up-to-date, updating page..."),
                    shell::LogLevel::Verbose);
}

// Whether the page file already holds text (the manifest is asked first, the
// file read only when it cannot tell); logs which it is.
bool PageUnchanged(const QString& pagePath, const QString& kind, const QByteArray& text, bool force,
                   const ManifestUse& manifest, quint64 content) {
    // force skips both checks. Otherwise the manifest is asked, by path, digest and size plus two,
    // and only when it cannot vouch is the file read.
    const bool same =
        !force && ((manifest.manifest && manifest.manifest->Holds(pagePath, content, text.size() + 2)) ||
                   PageHolds(pagePath, text));
    if (same)
        LogPageUpToDate(kind, pagePath);
    else
        LogPageUpdating(kind, pagePath);
    return same;
}

} // namespace

// Returns false when the file cannot be opened, is not a regular file or does not have exactly
// fileSize bytes. Otherwise it reads the file alongside the blocks and stops at the first
// difference. Bytes past the end of the blocks are never read.
bool FileBeginsWith(const QString& path, qint64 fileSize, const PageBlocks& blocks) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == fileSize;
    // Each block is compared a piece at a time: one may be a whole page.
    constexpr qsizetype kPiece = 256 * 1024;
    QByteArray old;
    blocks([&](QByteArrayView block) {
        for (qsizetype done = 0; same && done < block.size();) {
            old.resize(std::min(block.size() - done, kPiece));
            const ssize_t got = ::read(fd, old.data(), static_cast<size_t>(old.size()));
            // A read that returns zero or fails ends the comparison as different. It adds nothing
            // to done, and the loop stops because same is now false.
            same = got > 0 && QByteArrayView(old.constData(), got) == block.sliced(done, got);
            done += got > 0 ? got : 0;
        }
    });
    ::close(fd);
    return same;
}

bool WritePageComparingInMemory(const QString& pagePath, const QString& kind, const QByteArray& text,
                                bool force, ManifestUse manifest) {
    // The digest is only computed when a manifest is in use; otherwise content stays 0 and is
    // never looked at.
    const quint64 content = manifest.manifest ? DigestOf(text) : 0;
    const bool same = PageUnchanged(pagePath, kind, text, force, manifest, content);
    if (!same)
        WriteThroughTemporary(pagePath, text, kCrLf);
    // The entry is recorded whether or not the file was written, so the manifest keeps every page
    // it was given.
    if (manifest.manifest)
        manifest.manifest->Record(pagePath, manifest.inputs, content, manifest.order);
    return !same;
}

// blocks is called up to three times: for the size and digest, for the comparison with the file,
// and for the write. It must yield the same bytes each time.
bool WritePageComparingInBlocks(const QString& pagePath, const QString& kind, const PageBlocks& blocks,
                                ManifestUse manifest) {
    // The size and a digest of the text, chained block by block.
    qint64 size = 0;
    quint64 content = 0;
    blocks([&](QByteArrayView block) {
        size += block.size();
        content = DigestOf(block, content);
    });
    // There is no force here: a page the manifest vouches for is never rewritten by this function.
    const bool same = (manifest.manifest && manifest.manifest->Holds(pagePath, content, size + 2)) ||
                      PageHoldsBlocks(pagePath, size, blocks);
    if (same) {
        LogPageUpToDate(kind, pagePath);
    } else {
        LogPageUpdating(kind, pagePath);
        const QString temporary = pagePath + QStringLiteral(".tmp");
        WriteBlocks(temporary, [&](const std::function<void(QByteArrayView)>& sink) {
            blocks(sink);
            sink(kCrLf);
        });
        RenameOver(temporary, pagePath);
    }
    if (manifest.manifest)
        manifest.manifest->Record(pagePath, manifest.inputs, content, manifest.order);
    return !same;
}

bool QueuePageComparingInMemory(PageWriter& writer, const QString& pagePath, const QString& kind,
                                QByteArray text, bool force, ManifestUse manifest, qint64 item,
                                std::optional<quint64> builtContent) {
    // A digest the caller already has (builtContent) is used as it stands. Without a manifest no
    // digest is made at all.
    const quint64 content = !manifest.manifest ? 0 : builtContent ? *builtContent : DigestOf(text);
    // For an unchanged page the manifest is updated now. For a changed one, nothing is recorded
    // here; the inputs, digest and item counter go to writer.Write together with the text.
    if (PageUnchanged(pagePath, kind, text, force, manifest, content)) {
        if (manifest.manifest)
            manifest.manifest->Record(pagePath, manifest.inputs, content, manifest.order);
        return false;
    }
    // The CR LF is appended to the owned copy, so the queued bytes are the exact file contents.
    text += kCrLf;
    writer.Write(pagePath, std::move(text), manifest.inputs, content, item);
    return true;
}

// Unlike the in-memory variants, a page the manifest cannot vouch for is always written out in
// full, to tempPath, and then compared byte by byte with the existing page.
bool WritePageComparingByFile(const QString& tempPath, const QString& pagePath, const QString& kind,
                              const QByteArray& text, ManifestUse manifest) {
    const quint64 content = manifest.manifest ? DigestOf(text) : 0;
    if (manifest.manifest && manifest.manifest->Holds(pagePath, content, text.size() + 2)) {
        LogPageUpToDate(kind, pagePath);
        manifest.manifest->Record(pagePath, manifest.inputs, content, manifest.order);
        return false;
    }
    WriteWhole(tempPath, text, kCrLf);
    bool written = false;
    if (FilesEqual(pagePath, tempPath)) {
        LogPageUpToDate(kind, pagePath);
        // An identical temporary file is deleted. Failing to delete it is thrown as a RunError.
        if (!QFile::remove(tempPath))
            FileFailure(QStringLiteral("deleting"), tempPath,
                        QStringLiteral("the file could not be removed"));
    } else {
        LogPageUpdating(kind, pagePath);
        // Renaming over the old page replaces it in one step.
        RenameOver(tempPath, pagePath);
        written = true;
    }
    if (manifest.manifest)
        manifest.manifest->Record(pagePath, manifest.inputs, content, manifest.order);
    return written;
}

} // namespace storemill::generate
