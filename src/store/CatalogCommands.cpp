/*
 * Carries out File > New, Open and Save As: each picks a file through the Prompter's file dialog,
 * has the open catalog closed only once there is something to do, and returns the CatalogSwitch
 * naming the catalog to open next. New and Save As share a target picker that refuses the open
 * catalog and asks before an existing file is overwritten; Open checks the chosen file before
 * closing anything. When a copy fails after the close, the command names the catalog that was open
 * so it opens again.
 */
#include "CatalogCommands.h"

#include "Catalog.h"

#include "shell/AppState.h"
#include "shell/Paths.h"
#include "shell/Prompter.h"
#include "shell/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace storemill::store {

namespace {

using shell::Answer;
using shell::Icon;

const QString kOverwriteTitle = QStringLiteral("Overwrite existing file?");

std::optional<QString> ChooseCatalogFile(shell::FileDialogKind kind, const QString& title,
                                         const QString& fileName, bool mustExist) {
    shell::FileDialog dialog;
    dialog.kind = kind;
    dialog.title = title;
    dialog.filter = QString::fromLatin1(kCatalogFileFilter);
    // The dialog starts in the open catalog's folder.
    dialog.directory = shell::GetDirectoryPart(shell::App().catalogPath);
    dialog.fileName = fileName;
    dialog.mustExist = mustExist;
    std::optional<QString> chosen = shell::Prompt().ChooseFile(dialog);
    // Surrounding blanks are trimmed from the chosen path, so the checks that follow see the same
    // path the command uses.
    if (chosen)
        *chosen = chosen->trimmed();
    return chosen;
}

// The target of New or Save As: asked again while it is the open catalog or
// an existing file the user does not want to overwrite. Nothing on cancel.
std::optional<QString> ChooseTarget(const QString& title, const QString& fileName,
                                    const QString& overwriteQuestion) {
    const QString openCatalog = shell::App().catalogPath;
    for (;;) {
        const std::optional<QString> chosen =
            ChooseCatalogFile(shell::FileDialogKind::Save, title, fileName, false);
        if (!chosen)
            return std::nullopt;
        const QString& path = *chosen;
        // An empty name, or a folder that does not exist, asks again without a message.
        if (path.isEmpty() || !QFileInfo(QFileInfo(path).absolutePath()).isDir())
            continue; // the folder must exist, as the dialog itself insists
        if (!QFileInfo::exists(path))
            return path;
        // Checked only for an existing file, so the open catalog is never overwritten while it is
        // still open.
        if (IsSameCatalogFile(path, openCatalog)) {
            shell::ShowMessage(QStringLiteral("You can not overwrite the currently open file"),
                               QStringLiteral("Can't Overwrite Open File"), Icon::Warning);
            continue;
        }
        // Overwriting destroys the file there: the stop icon, No by default.
        if (shell::AskQuestion(path + overwriteQuestion, kOverwriteTitle, shell::Buttons::YesNo, Icon::Stop,
                               Answer::No) == Answer::Yes)
            return path;
    }
}

} // namespace

shell::Result<bool> CreateCatalogFromDefault(const QString& target) {
    shell::AppState& app = shell::App();
    // appDir is joined without a separator, so it must end with one.
    const QString source = app.appDir + QStringLiteral("default.dat");
    // Three outcomes: a Failure when the template is missing, false when the copy fails, true when
    // the new catalog is in place.
    if (!QFile::exists(source))
        return shell::Failure{
            QStringLiteral("Storemill was unable to create a new database, please reinstall "
                           "Storemill to fix this problem, the program can not continue."),
            QStringLiteral("Unable To Create New Database"), Icon::Warning};
    if (QFile::exists(target))
        QFile::remove(target);
    if (!QFile::copy(source, target))
        return false;
    // The copy is made writable by its owner, so a write-protected template still gives a catalog
    // that can be edited.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    // Both flags are set only when the copy succeeded.
    app.newCatalogCreated = true;
    shell::Settings().displayImageProperties = false;
    return true;
}

bool IsSameCatalogFile(const QString& a, const QString& b) {
    const QFileInfo first(a.trimmed());
    const QFileInfo second(b.trimmed());
    // Paths are equal when their cleaned absolute forms match without regard to case, whether or
    // not the files exist.
    if (QDir::cleanPath(first.absoluteFilePath())
            .compare(QDir::cleanPath(second.absoluteFilePath()), Qt::CaseInsensitive) == 0)
        return true;
    // Otherwise two existing files are the same when they resolve to one canonical path, for
    // example through a link.
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

CatalogSwitch NewCatalogCommand(const std::function<void()>& closeOpenCatalog) {
    const QString openCatalog = shell::App().catalogPath;
    const std::optional<QString> target = ChooseTarget(
        QStringLiteral("Create New Catalog"), QString(),
        QStringLiteral(
            " already exists, are you sure you wish to overwrite this file, with a new empty catalog?"));
    if (!target)
        return {};
    // The confirmed file is removed before the open catalog is closed.
    if (QFile::exists(*target))
        QFile::remove(*target);
    closeOpenCatalog();
    const shell::Result<bool> created = CreateCatalogFromDefault(*target);
    if (!created) {
        shell::ShowFailure(created.Error());
        // A missing template names no catalog to open next, and the message itself says the
        // program can not continue.
        return CatalogSwitch{QString(), true, false};
    }
    if (!created.Value()) {
        // Nothing was replaced: the catalog that was open opens again.
        shell::ShowMessage(QStringLiteral("Storemill was unable to create the new catalog ") + *target + u'.',
                           QStringLiteral("Unable To Create New Database"), Icon::Warning);
        return CatalogSwitch{openCatalog, false, false};
    }
    return CatalogSwitch{*target, false, true};
}

CatalogSwitch OpenCatalogCommand(const std::function<void()>& closeOpenCatalog) {
    const std::optional<QString> chosen =
        ChooseCatalogFile(shell::FileDialogKind::Open, QStringLiteral("Open Catalog"), QString(), true);
    // Cancel, an empty name or the catalog already open does nothing, and the catalog stays open.
    if (!chosen || chosen->isEmpty() || IsSameCatalogFile(*chosen, shell::App().catalogPath))
        return {};
    // A file that is no catalog at all is turned away here, while the open
    // catalog is still open, instead of ending the program after closing it.
    const CatalogCheck check = CheckCatalogFile(*chosen);
    if (check.status != CatalogCheck::Status::Catalog) {
        shell::ShowFailure(CatalogRefusal(*chosen, check));
        return {};
    }
    closeOpenCatalog();
    return CatalogSwitch{*chosen, false, true};
}

CatalogSwitch SaveCatalogAsCommand(const std::function<void()>& closeOpenCatalog) {
    const QString openCatalog = shell::App().catalogPath;
    // The dialog offers the open catalog's own path as the file name.
    const std::optional<QString> target =
        ChooseTarget(QStringLiteral("Save Catalog As"), openCatalog,
                     QStringLiteral(" already exists, are you sure you wish to overwrite the file?"));
    if (!target)
        return {};
    if (QFile::exists(*target))
        QFile::remove(*target);
    // Closing before the copy means the copy is made from the file as it is on disk once the
    // catalog is closed.
    closeOpenCatalog();
    if (!QFile::copy(openCatalog, *target)) {
        shell::ShowMessage(QStringLiteral("Storemill was unable to save the catalog as ") + *target + u'.',
                           QStringLiteral("Unable to save catalog"), Icon::Warning);
        // The copy failed, so the original is named and opens again.
        return CatalogSwitch{openCatalog, false, false};
    }
    return CatalogSwitch{*target, false, true};
}

} // namespace storemill::store
