#include "PagePreferenceDialogs.h"

namespace storemill::ui {

bool EditMetaTags(PreferencesSession&) {
    return false;
}
bool EditInitialPage(PreferencesSession&) {
    return false;
}
bool EditCategoryPages(PreferencesSession&) {
    return false;
}
bool EditItemPages(PreferencesSession&) {
    return false;
}
bool EditImageSettings(PreferencesSession&) {
    return false;
}
bool EditInternational(PreferencesSession&) {
    return false;
}

} // namespace storemill::ui
