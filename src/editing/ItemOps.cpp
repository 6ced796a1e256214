/*
 * Carries out the item commands against the catalog. Each command checks the name or asks the
 * merchant, then writes inside a single document.Change call with the ChangeEvents that announce
 * it, and returns a BrowseTo naming what to select next. Name clashes are found by reading the
 * place's item list and comparing trimmed names without regard to case. ItemSearch takes a
 * snapshot of the names at Start, and each Next walks on from the last match using
 * MatchesWildcards.
 */
#include "ItemOps.h"

#include "Names.h"

#include "shell/Prompter.h"
#include "store/PreferenceFields.h"

#include <QStringList>
#include <QVariantList>

namespace storemill::editing {

namespace {

using store::ChangeEvent;
using store::ChangeKind;
using store::Entity;

// Message texts break their lines with CR LF.
const QString kCrLf = QStringLiteral("\r\n");

shell::Failure IllegalItemName(const QString& characters) {
    // The characters argument is only the text shown in the message; the caller's check decides
    // which characters are refused.
    return {QStringLiteral("Item names may not contain the following special characters: ") + kCrLf + kCrLf +
                characters + kCrLf + kCrLf +
                QStringLiteral("Please remove these special characters from the item name."),
            QStringLiteral("Illegal Characters"), shell::Icon::Warning};
}

// Item names compare without regard to case, after trimming.
bool SameName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// An item outside any sub category holds Null there.
QVariant SubCategoryValue(const QString& subCategory) {
    // An empty sub category name is written as Null rather than as "".
    return subCategory.isEmpty() ? QVariant() : QVariant(subCategory);
}

ChangeEvent ItemEvent(ChangeKind kind, qint64 id, const QString& category, const QString& subCategory,
                      const QString& name) {
    ChangeEvent event;
    event.kind = kind;
    event.entity = Entity::Item;
    event.id = id;
    event.category = category;
    event.subCategory = subCategory;
    event.name = name;
    return event;
}

// Whether an item of place other than except has that name.
bool PlaceHasItemNamed(store::CatalogDocument& document, const Place& place, const QString& name,
                       qint64 except = 0) {
    // The place's items are read on every call, so each check sees the rows as they stand now.
    for (const store::ItemRow& row : document.ItemListOf(place.category, place.subCategory)) {
        // Setting except to an item's counter skips that item, so renaming "Shirt" to "shirt" is
        // not a clash with itself.
        if (row.counter != except && SameName(row.name, name))
            return true;
    }
    return false;
}

// The table's columns, quoted, without the given ones.
QStringList ColumnsExcept(store::Database& db, const QString& table, const QStringList& left) {
    QStringList columns;
    // The test ignores case, so leaving out "counter" also drops a column named "Counter".
    for (const QString& column : db.ColumnNames(table)) {
        if (!left.contains(column, Qt::CaseInsensitive))
            columns << store::QuoteName(column);
    }
    return columns;
}

} // namespace

shell::Result<BrowseTo> AddItem(store::CatalogDocument& document, const Place& place,
                                const QString& typedName) {
    const QString name = typedName.trimmed();
    if (!CheckNameCharacters(name))
        return IllegalItemName(QStringLiteral("<   >   \"  | "));
    // This check runs before anything is written, so a duplicate name leaves the catalog
    // unchanged.
    if (PlaceHasItemNamed(document, place, name))
        return shell::Failure{QStringLiteral("That product name already exists in this category, ") + kCrLf +
                                  QStringLiteral("please select a different name."),
                              QStringLiteral("Already exists..."), shell::Icon::Stop};
    const bool labelAsNew = document.Prefs().Bool(store::Pref::PreferencesAutoLabelAsNew);
    // The document reads the events once the work is done, when the new
    // counter is known.
    std::vector<ChangeEvent> events{ItemEvent(ChangeKind::Added, 0, place.category, place.subCategory, name)};
    document.Change(
        [&](store::Database& db) {
            // The events vector is captured by reference, so storing the new row's id here fills
            // in the Added event that the document announces after the work.
            events.front().id =
                db.InsertRow(QStringLiteral("products"),
                             store::Row{{QStringLiteral("Product Name"), name},
                                        {QStringLiteral("Category"), place.category},
                                        {QStringLiteral("Sub Category"), SubCategoryValue(place.subCategory)},
                                        {QStringLiteral("Label As New"), labelAsNew},
                                        {QStringLiteral("changed"), true}});
        },
        events);
    // Only the item name is set; category and sub category stay empty for Stage::Items.
    return BrowseTo{BrowseTo::Stage::Items, {}, {}, name};
}

bool DeleteItem(store::CatalogDocument& document, const store::ItemRow& item) {
    const shell::Answer answer = shell::AskQuestion(
        QStringLiteral("You are about to permanently delete this item. Are you sure you want to do this?"),
        QStringLiteral("Delete Item?"), shell::Buttons::YesNo, shell::Icon::Stop, shell::Answer::No);
    // Any answer but Yes leaves the item in place; the box offers No as its default.
    if (answer != shell::Answer::Yes)
        return false;
    document.Change(
        [&](store::Database& db) {
            // Its option values would be left over with nothing to refer to.
            db.Execute(QStringLiteral("DELETE FROM [options - product] WHERE [product id] = ?"),
                       {item.counter});
            // Both deletes run in the same change, so the option values go only when the item goes
            // too.
            db.Execute(QStringLiteral("DELETE FROM [products] WHERE [Counter] = ?"), {item.counter});
        },
        {ItemEvent(ChangeKind::Removed, item.counter, item.category, item.subCategory, item.name)});
    return true;
}

shell::Result<std::optional<BrowseTo>> RenameItem(store::CatalogDocument& document, const Place& place,
                                                  const store::ItemRow& item, const QString& typedName) {
    const QString name = typedName.trimmed();
    if (!CheckNameCharacters(name))
        return IllegalCharactersOnRename();
    // This comparison is case-sensitive, so a change of letter case alone still goes on to be
    // written.
    if (name == item.name.trimmed())
        return std::optional<BrowseTo>();
    if (PlaceHasItemNamed(document, place, name, item.counter))
        return shell::Failure{
            QStringLiteral("That product name already exists in the current category. Please "
                           "enter a unique name for this product."),
            QStringLiteral("Invalid Name"), shell::Icon::Warning};
    // The event carries the new name, and oldName keeps the one being replaced.
    ChangeEvent renamed = ItemEvent(ChangeKind::Renamed, item.counter, item.category, item.subCategory, name);
    renamed.oldName = item.name;
    document.Change(
        [&](store::Database& db) {
            db.Execute(QStringLiteral(
                           "UPDATE [products] SET [Product Name] = ?, [changed] = -1 WHERE [Counter] = ?"),
                       {name, item.counter});
        },
        {renamed});
    return std::optional<BrowseTo>(BrowseTo{BrowseTo::Stage::Items, {}, {}, name});
}

std::optional<BrowseTo> CopyItem(store::CatalogDocument& document, const store::ItemRow& item,
                                 const Place& to) {
    QString name;
    // Asks again until a name passes both checks or the merchant gives none.
    for (;;) {
        const std::optional<QString> answer = shell::Prompt().AskText(
            QStringLiteral("Please enter the name of this new item"), QStringLiteral("Enter Item Name"),
            QStringLiteral("Copy Of ") + item.name);
        // A cancelled prompt or a blank answer ends the copy with nothing written.
        if (!answer || answer->trimmed().isEmpty())
            return std::nullopt;
        name = answer->trimmed();
        // The copy checks names with CheckSpecialCharacters, and its message lists a longer set of
        // characters than AddItem's.
        if (!CheckSpecialCharacters(name)) {
            shell::ShowFailure(IllegalItemName(QStringLiteral("<   >   '   \\   /   \"  | | ")));
            continue;
        }
        // Clashes are checked in the destination place, not in the place the item comes from.
        if (PlaceHasItemNamed(document, to, name)) {
            shell::ShowMessage(QStringLiteral("An item by that name already exists in that category, plese "
                                              "specifiy a unique name for this item"),
                               QStringLiteral("Item already exists"), shell::Icon::Warning);
            continue;
        }
        break;
    }

    // The destination names are trimmed before they are written and announced.
    const QString category = to.category.trimmed();
    const QString subCategory = to.subCategory.trimmed();
    std::vector<ChangeEvent> events{ItemEvent(ChangeKind::Added, 0, category, subCategory, name)};
    document.Change(
        [&](store::Database& db) {
            // Every field but the identity, the name, the place and the two
            // change flags, which start as a new row's do.
            const QString products = QStringLiteral("products");
            // The column list comes from the table itself, so every column not named here is
            // copied, whatever the table holds.
            const QStringList kept = ColumnsExcept(
                db, products,
                {QStringLiteral("Counter"), QStringLiteral("Product Name"), QStringLiteral("Category"),
                 QStringLiteral("Sub Category"), QStringLiteral("changed"), QStringLiteral("Image Changed")});
            // A single INSERT ... SELECT copies the source row. The first three placeholders give
            // the new name and place, and the fourth picks the source row by Counter.
            db.Execute(
                QStringLiteral("INSERT INTO [products] ([Product Name], [Category], [Sub Category], ") +
                    kept.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ?, ?, ?, ") +
                    kept.join(QStringLiteral(", ")) + QStringLiteral(" FROM [products] WHERE [Counter] = ?"),
                {name, category, SubCategoryValue(subCategory), item.counter});
            // last_insert_rowid gives the Counter of the row just inserted; both the event and the
            // copied option rows need it.
            const qint64 counter =
                db.QueryFirst({QStringLiteral("SELECT last_insert_rowid() AS [Counter]"), {}})
                    ->Int(QStringLiteral("Counter"));
            events.front().id = counter;
            // The option rows keep every column except Product ID, which takes the new counter.
            const QStringList values =
                ColumnsExcept(db, QStringLiteral("options - product"), {QStringLiteral("Product ID")});
            // ORDER BY rowid inserts the copied option rows in the same order as the source's
            // rows.
            db.Execute(QStringLiteral("INSERT INTO [options - product] ([Product ID], ") +
                           values.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ?, ") +
                           values.join(QStringLiteral(", ")) +
                           QStringLiteral(" FROM [options - product] WHERE [Product ID] = ? ORDER BY rowid"),
                       {counter, item.counter});
        },
        events);
    // Stage Categories with the destination names, so the browser reloads and selects the copy in
    // its new place.
    return BrowseTo{BrowseTo::Stage::Categories, category, subCategory, name};
}

std::optional<BrowseTo> MoveItems(store::CatalogDocument& document, const store::ItemRow& item,
                                  const Place& from, const Place& to, bool all) {
    // The names are compared exactly, so a move that differs only in letter case still goes ahead.
    if (to.category == from.category && to.subCategory == from.subCategory)
        return std::nullopt;
    std::vector<store::ItemRow> moving;
    // The list is read before the change, so the items moved are those in from at this moment.
    if (all)
        moving = document.ItemListOf(from.category, from.subCategory);
    else
        moving.push_back(item);
    std::vector<ChangeEvent> events;
    // Each event names the destination place, not the place the item leaves.
    for (const store::ItemRow& row : moving)
        events.push_back(ItemEvent(ChangeKind::Changed, row.counter, to.category, to.subCategory, row.name));
    document.Change(
        [&](store::Database& db) {
            // One UPDATE per item, all inside the same change.
            for (const store::ItemRow& row : moving)
                db.Execute(QStringLiteral("UPDATE [products] SET [Category] = ?, [Sub Category] = ?, "
                                          "[changed] = -1 WHERE [Counter] = ?"),
                           {to.category, SubCategoryValue(to.subCategory), row.counter});
        },
        events);
    return BrowseTo{BrowseTo::Stage::Categories, to.category, to.subCategory, item.name};
}

bool MatchesWildcards(const QString& name, const QString& pattern) {
    // Lowering both strings makes the match ignore case.
    const QString text = name.toLower();
    const QString wild = pattern.toLower();
    qsizetype t = 0, p = 0;
    // starAt is the pattern position of the last star seen (-1 while there is none); resumeAt is
    // the text position where that star's run currently ends.
    qsizetype starAt = -1, resumeAt = 0;
    const auto fits = [&](QChar w, QChar c) {
        if (w == u'?')
            return true;
        if (w == u'#')
            return c >= u'0' && c <= u'9';
        return w == c;
    };
    // Worked trace, "ab1" against "*#": the star is taken, then '#' fails on 'a' and on 'b', each
    // time letting the star take one more character. It then matches '1', the pattern is used up,
    // and the result is true.
    while (t < text.size()) {
        if (p < wild.size() && wild[p] == u'*') {
            starAt = p++;
            resumeAt = t;
        } else if (p < wild.size() && fits(wild[p], text[t])) {
            ++p;
            ++t;
        } else if (starAt >= 0) {
            // Let the last star take one more character and try again.
            p = starAt + 1;
            t = ++resumeAt;
        } else {
            // Without an earlier star, the first mismatch decides the result.
            return false;
        }
    }
    // Trailing stars match the empty rest of the text, so "ab" matches "ab*".
    while (p < wild.size() && wild[p] == u'*')
        ++p;
    return p == wild.size();
}

void ItemSearch::Start(store::CatalogDocument& document, const QString& text,
                       const std::optional<Place>& scope) {
    // Close clears the entries and the position, so every search starts from the first item.
    Close();
    m_text = text.trimmed();
    // Wrapping the text in stars finds it anywhere in a name. '?', '#' and '*' typed by the
    // merchant still act as wildcards, and empty text matches every item.
    m_pattern = QStringLiteral("*") + m_text + QStringLiteral("*");
    const std::vector<store::ItemRow> rows =
        scope ? document.ItemListOf(scope->category, scope->subCategory) : std::vector<store::ItemRow>();
    if (scope) {
        for (const store::ItemRow& row : rows)
            m_entries.push_back({row.category, row.subCategory, row.name});
    } else {
        // Without a scope, the entries come from AllItemsByName in the order that query returns.
        for (const store::Row& row : document.Db().Query(store::AllItemsByName()))
            m_entries.push_back({row.Text(QStringLiteral("Category")),
                                 row.Text(QStringLiteral("Sub Category")),
                                 row.Text(QStringLiteral("Product Name"))});
    }
    m_open = true;
}

std::optional<BrowseTo> ItemSearch::Next() {
    while (m_position < m_entries.size()) {
        // The position moves past every entry checked, so the next call starts just after the last
        // match.
        const Entry& entry = m_entries[m_position++];
        if (MatchesWildcards(entry.name, m_pattern))
            return BrowseTo{BrowseTo::Stage::Categories, entry.category, entry.subCategory, entry.name};
    }
    // Once the end is reached, later calls also return nothing until Start runs again.
    return std::nullopt;
}

void ItemSearch::Close() {
    m_entries.clear();
    m_position = 0;
    m_open = false;
}

shell::Failure NoMatchMessage(bool afterMatch) {
    // The caption is empty; afterMatch picks the "No more" wording once an earlier match has been
    // shown.
    return {afterMatch ? QStringLiteral("No more matching item names were found.")
                       : QStringLiteral("No matching item names were found."),
            QString(), shell::Icon::Information};
}

} // namespace storemill::editing
