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

// Creates the catalog's billing key pair at keyPath (the private key
// encrypted with passphrase when one is given) and tells the merchant where
// its two files are, or why it failed. True when it was created.
bool CreateBillingKey(const QString& keyPath, const QString& storeName, const QByteArray& passphrase);

} // namespace storemill::ui
