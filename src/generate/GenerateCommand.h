#pragma once

class QString;

namespace storemill::store {
class CatalogDocument;
}

namespace storemill::generate {

// The Generate HTML command on the open catalog, reporting to the terminal.
// Answers true when the run completed without errors.
bool GenerateHtmlCommand(store::CatalogDocument& document);

// Starts reading, while the catalog at catalogPath is being opened and
// checked, what a generation run of it reads first. The run takes that up
// only if the file is then still exactly as it was; nothing is written.
void StartSideReadsEarly(const QString& catalogPath);
// Lets go of early reads no run took up.
void DropEarlySideReads();

} // namespace storemill::generate
