#include "OrderServerDialogs.h"

namespace storemill::ui {

bool EditOrderingOptions(PreferencesSession&) {
    return false;
}
bool EditShipping(PreferencesSession&) {
    return false;
}
bool EditSalesTax(PreferencesSession&) {
    return false;
}
bool EditServerAndCgi(PreferencesSession&) {
    return false;
}
bool EditSecurity(PreferencesSession&) {
    return false;
}

} // namespace storemill::ui
