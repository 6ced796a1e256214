#pragma once

namespace storemill::generate {

// The Generate HTML command on the open catalog. Answers true when the run
// completed without errors.
bool GenerateHtmlCommand();

} // namespace storemill::generate
