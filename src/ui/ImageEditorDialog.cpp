/*
 * Lets the merchant pick the path of the external image editor and stores it in the catalog's
 * preferences. The constructor fills the text box from the stored preference, and Browse replaces
 * the text with a file chosen in a file chooser. Confirm checks the trimmed path before the
 * preference is written through the document's ChangePreferences; a false answer keeps the dialog
 * open. EditImageEditorPath runs the dialog modally and reports whether it closed through OK.
 */
#include "ImageEditorDialog.h"

#include "CommandSupport.h"
#include "ui_ImageEditorDialog.h"

#include "editing/ImageOps.h"
#include "shell/Paths.h"
#include "shell/Prompter.h"
#include "store/CatalogDocument.h"
#include "store/PreferenceFields.h"

namespace storemill::ui {

ImageEditorDialog::ImageEditorDialog(QWidget* owner, store::CatalogDocument& document)
    : Dialog(owner), m_ui(std::make_unique<Ui::ImageEditorDialog>()), m_document(document) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel);
    m_ui->cmdBrowse->setAccessibleName(QStringLiteral("Browse for the image editor"));
    // The box starts with the stored path, so OK without a change writes the same path back.
    m_ui->txtEditorPath->setText(document.Prefs().Text(store::Pref::PreferencesImageEditor));
    connect(m_ui->cmdBrowse, &QPushButton::clicked, this, &ImageEditorDialog::Browse);
}

ImageEditorDialog::~ImageEditorDialog() = default;

void ImageEditorDialog::Browse() {
    shell::FileDialog dialog;
    dialog.kind = shell::FileDialogKind::Open;
    dialog.title = QStringLiteral("Image Editor");
    // Programs carry no extension here: any file may be one.
    dialog.filter = QStringLiteral("Program Files (*)|*");
    // The chooser opens in the folder of the open catalog file.
    dialog.directory = shell::GetDirectoryPart(m_document.Path());
    dialog.mustExist = true;
    // A cancelled chooser gives nothing, and the box keeps its text.
    if (const std::optional<QString> chosen = shell::Prompt().ChooseFile(dialog))
        m_ui->txtEditorPath->setText(*chosen);
}

bool ImageEditorDialog::Confirm() {
    // The path is trimmed once, and the same trimmed text is both checked and stored, so
    // surrounding spaces never reach the preference.
    const QString path = m_ui->txtEditorPath->text().trimmed();
    if (!editing::IsUsableImageEditor(path)) {
        shell::ShowMessage(QStringLiteral("The path you've specified to the image editor is invalid, please "
                                          "ensure this file exists and is an executable file."),
                           QStringLiteral("Invalid Image Editor"), shell::Icon::Warning);
        // The box gets focus so the merchant can correct the path; returning false keeps the
        // dialog open.
        m_ui->txtEditorPath->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Confirm answers whatever RunGuarded answers for the preference write.
    return RunGuarded([&] {
        m_document.ChangePreferences(
            [&](store::Preferences& prefs) { prefs.Set(store::Pref::PreferencesImageEditor, path); });
    });
}

bool EditImageEditorPath(QWidget* owner, store::CatalogDocument& document) {
    ImageEditorDialog dialog(owner, document);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace storemill::ui
