/*
 * Moves the user preferences between the stored settings and the dialog form. UserPreferencesFrom
 * fills the form, Validate decides whether the form may be applied, and ApplyUserPreferences
 * writes it back.
 */
#include "UserPreferences.h"

#include "shell/Text.h"

namespace storemill::config {

QStringList LoggingLevelChoices() {
    return {QStringLiteral("Errors Only"), QStringLiteral("Terse"), QStringLiteral("Verbose")};
}

UserPreferencesForm UserPreferencesFrom(const shell::UserSettings& settings) {
    UserPreferencesForm form;
    form.loggingLevel = settings.loggingLevel;
    form.autoPruneLog = settings.autoPruneLog;
    // The days are shown as whole-number text, so 30 becomes "30".
    form.autoPruneLogDays = QString::number(settings.autoPruneLogDays);
    form.showToolTips = settings.showToolTips;
    return form;
}

std::optional<shell::Failure> Validate(const UserPreferencesForm& form) {
    const double days = shell::LeadingNumber(form.autoPruneLogDays);
    // For example, 0.5 is refused, while 999.4 passes.
    if (days < 1 || days > 999)
        return shell::Failure{QStringLiteral("Prune log days must be a number between 1 and 999"),
                              QStringLiteral("Improper value"), shell::Icon::Warning, -1,
                              QStringLiteral("txtPruneDays")};
    return std::nullopt;
}

void ApplyUserPreferences(const UserPreferencesForm& form, shell::UserSettings& settings) {
    // Halves go to the even neighbour, so 2.5 is stored as 2 and 3.5 as 4; 999.4 is stored as 999.
    settings.autoPruneLogDays =
        static_cast<int>(shell::RoundHalfEven(shell::LeadingNumber(form.autoPruneLogDays)));
    settings.loggingLevel = form.loggingLevel;
    settings.autoPruneLog = form.autoPruneLog;
    settings.showToolTips = form.showToolTips;
}

} // namespace storemill::config
