#pragma once

#include "TaxShipping.h"
#include "store/Rows.h"

#include <QStringList>

#include <vector>

namespace storemill::store {
class CatalogDocument;
}

// The two tables that the ordering dialogs rewrite as soon as they are
// confirmed: the order form fields and the shipping ranges.
namespace storemill::config {

// The rows of one order form in form order.
std::vector<store::OrderFormField> ReadOrderFields(store::CatalogDocument& document, bool initialForm);
// Replaces the rows of one order form with fields, numbered 1..N in their
// order, each input name derived from its label; the other form's rows stay.
void WriteOrderFields(store::CatalogDocument& document, bool initialForm,
                      const std::vector<store::OrderFormField>& fields);
// True when no stored row of either form has the trimmed name (case ignored).
bool OrderFieldNameFree(store::CatalogDocument& document, const QString& name);
// True when an input field of the final order form asks for card data (a
// card number, its expiry or security code) by its label or name.
bool FinalFormAsksForCardData(store::CatalogDocument& document);
// The trimmed labels of the input fields of both forms, by position only.
QStringList TaxFieldNames(store::CatalogDocument& document);

// The shipping ranges by their lower bound.
std::vector<ShippingRange> ReadShippingRanges(store::CatalogDocument& document);
// Replaces every shipping range with ranges, in their order.
void WriteShippingRanges(store::CatalogDocument& document, const std::vector<ShippingRange>& ranges);

} // namespace storemill::config
