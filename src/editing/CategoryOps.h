#pragma once

#include "shell/Result.h"
#include "store/CatalogDocument.h"
#include "store/Rows.h"

#include <QString>

#include <optional>

// Adding, renaming, deleting and describing categories and sub categories.
// Sub categories and items belong to their category (and items to their sub
// category) by name, so renames and deletions carry over to those rows, in
// the same transaction. Names are trimmed, unique without regard to case
// (sub categories within their category) and checked with
// CheckNameCharacters; a refusal comes back as the warning to show.
namespace storemill::editing {

// Adds a category named name (trimmed), new when the catalog labels new
// categories so.
shell::Status AddCategory(store::CatalogDocument& document, const QString& name);
// Adds a sub category to category. The first sub category of a category
// takes in all of the category's items.
shell::Status AddSubCategory(store::CatalogDocument& document, const QString& category, const QString& name);

// Renames category current to name, which may differ from it in letter case
// only; its sub categories and items follow. A name equal to current writes
// nothing.
shell::Status RenameCategory(store::CatalogDocument& document, const QString& current, const QString& name);
// Renames sub category current of category; its items follow and are marked
// changed.
shell::Status RenameSubCategory(store::CatalogDocument& document, const QString& category,
                                const QString& current, const QString& name);

// Deletes the category with its sub categories, its items and their options.
void DeleteCategory(store::CatalogDocument& document, const QString& category);
// Deletes the sub category of category with its items and their options.
void DeleteSubCategory(store::CatalogDocument& document, const QString& category, const QString& subCategory);

// What the properties dialog edits of a category or sub category.
struct CategoryProperties {
    QString description;
    QString welcome;
    bool disabled = false;
    bool labelAsNew = false;
};
CategoryProperties PropertiesOf(const store::CategoryRow& row);
CategoryProperties PropertiesOf(const store::SubCategoryRow& row);
// Any text is a valid description or welcome message.
std::optional<shell::Failure> Validate(const CategoryProperties& properties);

// The rows by name; nothing when there is no such row.
std::optional<store::CategoryRow> FindCategory(store::CatalogDocument& document, const QString& category);
std::optional<store::SubCategoryRow> FindSubCategory(store::CatalogDocument& document,
                                                     const QString& category, const QString& subCategory);

// Writes the properties (texts trimmed; an empty welcome message is none).
void SetCategoryProperties(store::CatalogDocument& document, const QString& category,
                           const CategoryProperties& properties);
void SetSubCategoryProperties(store::CatalogDocument& document, const QString& category,
                              const QString& subCategory, const CategoryProperties& properties);

} // namespace storemill::editing
