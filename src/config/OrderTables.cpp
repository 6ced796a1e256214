/*
 * Reads and rewrites a catalog's order form fields and shipping ranges. Reads go to the document's
 * database or to its OrderFormFields. Each write deletes the affected rows and inserts the new
 * list inside one document.Change call, so the list a dialog hands back replaces what was stored.
 * Booleans are written as -1 for true and 0 for false, the same values the queries here compare
 * against, as in [Group Divider] = 0.
 */
#include "OrderTables.h"

#include "OrderingSettings.h"
#include "store/CatalogDocument.h"
#include "store/Queries.h"

#include <QRegularExpression>

namespace storemill::config {

std::vector<store::OrderFormField> ReadOrderFields(store::CatalogDocument& document, bool initialForm) {
    // The flag only chooses the document's form selector; which rows come back, and in what order,
    // is decided by OrderFormFields.
    return document.OrderFormFields(initialForm ? store::OrderForm::Initial : store::OrderForm::Final);
}

void WriteOrderFields(store::CatalogDocument& document, bool initialForm,
                      const std::vector<store::OrderFormField>& fields) {
    // The rewrite is reported as one change of order form fields, unlike the shipping write below,
    // which passes no event.
    store::ChangeEvent event;
    event.entity = store::Entity::OrderFormField;
    document.Change(
        [&](store::Database& db) {
            // Only rows whose [Pre Order Form Field] matches this form (-1 for the initial form, 0
            // for the final one) are deleted, so the other form's rows survive the rewrite.
            db.Execute(QStringLiteral("DELETE FROM [Order Form Fields] WHERE [Pre Order Form Field] = ?"),
                       {initialForm ? -1 : 0});
            // Fields are renumbered from 1 whatever [Order] they carried: the prefix increment
            // gives 1, 2, 3 for a three-field list.
            qint64 order = 0;
            for (const store::OrderFormField& field : fields) {
                db.Execute(
                    QStringLiteral("INSERT INTO [Order Form Fields] ([Order], [Field Name], [Name], [Size], "
                                   "[Max Length], [Required], [Group Divider], [Pre Order Form Field]) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {++order, OrderFieldName(field.name), field.name.trimmed(), field.size, field.maxLength,
                     field.required ? -1 : 0, field.groupDivider ? -1 : 0, initialForm ? -1 : 0});
            }
        },
        {event});
}

bool OrderFieldNameFree(store::CatalogDocument& document, const QString& name) {
    // There is no form filter, so a name used on either form counts as taken. COLLATE NOCASE makes
    // "Email" collide with "email", and trimming the argument matches the trimmed names
    // WriteOrderFields stores.
    return !document.Db().QueryFirst(
        {QStringLiteral("SELECT 1 FROM [Order Form Fields] WHERE [Name] = ? COLLATE NOCASE"),
         {name.trimmed()}});
}

bool FinalFormAsksForCardData(store::CatalogDocument& document) {
    // The words by which the order scripts take a field for card data.
    static const QRegularExpression card(
        QStringLiteral("card|credit|expir|cvv|cvc|cvn|cv2|csc|security.?code"),
        QRegularExpression::CaseInsensitiveOption);
    for (const store::OrderFormField& field : ReadOrderFields(document, false)) {
        // Group dividers are headings, not inputs, so they never count. A match in either the
        // label or the input name is enough: a label "Expiry Month" matches "expir", and a field
        // named "cvv2" matches "cvv".
        if (!field.groupDivider && (field.name.contains(card) || field.fieldName.contains(card)))
            return true;
    }
    return false;
}

QStringList TaxFieldNames(store::CatalogDocument& document) {
    QStringList names;
    // No form filter is applied, so labels of both forms come back in one list. Because each form
    // is numbered from 1, entries from the two forms interleave by [Order].
    for (const store::Row& row : document.Db().Query(QStringLiteral(
             "SELECT [Name] FROM [Order Form Fields] WHERE [Group Divider] = 0 ORDER BY [Order]")))
        names << row.Text(QStringLiteral("Name")).trimmed();
    return names;
}

std::vector<ShippingRange> ReadShippingRanges(store::CatalogDocument& document) {
    std::vector<ShippingRange> ranges;
    // Rows come in the order store::ShippingBands() gives them. Each column goes into the range's
    // fields in declaration order: low, high, amount, then percentage.
    for (const store::Row& row : document.Db().Query(store::ShippingBands()))
        ranges.push_back({row.Double(QStringLiteral("Value Low")), row.Double(QStringLiteral("Value High")),
                          row.Double(QStringLiteral("Shipping Amount")),
                          row.Bool(QStringLiteral("Percentage"))});
    return ranges;
}

void WriteShippingRanges(store::CatalogDocument& document, const std::vector<ShippingRange>& ranges) {
    document.Change(
        [&](store::Database& db) {
            // Every range is cleared before the inserts, so an empty list leaves the table empty.
            db.Execute(QStringLiteral("DELETE FROM [Shipping Configuration]"));
            for (const ShippingRange& range : ranges)
                db.Execute(QStringLiteral("INSERT INTO [Shipping Configuration] ([Value Low], [Value High], "
                                          "[Shipping Amount], [Percentage]) VALUES (?, ?, ?, ?)"),
                           {range.low, range.high, range.amount, range.percentage ? -1 : 0});
        },
        {});
}

} // namespace storemill::config
