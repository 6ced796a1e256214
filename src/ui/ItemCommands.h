#pragma once

// The Item commands of the main window's menus, toolbar and buttons. Each
// saves the current item first, runs its dialog or question and the
// operation, then has the window select what changed and reload.
namespace storemill::ui {

class MainWindow;

// Item > "&Add..." and the "Add" button: Form2.
void AddItemCommand(MainWindow& window);
// Item > "&Delete" and the "  Delete" button: asks, then deletes the current item.
void DeleteItemCommand(MainWindow& window);
// Item > "&Rename...": the rename dialog over the current item's name.
void RenameItemCommand(MainWindow& window);
// Item > "&Copy Item": frmMove in copy mode, then the new item's name.
void CopyItemCommand(MainWindow& window);
// Item > "&Move Item(s)..." and the toolbar's " Move Item(s) ": frmMove.
void MoveItemsCommand(MainWindow& window);
// Item > "Find..." and the toolbar's " Find Item ": frmSearch, beside the window.
void FindItemCommand(MainWindow& window);

} // namespace storemill::ui
