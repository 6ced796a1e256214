/*
 * Implements the six dialogs of the catalog preferences' "&Preferences" tab and the entry points
 * that open them. Each constructor binds widgets to fields of its form with Bind and wires the
 * signals that keep dependent widgets shown or enabled. Each Load override fills the widgets
 * through FormDialog::Load and then re-runs those rules. Every entry point goes through EditDraft,
 * which builds the form from the session's working copy and writes it back only when the dialog is
 * confirmed. InternationalDialog also moves its numbered texts by hand in Load and Store.
 */
#include "PagePreferenceDialogs.h"

#include "PagePreferenceForms.h"

#include "ui_CategoryPagesDialog.h"
#include "ui_ImageSettingsDialog.h"
#include "ui_InitialPageDialog.h"
#include "ui_InternationalDialog.h"
#include "ui_ItemPagesDialog.h"
#include "ui_MetaTagsDialog.h"

#include "shell/Paths.h"
#include "shell/Prompter.h"
#include "store/CatalogDocument.h"

#include <QFileInfo>
#include <QSignalBlocker>

#include <initializer_list>

namespace storemill::ui {

namespace {

using config::PreferencesDraft;
using store::Pref;

// A multi-line box that takes at most limit characters, as a single-line box
// with a maximum length does.
void LimitLength(QPlainTextEdit* edit, int limit) {
    // Each edit is checked after it happens; text past the limit is cut off. For example, with
    // limit 1000, a paste that leaves 1005 characters and the cursor at 1005 is cut to 1000 with
    // the cursor at 1000.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, limit] {
        const QString text = edit->toPlainText();
        if (text.size() <= limit)
            return;
        // setPlainText below emits textChanged again; the blocker keeps this lambda from running a
        // second time on its own truncation.
        const QSignalBlocker blocker(edit);
        // The cursor position is read before the text is replaced, because setPlainText moves the
        // cursor. It is clamped to the limit so it never points past the shortened text.
        QTextCursor cursor = edit->textCursor();
        const int position = std::min(cursor.position(), limit);
        edit->setPlainText(text.left(limit));
        cursor = edit->textCursor();
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
    });
}

void SetEnabled(std::initializer_list<QWidget*> widgets, bool enabled) {
    for (QWidget* widget : widgets)
        widget->setEnabled(enabled);
}

void SetVisible(std::initializer_list<QWidget*> widgets, bool visible) {
    for (QWidget* widget : widgets)
        widget->setVisible(visible);
}

// Compares the shown item text, not its index, so the combo box's "table" entry must read exactly
// config::kTableFormat for the column widgets to appear.
bool IsTable(const QComboBox* format) {
    return format->currentText() == QLatin1String(config::kTableFormat);
}

// Opens dialog D over the session's working copy: its form is read from the
// copy and, when the dialog is confirmed, applied to it.
template <typename D, typename Form, typename... Args>
bool EditDraft(PreferencesSession& session, Form (*from)(const PreferencesDraft&),
               void (*apply)(const Form&, PreferencesDraft&), Args&&... args) {
    // The form is a copy, so a cancelled dialog leaves session.draft untouched.
    Form form = from(session.draft);
    // The extra args are forwarded to Run after the owner and form, which lets a dialog take more
    // constructor arguments, such as a flag or a start directory.
    if (!D::template Run<D>(session.owner, form, std::forward<Args>(args)...))
        return false;
    apply(form, session.draft);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// prefMETA

MetaTagsDialog::MetaTagsDialog(QWidget* owner)
    : FormDialog(owner, QStringLiteral("meta-tags")), m_ui(std::make_unique<Ui::MetaTagsDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel, m_ui->cmdHelp);
    // QPlainTextEdit has no maximum length of its own, so both boxes get the truncating handler.
    LimitLength(m_ui->txtDescription, 1000);
    LimitLength(m_ui->txtKeywords, 1000);
    Bind(m_ui->txtDescription, &config::MetaTagsForm::description);
    Bind(m_ui->txtKeywords, &config::MetaTagsForm::keywords);
    Bind(m_ui->chkCreatedByBadge, &config::MetaTagsForm::showCreatedByBadge);
    Bind(m_ui->chkProgramKeywords, &config::MetaTagsForm::addProgramKeywords);
}

