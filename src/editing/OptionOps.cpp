/*
 * Edits item options in the catalog database: it parses the values typed for one item's option,
 * lists global and per-item option names, and writes adds, renames and deletes. Rows are matched
 * by option name through kOptionIs, so every query compares names by the catalog's collation
 * rather than byte for byte. Each write runs inside one document.Change together with the change
 * event it raises. Any write that alters what an item page shows also sets that item's [changed]
 * flag. Add and rename check characters and duplicates first and return a Failure without touching
 * the database when a check fails.
 */
#include "OptionOps.h"

#include "ItemFields.h"
#include "Names.h"

#include "store/Queries.h"

#include <QRegularExpression>

namespace storemill::editing {

namespace {

const QString kIllegalTitle = QStringLiteral("Illegal Characters");
const QString kDeleteTitle = QStringLiteral("Delete Option?");

// Rows of one option are found by its name as the catalog matches names.
const QString kOptionIs = QStringLiteral("[Option] = ? COLLATE ") + QLatin1String(store::kNameMatchCollation);

// ParseOptionValues appends the refused lines below this text, after a blank line, so the warning
// shows exactly which lines to correct.
QString IllegalCharactersInValues() {
    return QStringLiteral("Options may not contain the following special characters: \r\n\r\n"
                          "<   >   '   \"  | \r\n\r\n"
                          "Please remove these special characters from all option names.");
}

// "3", "3 and 5", "3, 5 and 8".
QString LineNumbers(const QList<int>& numbers) {
    // Each number after the first gets a separator: " and " before the last and ", " otherwise.
    // For {3, 5, 8}, i = 1 adds ", " and i = 2 adds " and ", giving "3, 5 and 8". An empty list
    // gives an empty string.
    QString text;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i > 0)
            text += i + 1 == numbers.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        text += QString::number(numbers[i]);
    }
    return text;
}

// Each stored name is trimmed and lowered before comparing, but name itself is only lowered, so
// callers pass it already trimmed.
bool ContainsName(const QStringList& names, const QString& name) {
    for (const QString& existing : names) {
        if (existing.trimmed().toLower() == name.toLower())
            return true;
    }
    return false;
}

void MarkItemChanged(store::Database& db, qint64 itemId) {
    db.Execute(QStringLiteral("UPDATE [Products] SET [changed] = ? WHERE [Counter] = ?"), {true, itemId});
}

// Marks every item that has values of option changed: its page shows them.
void MarkItemsUsingChanged(store::Database& db, const QString& option) {
    // This must run while the option's rows still carry the name being matched. Callers mark items
    // before they rename or delete those rows, or the subquery would find no items.
    db.Execute(QStringLiteral("UPDATE [Products] SET [changed] = ? WHERE [Counter] IN "
                              "(SELECT [Product ID] FROM [Options - Product] WHERE ") +
                   kOptionIs + u')',
               {true, option});
}

// An itemId of 0 and an empty oldName are the defaults for events about the global option rather
// than one item.
store::ChangeEvent OptionEvent(store::ChangeKind kind, const QString& name, qint64 itemId = 0,
                               const QString& oldName = QString()) {
    store::ChangeEvent event;
    event.kind = kind;
    event.entity = store::Entity::Option;
    event.id = itemId;
    event.name = name;
    event.oldName = oldName;
    return event;
}

} // namespace

