#pragma once

#include "config/PreferencesDraft.h"

class QWidget;

namespace storemill::store {
class CatalogDocument;
}

namespace storemill::ui {

// What a sub-dialog of the catalog preferences dialog works on: the dialog
// over which it opens, the working copy of the preferences that the hub
// writes on OK, and the open catalog (for the tables some sub-dialogs rewrite
// at once: the order form fields and the shipping ranges).
struct PreferencesSession {
    QWidget* owner = nullptr;
    config::PreferencesDraft& draft;
    store::CatalogDocument& document;
};

} // namespace storemill::ui
