#pragma once

namespace storemill::shell {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 5;
inline constexpr int kVersionRevision = 0;

// The catalog schema version this program reads and writes: the digits of the
// version numbers written one after another (1, 5, 0 gives 150).
inline constexpr int kVersionCode = kVersionMajor * 100 + kVersionMinor * 10 + kVersionRevision;
inline constexpr const char* kVersionCodeText = "150";

// "1.5"; the revision is appended directly when it is not 0.
inline constexpr const char* kVersionText = "1.5";

} // namespace storemill::shell
