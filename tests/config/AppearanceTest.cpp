/*
 * Tests the appearance page. AppearanceFrom reads a PreferencesDraft into an AppearanceForm, and
 * ApplyAppearance writes the form back. SwitchTemplate refills the form from a template set's
 * template.ini. ValidateGraphic and GraphicPath convert graphics between bare names inside the
 * theme directory and full paths. ValidateElementGraphic decides which elements must have a
 * graphic. The fixture seeds a temporary home before each test and keeps a prompter for any
 * messages.
 */
#include "config/Appearance.h"

#include "support/TestSupport.h"

#include "shell/AppState.h"
#include "store/TemplateSet.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::config;
using store::Pref;
using test::WriteFileText;

namespace {

// Indexes into AppearanceForm::graphics and GraphicElements(). kAddCartSmall is the first of the
// button elements, which run through index 13.
constexpr int kViewCart = 11;
constexpr int kItemBackground = 7;
constexpr int kAddCartSmall = 9;

class AppearanceTest : public ::testing::Test {
protected:
    void SetUp() override { m_home.Seed(); }

    test::TempHome m_home;
    test::ScriptedPrompter m_prompter;
};

} // namespace

TEST_F(AppearanceTest, UnknownFontSizesShowTenPoints) {
    PreferencesDraft draft;
    // The title list has no 7, so it is shown as "2", the 10pt entry; 4 exists in the text list
    // and is kept.
    draft.Set(Pref::TextLabelSize, QStringLiteral("7"));
    draft.Set(Pref::TextDescriptionSize, QStringLiteral("4"));
    const AppearanceForm form = AppearanceFrom(draft, shell::App().defaultTemplateDir);
    EXPECT_EQ(form.titleSize, QStringLiteral("2"));
    EXPECT_EQ(form.textSize, QStringLiteral("4"));
    EXPECT_EQ(TitleSizeChoices().at(FontSizeIndex(QStringLiteral("7"), TitleSizeChoices())),
              QStringLiteral("2 (10pt)"));
    // The text list stops at 4.
    EXPECT_EQ(FontSizeIndex(QStringLiteral("5"), TextSizeChoices()), 1);
    EXPECT_EQ(FontSizeIndex(QStringLiteral("5"), TitleSizeChoices()), 4);

    PreferencesDraft stored;
    // Saving writes the displayed size, so the stored value is 2 rather than the original 7.
    ApplyAppearance(form, stored);
    EXPECT_EQ(stored.Text(Pref::TextLabelSize), QStringLiteral("2"));
}

// A graphic in the theme directory is stored as its bare name; any other
// keeps its path, in its own letter case.
TEST_F(AppearanceTest, ValidateGraphicReducesOnlyFilesOfTheThemeDirectory) {
    const QString theme = QStringLiteral("/opt/shop/templates/Blue/");
    // Names are trimmed and ".." segments are resolved before the comparison. Files in a
    // subdirectory, or in a directory that differs only in letter case, keep their full path. A
    // bare name and an empty string pass through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/shop/templates/Blue/addcart.gif", "addcart.gif"},
        {"  /opt/shop/templates/Blue/Add Cart.GIF  ", "Add Cart.GIF"},
        {"/opt/shop/templates/Blue/../Blue/new.gif", "new.gif"},
        {"/opt/shop/templates/Blue/buttons/go.gif", "/opt/shop/templates/Blue/buttons/go.gif"},
        {"/opt/shop/templates/blue/go.gif", "/opt/shop/templates/blue/go.gif"},
        {"/home/Merchant/Logo.PNG", "/home/Merchant/Logo.PNG"},
        {"viewcart.gif", "viewcart.gif"},
        {"", ""},
    };
    for (const auto& [graphic, stored] : cases)
        EXPECT_EQ(ValidateGraphic(QString::fromUtf8(graphic), theme), QString::fromUtf8(stored)) << graphic;
    // GraphicPath is the reverse step: a bare name is joined to the theme directory, a full path
    // is kept, and an empty name stays empty.
    EXPECT_EQ(GraphicPath(QStringLiteral("viewcart.gif"), theme), theme + QStringLiteral("viewcart.gif"));
    EXPECT_EQ(GraphicPath(QStringLiteral("/x/Logo.PNG"), theme), QStringLiteral("/x/Logo.PNG"));
    EXPECT_EQ(GraphicPath(QString(), theme), QString());
}

TEST_F(AppearanceTest, OnlyTheButtonsMustHaveAGraphic) {
    // A blank graphic (spaces only) fails only for the button elements, from index 9 to 13; any
    // file name passes for every element.
    for (int element = 0; element < kGraphicElementCount; ++element) {
        SCOPED_TRACE(GraphicElements()[static_cast<size_t>(element)].caption);
        const bool button = element >= kAddCartSmall && element <= 13;
        const std::optional<shell::Failure> failure = ValidateElementGraphic(element, QStringLiteral("  "));
        EXPECT_EQ(failure.has_value(), button);
        EXPECT_FALSE(ValidateElementGraphic(element, QStringLiteral("x.gif")));
    }
    const std::optional<shell::Failure> failure = ValidateElementGraphic(kViewCart, QString());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, QStringLiteral("You must specify a valid graphic file for this element"));
    EXPECT_EQ(failure->title, QStringLiteral("Invalid Graphic Setting"));
    EXPECT_EQ(failure->icon, shell::Icon::Warning);
    // The item background may be left empty.
    EXPECT_FALSE(ValidateElementGraphic(kItemBackground, QString()));
}

