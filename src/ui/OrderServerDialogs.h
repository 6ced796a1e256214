#pragma once

#include "PreferencesSession.h"

// The sub-dialogs behind the buttons of the catalog preferences' "&Shopping
// Cart" and "Publishing && Server Config" tabs. Each edits the session's
// working copy (and, where it says so, a table of the catalog at once) and
// returns true when confirmed.
namespace storemill::ui {

bool EditOrderingOptions(PreferencesSession& session); // CartOptions, "Order Options..."
bool EditShipping(PreferencesSession& session);        // PrefShipping, "Shipping ..."
bool EditSalesTax(PreferencesSession& session);        // PrefSalesTax, "Sales Tax..."
bool EditServerAndCgi(PreferencesSession& session);    // PrefCGIServer, "Server && CGI..."
bool EditSecurity(PreferencesSession& session);        // PrefSecServer, "Security..."

} // namespace storemill::ui
