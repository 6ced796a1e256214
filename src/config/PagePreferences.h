#pragma once

#include "PreferencesDraft.h"

#include "shell/Result.h"

#include <QString>

#include <array>
#include <optional>

// The forms of the small dialogs behind the catalog preferences' "&Preferences"
// tab: what the generated pages show and how item images are stored. Each form
// is filled from the working copy of the preferences, checked by its Validate
// (the first failure, in the order the dialog checks) and written back by its
// Apply. Number boxes hold their text as typed.
namespace storemill::config {

// A number box as a 16-bit preference stores it: its leading number (none
// counts 0) rounded to the nearest whole number, halves to the even
// neighbour, kept inside the 16-bit range.
int SmallWholeNumber(const QString& text);

// The entries of the display format lists, in their order.
inline constexpr const char* kTableFormat = "Table";
inline constexpr const char* kListFormat = "List";

// prefMETA: the description and keywords of every page's meta tags, and
// whether the pages carry the program's badge and its words in the keywords.
struct MetaTagsForm {
    QString description;            // txtDescription
    QString keywords;               // txtKeywords
    bool showCreatedByBadge = true; // chkCreatedByBadge
    bool addProgramKeywords = true; // chkProgramKeywords
    bool operator==(const MetaTagsForm&) const = default;
};
MetaTagsForm MetaTagsFrom(const PreferencesDraft& draft);
// Neither text may hold ' \ / " > < |.
std::optional<shell::Failure> Validate(const MetaTagsForm& form);
void ApplyMetaTags(const MetaTagsForm& form, PreferencesDraft& draft);

// prefInitialPage: the store front page.
struct InitialPageForm {
    QString welcome;                  // txtWelcome
    QString displayFormat;            // cboFormat: "Table" or "List"
    QString columns;                  // txtColumns
    bool categoryDescription = false; // chkCatDescription
    bool subcategoryNames = false;    // chkSubcatNames (shown, never editable)
    bool sortAlphabetically = false;  // chkSortAlpha
    bool displaySearch = false;       // chkSearch
    QString searchStatement;          // txtStatement
    bool searchVertical = false;      // optVertical (else optHorizontal)
    bool operator==(const InitialPageForm&) const = default;
};
InitialPageForm InitialPageFrom(const PreferencesDraft& draft);
// With "Table" (any case) the columns must read 1 to 50.
std::optional<shell::Failure> Validate(const InitialPageForm& form);
// Also asks for a restart when the alphabetical order changed.
void ApplyInitialPage(const InitialPageForm& form, PreferencesDraft& draft);

// prefCategory: category and sub category pages.
struct CategoryPagesForm {
    QString displayFormat;               // cboFormat
    QString columns;                     // txtColumns
    bool subcategoryDescription = false; // chkSubcatDescription
    bool autoLabelNew = false;           // chkAutoNew
    bool sortAlphabetically = false;     // chkSortAlpha
    bool itemNames = false;              // chkItemNames (shown, never editable)
    bool displaySku = false;             // chkSku
    bool displayWeight = false;          // chkWeight
    bool displayThumbnail = false;       // chkThumbnail
    QString thumbnailHeight;             // txtThumbHeight
    QString thumbnailWidth;              // txtThumbWidth
    bool operator==(const CategoryPagesForm&) const = default;
};
CategoryPagesForm CategoryPagesFrom(const PreferencesDraft& draft);
// Thumbnail height, then width, in 50..150 (even with thumbnails off); then
// with "Table" the columns 1 to 50.
std::optional<shell::Failure> Validate(const CategoryPagesForm& form);
void ApplyCategoryPages(const CategoryPagesForm& form, PreferencesDraft& draft);

// prefItem: item pages.
struct ItemPagesForm {
    bool displaySku = false;    // chkSku
    bool displayWeight = false; // chkWeight
    bool forceUpdate = false;   // chkForceUpdate
    bool resample = false;      // chkResample
    QString imageHeight;        // txtImageHeight
    QString imageWidth;         // txtImageWidth
    bool autoLabelNew = false;  // chkAutoNew
    bool operator==(const ItemPagesForm&) const = default;
};
ItemPagesForm ItemPagesFrom(const PreferencesDraft& draft);
// Only while resampling: height, then width, in 50..600.
std::optional<shell::Failure> Validate(const ItemPagesForm& form);
void ApplyItemPages(const ItemPagesForm& form, PreferencesDraft& draft);

// prefImage: how photographs are stored and imported, and the image editor.
struct ImageSettingsForm {
    int quality = 64;      // sldQuality, 2 (best) .. 255
    bool resample = false; // chkResample
    QString importHeight;  // txtImportHeight
    QString importWidth;   // txtImportWidth
    QString editor;        // txtEditor
    bool operator==(const ImageSettingsForm&) const = default;
};
ImageSettingsForm ImageSettingsFrom(const PreferencesDraft& draft);
// A given editor must be an existing program file; the import height, then
// width, must lie in 100..600 whether or not resampling is on.
std::optional<shell::Failure> Validate(const ImageSettingsForm& form);
// Also marks a lowered import size, so that confirming the preferences
// offers to resample the stored photographs.
void ApplyImageSettings(const ImageSettingsForm& form, PreferencesDraft& draft);

// PrefInternational: currency, weight unit and the 21 texts of the cart and
// order forms.
inline constexpr int kLanguageTextCount = 21;
struct InternationalForm {
    QString currencySymbol;                        // txtCurrency
    bool symbolAfterValue = false;                 // chkSymbolAfter
    QString weightUnits;                           // txtWeightUnits
    std::array<QString, kLanguageTextCount> texts; // LangText0 .. LangText20
    QString language;                              // txtLanguage: the pages' language tag ("en", "de-CH")
    QString currencyCode;                          // txtCurrencyCode: blank follows the symbol
    bool operator==(const InternationalForm&) const = default;
};
// The field each text box edits, by index.
store::Pref LanguageTextField(int index);
// True when the trimmed text holds none of the characters that would break
// the order scripts' strings or their patterns.
bool CheckLanguageName(const QString& text);
InternationalForm InternationalFrom(const PreferencesDraft& draft);
// Symbol, then unit, must not be blank; then the first text (by index) with a
// forbidden character is refused.
std::optional<shell::Failure> Validate(const InternationalForm& form);
void ApplyInternational(const InternationalForm& form, PreferencesDraft& draft);

} // namespace storemill::config
