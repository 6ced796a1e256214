#pragma once

#include "shell/Prompter.h"
#include "shell/Result.h"
#include "store/CatalogDocument.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Item options: the catalog-wide list of option names and each item's values
// of the options it offers, with the price difference of each value.
namespace storemill::editing {

// One value of an item's option as the merchant entered it.
struct OptionValue {
    QString value;
    double priceDifference = 0;
    bool operator==(const OptionValue&) const = default;
};

// Reads the Item Options text: one "value | price difference" per line (a
// line without "|" has no price difference; "," in the amount is ignored).
// Blank lines before the first and after the last value are dropped. A line
// with a character a store page cannot carry, or with an empty value or
// amount, refuses the whole text; the refusal names every such line by its
// number in the box, so nothing the merchant typed is dropped unseen.
shell::Result<std::vector<OptionValue>> ParseOptionValues(const QString& text);

// The catalog-wide option names, by name.
QStringList GlobalOptionNames(store::CatalogDocument& document);
// The option names the item could still take: every global option that it
// does not use yet, by name.
QStringList OptionsFreeFor(store::CatalogDocument& document, qint64 itemId);
// The item's values of one option, in the order they were entered.
std::vector<OptionValue> ItemOptionValues(store::CatalogDocument& document, qint64 itemId,
                                          const QString& option);

// Replaces the item's values of option by values, in their order, and marks
// the item changed so its page is written again.
void ReplaceItemOption(store::CatalogDocument& document, qint64 itemId, const QString& option,
                       const std::vector<OptionValue>& values);
// Removes every value of option from the item and marks the item changed.
void DeleteItemOption(store::CatalogDocument& document, qint64 itemId, const QString& option);

// Adds a global option named name (trimmed). Refuses a name with a character
// names may not hold, or one that exists already (in any letter case).
std::optional<shell::Failure> AddGlobalOption(store::CatalogDocument& document, const QString& name);
// Renames the global option from to name (trimmed); every item's values of it
// follow, and those items are marked changed. A change of letter case only is
// a rename; the same name writes nothing. Refuses a name with a character
// names may not hold, or the name of another option.
std::optional<shell::Failure> RenameGlobalOption(store::CatalogDocument& document, const QString& from,
                                                 const QString& name);
// Removes the global option and every item's values of it in one change;
// the items that had them are marked changed.
void DeleteGlobalOption(store::CatalogDocument& document, const QString& name);

// The questions asked before an item's option or a global option is deleted.
shell::Message DeleteItemOptionQuestion();
shell::Message DeleteGlobalOptionQuestion(const QString& name);

} // namespace storemill::editing
