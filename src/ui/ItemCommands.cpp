/*
 * Runs the Item commands against the catalog document and then moves the main window to the
 * result. Each command first saves pending edits through Prepare, then runs a dialog or an
 * operation. An operation that succeeds gives a BrowseTo, which Browse turns into names to select
 * and reload flags in the window's BrowserState before calling Reactivate. Name dialogs get their
 * check from NameCheckOf, which stores the BrowseTo in a local optional that the command reads
 * after the dialog closes. FindItemCommand keeps at most one search window, a child of the main
 * window.
 */
#include "ItemCommands.h"

#include "CommandSupport.h"
#include "ItemDialogs.h"
#include "MainWindow.h"
#include "NameDialogs.h"

#include "editing/ItemOps.h"
#include "store/CatalogDocument.h"

#include <exception>

namespace storemill::ui {

namespace {

// The check of a name dialog that runs the operation on the name: its
// refusal keeps the dialog open; where it leads is kept in to. A write that
// failed was reported already, and the dialog closes.
template <typename Operation>
NameCheck NameCheckOf(std::optional<editing::BrowseTo>& to, Operation operation) {
    // to is captured by reference, so the optional must outlive the dialog; each command keeps it
    // in a local for the length of the dialog's run. A later successful attempt overwrites an
    // earlier value.
    return [&to, operation](const QString& name) -> std::optional<shell::Failure> {
        std::optional<shell::Failure> refused;
        RunGuarded([&] {
            auto result = operation(name);
            if (result)
                to = std::move(result).Value();
            else
                refused = result.Error();
        });
        // An empty answer accepts the name and closes the dialog; an error value is shown and the
        // dialog stays open for another name.
        return refused;
    };
}

editing::Place CurrentPlace(MainWindow& window) {
    // The place is the two names the window has selected; the sub category name is empty when the
    // category has no sub categories.
    return {window.State().selectedCategory, window.State().selectedSubCategory};
}

// Names what the window selects next and reloads from the stage the command needs.
void Browse(MainWindow& window, const editing::BrowseTo& to) {
    BrowserState& state = window.State();
    // The item name is always set; only the Categories stage also names a category and a sub
    // category to select.
    state.itemToSelect = to.item;
    if (to.stage == editing::BrowseTo::Stage::Categories) {
        state.categoryToSelect = to.category;
        state.subCategoryToSelect = to.subCategory;
        // Reloading the categories sets off the later stages as well: each reload stage sets the
        // next one's flag, so sub categories, items and item details all follow in the same pass.
        state.reloadCategories = true;
    } else {
        // The Items stage keeps the selected category and sub category and reloads only the item
        // list and what comes after it.
        state.reloadItems = true;
    }
    window.Reactivate();
}

// The document and the current item, once the edits to the item are saved.
store::CatalogDocument* Prepare(MainWindow& window, bool needsItem) {
    store::CatalogDocument* document = PreparedDocument(window);
    // Commands that need an item get nullptr when the window has no current item, exactly as they
    // would with no document.
    return needsItem && !window.CurrentItem() ? nullptr : document;
}

void MoveOrCopy(MainWindow& window, bool copyMode) {
    store::CatalogDocument* document = Prepare(window, true);
    if (!document)
        return;
    const editing::Place from = CurrentPlace(window);
    // The dialog opens on the current place; a cancel, or a choice without a category, gives
    // nothing.
    const std::optional<MoveChoice> choice = RunMoveDialog(&window, *document, copyMode, from);
    if (!choice)
        return;
    // The row is copied so that the operation does not depend on the window's current item, which
    // the document's change events can reset.
    const store::ItemRow item = *window.CurrentItem();
    RunGuarded([&] {
        const std::optional<editing::BrowseTo> to =
            copyMode ? editing::CopyItem(*document, item, choice->to)
                     : editing::MoveItems(*document, item, from, choice->to, choice->all);
        // With no BrowseTo there is nothing to show, and the window is left as it was.
        if (to)
            Browse(window, *to);
    });
}

} // namespace

void AddItemCommand(MainWindow& window) {
    store::CatalogDocument* document = Prepare(window, false);
    // Adding needs a selected category but not a current item; with no category selected, the
    // command does nothing.
    if (!document || window.State().selectedCategory.isEmpty())
        return;
    const editing::Place place = CurrentPlace(window);
    std::optional<editing::BrowseTo> added;
    if (RunAddItemDialog(&window, NameCheckOf(added,
                                              [&](const QString& name) {
                                                  return editing::AddItem(*document, place, name);
                                              })) &&
        added)
        Browse(window, *added);
}

void DeleteItemCommand(MainWindow& window) {
    store::CatalogDocument* document = Prepare(window, true);
    if (!document)
        return;
    const store::ItemRow item = *window.CurrentItem();
    RunGuarded([&] {
        // When DeleteItem answers false, the lists are left untouched.
        if (!editing::DeleteItem(*document, item))
            return;
        // Only the item list and what follows it reload; the category and sub category stay
        // selected.
        window.State().reloadItems = true;
        window.Reactivate();
    });
}

void RenameItemCommand(MainWindow& window) {
    store::CatalogDocument* document = Prepare(window, true);
    if (!document)
        return;
    const editing::Place place = CurrentPlace(window);
    const store::ItemRow item = *window.CurrentItem();
    std::optional<editing::BrowseTo> renamed;
    // The dialog starts from the selected item's name, and the operation renames the row copied
    // above.
    if (RunRenameDialog(&window, RenameMode::Item, window.State().selectedItemName,
                        NameCheckOf(renamed,
                                    [&](const QString& name) {
                                        return editing::RenameItem(*document, place, item, name);
                                    })) &&
        renamed)
        Browse(window, *renamed);
}

void CopyItemCommand(MainWindow& window) {
    MoveOrCopy(window, true);
}

void MoveItemsCommand(MainWindow& window) {
    MoveOrCopy(window, false);
}

void FindItemCommand(MainWindow& window) {
    store::CatalogDocument* document = Prepare(window, false);
    if (!document)
        return;
    // An open search window is reused. It is found among the window's children until it is closed,
    // because WA_DeleteOnClose deletes it at that point.
    SearchWindow* search = window.findChild<SearchWindow*>();
    if (!search) {
        SearchWindow::Hooks hooks;
        // The hook asks the window on every call, so a search started later follows the place
        // shown at that moment.
        hooks.currentPlace = [&window]() -> std::optional<editing::Place> {
            if (!window.CurrentItem())
                return std::nullopt;
            return CurrentPlace(window);
        };
        hooks.show = [&window](const editing::BrowseTo& to) {
            // Pending edits are saved before the browse replaces the current item.
            window.SaveCurrentItem();
            Browse(window, to);
            // The main window comes forward to show the match; SearchWindow::Search then raises
            // itself above it.
            window.raise();
            window.activateWindow();
        };
        search = new SearchWindow(&window, *document, std::move(hooks));
        // Deleted on close, so the next Find builds a fresh window with fresh hooks.
        search->setAttribute(Qt::WA_DeleteOnClose);
    }
    search->show();
    search->raise();
    search->activateWindow();
}

} // namespace storemill::ui
