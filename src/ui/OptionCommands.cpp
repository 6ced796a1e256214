/*
 * Carries out the item option commands and the global option command against the main window. Each
 * command returns early when there is no catalog or no current item. It then runs its work through
 * RunCommand, which reports a write failure and always ends in Reactivate, so the window redraws
 * the stages the work set. Item edits mark the current item changed so its pages are written
 * again.
 */
#include "OptionCommands.h"

#include "CommandSupport.h"
#include "MainWindow.h"
#include "OptionDialogs.h"

#include "editing/OptionOps.h"
#include "shell/Prompter.h"
#include "store/CatalogDocument.h"

#include <QLabel>

#include <exception>
#include <functional>

namespace storemill::ui {

namespace {

// The option a slot shows: its label without the ":" that ends it.
QString SlotOption(const MainWindow& window, int slot) {
    const auto* label = window.findChild<QLabel*>(QStringLiteral("lblOption%1").arg(slot));
    // chopped(1) drops the last character, so a label "Colour:" gives "Colour". An empty or absent
    // label gives "", and the calling command then does nothing.
    return label && !label->text().isEmpty() ? label->text().chopped(1) : QString();
}

// Runs a command as its one catch point: a catalog that cannot be written
// is reported, and the window shows the catalog as it stands.
void RunCommand(MainWindow& window, const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& error) {
        shell::ShowFailure(CatalogWriteFailure(error));
        // After a failed write the item fields are reloaded, so they show what the catalog really
        // holds.
        window.State().reloadItemDetails = true;
    }
    window.Reactivate();
}

// The Item Options dialog over names; on OK the chosen option's values replace the item's.
void EditValues(MainWindow& window, const QStringList& names, const QString& text) {
    store::CatalogDocument* document = window.Document();
    const std::optional<EditedOption> edited = RunItemOptionsDialog(&window, names, text);
    if (!edited)
        return;
    // Only reached with a current item, since each calling command checks for one first.
    editing::ReplaceItemOption(*document, window.CurrentItem()->counter, edited->option, edited->values);
    window.MarkCurrentItemChanged();
    window.State().reloadItemDetails = true;
}

} // namespace

void EditItemOptionCommand(MainWindow& window, int slot) {
    const QString option = SlotOption(window, slot);
    if (!window.Document() || !window.CurrentItem() || option.isEmpty())
        return;
    RunCommand(window, [&] {
        const QString text = OptionValuesText(
            editing::ItemOptionValues(*window.Document(), window.CurrentItem()->counter, option));
        // Only the slot's own option is offered, prefilled with its present values as text.
        EditValues(window, QStringList{option}, text);
    });
}

void AddItemOptionCommand(MainWindow& window) {
    if (!window.Document() || !window.CurrentItem())
        return;
    RunCommand(window, [&] {
        // Offers the global options the item does not use yet, with an empty values box; when
        // there are none, the dialog's controls stay disabled.
        EditValues(window, editing::OptionsFreeFor(*window.Document(), window.CurrentItem()->counter),
                   QString());
    });
}

void DeleteItemOptionCommand(MainWindow& window, int slot) {
    const QString option = SlotOption(window, slot);
    if (!window.Document() || !window.CurrentItem() || option.isEmpty())
        return;
    // The question is asked outside RunCommand, so answering No returns without a reload.
    if (shell::Prompt().Ask(editing::DeleteItemOptionQuestion()) != shell::Answer::Yes)
        return;
    RunCommand(window, [&] {
        editing::DeleteItemOption(*window.Document(), window.CurrentItem()->counter, option);
        window.MarkCurrentItemChanged();
        window.State().reloadItemDetails = true;
    });
}

void MaintainGlobalOptionsCommand(MainWindow& window) {
    if (!window.Document())
        return;
    RunCommand(window, [&] {
        ProductOptionsDialog dialog(&window, *window.Document());
        dialog.exec();
        if (dialog.Renamed())
            window.MarkCurrentItemChanged();
        if (dialog.ItemsChanged())
            window.State().reloadItemDetails = true;
    });
}

} // namespace storemill::ui
