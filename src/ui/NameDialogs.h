#pragma once

#include "Dialog.h"

#include "shell/Result.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;

namespace Ui {
class AddNameDialog;
class RenameDialog;
} // namespace Ui

// The two small dialogs that ask for one name: Form3 adds a category, sub
// category or option; frmRename renames a category, sub category, item or
// option.
namespace storemill::ui {

enum class NameDialogMode { Category = 0, SubCategory = 1, Option = 2 };       // Form3's captions
enum class RenameMode { Category = 0, SubCategory = 1, Item = 2, Option = 3 }; // frmRename's captions

// The verdict on a name typed into Form3 or frmRename: nothing closes the
// dialog (accepted, work done); a failure is shown through the Prompter
// (message, title, icon) and the dialog stays open with its text box focused.
using NameCheck = std::function<std::optional<shell::Failure>(const QString& trimmedName)>;

// Form3 over owner; true when it closed through OK (accept returned nothing).
bool RunAddDialog(QWidget* owner, NameDialogMode mode, const NameCheck& accept);
// frmRename over owner, holding current (all selected); true when it closed through OK.
bool RunRenameDialog(QWidget* owner, RenameMode mode, const QString& current, const NameCheck& accept);

// What both name dialogs share: a text box of at most 50 characters whose
// blank text disables OK, and OK handing the trimmed name to the check.
class NameDialog : public Dialog {
    Q_OBJECT
public:
    using Dialog::Dialog;

    // The name as typed.
    QString Text() const;

protected:
    // Wires the form's text box and buttons; Enter in the box acts as OK.
    void UseNameBox(QLineEdit* text, QPushButton* ok, QPushButton* cancel, NameCheck accept);
    bool Confirm() override;

private:
    void TextChanged();

    QLineEdit* m_text = nullptr;
    QPushButton* m_ok = nullptr;
    NameCheck m_accept;
};

// Form3: asks for the name of a new category, sub category or option.
class AddNameDialog final : public NameDialog {
    Q_OBJECT
public:
    AddNameDialog(QWidget* owner, NameDialogMode mode, NameCheck accept = {});
    ~AddNameDialog() override;

private:
    std::unique_ptr<Ui::AddNameDialog> m_ui;
};

// frmRename: asks for the new name of a category, sub category, item or option.
class RenameDialog final : public NameDialog {
    Q_OBJECT
public:
    RenameDialog(QWidget* owner, RenameMode mode, const QString& current, NameCheck accept = {});
    ~RenameDialog() override;

private:
    std::unique_ptr<Ui::RenameDialog> m_ui;
};

} // namespace storemill::ui
