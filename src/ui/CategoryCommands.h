#pragma once

// The Category and Sub Category commands of the main window (menus, list
// right-click menus and double-clicks). Each saves the current item, asks
// what it needs, changes the catalog, sets the names the window selects and
// the stage it reloads from, and re-activates the window.
namespace storemill::ui {

class MainWindow;

// Category > Add...; also started for a newly created catalog.
void AddCategoryCommand(MainWindow& window);
// Sub Category > Add...: a sub category of the selected category.
void AddSubCategoryCommand(MainWindow& window);
void RenameCategoryCommand(MainWindow& window);
void RenameSubCategoryCommand(MainWindow& window);
// Asks first; deletes the selected category with its sub categories and items.
void DeleteCategoryCommand(MainWindow& window);
// Asks first; deletes the selected sub category with its items.
void DeleteSubCategoryCommand(MainWindow& window);
// Category > Properties... and a double-click on the category list.
void CategoryPropertiesCommand(MainWindow& window);
// Sub Category > Properties and a double-click on the sub category list.
void SubCategoryPropertiesCommand(MainWindow& window);

} // namespace storemill::ui
