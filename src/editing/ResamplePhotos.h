#pragma once

#include "imaging/Imaging.h"

#include <functional>

namespace storemill::store {
class CatalogDocument;
}

namespace storemill::editing {

// Brings every stored photograph of the catalog within limit: a photo wider
// than tall is resampled to the limit's width when it is wider, any other to
// the limit's height when it is taller, keeping its proportions. A resampled
// photo is stored again and its store images marked for rewriting; the others
// are left as they are. afterRow runs after each item, so that a window stays
// responsive. Answers how many photos were resampled; a photo that does not
// decode is left alone.
int ResampleStoredPhotos(store::CatalogDocument& document, imaging::Size limit,
                         const std::function<void()>& afterRow = {});

} // namespace storemill::editing
