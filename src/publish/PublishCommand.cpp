#include "PublishCommand.h"

#include <cstdio>

namespace storemill::publish {

bool RemotePublishCommand() {
    std::fprintf(stderr, "storemill: publishing the store is not available in this build yet.\n");
    return false;
}

} // namespace storemill::publish
