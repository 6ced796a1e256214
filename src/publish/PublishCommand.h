#pragma once

namespace storemill::publish {

// The Remote Publish command on the open catalog. Answers true when every
// session item completed without errors.
bool RemotePublishCommand();

} // namespace storemill::publish
