/*
 * Turns the text held by the item controls into the values the Products row stores, and writes
 * them with one UPDATE. SaveItemFields builds its values with PriceFromText, LeadingNumber,
 * WithCrLf and NormalisedImagePlacement, then announces the write with ItemChangedEvent.
 */
#include "ItemFields.h"

#include "shell/Text.h"

#include <QVariantList>

namespace storemill::editing {

double PriceFromText(const QString& text) {
    QString plain = text.trimmed();
    plain.remove(QLatin1Char(','));
    // Only one leading dollar sign is dropped: "$1,234.50" becomes "1234.50", and "-$5" becomes
    // "-5" because the '$' at index 1 is removed.
    if (plain.startsWith(QLatin1Char('$')))
        plain.remove(0, 1);
    else if (plain.startsWith(QStringLiteral("-$")))
        plain.remove(1, 1);
    return shell::LeadingNumber(plain);
}

QString NormalisedImagePlacement(const QString& text) {
    // The typed text comes back in the catalog's spelling, so "left" is stored as "Left".
    for (const char* placement : {"Top", "Left", "Right"}) {
        if (shell::EqualsNoCase(text.trimmed(), QLatin1String(placement)))
            return QString::fromLatin1(placement);
    }
    return QStringLiteral("Right");
}

QString WithCrLf(const QString& text) {
    QString lines = text;
    // The order matters: turning lone CRs into LF first would make each CR LF into two breaks. For
    // example "a\r\nb\rc" becomes "a\r\nb\r\nc".
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return lines;
}

store::ChangeEvent ItemChangedEvent(const store::ItemRow& item) {
    store::ChangeEvent event;
    event.entity = store::Entity::Item;
    event.kind = store::ChangeKind::Changed;
    event.category = item.category;
    event.subCategory = item.subCategory;
    event.id = item.counter;
    event.name = item.name;
    return event;
}

void SaveItemFields(store::CatalogDocument& document, const store::ItemRow& item, const ItemFields& fields,
                    bool imageChanged) {
    // A new image quality counts as an image change, just like a replaced bitmap.
    const bool qualityMoved = fields.imageQuality != item.imageQuality;
    // The values follow the order of the placeholders below. The short description is cut to 255
    // characters. Image Changed is only ever raised here, never cleared, and changed is always
    // set.
    const QVariantList values{PriceFromText(fields.price),
                              fields.catalogNumber,
                              shell::LeadingNumber(fields.weight),
                              fields.shortDescription.left(255),
                              WithCrLf(fields.description),
                              NormalisedImagePlacement(fields.imagePlacement),
                              fields.imageQuality,
                              fields.disabled,
                              fields.labelAsNew,
                              item.imageChanged || imageChanged || qualityMoved,
                              true,
                              item.counter};
    document.Change(
        [&](store::Database& db) {
            db.Execute(
                QStringLiteral("UPDATE [Products] SET [Price] = ?, [Catalog Number] = ?, [Weight] = ?, "
                               "[Short Description] = ?, [Description] = ?, [Image Placement] = ?, "
                               "[Image Quality] = ?, [Disabled] = ?, [Label As New] = ?, "
                               "[Image Changed] = ?, [changed] = ? WHERE [Counter] = ?"),
                values);
        },
        {ItemChangedEvent(item)});
}

} // namespace storemill::editing
