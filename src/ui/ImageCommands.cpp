/*
 * Carries out the main window's photo commands for the current catalog item: importing from a
 * file, scanning, deleting, exporting to JPEG, and a round trip through an external editor. Each
 * command starts from CurrentTarget, which yields the prepared document and a copy of the current
 * item row, and returns quietly when there is no item. Replacing or deleting an existing photo
 * first asks a Stop-icon Yes/No question that defaults to No. New pictures are sized by the import
 * preferences and go through Store, which reports a failed save.
 */
#include "ImageCommands.h"

#include "CommandSupport.h"
#include "FloatingImageProperties.h"
#include "ImageEditorDialog.h"
#include "MainWindow.h"
#include "ScanDialogs.h"

#include "editing/ImageOps.h"
#include "imaging/Imaging.h"
#include "imaging/ImagingErrors.h"
#include "shell/AppState.h"
#include "shell/Log.h"
#include "shell/Paths.h"
#include "shell/Prompter.h"
#include "store/CatalogDocument.h"
#include "store/PreferenceFields.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace storemill::ui {

namespace {

using store::Pref;

const QString kEditorTitle = QStringLiteral("Exteranal Image Editor");

// The catalog and the current item, its edits saved; nothing without an item.
struct Target {
    store::CatalogDocument* document = nullptr;
    // A copy of the row taken when the target is built; it does not follow later selection
    // changes.
    store::ItemRow item;
};
std::optional<Target> CurrentTarget(MainWindow& window) {
    store::CatalogDocument* document = PreparedDocument(window);
    if (!document || !window.CurrentItem())
        return std::nullopt;
    return Target{document, *window.CurrentItem()};
}

bool ConfirmReplace(const store::ItemRow& item) {
    // An item with no stored photo (size zero or less) needs no confirmation.
    if (item.photoSize <= 0)
        return true;
    // Only an explicit Yes returns true; No, or a closed box (read as Cancel), keeps the photo.
    return shell::AskQuestion(
               QStringLiteral("You are about to permanently replace the current image for this "
                              "record, are you sure you want to do this?"),
               QStringLiteral("Replace Image?"), shell::Buttons::YesNo, shell::Icon::Stop,
               shell::Answer::No) == shell::Answer::Yes;
}

void ShowLoadError(int code) {
    shell::ShowMessage(QStringLiteral("AddDeleteImage Error: '") + QString::number(code) +
                           QStringLiteral("' - ") + imaging::ImagingErrorText(code) + QLatin1Char('.'),
                       QStringLiteral("Load Error"), shell::Icon::None);
}

void ShowScannerError(int code) {
    shell::ShowMessage(QStringLiteral("Error '") + QString::number(code) + QStringLiteral(", ") +
                           imaging::ImagingErrorText(code) + QStringLiteral("' was generated."),
                       QStringLiteral("FileInfo Error"), shell::Icon::None);
}

// The error code for a file that could not be read: a missing file, or one
// whose content is damaged or of no format known.
int ReadFailureCode(const QString& path, const QString& reason) {
    shell::WriteLog(QStringLiteral("Image import from ") + path + QStringLiteral(" failed: ") + reason,
                    shell::LogLevel::ErrorsOnly);
    // A path that is a regular file means its content could not be read, which gives the format
    // code. Anything else, a directory included, counts as not found.
    return QFileInfo(path).isFile() ? imaging::kInvalidFileFormat : imaging::kFileNotFound;
}

// Stores a new picture as the item's photo; a picture that cannot be
// encoded, or a catalog that cannot take it, is reported.
void Store(const Target& target, const imaging::Bitmap& bitmap) {
    // A failed Status is shown here as a warning. The catalog is left as StorePhoto leaves it.
    RunGuarded([&] {
        const shell::Status stored = editing::StorePhoto(*target.document, target.item, bitmap);
        if (!stored)
            shell::ShowMessage(stored.ErrorText(), QStringLiteral("Load Error"), shell::Icon::Warning);
    });
}

// A picture reduced as imported pictures are.
imaging::Result<imaging::Bitmap> Resampled(const imaging::Bitmap& bitmap, const store::Preferences& prefs) {
    const imaging::Size size{bitmap.Width(), bitmap.Height()};
    const imaging::Size wanted = editing::ResampledImportSize(size, prefs);
    // When the preferences ask for the current size, the bitmap is returned as is and no resize
    // runs.
    if (wanted == size)
        return bitmap;
    return imaging::Resize(bitmap, wanted);
}

} // namespace