MetaTagsDialog::~MetaTagsDialog() = default;

// ---------------------------------------------------------------------------
// prefInitialPage

InitialPageDialog::InitialPageDialog(QWidget* owner, bool orderingEnabled)
    : FormDialog(owner, QStringLiteral("initial-page")), m_ui(std::make_unique<Ui::InitialPageDialog>()),
      m_orderingEnabled(orderingEnabled) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel, m_ui->cmdHelp);
    using F = config::InitialPageForm;
    Bind(m_ui->txtWelcome, &F::welcome);
    Bind(m_ui->cboFormat, &F::displayFormat);
    Bind(m_ui->txtColumns, &F::columns);
    Bind(m_ui->chkCatDescription, &F::categoryDescription);
    Bind(m_ui->chkSubcatNames, &F::subcategoryNames);
    Bind(m_ui->chkSortAlpha, &F::sortAlphabetically);
    Bind(m_ui->chkSearch, &F::displaySearch);
    Bind(m_ui->txtStatement, &F::searchStatement);
    // Only the vertical button is bound; the horizontal one is checked by hand in Load.
    Bind(m_ui->optVertical, &F::searchVertical);
    connect(m_ui->cboFormat, &QComboBox::currentIndexChanged, this, &InitialPageDialog::ShowColumns);
    connect(m_ui->chkSearch, &QCheckBox::toggled, this, &InitialPageDialog::EnableSearch);
}

InitialPageDialog::~InitialPageDialog() = default;

void InitialPageDialog::Load(const config::InitialPageForm& form) {
    FormDialog::Load(form);
    // Unchecking a radio button in an exclusive group does not check its partner, so a false
    // searchVertical must check the horizontal button explicitly.
    m_ui->optHorizontal->setChecked(!form.searchVertical);
    // Runs both rules once after loading. If loading leaves a widget's value unchanged, its signal
    // does not fire, and the rule would otherwise not run.
    ShowColumns();
    EnableSearch();
}

void InitialPageDialog::ShowColumns() {
    // Columns only mean something for the table format, so the label, box and trailing label are
    // hidden for every other format.
    SetVisible({m_ui->lblColumns, m_ui->txtColumns, m_ui->lblColumnsEnd}, IsTable(m_ui->cboFormat));
}

void InitialPageDialog::EnableSearch() {
    // With ordering off, even the checkbox is locked. Its dependents need both ordering and a
    // checked box, so a saved "search on" still shows as greyed out.
    m_ui->chkSearch->setEnabled(m_orderingEnabled);
    SetEnabled({m_ui->lblStatement, m_ui->txtStatement, m_ui->fraOrientation, m_ui->optVertical,
                m_ui->optHorizontal},
               m_orderingEnabled && m_ui->chkSearch->isChecked());
}

// ---------------------------------------------------------------------------
// prefCategory

CategoryPagesDialog::CategoryPagesDialog(QWidget* owner)
    : FormDialog(owner, QStringLiteral("category-pages")), m_ui(std::make_unique<Ui::CategoryPagesDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel, m_ui->cmdHelp);
    using F = config::CategoryPagesForm;
    Bind(m_ui->cboFormat, &F::displayFormat);
    Bind(m_ui->txtColumns, &F::columns);
    Bind(m_ui->chkSubcatDescription, &F::subcategoryDescription);
    Bind(m_ui->chkAutoNew, &F::autoLabelNew);
    Bind(m_ui->chkSortAlpha, &F::sortAlphabetically);
    Bind(m_ui->chkItemNames, &F::itemNames);
    Bind(m_ui->chkSku, &F::displaySku);
    Bind(m_ui->chkWeight, &F::displayWeight);
    Bind(m_ui->chkThumbnail, &F::displayThumbnail);
    Bind(m_ui->txtThumbHeight, &F::thumbnailHeight);
    Bind(m_ui->txtThumbWidth, &F::thumbnailWidth);
    connect(m_ui->cboFormat, &QComboBox::currentIndexChanged, this, &CategoryPagesDialog::ShowColumns);
    connect(m_ui->chkThumbnail, &QCheckBox::toggled, this, &CategoryPagesDialog::EnableThumbnailSize);
}