// Choosing a set replaces every appearance value by the set's template.ini,
// with the defaults for the keys it lacks.
TEST_F(AppearanceTest, SwitchingTemplatesTakesTheSetsValues) {
    const QString theme = store::TemplateDirectoryOf(QStringLiteral("Harbour"));
    QDir().mkpath(theme);
    // In this file viewcart names a file directly in the theme directory, checkout names a file in
    // a subdirectory, and some keys are left out so that defaults can be checked.
    WriteFileText(theme + QStringLiteral("template.ini"),
                  "[Format Info]\r\nNavVertical=True\r\n[Color]\r\nbackground=FF0000\r\n"
                  "[Margins]\r\nusetop=True\r\ntop=12\r\n[PopupText]\r\ngotop=Up\r\n"
                  "[Graphics]\r\nviewcart=Cart.GIF\r\ncheckout=buttons/Pay.gif\r\n");
    AppearanceForm form;
    // These earlier values must be overwritten, which shows that switching replaces the whole
    // form.
    form.graphics[kAddCartSmall] = QStringLiteral("/home/merchant/mine.gif");
    form.popups[0] = QStringLiteral("old");
    SwitchTemplate(form, theme);
    EXPECT_EQ(form.themeDirectory, theme);
    EXPECT_TRUE(form.navVertical);
    // The hex value ends up with red in the lowest byte: FF0000 reads as 255.
    EXPECT_EQ(form.colors[0], 255); // red
    EXPECT_EQ(form.colors[1], 0);
    EXPECT_TRUE(form.useTopMargin);
    EXPECT_EQ(form.topMargin, QStringLiteral("12"));
    // The left margin is missing from the file, so it takes the defaults: off, and 0.
    EXPECT_FALSE(form.useLeftMargin);
    EXPECT_EQ(form.leftMargin, QStringLiteral("0"));
    EXPECT_EQ(form.popups[14], QStringLiteral("Up"));
    // Popup 0 is not in the file, so it becomes empty instead of keeping "old".
    EXPECT_EQ(form.popups[0], QString());
    // addcart is absent from the file and takes its default bare name, which GraphicPath then
    // resolves inside the new theme.
    EXPECT_EQ(form.graphics[kAddCartSmall], QStringLiteral("addcart.gif"));
    EXPECT_EQ(GraphicPath(form.graphics[kAddCartSmall], form.themeDirectory),
              theme + QStringLiteral("addcart.gif"));
    EXPECT_EQ(form.graphics[kViewCart], QStringLiteral("Cart.GIF"));
    // The subdirectory entry is stored as a full path, following ValidateGraphic's rule.
    EXPECT_EQ(form.graphics[13], theme + QStringLiteral("buttons/Pay.gif"));
    EXPECT_EQ(form.graphics[0], QString());

    PreferencesDraft draft;
    ApplyAppearance(form, draft);
    EXPECT_EQ(draft.Text(Pref::ImagesViewCart), QStringLiteral("Cart.GIF"));
    EXPECT_EQ(draft.Text(Pref::ImagesCheckOut), theme + QStringLiteral("buttons/Pay.gif"));
    EXPECT_EQ(draft.Text(Pref::ImagesPathToThemeDir), theme);
    // The margin text "12" is stored as an integer.
    EXPECT_EQ(draft.Int(Pref::MarginTop), 12);
    EXPECT_TRUE(draft.Bool(Pref::PreferencesNavVertical));
    EXPECT_EQ(draft.Text(Pref::PopUpTextGoTop), QStringLiteral("Up"));
}

TEST_F(AppearanceTest, LoadingReadsTheWorkingCopyAndFallsBackToTheOpenTheme) {
    PreferencesDraft draft;
    // The theme directory does not exist, so the form shows the open theme passed in.
    draft.Set(Pref::ImagesPathToThemeDir, QStringLiteral("/nowhere/templates/Gone/"));
    draft.Set(Pref::ImagesViewCart, QStringLiteral("/home/m/Cart.GIF"));
    draft.Set(Pref::PopUpTextStorefrontHeader, QStringLiteral("Hello"));
    // ColorLink appears in the form at colors index 2.
    draft.Set(Pref::ColorLink, 0xFF0000);
    draft.Set(Pref::MarginUseLeft, true);
    draft.Set(Pref::MarginLeft, 8);
    const AppearanceForm form = AppearanceFrom(draft, shell::App().defaultTemplateDir);
    EXPECT_EQ(form.themeDirectory, shell::App().defaultTemplateDir);
    EXPECT_EQ(form.graphics[kViewCart], QStringLiteral("/home/m/Cart.GIF"));
    EXPECT_EQ(form.popups[0], QStringLiteral("Hello"));
    EXPECT_EQ(form.colors[2], 0xFF0000);
    EXPECT_TRUE(form.useLeftMargin);
    EXPECT_EQ(form.leftMargin, QStringLiteral("8"));

    AppearanceForm typed = form;
    // Margins are read leniently: "12.5px" keeps its leading whole number, 12, and "1e12" is
    // clamped to the largest int.
    typed.leftMargin = QStringLiteral("12.5px");
    typed.topMargin = QStringLiteral("1e12");
    PreferencesDraft stored;
    ApplyAppearance(typed, stored);
    EXPECT_EQ(stored.Int(Pref::MarginLeft), 12);
    EXPECT_EQ(stored.Int(Pref::MarginTop), 2147483647);
    EXPECT_EQ(stored.Text(Pref::ImagesViewCart), QStringLiteral("/home/m/Cart.GIF"));
}
