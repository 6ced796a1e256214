/*
 * Implements the two option dialogs. ItemOptionsDialog lets the merchant choose one option name
 * and type its values, one per line, and hands back the parsed values through RunItemOptionsDialog
 * without touching the catalog. ProductOptionsDialog edits the catalog's global option list in
 * place: Add and Rename open the shared name dialogs, whose checks write to the document through
 * Guarded, and Delete asks first. Each success refills the list, and the Renamed and ItemsChanged
 * flags tell the caller, after exec returns, what to refresh.
 */
#include "OptionDialogs.h"

#include "CommandSupport.h"
#include "NameDialogs.h"

#include "generate/NumberFormat.h"
#include "shell/Prompter.h"
#include "store/CatalogDocument.h"

#include "ui_ItemOptionsDialog.h"
#include "ui_ProductOptionsDialog.h"

#include <QPushButton>

#include <functional>

namespace storemill::ui {

namespace {

const QString kItemOptionsHelp = QStringLiteral("item-options");
const QString kProductOptionsHelp = QStringLiteral("product-options");

// Runs a catalog change inside the dialog's own event handling, where no
// exception may pass: a failure is reported instead.
std::optional<shell::Failure> Guarded(const std::function<std::optional<shell::Failure>()>& change) {
    try {
        return change();
    } catch (const std::exception& error) {
        return CatalogWriteFailure(error);
    }
}

} // namespace

ItemOptionsDialog::ItemOptionsDialog(QWidget* owner, const QStringList& names, const QString& text)
    : Dialog(owner, kItemOptionsHelp), m_ui(std::make_unique<Ui::ItemOptionsDialog>()) {
    m_ui->setupUi(this);
    UseButtons(m_ui->cmdOK, m_ui->cmdCancel, m_ui->cmdHelp);
    // Enter starts the next line of values: OK is pressed for itself only.
    m_ui->cmdOK->setDefault(false);
    m_ui->cmdOK->setAutoDefault(false);
    m_ui->cboOptionName->addItems(names);
    // With no names the combo holds no current entry, and both it and the values box are disabled
    // below.
    m_ui->cboOptionName->setCurrentIndex(names.isEmpty() ? -1 : 0);
    m_ui->txtValues->setPlainText(text);
    const bool anyOption = !names.isEmpty();
    m_ui->cboOptionName->setEnabled(anyOption);
    m_ui->txtValues->setEnabled(anyOption);
    connect(m_ui->txtValues, &QPlainTextEdit::textChanged, this, &ItemOptionsDialog::TextChanged);
    TextChanged();
    m_ui->txtValues->setFocus(Qt::OtherFocusReason);
}

ItemOptionsDialog::~ItemOptionsDialog() = default;

QString ItemOptionsDialog::Option() const {
    return m_ui->cboOptionName->currentText();
}

void ItemOptionsDialog::TextChanged() {
    // OK needs an enabled values box holding some non-blank text; a disabled box keeps OK off
    // whatever it holds.
    m_ui->cmdOK->setEnabled(m_ui->txtValues->isEnabled() &&
                            !m_ui->txtValues->toPlainText().trimmed().isEmpty());
}

bool ItemOptionsDialog::Confirm() {
    if (m_ui->cboOptionName->currentIndex() < 0)
        return false;
    shell::Result<std::vector<editing::OptionValue>> parsed =
        editing::ParseOptionValues(m_ui->txtValues->toPlainText());
    if (!parsed) {
        shell::Failure failure = parsed.Error();
        // Points the failure at the values box so the merchant lands back on the text to correct.
        failure.control = m_ui->txtValues->objectName();
        ShowFailure(failure);
        return false;
    }
    // Values are kept only when the whole text parses; Values() is what RunItemOptionsDialog
    // passes on.
    m_values = std::move(parsed).Value();
    return true;
}

QString OptionValuesText(const std::vector<editing::OptionValue>& values) {
    QString text;
    for (const editing::OptionValue& value : values)
        text += value.value + QStringLiteral(" | ") + generate::FormatMoney(value.priceDifference) + u'\n';
    return text;
}

std::optional<EditedOption> RunItemOptionsDialog(QWidget* owner, const QStringList& names,
                                                 const QString& text) {
    ItemOptionsDialog dialog(owner, names, text);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return EditedOption{dialog.Option(), dialog.Values()};
}

ProductOptionsDialog::ProductOptionsDialog(QWidget* owner, store::CatalogDocument& document)
    : Dialog(owner, kProductOptionsHelp), m_ui(std::make_unique<Ui::ProductOptionsDialog>()),
      m_document(document) {
    m_ui->setupUi(this);
    UseButtons(nullptr, nullptr, m_ui->cmdHelp);
    m_ui->cmdDone->setText(QString::fromLatin1(kDoneCaption));
    // Enter closes the dialog; the other commands are pressed for themselves.
    for (QPushButton* button : {m_ui->cmdRename, m_ui->cmdAdd, m_ui->cmdDelete, m_ui->cmdHelp})
        button->setAutoDefault(false);
    m_ui->cmdDone->setDefault(true);
    // Changes are already written as each command runs, so Done only closes the dialog.
    connect(m_ui->cmdDone, &QPushButton::clicked, this, &ProductOptionsDialog::accept);
    connect(m_ui->cmdAdd, &QPushButton::clicked, this, &ProductOptionsDialog::Add);
    connect(m_ui->cmdRename, &QPushButton::clicked, this, &ProductOptionsDialog::Rename);
    connect(m_ui->cmdDelete, &QPushButton::clicked, this, &ProductOptionsDialog::Delete);
    connect(m_ui->lstOptions, &QListWidget::itemDoubleClicked, this, &ProductOptionsDialog::Rename);
    Refill(QString());
}

ProductOptionsDialog::~ProductOptionsDialog() = default;

void ProductOptionsDialog::Refill(const QString& select) {
    const QStringList names = editing::GlobalOptionNames(m_document);
    m_ui->lstOptions->clear();
    m_ui->lstOptions->addItems(names);
    // indexOf gives -1 for a name not in the list, including an empty select, and that picks the
    // first row. An empty list selects nothing and disables the list, Delete and Rename.
    const qsizetype chosen = names.indexOf(select);
    if (!names.isEmpty())
        m_ui->lstOptions->setCurrentRow(static_cast<int>(chosen < 0 ? 0 : chosen));
    const bool any = !names.isEmpty();
    m_ui->lstOptions->setEnabled(any);
    m_ui->cmdDelete->setEnabled(any);
    m_ui->cmdRename->setEnabled(any);
}

QString ProductOptionsDialog::Selected() const {
    const QListWidgetItem* item = m_ui->lstOptions->currentItem();
    return item ? item->text() : QString();
}

void ProductOptionsDialog::Add() {
    QString added;
    // The check runs on each OK press. Only an accepted name is recorded in added, so a refused
    // name leaves the name dialog open and the list untouched.
    const bool done = RunAddDialog(this, NameDialogMode::Option, [&](const QString& name) {
        std::optional<shell::Failure> refused =
            Guarded([&] { return editing::AddGlobalOption(m_document, name); });
        if (!refused)
            added = name;
        return refused;
    });
    if (done)
        Refill(added);
}

void ProductOptionsDialog::Rename() {
    const QString current = Selected();
    if (current.isEmpty())
        return;
    QString renamed = current;
    const bool done = RunRenameDialog(this, RenameMode::Option, current, [&](const QString& name) {
        std::optional<shell::Failure> refused =
            Guarded([&] { return editing::RenameGlobalOption(m_document, current, name); });
        if (!refused)
            renamed = name;
        return refused;
    });
    if (!done)
        return;
    // Renaming to the same name sets no flags. A real rename sets both, so the caller marks the
    // current item changed and reloads its details.
    if (renamed != current)
        m_itemsChanged = m_renamed = true;
    Refill(renamed);
}

void ProductOptionsDialog::Delete() {
    const QString current = Selected();
    if (current.isEmpty())
        return;
    if (shell::Prompt().Ask(editing::DeleteGlobalOptionQuestion(current)) != shell::Answer::Yes)
        return;
    const std::optional<shell::Failure> failed = Guarded([&]() -> std::optional<shell::Failure> {
        editing::DeleteGlobalOption(m_document, current);
        return std::nullopt;
    });
    if (failed) {
        // The list dialog has no field to point at, so the failure goes through the prompter and
        // the list is left as it was.
        shell::ShowFailure(*failed);
        return;
    }
    // The caller reloads the item details for this, and the refill selects the first row.
    m_itemsChanged = true;
    Refill(QString());
}

} // namespace storemill::ui
