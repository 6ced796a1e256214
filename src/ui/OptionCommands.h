#pragma once

// The commands of the main window's "&Item Options" tab and of Tools >
// "Maintain Global Options...". Each runs its dialog or question, changes the
// catalog, sets the window's reload stage and re-activates it.
namespace storemill::ui {

class MainWindow;

// "&Edit" of option slot 0..5: the slot's option values in the Item Options dialog.
void EditItemOptionCommand(MainWindow& window, int slot);
// "Add New Option": one of the global options the item does not use yet, with its values.
void AddItemOptionCommand(MainWindow& window);
// "&Delete" of option slot 0..5: removes that option from the current item, once confirmed.
void DeleteItemOptionCommand(MainWindow& window, int slot);
// "Maintain Global Options": the Product Options dialog.
void MaintainGlobalOptionsCommand(MainWindow& window);

} // namespace storemill::ui