shell::Result<std::vector<OptionValue>> ParseOptionValues(const QString& text) {
    // All three line-break forms split the text, so pasted text counts its lines the same
    // whichever breaks it uses.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    qsizetype first = 0;
    qsizetype last = lines.size() - 1;
    while (first < last && lines[first].trimmed().isEmpty())
        ++first;
    while (last > first && lines[last].trimmed().isEmpty())
        --last;

    std::vector<OptionValue> values;
    QList<int> illegal, empty;
    QStringList illegalLines;
    for (qsizetype i = first; i <= last; ++i) {
        const QString line = lines[i].trimmed();
        const qsizetype bar = line.indexOf(u'|');
        const QString value = bar < 0 ? line : line.left(bar).trimmed();
        // A line without a bar gets the price "0", so "Blue" alone is kept with no price
        // difference.
        const QString price = bar < 0 ? QStringLiteral("0") : line.mid(bar + 1).trimmed();
        const int number = static_cast<int>(i + 1);
        // Value and price are each checked, so "A | 2 | 3" is refused: its price part "2 | 3"
        // still holds a bar.
        if (!CheckNameCharacters(value) || !CheckNameCharacters(price)) {
            illegal << number;
            illegalLines << QStringLiteral("Line %1: %2").arg(number).arg(line);
        } else if (value.isEmpty() || price.isEmpty()) {
            empty << number;
        } else {
            values.push_back({value, PriceFromText(price)});
        }
    }
    // The first refused line decides which refusal the merchant sees first.
    if (!illegal.isEmpty() && (empty.isEmpty() || illegal.first() < empty.first()))
        return shell::Failure{IllegalCharactersInValues() + QStringLiteral("\r\n\r\n") +
                                  illegalLines.join(QStringLiteral("\r\n")),
                              kIllegalTitle, shell::Icon::Warning};
    if (!empty.isEmpty())
        return shell::Failure{QStringLiteral("Every option entered must contain a valid name, please enter a "
                                             "valid name for option value in line") +
                                  (empty.size() > 1 ? QStringLiteral("s ") : QStringLiteral(" ")) +
                                  LineNumbers(empty) + u'.',
                              kIllegalTitle, shell::Icon::Warning};
    return values;
}

QStringList GlobalOptionNames(store::CatalogDocument& document) {
    QStringList names;
    for (const store::Row& row : document.Db().Query(store::OptionNames()))
        names << row.Text(QStringLiteral("Option"));
    return names;
}

// The item's used names are read first. Each global name is then kept, in global order, when no
// used name matches it ignoring letter case and outer blanks.
QStringList OptionsFreeFor(store::CatalogDocument& document, qint64 itemId) {
    QStringList used;
    for (const store::Row& row : document.Db().Query(store::OptionNamesOfItem(itemId)))
        used << row.Text(QStringLiteral("Option"));
    QStringList free;
    for (const QString& name : GlobalOptionNames(document)) {
        if (!ContainsName(used, name.trimmed()))
            free << name;
    }
    return free;
}

std::vector<OptionValue> ItemOptionValues(store::CatalogDocument& document, qint64 itemId,
                                          const QString& option) {
    std::vector<OptionValue> values;
    for (const store::Row& row :
         document.Db().Query(store::OptionsOfItem(itemId, option, store::OptionRowOrder::Stored)))
        values.push_back(
            {row.Text(QStringLiteral("Option Value")), row.Double(QStringLiteral("Price Difference"))});
    return values;
}

void ReplaceItemOption(store::CatalogDocument& document, qint64 itemId, const QString& option,
                       const std::vector<OptionValue>& values) {
    document.Change(
        [&](store::Database& db) {
            // Deleting and re-inserting inside one Change replaces the rows together. When values
            // is empty, the item is left with no rows of the option, though the event still
            // reports a change.
            db.Execute(QStringLiteral("DELETE FROM [Options - Product] WHERE [Product ID] = ? AND ") +
                           kOptionIs,
                       {itemId, option});
            // Rows are inserted in values' order, which is the stored order ItemOptionValues reads
            // back.
            for (const OptionValue& value : values)
                db.Execute(QStringLiteral("INSERT INTO [Options - Product] ([Product ID], [Option], "
                                          "[Option Value], [Price Difference]) VALUES (?, ?, ?, ?)"),
                           {itemId, option, value.value, value.priceDifference});
            MarkItemChanged(db, itemId);
        },
        {OptionEvent(store::ChangeKind::Changed, option, itemId)});
}

void DeleteItemOption(store::CatalogDocument& document, qint64 itemId, const QString& option) {
    document.Change(
        [&](store::Database& db) {
            db.Execute(QStringLiteral("DELETE FROM [Options - Product] WHERE [Product ID] = ? AND ") +
                           kOptionIs,
                       {itemId, option});
            MarkItemChanged(db, itemId);
        },
        {OptionEvent(store::ChangeKind::Removed, option, itemId)});
}

