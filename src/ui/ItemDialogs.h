#pragma once

#include "Dialog.h"
#include "NameDialogs.h"

#include "editing/ItemOps.h"

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class AddItemDialog;
class MoveDialog;
class SearchWindow;
} // namespace Ui

namespace storemill::store {
class CatalogDocument;
}

// The dialogs of the Item commands: add (Form2), move or copy (frmMove) and
// the find window (frmSearch).
namespace storemill::ui {

// Form2: the name of a new item. OK is enabled only while the name is not
// blank; accept decides on the trimmed name, and a failure it answers is
// shown with the dialog left open and its text box focused. The box is
// emptied and focused whenever the dialog is shown.
class AddItemDialog final : public NameDialog {
    Q_OBJECT
public:
    AddItemDialog(QWidget* owner, NameCheck accept);
    ~AddItemDialog() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::AddItemDialog> m_ui;
};

// Form2 over owner; true when it closed through OK.
bool RunAddItemDialog(QWidget* owner, const NameCheck& accept);

// What the move dialog was confirmed with.
struct MoveChoice {
    editing::Place to;
    bool all = false; // "Move all items in current category"
};

// frmMove: the place to move or copy the current item to, among all
// categories by name and the chosen category's sub categories.
class MoveDialog final : public Dialog {
    Q_OBJECT
public:
    MoveDialog(QWidget* owner, store::CatalogDocument& document, bool copyMode,
               const editing::Place& current);
    ~MoveDialog() override;
    MoveChoice Choice() const;

private:
    void FillSubCategories(const QString& selected);

    std::unique_ptr<Ui::MoveDialog> m_ui;
    store::CatalogDocument& m_document;
};

// frmMove over owner, starting at current; nothing when it was cancelled.
std::optional<MoveChoice> RunMoveDialog(QWidget* owner, store::CatalogDocument& document, bool copyMode,
                                        const editing::Place& current);

// frmSearch: finds items by name, the first and then the next match, and has
// the main window show each; it stays open beside the main window.
class SearchWindow final : public Dialog {
    Q_OBJECT
public:
    struct Hooks {
        // The place the main window shows, when it lists any item.
        std::function<std::optional<editing::Place>()> currentPlace;
        // Shows a match in the main window.
        std::function<void(const editing::BrowseTo&)> show;
    };
    SearchWindow(QWidget* owner, store::CatalogDocument& document, Hooks hooks);
    ~SearchWindow() override;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void Search(bool first);
    void EnableButtons();

    std::unique_ptr<Ui::SearchWindow> m_ui;
    store::CatalogDocument& m_document;
    Hooks m_hooks;
    editing::ItemSearch m_search;
    bool m_matched = false;
};

} // namespace storemill::ui
