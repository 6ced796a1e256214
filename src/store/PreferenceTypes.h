#pragma once

#include <functional>

namespace storemill::store {

class CatalogDocument;

// Rewrites each value of the preferences record that is held in another type
// than its field's own (a "True" text in a true/false field, a number kept as
// text) in that type, in one edit of the record; values already in their type
// and Null fields are left alone. progress(visited, total) follows the visit
// of each field, in the record's column order.
void ConvertPreferenceTypes(CatalogDocument& document, const std::function<void(int, int)>& progress);

} // namespace storemill::store