std::optional<shell::Failure> AddGlobalOption(store::CatalogDocument& document, const QString& name) {
    const QString trimmed = name.trimmed();
    // The character check and the duplicate test both use the trimmed name. So " Size " is stored
    // as "Size", and it is refused when "size" already exists.
    if (!CheckNameCharacters(trimmed))
        return IllegalCharactersOnAdd();
    if (ContainsName(GlobalOptionNames(document), trimmed))
        return shell::Failure{
            QStringLiteral("That option name already exists. Please enter a unique option name."),
            QStringLiteral("Option Already Exits!"), shell::Icon::Warning};
    document.Change(
        [&](store::Database& db) {
            db.Execute(QStringLiteral("INSERT INTO [Options - Available] ([Option]) VALUES (?)"), {trimmed});
        },
        {OptionEvent(store::ChangeKind::Added, trimmed)});
    return std::nullopt;
}

std::optional<shell::Failure> RenameGlobalOption(store::CatalogDocument& document, const QString& from,
                                                 const QString& name) {
    const QString trimmed = name.trimmed();
    if (!CheckNameCharacters(trimmed))
        return IllegalCharactersOnRename();
    // Only an exact match writes nothing. "Size" to "SIZE" goes on as a rename.
    if (trimmed == from)
        return std::nullopt;
    // The option's own entry is dropped from the list first, so a rename that changes only letter
    // case does not clash with itself.
    QStringList others = GlobalOptionNames(document);
    others.removeIf(
        [&](const QString& other) { return other.trimmed().toLower() == from.trimmed().toLower(); });
    if (ContainsName(others, trimmed))
        return shell::Failure{
            QStringLiteral("That option name already exists. Please enter a unique name for "
                           "this option."),
            QStringLiteral("Invalid Name"), shell::Icon::Warning};
    document.Change(
        [&](store::Database& db) {
            db.Execute(QStringLiteral("UPDATE [Options - Available] SET [Option] = ? WHERE ") + kOptionIs,
                       {trimmed, from});
            // Items are marked between the two renames: the marking finds them through the old
            // name, which their option rows still carry at this point.
            MarkItemsUsingChanged(db, from);
            db.Execute(QStringLiteral("UPDATE [Options - Product] SET [Option] = ? WHERE ") + kOptionIs,
                       {trimmed, from});
        },
        {OptionEvent(store::ChangeKind::Renamed, trimmed, 0, from)});
    return std::nullopt;
}

void DeleteGlobalOption(store::CatalogDocument& document, const QString& name) {
    document.Change(
        [&](store::Database& db) {
            // Marking comes first for the same reason: once the rows are deleted, the subquery
            // finds no items.
            MarkItemsUsingChanged(db, name);
            db.Execute(QStringLiteral("DELETE FROM [Options - Product] WHERE ") + kOptionIs, {name});
            db.Execute(QStringLiteral("DELETE FROM [Options - Available] WHERE ") + kOptionIs, {name});
        },
        {OptionEvent(store::ChangeKind::Removed, name)});
}

shell::Message DeleteItemOptionQuestion() {
    return {QStringLiteral(
                "You are about to delete this option for this item. Are you sure you want to do this?"),
            kDeleteTitle,
            shell::Icon::Stop,
            shell::Buttons::YesNo,
            shell::Answer::No,
            shell::Answer::No};
}

// The option's name is placed into the text as given, so the question names the option that will
// go from every item.
shell::Message DeleteGlobalOptionQuestion(const QString& name) {
    return {
        QStringLiteral("You are about to permanently delete this product option. This operation can not be "
                       "undone and will cause any existing ") +
            name + QStringLiteral(" options to be deleted for all items! Are you sure you wish to do this?"),
        kDeleteTitle,
        shell::Icon::Stop,
        shell::Buttons::YesNo,
        shell::Answer::No,
        shell::Answer::No};
}

} // namespace storemill::editing
