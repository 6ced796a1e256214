#pragma once

#include "store/CatalogDocument.h"

#include <QString>

// The fields of the current item that the main window edits in place, and
// what leaving or saving the item does with them.
namespace storemill::editing {

// The item's fields as the window's controls hold them.
struct ItemFields {
    QString price; // as typed, with or without thousands separators
    QString catalogNumber;
    QString weight;
    QString shortDescription;
    QString description;
    QString imagePlacement;
    qint64 imageQuality = 75;
    bool disabled = false;
    bool labelAsNew = false;
};

// The price a price box holds: the thousands separators are ignored and the
// leading number counts ("1,234.50" is 1234.5; a box without a number is 0).
double PriceFromText(const QString& text);
// "Top", "Left" or "Right" as typed (any letter case); anything else is "Right".
QString NormalisedImagePlacement(const QString& text);
// Every line break (LF, CR or CR LF) as the CR LF the catalog stores.
QString WithCrLf(const QString& text);

// The announcement that item's stored fields changed.
store::ChangeEvent ItemChangedEvent(const store::ItemRow& item);

// Writes the edited fields of item counter back in one change and marks the
// item changed (and its image changed when the quality moved or the shown
// bitmap was replaced), so the next generation writes its pages again.
void SaveItemFields(store::CatalogDocument& document, const store::ItemRow& item, const ItemFields& fields,
                    bool imageChanged);

} // namespace storemill::editing
