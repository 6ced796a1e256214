/*
 * Builds the two one-name dialogs on the shared NameDialog base. Each constructor loads its form,
 * sets the caption from its mode, and hands the text box and buttons to UseNameBox, which keeps OK
 * enabled only for non-blank text. On OK, Confirm trims the name and passes it to the check, and a
 * reported failure keeps the dialog open. RunAddDialog and RunRenameDialog run a dialog modally on
 * the stack and report whether it closed through OK.
 */
#include "NameDialogs.h"

#include "ui_AddNameDialog.h"
#include "ui_RenameDialog.h"

#include <QLineEdit>
#include <QPushButton>

namespace storemill::ui {

namespace {

// The longest name a category, sub category, item or option may have.
constexpr int kMaxNameLength = 50;

// Category and SubCategory have their own captions; Option, and any other value, falls through to
// the option caption after the switch.
QString AddCaption(NameDialogMode mode) {
    switch (mode) {
    case NameDialogMode::Category:
        return QStringLiteral("Add New Category");
    case NameDialogMode::SubCategory:
        return QStringLiteral("Add New Sub Category");
    case NameDialogMode::Option:
        break;
    }
    return QStringLiteral("Add New Option");
}

QString RenameCaption(RenameMode mode) {
    switch (mode) {
    case RenameMode::Category:
        return QStringLiteral("Rename Category");
    case RenameMode::SubCategory:
        return QStringLiteral("Rename Sub Category");
    case RenameMode::Item:
        return QStringLiteral("Rename Item");
    case RenameMode::Option:
        break;
    }
    return QStringLiteral("Rename Option");
}

} // namespace

// Empty until UseNameBox has given the dialog its text box.
QString NameDialog::Text() const {
    return m_text ? m_text->text() : QString();
}

void NameDialog::UseNameBox(QLineEdit* text, QPushButton* ok, QPushButton* cancel, NameCheck accept) {
    m_text = text;
    m_ok = ok;
    m_accept = std::move(accept);
    // OK is the default button, so Enter in the box presses it while it is enabled.
    UseButtons(ok, cancel);
    text->setMaxLength(kMaxNameLength);
    connect(text, &QLineEdit::textChanged, this, &NameDialog::TextChanged);
    // Run once now so OK starts in step with the box: disabled for the empty Add box, enabled for
    // a rename's current name.
    TextChanged();
    text->setFocus(Qt::OtherFocusReason);
}

void NameDialog::TextChanged() {
    const QString text = m_text->text();
    const bool blank = text.trimmed().isEmpty();
    // A box of blanks only is emptied, so the next character typed starts the name.
    if (blank && !text.isEmpty()) {
        m_text->clear();
        return;
    }
    m_ok->setEnabled(!blank);
}

bool NameDialog::Confirm() {
    const QString name = m_text->text().trimmed();
    if (name.isEmpty())
        return false;
    if (!m_accept)
        return true;
    std::optional<shell::Failure> failure = m_accept(name);
    if (!failure)
        return true;
    // A failure that names no control points at the name box, so ShowFailure brings the merchant
    // back to it.
    if (failure->control.isEmpty())
        failure->control = m_text->objectName();
    ShowFailure(*failure);
    return false;
}

AddNameDialog::AddNameDialog(QWidget* owner, NameDialogMode mode, NameCheck accept)
    : NameDialog(owner), m_ui(std::make_unique<Ui::AddNameDialog>()) {
    m_ui->setupUi(this);
    setWindowTitle(AddCaption(mode));
    UseNameBox(m_ui->txtName, m_ui->cmdOK, m_ui->cmdCancel, std::move(accept));
}

AddNameDialog::~AddNameDialog() = default;

RenameDialog::RenameDialog(QWidget* owner, RenameMode mode, const QString& current, NameCheck accept)
    : NameDialog(owner), m_ui(std::make_unique<Ui::RenameDialog>()) {
    m_ui->setupUi(this);
    setWindowTitle(RenameCaption(mode));
    // The text is set before UseNameBox, so its first TextChanged enables OK; the 50-character
    // limit set there cuts a longer current name.
    m_ui->txtName->setText(current);
    UseNameBox(m_ui->txtName, m_ui->cmdOK, m_ui->cmdCancel, std::move(accept));
    // Typing replaces the whole name; the arrow keys keep it for editing.
    m_ui->txtName->selectAll();
}

RenameDialog::~RenameDialog() = default;

bool RunAddDialog(QWidget* owner, NameDialogMode mode, const NameCheck& accept) {
    AddNameDialog dialog(owner, mode, accept);
    return dialog.exec() == QDialog::Accepted;
}

bool RunRenameDialog(QWidget* owner, RenameMode mode, const QString& current, const NameCheck& accept) {
    RenameDialog dialog(owner, mode, current, accept);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace storemill::ui
