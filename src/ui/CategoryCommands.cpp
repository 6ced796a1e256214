/*
 * Runs the category and sub category commands. Each one gets the open catalog through
 * PreparedDocument, which saves the current item first, then runs a name, confirmation or
 * properties dialog and changes the catalog through the editing operations. It then records in the
 * window's BrowserState which names to select and which lists to reload, and calls Reactivate.
 * Adds and renames make their change inside the name dialog's check through Checked, so the
 * accepted name is captured for selection. Deletes and property edits make their change after the
 * dialog, under RunGuarded. A command returns early when no catalog is open or what it acts on is
 * not selected or not found.
 */
#include "CategoryCommands.h"

#include "CatPropertiesDialog.h"
#include "CommandSupport.h"
#include "MainWindow.h"
#include "NameDialogs.h"

#include "editing/CategoryOps.h"
#include "shell/AppState.h"
#include "shell/Prompter.h"
#include "store/CatalogDocument.h"

#include <exception>

namespace storemill::ui {

namespace {

// Runs an operation for a name dialog: its refusal, or a failed write, keeps
// the dialog open; success remembers the name stored.
template <typename Operation> NameCheck Checked(QString& stored, Operation operation) {
    // The lambda holds stored by reference, so the QString given to Checked must outlive the
    // dialog's run; the operation is held by copy. Returning a Failure keeps the dialog open, and
    // returning nullopt accepts the name.
    return [&stored, operation](const QString& name) -> std::optional<shell::Failure> {
        try {
            // A Status that tests false is a refusal, such as a clashing or invalid name; its
            // Error is what the dialog shows.
            if (const shell::Status done = operation(name); !done)
                return done.Error();
        } catch (const std::exception& error) {
            // An exception from the write becomes a logged Failure, so it is shown in the dialog
            // instead of escaping it.
            return CatalogWriteFailure(error);
        }
        // The name is stored only after the operation succeeded, so the string holds the name the
        // catalog actually took.
        stored = name;
        return std::nullopt;
    };
}

// Asks before deleting what cannot be brought back; No is the default.
bool ConfirmDeletion(const QString& what, const QString& title) {
    // Only an explicit Yes confirms; No, the default, or any other answer returns false.
    return shell::AskQuestion(
               QStringLiteral("You are about to permanently delete ") + what +
                   QStringLiteral(" and all items in it.  This operation can not be undone. Are "
                                  "you sure you want to do this?"),
               title, shell::Buttons::YesNo, shell::Icon::Stop, shell::Answer::No) == shell::Answer::Yes;
}

} // namespace

void AddCategoryCommand(MainWindow& window) {
    store::CatalogDocument* document = PreparedDocument(window);
    if (!document)
        return;
    QString added;
    // When RunAddDialog returns false, the window's state is left as it was and nothing is
    // reloaded.
    if (!RunAddDialog(&window, NameDialogMode::Category, Checked(added, [document](const QString& name) {
            return editing::AddCategory(*document, name);
        })))
        return;
    // Once a category exists, the shared flag marking a newly created catalog is cleared.
    shell::App().newCatalogCreated = false;
    BrowserState& state = window.State();
    state.categoryToSelect = added;
    state.reloadCategories = true;
    window.Reactivate();
}

void AddSubCategoryCommand(MainWindow& window) {
    store::CatalogDocument* document = PreparedDocument(window);
    if (!document || window.State().selectedCategory.isEmpty())
        return;
    // The category is copied before the dialog runs, so every attempt in the dialog adds under the
    // category selected when it opened.
    const QString category = window.State().selectedCategory;
    QString added;
    if (!RunAddDialog(&window, NameDialogMode::SubCategory,
                      Checked(added, [document, category](const QString& name) {
                          return editing::AddSubCategory(*document, category, name);
                      })))
        return;
    BrowserState& state = window.State();
    state.subCategoryToSelect = added;
    state.reloadSubCategories = true;
    window.Reactivate();
}

void RenameCategoryCommand(MainWindow& window) {
    store::CatalogDocument* document = PreparedDocument(window);
    const QString current = window.State().selectedCategory;
    if (!document || current.isEmpty())
        return;
    QString renamed;
    if (!RunRenameDialog(&window, RenameMode::Category, current,
                         Checked(renamed, [document, current](const QString& name) {
                             return editing::RenameCategory(*document, current, name);
                         })))
        return;
    // When the accepted name equals the old one, the lists are not reloaded.
    if (renamed == current)
        return;
    BrowserState& state = window.State();
    state.reloadCategories = true;
    state.categoryToSelect = renamed;
    // After the category list reloads under the new name, the sub category that was selected is
    // chosen again.
    state.subCategoryToSelect = state.selectedSubCategory;
    window.Reactivate();
}

void RenameSubCategoryCommand(MainWindow& window) {
    store::CatalogDocument* document = PreparedDocument(window);
    const QString category = window.State().selectedCategory;
    const QString current = window.State().selectedSubCategory;
    if (!document || category.isEmpty() || current.isEmpty())
        return;
    QString renamed;
    if (!RunRenameDialog(&window, RenameMode::SubCategory, current,
                         Checked(renamed, [document, category, current](const QString& name) {
                             return editing::RenameSubCategory(*document, category, current, name);
                         })))
        return;
    if (renamed == current)
        return;
    BrowserState& state = window.State();
    state.reloadSubCategories = true;
    state.subCategoryToSelect = renamed;
    // The selected item is chosen again once the renamed sub category's list reloads.
    state.itemToSelect = state.selectedItemName;
    window.Reactivate();
}

void DeleteCategoryCommand(MainWindow& window) {
    store::CatalogDocument* document = PreparedDocument(window);
    // The confirmation comes before the selection check, so with no category selected the merchant
    // is still asked, and then nothing is deleted.
    if (!document || !ConfirmDeletion(QStringLiteral("this category"), QStringLiteral("Delete Category?")))
        return;
    const QString category = window.State().selectedCategory;
    if (category.isEmpty())
        return;
    // The result of RunGuarded is ignored, so the reload is requested even when the delete failed.
    RunGuarded([&] { editing::DeleteCategory(*document, category); });
    window.State().reloadCategories = true;
    window.Reactivate();
}

void DeleteSubCategoryCommand(MainWindow& window) {
    store::CatalogDocument* document = PreparedDocument(window);
    if (!document ||
        !ConfirmDeletion(QStringLiteral("this sub category"), QStringLiteral("Delete Sub Category?")))
        return;
    const QString category = window.State().selectedCategory;
    const QString subCategory = window.State().selectedSubCategory;
    // A category without sub categories has no sub category to delete, and
    // its items stay where they are.
    if (category.isEmpty() || subCategory.isEmpty())
        return;
    RunGuarded([&] { editing::DeleteSubCategory(*document, category, subCategory); });
    window.State().reloadSubCategories = true;
    window.Reactivate();
}

void CategoryPropertiesCommand(MainWindow& window) {
    store::CatalogDocument* document = PreparedDocument(window);
    if (!document)
        return;
    const BrowserState& shown = window.State();
    // With no category selected, FindCategory is given an empty name; the command returns when no
    // row is found.
    const std::optional<store::CategoryRow> row = editing::FindCategory(*document, shown.selectedCategory);
    if (!row)
        return;
    editing::CategoryProperties properties = editing::PropertiesOf(*row);
    // The second argument is true here and false in the sub category command. The catalog changes
    // only when the dialog was confirmed.
    if (!CatPropertiesDialog::Edit(&window, true, row->name, properties))
        return;
    BrowserState& state = window.State();
    state.reloadCategories = true;
    state.categoryToSelect = state.selectedCategory;
    state.subCategoryToSelect = state.selectedSubCategory;
    // The selection and reload are set before the write, and they stand even if RunGuarded reports
    // a failure.
    RunGuarded([&] { editing::SetCategoryProperties(*document, row->name, properties); });
    window.Reactivate();
}

void SubCategoryPropertiesCommand(MainWindow& window) {
    store::CatalogDocument* document = PreparedDocument(window);
    if (!document)
        return;
    const BrowserState& shown = window.State();
    if (shown.selectedSubCategory.isEmpty())
        return;
    const std::optional<store::SubCategoryRow> row =
        editing::FindSubCategory(*document, shown.selectedCategory, shown.selectedSubCategory);
    if (!row)
        return;
    editing::CategoryProperties properties = editing::PropertiesOf(*row);
    if (!CatPropertiesDialog::Edit(&window, false, row->name, properties))
        return;
    BrowserState& state = window.State();
    state.reloadSubCategories = true;
    state.subCategoryToSelect = state.selectedSubCategory;
    // The row's own category and name are used, as found when the command started.
    RunGuarded([&] { editing::SetSubCategoryProperties(*document, row->category, row->name, properties); });
    window.Reactivate();
}

} // namespace storemill::ui
