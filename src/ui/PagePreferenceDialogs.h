#pragma once

#include "PreferencesSession.h"

// The sub-dialogs behind the buttons of the catalog preferences' "&Preferences"
// tab. Each edits the session's working copy and returns true when confirmed.
namespace storemill::ui {

bool EditMetaTags(PreferencesSession& session);      // prefMETA, "Meta Tags..."
bool EditInitialPage(PreferencesSession& session);   // prefInitialPage, "Initial Page..."
bool EditCategoryPages(PreferencesSession& session); // prefCategory, "Category Pages..."
bool EditItemPages(PreferencesSession& session);     // prefItem, "Item Pages..."
bool EditImageSettings(PreferencesSession& session); // prefImage, "Image Settings..."
bool EditInternational(PreferencesSession& session); // PrefInternational, "International..."

} // namespace storemill::ui
