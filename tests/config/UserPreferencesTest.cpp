/*
 * Checks how the preferences dialog's form is validated and copied between itself and the shell's
 * user settings. Validate must accept a form before ApplyUserPreferences is called on it, and
 * UserPreferencesFrom fills a form from the settings.
 */
#include "config/UserPreferences.h"

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::config;

namespace {

// Only the days text varies between forms; the other three values are fixed, so any refusal can
// only come from the days box.
UserPreferencesForm WithDays(const char* days) {
    UserPreferencesForm form;
    form.loggingLevel = QStringLiteral("Terse");
    form.autoPruneLog = true;
    form.autoPruneLogDays = QString::fromUtf8(days);
    form.showToolTips = false;
    return form;
}

// The days box is read by its leading number and must lie in 1..999; what is
// stored is that number rounded, halves to the even neighbour.
TEST(UserPreferences, DaysBoxIsCheckedThenRounded) {
    struct Case {
        const char* typed;
        int stored; // 0: refused
    };
    // The range is checked on the parsed number before rounding. So 0.9, 999.4 and 999.5 are
    // refused although they would round into range, while 0.99e3 parses as 990 and passes. Halves
    // go to the even neighbour: 2.5 stores 2, 3.5 stores 4, and 7.6 stores 8.
    const Case cases[] = {
        {"0", 0},     {"1000", 0},  {"", 0},         {"abc", 0},   {"-5", 0},  {"0.9", 0},
        {"999.5", 0}, {"1", 1},     {"999", 999},    {"7.6", 8},   {"2.5", 2}, {"3.5", 4},
        {"12x", 12},  {" 30 ", 30}, {"0.99e3", 990}, {"999.4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const UserPreferencesForm form = WithDays(c.typed);
        const std::optional<shell::Failure> failure = Validate(form);
        // Besides its text, title and icon, a refusal names the control it concerns, here the days
        // text box.
        if (c.stored == 0) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->message, QStringLiteral("Prune log days must be a number between 1 and 999"));
            EXPECT_EQ(failure->title, QStringLiteral("Improper value"));
            EXPECT_EQ(failure->icon, shell::Icon::Warning);
            EXPECT_EQ(failure->control, QStringLiteral("txtPruneDays"));
            continue;
        }
        ASSERT_FALSE(failure);
        shell::UserSettings settings;
        ApplyUserPreferences(form, settings);
        EXPECT_EQ(settings.autoPruneLogDays, c.stored);
    }
}

// The form carries the four settings the dialog edits there and back, and
// touches no other setting.
TEST(UserPreferences, FormCarriesItsSettingsOnly) {
    shell::UserSettings settings;
    settings.loggingLevel = QStringLiteral("errors only");
    settings.autoPruneLog = false;
    settings.autoPruneLogDays = 30;
    settings.showToolTips = false;
    settings.orderBy = 3;
    settings.lastOpenFile = QStringLiteral("/shop/a.smc");
    const UserPreferencesForm form = UserPreferencesFrom(settings);
    // The stored day count comes back in the form as its decimal text.
    EXPECT_EQ(form, (UserPreferencesForm{QStringLiteral("errors only"), false, QStringLiteral("30"), false}));

    // The copy taken before applying shows that orderBy and lastOpenFile, which the form does not
    // carry, keep their values.
    const shell::UserSettings before = settings;
    ApplyUserPreferences(UserPreferencesForm{QStringLiteral("Verbose"), true, QStringLiteral("14"), true},
                         settings);
    EXPECT_EQ(settings.loggingLevel, QStringLiteral("Verbose"));
    EXPECT_TRUE(settings.autoPruneLog);
    EXPECT_EQ(settings.autoPruneLogDays, 14);
    EXPECT_TRUE(settings.showToolTips);
    EXPECT_EQ(settings.orderBy, before.orderBy);
    EXPECT_EQ(settings.lastOpenFile, before.lastOpenFile);
}

} // namespace
