#pragma once

namespace storemill::store {
class CatalogDocument;
}

namespace storemill::generate {

// The Generate HTML command on the open catalog, reporting to the terminal.
// Answers true when the run completed without errors.
bool GenerateHtmlCommand(store::CatalogDocument& document);

} // namespace storemill::generate