CategoryPagesDialog::~CategoryPagesDialog() = default;

void CategoryPagesDialog::Load(const config::CategoryPagesForm& form) {
    FormDialog::Load(form);
    ShowColumns();
    EnableThumbnailSize();
}

void CategoryPagesDialog::ShowColumns() {
    SetVisible({m_ui->lblColumns, m_ui->txtColumns, m_ui->lblColumnsEnd}, IsTable(m_ui->cboFormat));
}

void CategoryPagesDialog::EnableThumbnailSize() {
    // The height and width stay bound and are still stored when disabled; only their editing is
    // locked.
    SetEnabled({m_ui->txtThumbHeight, m_ui->lblThumbHeight, m_ui->txtThumbWidth, m_ui->lblThumbWidth},
               m_ui->chkThumbnail->isChecked());
}

// ---------------------------------------------------------------------------
// prefItem

ItemPagesDialog::ItemPagesDialog(QWidget* owner)
    : FormDialog(owner, QStringLiteral("item-pages")), m_ui(std::make_unique<Ui::ItemPagesDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel, m_ui->cmdHelp);
    using F = config::ItemPagesForm;
    Bind(m_ui->chkSku, &F::displaySku);
    Bind(m_ui->chkWeight, &F::displayWeight);
    Bind(m_ui->chkForceUpdate, &F::forceUpdate);
    Bind(m_ui->chkResample, &F::resample);
    Bind(m_ui->txtImageHeight, &F::imageHeight);
    Bind(m_ui->txtImageWidth, &F::imageWidth);
    Bind(m_ui->chkAutoNew, &F::autoLabelNew);
    connect(m_ui->chkResample, &QCheckBox::toggled, this, &ItemPagesDialog::EnableImageSize);
}

ItemPagesDialog::~ItemPagesDialog() = default;

void ItemPagesDialog::Load(const config::ItemPagesForm& form) {
    FormDialog::Load(form);
    EnableImageSize();
}

void ItemPagesDialog::EnableImageSize() {
    SetEnabled({m_ui->txtImageHeight, m_ui->lblImageHeight, m_ui->txtImageWidth, m_ui->lblImageWidth},
               m_ui->chkResample->isChecked());
}

// ---------------------------------------------------------------------------
// prefImage

ImageSettingsDialog::ImageSettingsDialog(QWidget* owner, QString startDirectory)
    : FormDialog(owner, QStringLiteral("image-settings")), m_ui(std::make_unique<Ui::ImageSettingsDialog>()),
      m_startDirectory(std::move(startDirectory)) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel, m_ui->cmdHelp);
    using F = config::ImageSettingsForm;
    Bind(m_ui->sldQuality, &F::quality);
    Bind(m_ui->chkResample, &F::resample);
    Bind(m_ui->txtImportHeight, &F::importHeight);
    Bind(m_ui->txtImportWidth, &F::importWidth);
    Bind(m_ui->txtEditor, &F::editor);
    connect(m_ui->chkResample, &QCheckBox::toggled, this, &ImageSettingsDialog::EnableImportSize);
    connect(m_ui->cmdBrowse, &QPushButton::clicked, this, &ImageSettingsDialog::BrowseForEditor);
}

ImageSettingsDialog::~ImageSettingsDialog() = default;

void ImageSettingsDialog::Load(const config::ImageSettingsForm& form) {
    FormDialog::Load(form);
    EnableImportSize();
}

void ImageSettingsDialog::EnableImportSize() {
    SetEnabled({m_ui->txtImportHeight, m_ui->lblImportHeight, m_ui->txtImportWidth, m_ui->lblImportWidth},
               m_ui->chkResample->isChecked());
}

