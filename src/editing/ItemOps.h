#pragma once

#include "shell/Result.h"
#include "shell/Text.h"
#include "store/CatalogDocument.h"

#include <QString>

#include <optional>
#include <vector>

// The Item commands: add, delete, rename, copy, move and find. Each changes
// the catalog in one transaction through the document and answers where the
// browser goes next; refusals come back as failures (or, where the command
// asks questions itself, through the Prompter).
namespace storemill::editing {

// The characters a copied item's name may not carry.
using shell::CheckSpecialCharacters;

// Where the main window goes after a command: the names it selects and the
// stage it reloads from.
struct BrowseTo {
    enum class Stage { Categories, Items };
    Stage stage = Stage::Items;
    QString category;    // with Stage::Categories
    QString subCategory; // with Stage::Categories
    QString item;
};

// A place of the catalog: a category, or one of its sub categories.
struct Place {
    QString category;
    QString subCategory; // "": the category itself
};

// Adds an item named typedName (trimmed) to place, labelled new as the
// preferences say and marked changed. Refuses a name with a character that
// CheckNameCharacters refuses and a name the place already has (in any case).
shell::Result<BrowseTo> AddItem(store::CatalogDocument& document, const Place& place,
                                const QString& typedName);

// Asks whether item is to be deleted; on Yes deletes it with its option
// values. True when it was deleted.
bool DeleteItem(store::CatalogDocument& document, const store::ItemRow& item);

// Renames item, one of the items of place, to typedName (trimmed) and marks
// it changed. Refuses a name with a character that CheckNameCharacters
// refuses and a name another item of the place has (in any case).
// Nothing when the name is the same; nothing is written then.
shell::Result<std::optional<BrowseTo>> RenameItem(store::CatalogDocument& document, const Place& place,
                                                  const store::ItemRow& item, const QString& typedName);

// Copies item to place under a name asked for through the Prompter (default
// "Copy Of " + its name), asking again after a refused name: every field,
// the photo and the option values go with it; the copy's pages and image are
// not marked for writing yet. Nothing when the merchant gave no name.
std::optional<BrowseTo> CopyItem(store::CatalogDocument& document, const store::ItemRow& item,
                                 const Place& to);

// Moves item, or with all every item of from, to another place, marking each
// changed. Nothing when to is from.
std::optional<BrowseTo> MoveItems(store::CatalogDocument& document, const store::ItemRow& item,
                                  const Place& from, const Place& to, bool all);

// True when name matches pattern, both compared in lower case: "?" stands
// for one character, "#" for one digit, "*" for any run of characters.
bool MatchesWildcards(const QString& name, const QString& pattern);

// A search for items by name that goes on from its last match: over the
// items of one place in the item order, or over all items by name. The set
// of items is read when the search starts.
class ItemSearch {
public:
    // Starts a search for names holding text (trimmed) anywhere; scope
    // empty: the whole catalog.
    void Start(store::CatalogDocument& document, const QString& text, const std::optional<Place>& scope);
    // The next item that matches, after the last one found; nothing when no
    // further item does.
    std::optional<BrowseTo> Next();
    bool IsOpen() const { return m_open; }
    // The trimmed text of the search under way.
    QString Text() const { return m_text; }
    void Close();

private:
    struct Entry {
        QString category, subCategory, name;
    };
    std::vector<Entry> m_entries;
    std::size_t m_position = 0;
    QString m_pattern;
    QString m_text;
    bool m_open = false;
};

// What a search says when it finds nothing (more).
shell::Failure NoMatchMessage(bool afterMatch);

} // namespace storemill::editing
