/*
 * Keeps a small notes file in the program directory, one line per catalog file. Each line is a
 * stamp: device, inode, size, modification and change times in nanoseconds, the SQLite change
 * counter, then the absolute path. KnownIntact looks for the file's current stamp among the lines.
 * RememberIntact replaces that path's line with a fresh stamp at the front and keeps the newest 16
 * lines. A match is whole-line equality, so both sides must build stamps the same way.
 */
#include "IntactCatalogs.h"

#include "shell/AppState.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storemill::store {

namespace {

// The most files kept: a merchant works on a few catalogs at most.
constexpr int kMostKept = 16;

QString NotesPath() {
    const QString appDir = shell::App().appDir;
    return appDir.isEmpty() ? QString() : appDir + QStringLiteral("intact-catalogs");
}

} // namespace

// The numbers are followed by the file's whole path, which ends a note's line.
std::optional<QByteArray> CatalogFileStamp(const QString& path) {
    // One descriptor serves fstat and pread, so the numbers and the header describe the same file
    // even if the path is replaced meanwhile.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    unsigned char header[28] = {};
    // Non-regular files, and files shorter than the 28 bytes read, give no stamp.
    const bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      ::pread(fd, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    ::close(fd);
    if (!read)
        return std::nullopt;
    // Bytes 24 to 27 of the SQLite header hold its file change counter, big-endian: 00 00 01 02
    // gives 258.
    const quint32 counter = (quint32{header[24]} << 24) | (quint32{header[25]} << 16) |
                            (quint32{header[26]} << 8) | quint32{header[27]};
    // Seconds and nanoseconds folded into one count: 3 s and 5 ns give 3000000005.
    const auto ns = [](const timespec& t) { return static_cast<qint64>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    // The path comes last because it may contain spaces; PathOf finds it by skipping the first six
    // spaces.
    return QByteArray::number(static_cast<quint64>(info.st_dev)) + ' ' +
           QByteArray::number(static_cast<quint64>(info.st_ino)) + ' ' +
           QByteArray::number(static_cast<qint64>(info.st_size)) + ' ' +
           QByteArray::number(ns(info.st_mtim)) + ' ' + QByteArray::number(ns(info.st_ctim)) + ' ' +
           QByteArray::number(counter) + ' ' + QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

namespace {

QList<QByteArray> ReadNotes(const QString& notesPath) {
    QFile file(notesPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first 64 KiB is read. The trailing newline yields an empty element, which is
    // dropped with any blank lines.
    QList<QByteArray> lines = file.read(64 * 1024).split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// The path a note is about: after the six numbers.
QByteArrayView PathOf(const QByteArray& note) {
    // With "1 2 3 4 5 6 /a b", the sixth space leaves at on '/', giving "/a b". Fewer than six
    // spaces make indexOf return -1, which ends the loop and gives an empty view.
    qsizetype at = 0;
    for (int field = 0; field < 6 && at >= 0; ++field) {
        at = note.indexOf(' ', at);
        if (at >= 0)
            ++at;
    }
    return at < 0 ? QByteArrayView() : QByteArrayView(note).sliced(at);
}

} // namespace

bool KnownIntact(const QString& path) {
    const QString notesPath = NotesPath();
    if (notesPath.isEmpty())
        return false;
    const std::optional<QByteArray> stamp = CatalogFileStamp(path);
    return stamp && ReadNotes(notesPath).contains(*stamp);
}

void RememberIntact(const QString& path) {
    const QString notesPath = NotesPath();
    const std::optional<QByteArray> stamp = CatalogFileStamp(path);
    if (notesPath.isEmpty() || !stamp)
        return;
    QList<QByteArray> notes = ReadNotes(notesPath);
    const QByteArrayView file = PathOf(*stamp);
    // Any older note about the same path is dropped, so each path keeps at most one line.
    notes.removeIf([&](const QByteArray& note) { return PathOf(note) == file; });
    // Newest first, so the cap below drops the notes remembered longest ago.
    notes.prepend(*stamp);
    // QSaveFile replaces the notes only on commit, so a failed write leaves the previous notes as
    // they were.
    QSaveFile out(notesPath);
    if (!out.open(QIODevice::WriteOnly))
        return;
    for (qsizetype i = 0; i < notes.size() && i < kMostKept; ++i)
        out.write(notes[i] + '\n');
    out.commit();
}

} // namespace storemill::store
