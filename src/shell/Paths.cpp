/*
 * String helpers for local paths, which use the platform separator, and server paths, which use a
 * backslash. AddTrailing underlies the three Add functions. GetDirectoryPart and GetFilePart split
 * at the last separator of the chosen form. FileExists combines them to check, and optionally
 * create, a directory level by level before checking the file.
 */
#include "Paths.h"

#include <QDir>
#include <QFileInfo>

namespace storemill::shell {

namespace {

QString AddTrailing(const QString& text, QChar sep) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    if (!trimmed.endsWith(sep))
        return trimmed + sep;
    // When the trimmed text already ends in sep, the untrimmed text comes back.
    return text;
}

// Index of the last separator at the second position or later, or -1.
qsizetype LastSeparatorFromSecond(const QString& path, QChar sep) {
    const qsizetype pos = path.lastIndexOf(sep);
    // A separator at position 0 is ignored, so "/x" has no directory part.
    return pos >= 1 ? pos : -1;
}

} // namespace

QChar SeparatorOf(PathForm form) {
    // Server paths use a backslash whatever the platform.
    return form == PathForm::Server ? QChar(u'\\') : QDir::separator();
}

QString AddBackslash(const QString& text) { return AddTrailing(text, u'\\'); }
QString AddSlash(const QString& text) { return AddTrailing(text, u'/'); }
QString AddPathSeparator(const QString& text) { return AddTrailing(text, QDir::separator()); }

// For example, " a/b " becomes "a\b\".
QString ServerPathForm(const QString& path) {
    QString text = path.trimmed();
    text.replace(u'/', u'\\');
    return AddBackslash(text);
}

QString WebAddressForm(const QString& address) {
    QString text = address.trimmed();
    text.replace(u'\\', u'/');
    return AddSlash(text);
}

QString GetDirectoryPart(const QString& path, PathForm form) {
    const QString trimmed = path.trimmed();
    const qsizetype pos = LastSeparatorFromSecond(trimmed, SeparatorOf(form));
    // "/home/u/x.txt" gives "/home/u"; "/x" gives empty.
    return pos < 0 ? QString() : trimmed.left(pos);
}

QString GetFilePart(const QString& path, PathForm form) {
    const QString trimmed = path.trimmed();
    // Either kind of separator counts here, although the split below uses only the separator of
    // the form.
    if (!trimmed.contains(u'\\') && !trimmed.contains(u'/'))
        return trimmed;
    const qsizetype pos = LastSeparatorFromSecond(trimmed, SeparatorOf(form));
    // With only a leading separator, it is dropped: "/x" gives "x".
    return pos < 0 ? trimmed.mid(1) : trimmed.mid(pos + 1);
}

QString GetExtension(const QString& path) {
    const QString trimmed = path.trimmed();
    const qsizetype pos = trimmed.lastIndexOf(u'.');
    // Without a dot the extension is empty.
    return pos < 0 ? QString() : trimmed.mid(pos + 1);
}

bool FileExists(bool create, const QString& path) {
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QChar sep = QDir::separator();
    const QString file = GetFilePart(trimmed, PathForm::Local);
    // A path ending in the separator names a directory: everything is directory.
    const bool namesDirectory = trimmed.endsWith(sep);
    // For example, "/tmp/a/b.txt" gives the directory "/tmp/a/" and the file "b.txt".
    const QString directory = namesDirectory ? trimmed : AddPathSeparator(GetDirectoryPart(trimmed));

    // Walk the directory from the outside in, creating missing levels on request.
    for (qsizetype pos = directory.indexOf(sep); pos >= 0; pos = directory.indexOf(sep, pos + 1)) {
        // The levels are each prefix up to a separator: "/tmp", then "/tmp/a".
        const QString level = directory.left(pos);
        if (level.isEmpty())
            continue; // the root of an absolute path
        const QFileInfo info(level);
        if (info.isDir())
            continue;
        // A non-directory in the way, or a missing level when creation was not asked for, answers
        // false.
        if (!create || info.exists())
            return false;
        if (!QDir().mkdir(level))
            return false;
    }
    // Once every level exists, a path naming a directory, or one with no file part, counts as
    // found.
    if (namesDirectory || file.isEmpty())
        return true;
    // Both the rebuilt path and the trimmed path as given are tried.
    return QFileInfo(directory + file).isFile() || QFileInfo(trimmed).isFile();
}

bool HasNoPathSeparator(const QString& text) { return !text.contains(u'\\') && !text.contains(u'/'); }

} // namespace storemill::shell
