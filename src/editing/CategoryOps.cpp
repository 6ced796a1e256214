/*
 * Adds, renames, deletes and edits the properties of a catalog's categories and sub categories.
 * Adding and renaming first check the trimmed name: its characters, then clashes found
 * case-insensitively in the document's row lists. Each change runs all of its SQL inside a single
 * document.Change call, together with a ChangeEvent that describes it. SQL matches names through
 * NameIs with the store's collation, while the in-memory checks use SameName.
 */
#include "CategoryOps.h"

#include "ItemFields.h"
#include "Names.h"

#include "store/Database.h"
#include "store/PreferenceFields.h"

#include <QVariantList>

namespace storemill::editing {

namespace {

using store::ChangeEvent;
using store::ChangeKind;
using store::Entity;

// Names compare as the merchant reads them: without regard to letter case.
bool SameName(const QString& a, const QString& b) {
    // For example, "Books " and "books" count as the same name.
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// A condition matching a name field against a bound name, as every catalog
// query matches names.
QString NameIs(const char* field) {
    // NameIs("Category") gives "[Category] = ? COLLATE " followed by the collation name.
    // Parameters bind in order, so InSubCategory takes the category first and the sub category
    // second.
    return QStringLiteral("[%1] = ? COLLATE %2")
        .arg(QLatin1String(field), QLatin1String(store::kNameMatchCollation));
}

// The condition on [products] (and [sub categories]) that selects the rows of
// one category, or of one of its sub categories.
QString InCategory() {
    return NameIs("Category");
}
QString InSubCategory() {
    return NameIs("Category") + QStringLiteral(" AND ") + NameIs("Sub Category");
}

// Deletes the items matching where, together with their option values,
// which belong to the items by counter.
void DeleteItemsWhere(store::Database& db, const QString& where, const QVariantList& params) {
    // Option values are deleted first because the subquery finds them through their Products rows;
    // deleting the products first would leave their option values behind.
    db.Execute(QStringLiteral("DELETE FROM [Options - Product] WHERE [Product ID] IN "
                              "(SELECT [Counter] FROM [Products] WHERE ") +
                   where + u')',
               params);
    db.Execute(QStringLiteral("DELETE FROM [Products] WHERE ") + where, params);
}

ChangeEvent Event(ChangeKind kind, Entity entity, const QString& category, const QString& name,
                  const QString& oldName = QString()) {
    ChangeEvent event;
    event.kind = kind;
    event.entity = entity;
    event.category = category;
    // Only sub category events fill subCategory; for those events, category holds the parent and
    // name holds the sub category.
    event.subCategory = entity == Entity::SubCategory ? name : QString();
    event.name = name;
    event.oldName = oldName;
    return event;
}

shell::Failure Refusal(const char* message, const char* title = "") {
    return shell::Failure{QString::fromUtf8(message), QString::fromUtf8(title), shell::Icon::Warning};
}

shell::Failure SubCategoryExistsIn(const QString& category) {
    return shell::Failure{QStringLiteral("That sub category already exists in the category ") + category +
                              QStringLiteral(". Please enter a unique sub category name."),
                          QString(), shell::Icon::Warning};
}

// The except argument lets a rename ignore the row being renamed; an empty except excludes no row.
bool HasCategory(store::CatalogDocument& document, const QString& name, const QString& except = QString()) {
    for (const store::CategoryRow& row : document.Categories()) {
        if (SameName(row.name, name) && (except.isEmpty() || !SameName(row.name, except)))
            return true;
    }
    return false;
}

bool HasSubCategory(store::CatalogDocument& document, const QString& category, const QString& name,
                    const QString& except = QString()) {
    for (const store::SubCategoryRow& row : document.SubCategoriesOf(category)) {
        if (SameName(row.name, name) && (except.isEmpty() || !SameName(row.name, except)))
            return true;
    }
    return false;
}

// The texts as the catalog keeps them: trimmed, lines ending in CR LF; an
// empty welcome message is none, so the page shows no empty block for it.
QString DescriptionValue(const QString& description) {
    return WithCrLf(description.trimmed());
}
QVariant WelcomeValue(const QString& welcome) {
    const QString trimmed = welcome.trimmed();
    // A welcome of only blanks becomes a null value, meaning the catalog stores no welcome.
    return trimmed.isEmpty() ? QVariant() : QVariant(WithCrLf(trimmed));
}

} // namespace

shell::Status AddCategory(store::CatalogDocument& document, const QString& name) {
    const QString n = name.trimmed();
    if (!CheckNameCharacters(n))
        return IllegalCharactersOnAdd();
    if (HasCategory(document, n))
        return Refusal("That category name already exists, please select a unique name.");
    // Label As New takes the preference's value at the moment of adding, for both categories and
    // sub categories.
    const bool labelAsNew = document.Prefs().Bool(store::Pref::PreferencesAutoLabelAsNew);
    document.Change(
        [&](store::Database& db) {
            db.InsertRow(
                QStringLiteral("Categories"),
                store::Row{{QStringLiteral("Category"), n}, {QStringLiteral("Label As New"), labelAsNew}});
        },
        {Event(ChangeKind::Added, Entity::Category, n, n)});
    return shell::Done();
}

shell::Status AddSubCategory(store::CatalogDocument& document, const QString& category, const QString& name) {
    const QString n = name.trimmed();
    if (!CheckNameCharacters(n))
        return IllegalCharactersOnAdd();
    // The list is read before the insert so that its emptiness shows whether this is the
    // category's first sub category.
    const std::vector<store::SubCategoryRow> existing = document.SubCategoriesOf(category);
    for (const store::SubCategoryRow& row : existing) {
        if (SameName(row.name, n))
            return SubCategoryExistsIn(category);
    }
    const bool labelAsNew = document.Prefs().Bool(store::Pref::PreferencesAutoLabelAsNew);
    document.Change(
        [&](store::Database& db) {
            db.InsertRow(QStringLiteral("Sub Categories"),
                         store::Row{{QStringLiteral("Category"), category},
                                    {QStringLiteral("Sub Category"), n},
                                    {QStringLiteral("Label As New"), labelAsNew}});
            // Items of a category without sub categories hang under the
            // category itself; its first sub category takes them all in.
            if (existing.empty())
                db.Execute(QStringLiteral("UPDATE [Products] SET [Sub Category] = ? WHERE ") + InCategory(),
                           {n, category});
        },
        {Event(ChangeKind::Added, Entity::SubCategory, category, n)});
    return shell::Done();
}

shell::Status RenameCategory(store::CatalogDocument& document, const QString& current, const QString& name) {
    const QString n = name.trimmed();
    if (!CheckNameCharacters(n))
        return IllegalCharactersOnRename();
    // The comparison is exact, so a change of letter case only, such as "Books" to "BOOKS", goes
    // on to HasCategory. There, except drops the row being renamed, so no clash is found and the
    // rename is stored.
    if (n == current)
        return shell::Done();
    if (HasCategory(document, n, current))
        return Refusal("That category already exists. Please enter a unique name for this category.",
                       "Invalid Name");
    document.Change(
        [&](store::Database& db) {
            // All three tables carry the category name, so all three are updated in the same
            // change; skipping one would leave rows under the old name.
            for (const char* table : {"Categories", "Sub Categories", "Products"})
                db.Execute(QStringLiteral("UPDATE [%1] SET [Category] = ? WHERE ").arg(QLatin1String(table)) +
                               InCategory(),
                           {n, current});
        },
        {Event(ChangeKind::Renamed, Entity::Category, n, n, current)});
    return shell::Done();
}

shell::Status RenameSubCategory(store::CatalogDocument& document, const QString& category,
                                const QString& current, const QString& name) {
    const QString n = name.trimmed();
    if (!CheckNameCharacters(n))
        return IllegalCharactersOnRename();
    if (n == current)
        return shell::Done();
    if (HasSubCategory(document, category, n, current))
        return Refusal("That sub category already exists. Please enter a unique name for this sub category.",
                       "Invalid Name");
    document.Change(
        [&](store::Database& db) {
            // Parameters follow the SQL: the new name for SET, then the category and the current
            // name for InSubCategory.
            db.Execute(QStringLiteral("UPDATE [Sub Categories] SET [Sub Category] = ? WHERE ") +
                           InSubCategory(),
                       {n, category, current});
            // The item pages name their sub category.
            db.Execute(QStringLiteral("UPDATE [Products] SET [Sub Category] = ?, [changed] = ? WHERE ") +
                           InSubCategory(),
                       {n, true, category, current});
        },
        {Event(ChangeKind::Renamed, Entity::SubCategory, category, n, current)});
    return shell::Done();
}

void DeleteCategory(store::CatalogDocument& document, const QString& category) {
    document.Change(
        [&](store::Database& db) {
            // Items and their option values go first, then the sub categories, then the category
            // row; each step matches the name through the same collation.
            DeleteItemsWhere(db, InCategory(), {category});
            db.Execute(QStringLiteral("DELETE FROM [Sub Categories] WHERE ") + InCategory(), {category});
            db.Execute(QStringLiteral("DELETE FROM [Categories] WHERE ") + InCategory(), {category});
        },
        {Event(ChangeKind::Removed, Entity::Category, category, category)});
}

void DeleteSubCategory(store::CatalogDocument& document, const QString& category,
                       const QString& subCategory) {
    document.Change(
        [&](store::Database& db) {
            // Only the items of this sub category are deleted; the category row and its other sub
            // categories stay.
            DeleteItemsWhere(db, InSubCategory(), {category, subCategory});
            db.Execute(QStringLiteral("DELETE FROM [Sub Categories] WHERE ") + InSubCategory(),
                       {category, subCategory});
        },
        {Event(ChangeKind::Removed, Entity::SubCategory, category, subCategory)});
}

CategoryProperties PropertiesOf(const store::CategoryRow& row) {
    // A missing welcome becomes an empty text. WelcomeValue turns an empty text back into no
    // welcome when the properties are saved.
    return CategoryProperties{row.description, row.welcome.value_or(QString()), row.disabled, row.labelAsNew};
}

CategoryProperties PropertiesOf(const store::SubCategoryRow& row) {
    return CategoryProperties{row.description, row.welcome.value_or(QString()), row.disabled, row.labelAsNew};
}

// Every properties form is accepted.
std::optional<shell::Failure> Validate(const CategoryProperties&) {
    return std::nullopt;
}

std::optional<store::CategoryRow> FindCategory(store::CatalogDocument& document, const QString& category) {
    // Returns the first row whose name matches case-insensitively, or nothing when no row matches.
    for (store::CategoryRow& row : document.Categories()) {
        if (SameName(row.name, category))
            return std::move(row);
    }
    return std::nullopt;
}

std::optional<store::SubCategoryRow> FindSubCategory(store::CatalogDocument& document,
                                                     const QString& category, const QString& subCategory) {
    for (store::SubCategoryRow& row : document.SubCategoriesOf(category)) {
        if (SameName(row.name, subCategory))
            return std::move(row);
    }
    return std::nullopt;
}

void SetCategoryProperties(store::CatalogDocument& document, const QString& category,
                           const CategoryProperties& properties) {
    document.Change(
        [&](store::Database& db) {
            // The description is stored trimmed with CR LF line ends, and the welcome is stored
            // through WelcomeValue; the category name is bound last, for InCategory.
            db.Execute(
                QStringLiteral("UPDATE [Categories] SET [Description] = ?, [Welcome] = ?, [Disabled] = ?, "
                               "[Label As New] = ? WHERE ") +
                    InCategory(),
                {DescriptionValue(properties.description), WelcomeValue(properties.welcome),
                 properties.disabled, properties.labelAsNew, category});
        },
        {Event(ChangeKind::Changed, Entity::Category, category, category)});
}

void SetSubCategoryProperties(store::CatalogDocument& document, const QString& category,
                              const QString& subCategory, const CategoryProperties& properties) {
    document.Change(
        [&](store::Database& db) {
            // The sub category update binds the category and the sub category last, in the order
            // InSubCategory expects.
            db.Execute(QStringLiteral("UPDATE [Sub Categories] SET [Description] = ?, [Welcome] = ?, "
                                      "[Disabled] = ?, [Label As New] = ? WHERE ") +
                           InSubCategory(),
                       {DescriptionValue(properties.description), WelcomeValue(properties.welcome),
                        properties.disabled, properties.labelAsNew, category, subCategory});
        },
        {Event(ChangeKind::Changed, Entity::SubCategory, category, subCategory)});
}

} // namespace storemill::editing