// A cancelled prompt or an empty choice leaves the editor box as it was.
void ImageSettingsDialog::BrowseForEditor() {
    shell::FileDialog dialog;
    dialog.kind = shell::FileDialogKind::Open;
    // Programs here carry no extension of their own.
    dialog.filter = QStringLiteral("Program Files (*)|*");
    dialog.directory = m_startDirectory;
    dialog.mustExist = true;
    const std::optional<QString> chosen = shell::Prompt().ChooseFile(dialog);
    if (chosen && !chosen->isEmpty())
        m_ui->txtEditor->setText(*chosen);
}

// ---------------------------------------------------------------------------
// PrefInternational

InternationalDialog::InternationalDialog(QWidget* owner)
    : FormDialog(owner, QStringLiteral("international")), m_ui(std::make_unique<Ui::InternationalDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel, m_ui->cmdHelp);
    using F = config::InternationalForm;
    Bind(m_ui->txtCurrency, &F::currencySymbol);
    Bind(m_ui->chkSymbolAfter, &F::symbolAfterValue);
    Bind(m_ui->txtWeightUnits, &F::weightUnits);
    Bind(m_ui->txtLanguage, &F::language);
    Bind(m_ui->txtCurrencyCode, &F::currencyCode);
}

InternationalDialog::~InternationalDialog() = default;

void InternationalDialog::Load(const config::InternationalForm& form) {
    FormDialog::Load(form);
    // Text i goes to the box whose object name is "LangText" followed by i; for example, texts[3]
    // fills LangText3. The .ui file must therefore name its boxes with that exact pattern.
    for (int i = 0; i < config::kLanguageTextCount; ++i)
        findChild<QLineEdit*>(QStringLiteral("LangText") + QString::number(i))
            ->setText(form.texts[static_cast<size_t>(i)]);
}

// Reads the same named boxes, in the same order, as Load fills them.
void InternationalDialog::Store(config::InternationalForm& form) const {
    FormDialog::Store(form);
    for (int i = 0; i < config::kLanguageTextCount; ++i)
        form.texts[static_cast<size_t>(i)] =
            findChild<QLineEdit*>(QStringLiteral("LangText") + QString::number(i))->text();
}

void InternationalDialog::accept() {
    // FormDialog::accept may refuse and keep the dialog open. The code below runs only in that
    // case, which it detects because the dialog is still visible and its result is not Accepted.
    FormDialog::accept();
    // A refused text is shown selected, ready to be typed over.
    if (!isVisible() || result() == QDialog::Accepted)
        return;
    // Only a focused language text box is selected; focus on any other widget is left alone.
    if (auto* box = qobject_cast<QLineEdit*>(focusWidget());
        box && box->objectName().startsWith(QLatin1String("LangText")))
        box->selectAll();
}

// ---------------------------------------------------------------------------
// Entry points over the working copy

bool EditMetaTags(PreferencesSession& session) {
    return EditDraft<MetaTagsDialog>(session, config::MetaTagsFrom, config::ApplyMetaTags);
}

bool EditInitialPage(PreferencesSession& session) {
    // The search form belongs to online ordering, as the hub's box stands.
    return EditDraft<InitialPageDialog>(session, config::InitialPageFrom, config::ApplyInitialPage,
                                        session.draft.Bool(Pref::OrderEnabled));
}

bool EditCategoryPages(PreferencesSession& session) {
    return EditDraft<CategoryPagesDialog>(session, config::CategoryPagesFrom, config::ApplyCategoryPages);
}

bool EditItemPages(PreferencesSession& session) {
    return EditDraft<ItemPagesDialog>(session, config::ItemPagesFrom, config::ApplyItemPages);
}

bool EditImageSettings(PreferencesSession& session) {
    // Browse opens in the directory part of the catalog document's path.
    return EditDraft<ImageSettingsDialog>(session, config::ImageSettingsFrom, config::ApplyImageSettings,
                                          shell::GetDirectoryPart(session.document.Path()));
}

bool EditInternational(PreferencesSession& session) {
    return EditDraft<InternationalDialog>(session, config::InternationalFrom, config::ApplyInternational);
}

} // namespace storemill::ui
