#pragma once

#include "shell/Result.h"
#include "shell/Settings.h"

#include <QString>
#include <QStringList>

#include <optional>

// The User Preferences dialog's form: the settings a merchant edits there,
// as its controls hold them.
namespace storemill::config {

struct UserPreferencesForm {
    QString loggingLevel;     // cboLogLevel: "Errors Only", "Terse" or "Verbose"
    bool autoPruneLog = true; // chkPruneLogs
    QString autoPruneLogDays; // txtPruneDays, as typed
    bool showToolTips = true; // chkToolTips
    bool operator==(const UserPreferencesForm&) const = default;
};

// The entries of the logging level list, in their order.
QStringList LoggingLevelChoices();

// The form as the dialog opens on the given settings.
UserPreferencesForm UserPreferencesFrom(const shell::UserSettings& settings);

// The first failure of the form: the days box must read 1 to 999 (by its
// leading number; text without one counts as 0).
std::optional<shell::Failure> Validate(const UserPreferencesForm& form);

// Copies a valid form into the settings: the days rounded to the nearest
// whole number (halves to the even neighbour).
void ApplyUserPreferences(const UserPreferencesForm& form, shell::UserSettings& settings);

} // namespace storemill::config