void ImportImageCommand(MainWindow& window) {
    const std::optional<Target> target = CurrentTarget(window);
    // Confirmation comes before the file dialog, so declining never shows it.
    if (!target || !ConfirmReplace(target->item))
        return;
    shell::FileDialog dialog;
    dialog.kind = shell::FileDialogKind::Open;
    dialog.title = QStringLiteral("Import Image File");
    dialog.filter = QStringLiteral(
        "Image Files (*.BMP;*.JPG;*.TIF;*.PCX;*.PNG,*.GIF)|*.BMP;*.JPG;*.TIF;*.PCX;*.PNG;*.GIF|"
        "JPEG (*.JPG)|*.JPG|TIFF (*.TIF)|*.TIF|Bitmap (*.BMP)|*.BMP|GIF (*.GIF)|*.GIF");
    // mustExist makes ChooseFile use the open dialog, which only takes existing files.
    dialog.mustExist = true;
    const std::optional<QString> path = shell::Prompt().ChooseFile(dialog);
    // A cancelled dialog and an empty path both end the command.
    if (!path || path->isEmpty())
        return;

    // A GIF larger than the window is scaled to fit it, as it was shown there.
    const bool gif = shell::GetExtension(*path).toLower() == QStringLiteral("gif");
    // The main window's width and height are the box a GIF is fitted into.
    const imaging::Size windowSize{window.width(), window.height()};
    const store::Preferences& prefs = target->document->Prefs();
    imaging::Result<imaging::Bitmap> bitmap = [&] {
        // The wait cursor is scoped to the lambda, so it is gone before any error box appears.
        WaitCursor wait;
        // The callback maps the picture's upright size to the size to load at. For a GIF it is
        // first fitted inside the window; every picture is then reduced by the import preferences.
        return imaging::LoadForImport(*path, [&](imaging::Size upright) {
            const imaging::Size shown = gif ? imaging::FitInsideBox(upright, windowSize) : upright;
            return editing::ResampledImportSize(shown, prefs);
        });
    }();
    if (!bitmap) {
        // A GIF failure is logged here and gets its own advice. Other failures are logged by
        // ReadFailureCode and reported by error code.
        if (gif) {
            shell::WriteLog(QStringLiteral("GIF import from ") + *path + QStringLiteral(" failed: ") +
                                bitmap.ErrorText(),
                            shell::LogLevel::ErrorsOnly);
            shell::ShowMessage(
                QStringLiteral("Error importing image (") + *path +
                    QStringLiteral(").  Please ensure this graphic is not corrupt and that it is "
                                   "saved in the GIF 89A format."),
                QStringLiteral("Unable to display graphic"), shell::Icon::Warning);
        } else {
            ShowLoadError(ReadFailureCode(*path, bitmap.ErrorText()));
        }
        return;
    }
    // A fresh wait cursor covers encoding and storing.
    WaitCursor wait;
    Store(*target, bitmap.Value());
}

void DeleteImageCommand(MainWindow& window) {
    const std::optional<Target> target = CurrentTarget(window);
    // With no stored photo there is nothing to delete, so no question is asked.
    if (!target || target->item.photoSize <= 0)
        return;
    if (shell::AskQuestion(
            QStringLiteral("You are about to permanently delete any image data for this record, "
                           "are you sure you want to do this?"),
            QStringLiteral("Delete Record?"), shell::Buttons::YesNo, shell::Icon::Stop,
            shell::Answer::No) != shell::Answer::Yes)
        return;
    // The delete runs only after an explicit Yes.
    RunGuarded([&] { editing::DeletePhoto(*target->document, target->item); });
}

void ExportImageCommand(MainWindow& window) {
    const std::optional<Target> target = CurrentTarget(window);
    if (!target || target->item.photoSize <= 0)
        return;
    shell::FileDialog dialog;
    dialog.kind = shell::FileDialogKind::Save;
    dialog.title = QStringLiteral("Export Image");
    dialog.filter = QStringLiteral("JPEG Images (*.jpg)|*.jpg");
    // The suggested name comes from the item counter, so counter 17 gives "item17.jpg".
    dialog.fileName = QStringLiteral("item") + QString::number(target->item.counter) + QStringLiteral(".jpg");
    const std::optional<QString> path = shell::Prompt().ChooseFile(dialog);
    // A path of only spaces counts as no choice.
    if (!path || path->trimmed().isEmpty())
        return;
    // The save dialog does not ask about overwriting, so the question is asked here.
    if (!shell::MayOverwrite(*path))
        return;
    WaitCursor wait;
    const imaging::Result<imaging::Bitmap> photo =
        imaging::Decode(target->document->PhotoOf(target->item.counter));
    const shell::Status written =
        photo ? imaging::WriteJpeg(photo.Value(), *path, static_cast<int>(target->item.imageQuality))
              : shell::Status(shell::Failure{photo.ErrorText()});
    if (!written)
        shell::ShowMessage(QStringLiteral("The image could not be exported: ") + written.ErrorText(),
                           QStringLiteral("Export Image"), shell::Icon::Warning);
}

