/*
 * Works out where the program keeps its files and where the installed resources are, then seeds
 * the first from the second. App() hands out one process-wide AppState, and LogDirectory builds on
 * its appDir, so appDir must be set first. ResourceDirectory answers a directory set through
 * SetResourceDirectory before it looks beside the executable. SeedAppDir then copies the files
 * that are missing from that directory.
 */
#include "AppState.h"

#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace storemill::shell {

namespace {

// A function-local static, built on first use; empty means no override is set.
QString& ResourceOverride() {
    static QString dir;
    return dir;
}

} // namespace

AppState& App() {
    static AppState state;
    return state;
}

QString ResolveAppDir() {
    QString dir = qEnvironmentVariable("STOREMILL_HOME");
    if (dir.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty())
            data = QDir::home().filePath(QStringLiteral(".local/share"));
        dir = QDir(data).filePath(QStringLiteral("storemill"));
    }
    // Normalised and made absolute: a relative STOREMILL_HOME of "data", run from /home/u, becomes
    // "/home/u/data/".
    return AddPathSeparator(QDir::cleanPath(QDir(dir).absolutePath()));
}

QString LogDirectory() { return App().appDir + QStringLiteral("catlogs") + QDir::separator(); }

QString ResourceDirectory() {
    if (!ResourceOverride().isEmpty())
        return ResourceOverride();
    QStringList candidates;
    // applicationDirPath needs an application object; without one no candidate is tried, and the
    // answer is empty unless an override is set.
    if (QCoreApplication::instance()) {
        const QString exeDir = QCoreApplication::applicationDirPath();
        candidates << exeDir + QStringLiteral("/share/storemill") << exeDir + QStringLiteral("/../share/storemill");
    }
    for (const QString& c : candidates) {
        // A candidate counts only when it holds a templates directory, and the first that does is
        // used.
        if (QFileInfo(c + QStringLiteral("/templates")).isDir())
            return AddPathSeparator(QDir::cleanPath(c));
    }
    return QString();
}

void SetResourceDirectory(const QString& dir) { ResourceOverride() = dir.isEmpty() ? dir : AddPathSeparator(dir); }

bool SeedAppDir(const QString& appDir, const QString& resourceDir) {
    // The program directory is created even when there is nothing to seed into it.
    if (!QDir().mkpath(appDir))
        return false;
    if (resourceDir.isEmpty())
        return true;
    bool ok = true;
    const QDir source(resourceDir);
    // Only files are visited, so an empty resource directory is never recreated; the directories
    // holding files come from the mkpath below.
    QDirIterator it(resourceDir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = source.relativeFilePath(from);
        const QString to = QDir(appDir).filePath(relative);
        // Existing files are never overwritten, so the user's edited copies survive each seeding.
        if (QFileInfo::exists(to))
            continue;
        // A failed copy makes the answer false, but the loop goes on so that the other files are
        // still copied.
        if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !QFile::copy(from, to)) {
            ok = false;
            continue;
        }
        // Installed files may be read-only; the user's copies must not be.
        QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    }
    return ok;
}

} // namespace storemill::shell
