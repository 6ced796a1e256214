#include "GenerateCommand.h"

#include <cstdio>

namespace storemill::generate {

bool GenerateHtmlCommand() {
    std::fprintf(stderr, "storemill: generating the store is not available in this build yet.\n");
    return false;
}

} // namespace storemill::generate