void SelectScanSourceCommand(MainWindow& window) {
    const int code = SelectScanSource(&window);
    // Zero and a cancelled choice stay silent; any other code is shown.
    if (code != 0 && code != imaging::kScanCancelled)
        ShowScannerError(code);
}

void AcquireImageCommand(MainWindow& window) {
    const std::optional<Target> target = CurrentTarget(window);
    if (!target || !ConfirmReplace(target->item))
        return;
    const imaging::ScanOutcome scan = AcquireScan(&window);
    // A cancelled scan stays silent. Any other non-zero code is shown and nothing is stored.
    if (scan.code == imaging::kScanCancelled)
        return;
    if (scan.code != 0) {
        ShowScannerError(scan.code);
        return;
    }
    WaitCursor wait;
    // A scanned picture is reduced as an imported one is; a failed resize is reported as a general
    // failure.
    const imaging::Result<imaging::Bitmap> bitmap = Resampled(scan.bitmap, target->document->Prefs());
    if (!bitmap) {
        ShowScannerError(imaging::kGeneralFailure);
        return;
    }
    Store(*target, bitmap.Value());
}

void EditImageCommand(MainWindow& window) {
    // Runs before the checks below, so the properties window is closed, and marked to reopen, even
    // when the command stops early.
    SuspendImageProperties(true);
    const std::optional<Target> target = CurrentTarget(window);
    if (!target || target->item.photoSize <= 0)
        return;
    store::CatalogDocument& document = *target->document;
    // The preference is read afresh on each call, since EditImageEditorPath may change it.
    const auto editor = [&document] { return document.Prefs().Text(Pref::PreferencesImageEditor).trimmed(); };
    // With no editor set, the user is asked once for a path, and the command stops if it is still
    // empty.
    if (editor().isEmpty()) {
        EditImageEditorPath(&window, document);
        if (editor().isEmpty())
            return;
    }
    // An unusable editor gets one more chance to be set. The command stops unless the new path is
    // both set and usable.
    if (!editing::IsUsableImageEditor(editor())) {
        EditImageEditorPath(&window, document);
        if (editor().isEmpty() || !editing::IsUsableImageEditor(editor()))
            return;
    }

    // The work file is named from the app directory and the item counter.
    const QString workFile = editing::ImageWorkFile(shell::App().appDir, target->item.counter);
    // Removing any earlier file at that path means the editor only ever sees this export.
    QFile::remove(workFile);
    const imaging::Result<imaging::Bitmap> photo = imaging::Decode(document.PhotoOf(target->item.counter));
    const shell::Status written =
        photo ? imaging::WriteJpeg(photo.Value(), workFile, imaging::kBestQualityFactor)
              : shell::Status(shell::Failure{photo.ErrorText()});
    if (!written) {
        shell::ShowMessage(QStringLiteral("The image could not be handed to the editor: ") +
                               written.ErrorText(),
                           kEditorTitle, shell::Icon::Warning);
        return;
    }
    // The editor gets the work file as its one argument, never through a shell.
    if (!QProcess::startDetached(editor(), {workFile})) {
        // When the editor cannot start, the work file is removed before the message is shown.
        QFile::remove(workFile);
        shell::ShowMessage(QStringLiteral("The image editor could not be started: ") + editor(), kEditorTitle,
                           shell::Icon::Warning);
        return;
    }
    // Only OK reloads the file. Cancel or a closed box goes straight to cleanup.
    if (shell::AskQuestion(
            QStringLiteral("The image editor application has been launced. Press OK after you "
                           "have made the required changes and saved the file, or press Cancel "
                           "to abort now"),
            kEditorTitle, shell::Buttons::OkCancel, shell::Icon::Information) == shell::Answer::Ok) {
        // The item is read again after the wait, since the selection may have moved while the
        // editor was open.
        const std::optional<Target> current = CurrentTarget(window);
        imaging::Result<imaging::Bitmap> edited = [&] {
            WaitCursor wait;
            return imaging::LoadForImport(workFile, [&](imaging::Size upright) {
                // The edited file is sized by the import preferences alone, with no fitting to the
                // window.
                return editing::ResampledImportSize(upright, document.Prefs());
            });
        }();
        if (!edited)
            ShowLoadError(ReadFailureCode(workFile, edited.ErrorText()));
        else if (current && current->item.counter == target->item.counter)
            Store(*current, edited.Value());
    }
    // The work file is removed on every path that got past starting the editor.
    QFile::remove(workFile);
    window.Reactivate();
}

} // namespace storemill::ui
