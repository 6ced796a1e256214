/*
 * Turns the working copy of the preferences into the page-setting dialogs' forms and back. For
 * each form, a ...From function reads the draft, Validate returns the first failure in the order
 * the checks run, and an Apply... function writes trimmed or converted values back. Check boxes
 * and number boxes are listed once per form in a FormFields table, so reading and writing follow
 * the same pairs. Number boxes travel as text and go through SmallWholeNumber both when
 * range-checked and when stored. Two Apply functions also set flags on the draft: restartNeeded
 * when category sorting changes, and imageSizeLowered when an import size shrinks.
 */
#include "PagePreferences.h"

#include "shell/Paths.h"
#include "shell/Text.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

namespace storemill::config {

using store::Pref;

namespace {

// Catalogs saved before a switch came lack it: its default holds.
bool FlagOrDefault(const PreferencesDraft& draft, Pref field) {
    // Only a Null field falls back to the default PrefInfo lists; a stored false stays false.
    return draft.IsNull(field) ? store::PrefInfo(field).defaultValue.toBool() : draft.Bool(field);
}

const QString kInvalidSetting = QStringLiteral("Invalid Setting");
const QString kInvalidPixels = QStringLiteral("Invalid pixel specification");

// The characters CheckLanguageName refuses, and the line that lists them.
constexpr QStringView kLanguageForbidden = u"@\\$\"|()[{^*+?.";
// This line lists the same characters as kLanguageForbidden, spaced for the message, so the two
// must change together.
const QString kLanguageForbiddenLine =
    QStringLiteral("@   \\   $   \"   |   (   )   [   {   ^   *   +   ?   .");

bool InRange(const QString& text, int low, int high) {
    // The range is tested on the value that would be stored, not on the raw text, so Validate and
    // WriteFields agree about what was entered.
    const int value = SmallWholeNumber(text);
    return value >= low && value <= high;
}

bool IsTable(const QString& format) {
    // Case and surrounding blanks are ignored when deciding whether the table format was chosen,
    // and only the table format requires a column count.
    return format.trimmed().compare(QLatin1String(kTableFormat), Qt::CaseInsensitive) == 0;
}

// A stored display format as its list shows it; an empty or unknown one reads as fallback.
QString DisplayFormat(const PreferencesDraft& draft, Pref field, const char* fallback) {
    const QString stored = draft.Text(field).trimmed();
    // A stored value that differs from a known format only in case or blanks is shown in the
    // constant's own spelling.
    for (const char* format : {kTableFormat, kListFormat}) {
        if (stored.compare(QLatin1String(format), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(format);
    }
    return QString::fromLatin1(fallback);
}

shell::Failure PixelFailure(const char* message, const char* control) {
    return shell::Failure{QString::fromLatin1(message), kInvalidPixels, shell::Icon::Information, -1,
                          QString::fromLatin1(control)};
}

QString NumberText(const PreferencesDraft& draft, Pref field) {
    return QString::number(draft.Int(field));
}

// The check boxes and number boxes of a form and the fields they edit, so
// that reading and writing a form follow one list.
template <typename Form> struct FormFields {
    // Pointers to members let one table drive both ReadFields and WriteFields, so a pair added
    // here is read and written alike.
    std::vector<std::pair<bool Form::*, Pref>> flags;
    std::vector<std::pair<QString Form::*, Pref>> numbers; // 16-bit whole numbers
};

template <typename Form>
void ReadFields(const FormFields<Form>& fields, const PreferencesDraft& draft, Form& form) {
    for (const auto& [member, field] : fields.flags)
        form.*member = draft.Bool(field);
    for (const auto& [member, field] : fields.numbers)
        form.*member = NumberText(draft, field);
}

template <typename Form>
void WriteFields(const FormFields<Form>& fields, const Form& form, PreferencesDraft& draft) {
    for (const auto& [member, field] : fields.flags)
        draft.Set(field, form.*member);
    for (const auto& [member, field] : fields.numbers)
        draft.Set(field, SmallWholeNumber(form.*member));
}

const FormFields<InitialPageForm>& InitialPageFields() {
    using F = InitialPageForm;
    static const FormFields<F> fields{{{&F::categoryDescription, Pref::PreferencesStorefrontCatDescription},
                                       {&F::subcategoryNames, Pref::PreferencesSubcatnamesOnStorefront},
                                       {&F::sortAlphabetically, Pref::PreferencesSortCatsAlphabetically},
                                       {&F::displaySearch, Pref::PreferencesDisplaySearchForm},
                                       {&F::searchVertical, Pref::PreferencesSearchFormOrientationVertical}},
                                      {{&F::columns, Pref::PreferencesNumberOfColumns}}};
    return fields;
}

const FormFields<CategoryPagesForm>& CategoryPagesFields() {
    using F = CategoryPagesForm;
    // PreferencesAutoLabelAsNew appears here and again in ItemPagesFields, so whichever of the two
    // forms is applied last decides its stored value.
    static const FormFields<F> fields{
        {{&F::subcategoryDescription, Pref::PreferencesCatpageSubcatDescription},
         {&F::autoLabelNew, Pref::PreferencesAutoLabelAsNew},
         {&F::sortAlphabetically, Pref::PreferencesSortSubCatsAlphabetically},
         {&F::itemNames, Pref::PreferencesItemNamesOnSubcatPage},
         {&F::displaySku, Pref::PreferencesDisplaySKUOnCategoryPages},
         {&F::displayWeight, Pref::PreferencesDisplayWeightOnCategoryPages},
         {&F::displayThumbnail, Pref::PreferencesDisplayThumbnail}},
        {{&F::columns, Pref::PreferencesNumberOfSubcatColumns},
         {&F::thumbnailHeight, Pref::PreferencesItemThumbnailMaxHeight},
         {&F::thumbnailWidth, Pref::PreferencesItemThumbnailMaxWidth}}};
    return fields;
}

const FormFields<ItemPagesForm>& ItemPagesFields() {
    using F = ItemPagesForm;
    static const FormFields<F> fields{{{&F::displaySku, Pref::PreferencesDisplaySku},
                                       {&F::displayWeight, Pref::PreferencesDisplayWeight},
                                       {&F::forceUpdate, Pref::PreferencesForceItemPageUpdate},
                                       {&F::resample, Pref::PreferencesResampleItemImages},
                                       {&F::autoLabelNew, Pref::PreferencesAutoLabelAsNew}},
                                      {{&F::imageHeight, Pref::PreferencesItemImageMaxHeight},
                                       {&F::imageWidth, Pref::PreferencesItemImageMaxWidth}}};
    return fields;
}

} // namespace

int SmallWholeNumber(const QString& text) {
    constexpr double kLow = std::numeric_limits<qint16>::min();
    constexpr double kHigh = std::numeric_limits<qint16>::max();
    // The value is clamped before rounding: "99999" reads as 32767 and "-40000" as -32768, so the
    // result always fits in qint16 before the cast to int.
    return static_cast<int>(shell::RoundHalfEven(std::clamp(shell::LeadingNumber(text), kLow, kHigh)));
}

// ---------------------------------------------------------------------------
// Meta tags

MetaTagsForm MetaTagsFrom(const PreferencesDraft& draft) {
    // Description and keywords are shown as stored, untrimmed. Only the two badge switches fall
    // back to their defaults when Null.
    return {draft.Text(Pref::PreferencesMETADescription), draft.Text(Pref::PreferencesMETAKeywords),
            FlagOrDefault(draft, Pref::PreferencesShowCreatedByBadge),
            FlagOrDefault(draft, Pref::PreferencesAddProgramKeywords)};
}

std::optional<shell::Failure> Validate(const MetaTagsForm& form) {
    // Both texts must pass CheckSpecialCharacters. The refusal names no control, unlike the other
    // failures in this file.
    if (shell::CheckSpecialCharacters(form.description) && shell::CheckSpecialCharacters(form.keywords))
        return std::nullopt;
    return shell::Failure{
        QStringLiteral("Description and keywords may not contain the following special characters: \n\n"
                       "<   >   '   \\   /   \"  | \n\n"
                       "Please remove these special characters from the META tag information."),
        QStringLiteral("Illegal Characters"), shell::Icon::Warning};
}

void ApplyMetaTags(const MetaTagsForm& form, PreferencesDraft& draft) {
    draft.Set(Pref::PreferencesMETADescription, form.description.trimmed());
    draft.Set(Pref::PreferencesMETAKeywords, form.keywords.trimmed());
    draft.Set(Pref::PreferencesShowCreatedByBadge, form.showCreatedByBadge);
    draft.Set(Pref::PreferencesAddProgramKeywords, form.addProgramKeywords);
}

// ---------------------------------------------------------------------------
// Initial page

InitialPageForm InitialPageFrom(const PreferencesDraft& draft) {
    InitialPageForm form;
    form.welcome = draft.Text(Pref::PreferencesWelcomeMessage);
    // A blank stored welcome is shown as the stock greeting, so applying the form unchanged stores
    // that greeting.
    if (form.welcome.trimmed().isEmpty())
        form.welcome = QStringLiteral("Welcome to my catalog!");
    form.displayFormat = DisplayFormat(draft, Pref::PreferencesCategoryDisplayFormat, kTableFormat);
    ReadFields(InitialPageFields(), draft, form);
    // ReadFields has already filled the column box; a stored 0 columns is replaced by 2.
    if (draft.Int(Pref::PreferencesNumberOfColumns) == 0)
        form.columns = QStringLiteral("2");
    form.searchStatement = draft.Text(Pref::PreferencesSearchFormStatement);
    return form;
}

std::optional<shell::Failure> Validate(const InitialPageForm& form) {
    // Columns are checked only for the table format. With the list format any column text passes,
    // and WriteFields still stores it clamped.
    if (IsTable(form.displayFormat) && !InRange(form.columns, 1, 50))
        return shell::Failure{
            QStringLiteral(
                "When categories are displayed in a table format, you must specify from 1 to 50 columns"),
            kInvalidSetting, shell::Icon::Warning, 0, QStringLiteral("txtColumns")};
    return std::nullopt;
}

void ApplyInitialPage(const InitialPageForm& form, PreferencesDraft& draft) {
    // The new sort flag is compared with the draft before WriteFields overwrites it; a change
    // marks the draft as needing a restart.
    if (form.sortAlphabetically != draft.Bool(Pref::PreferencesSortCatsAlphabetically))
        draft.restartNeeded = true;
    draft.Set(Pref::PreferencesWelcomeMessage, form.welcome.trimmed());
    draft.Set(Pref::PreferencesCategoryDisplayFormat, form.displayFormat);
    draft.Set(Pref::PreferencesSearchFormStatement, form.searchStatement.trimmed());
    WriteFields(InitialPageFields(), form, draft);
}

// ---------------------------------------------------------------------------
// Category pages

CategoryPagesForm CategoryPagesFrom(const PreferencesDraft& draft) {
    CategoryPagesForm form;
    form.displayFormat = DisplayFormat(draft, Pref::PreferencesSubcategoryDisplayFormat, kListFormat);
    ReadFields(CategoryPagesFields(), draft, form);
    return form;
}

std::optional<shell::Failure> Validate(const CategoryPagesForm& form) {
    // The sizes are checked whether or not thumbnails are shown: they are
    // stored either way and used as soon as thumbnails are switched on.
    static const char* const kThumbnailRange =
        "Valid pixel dimensions for thumbnail images must be between 50 and 150";
    // Checks run in the order height, width, then columns, so a bad thumbnail height is reported
    // even when the columns are also out of range.
    if (!InRange(form.thumbnailHeight, 50, 150))
        return PixelFailure(kThumbnailRange, "txtThumbHeight");
    if (!InRange(form.thumbnailWidth, 50, 150))
        return PixelFailure(kThumbnailRange, "txtThumbWidth");
    if (IsTable(form.displayFormat) && !InRange(form.columns, 1, 50))
        return shell::Failure{QStringLiteral("When subcategories are displayed in a table format, you must "
                                             "specify from 1 to 50 columns"),
                              kInvalidSetting, shell::Icon::Warning, -1, QStringLiteral("txtColumns")};
    return std::nullopt;
}

void ApplyCategoryPages(const CategoryPagesForm& form, PreferencesDraft& draft) {
    draft.Set(Pref::PreferencesSubcategoryDisplayFormat, form.displayFormat);
    WriteFields(CategoryPagesFields(), form, draft);
}

// ---------------------------------------------------------------------------
// Item pages

ItemPagesForm ItemPagesFrom(const PreferencesDraft& draft) {
    ItemPagesForm form;
    ReadFields(ItemPagesFields(), draft, form);
    return form;
}

std::optional<shell::Failure> Validate(const ItemPagesForm& form) {
    // With resampling off, the image sizes are not checked at all, yet ApplyItemPages still stores
    // them clamped.
    if (!form.resample)
        return std::nullopt;
    static const char* const kItemRange = "Valid pixel dimensions for item images must be between 50 and 600";
    if (!InRange(form.imageHeight, 50, 600))
        return PixelFailure(kItemRange, "txtImageHeight");
    if (!InRange(form.imageWidth, 50, 600))
        return PixelFailure(kItemRange, "txtImageWidth");
    return std::nullopt;
}

void ApplyItemPages(const ItemPagesForm& form, PreferencesDraft& draft) {
    WriteFields(ItemPagesFields(), form, draft);
}

// ---------------------------------------------------------------------------
// Image settings

ImageSettingsForm ImageSettingsFrom(const PreferencesDraft& draft) {
    ImageSettingsForm form;
    // A Null quality keeps the form's own default. A stored value is forced into 2 to 255, so 300
    // reads as 255.
    if (!draft.IsNull(Pref::ImageStoreQuality))
        form.quality = static_cast<int>(std::clamp<qint64>(draft.Int(Pref::ImageStoreQuality), 2, 255));
    form.resample = draft.Bool(Pref::PreferencesResampleImportedImages);
    form.importHeight = NumberText(draft, Pref::PreferencesImportImagesMaxHeight);
    form.importWidth = NumberText(draft, Pref::PreferencesImportImagesMaxWidth);
    form.editor = draft.Text(Pref::PreferencesImageEditor);
    return form;
}

std::optional<shell::Failure> Validate(const ImageSettingsForm& form) {
    // The editor is started as a program: here that is a file the user may
    // execute, whatever its name ends in.
    const QString editor = form.editor.trimmed();
    // An empty editor path is allowed. A non-empty one must be an existing regular file the user
    // may execute, and it is checked before the import sizes.
    if (!editor.isEmpty()) {
        const QFileInfo program(editor);
        if (!program.isFile() || !program.isExecutable())
            return shell::Failure{
                QStringLiteral("The path you've specified to the image editor is invalid, please "
                               "ensure this file exists and is an executable (.exe) file."),
                QStringLiteral("Invalid Image Editor"), shell::Icon::Warning, -1,
                QStringLiteral("txtEditor")};
    }
    static const char* const kImportRange =
        "Valid pixel dimensions for imported item image resizing must be between 100 and 600";
    if (!InRange(form.importHeight, 100, 600))
        return PixelFailure(kImportRange, "txtImportHeight");
    if (!InRange(form.importWidth, 100, 600))
        return PixelFailure(kImportRange, "txtImportWidth");
    return std::nullopt;
}

void ApplyImageSettings(const ImageSettingsForm& form, PreferencesDraft& draft) {
    const int height = SmallWholeNumber(form.importHeight);
    const int width = SmallWholeNumber(form.importWidth);
    // The sizes are compared with the draft before it is overwritten. Lowering either dimension
    // sets imageSizeLowered: going from 600 by 400 to 500 by 400 sets it, while raising both does
    // not.
    if (height < draft.Int(Pref::PreferencesImportImagesMaxHeight) ||
        width < draft.Int(Pref::PreferencesImportImagesMaxWidth))
        draft.imageSizeLowered = true;
    // Quality is clamped again on write, so a form built any other way still stores 2 to 255.
    draft.Set(Pref::ImageStoreQuality, std::clamp(form.quality, 2, 255));
    draft.Set(Pref::PreferencesResampleImportedImages, form.resample);
    draft.Set(Pref::PreferencesImportImagesMaxHeight, height);
    draft.Set(Pref::PreferencesImportImagesMaxWidth, width);
    draft.Set(Pref::PreferencesImageEditor, form.editor.trimmed());
}

// ---------------------------------------------------------------------------
// International units and texts

store::Pref LanguageTextField(int index) {
    // A text's position in this table is its index in the form's texts array and the digit of the
    // LangText control a failure names: index 2 is the options text and LangText2.
    static constexpr Pref kFields[kLanguageTextCount] = {
        Pref::InternationalItemText,
        Pref::InternationalWeightText,
        Pref::InternationalOptionsText,
        Pref::InternationalUnitPriceText,
        Pref::InternationalQuantityText,
        Pref::InternationalSubTotalText,
        Pref::InternationalNewQuantity,
        Pref::InternationalDeleteItemsHeader,
        Pref::InternationalChangeQuantityText,
        Pref::InternationalDeleteItemsText,
        Pref::InternationalContinueShoppingText,
        Pref::InternationalReturnToFrontPageText,
        Pref::InternationalPurchaseNowText,
        Pref::InternationalSubmitQuantityChange,
        Pref::InternationalSubmitDeletion,
        Pref::InternationalTotalText,
        Pref::InternationalShipping,
        Pref::InternationalSalesTax,
        Pref::InternationalGrandTotalText,
        Pref::InternationalProceedWithOrderText,
        Pref::InternationalSubmitOrderText,
    };
    // The index is used as given, so callers keep it within 0 to kLanguageTextCount - 1, as every
    // loop here does.
    return kFields[index];
}

bool CheckLanguageName(const QString& text) {
    const QString trimmed = text.trimmed();
    // Every character of the trimmed text must be outside kLanguageForbidden, so "Qty." fails on
    // its dot while an empty text passes.
    return std::none_of(trimmed.begin(), trimmed.end(),
                        [](QChar c) { return kLanguageForbidden.contains(c); });
}

InternationalForm InternationalFrom(const PreferencesDraft& draft) {
    InternationalForm form;
    form.currencySymbol = draft.Text(Pref::InternationalCurrencySymbol);
    // A blank stored symbol is shown as "$", so the currency check below passes on an untouched
    // form.
    if (form.currencySymbol.trimmed().isEmpty())
        form.currencySymbol = QStringLiteral("$");
    form.symbolAfterValue = draft.Bool(Pref::InternationalSymbolAfterValue);
    form.weightUnits = draft.Text(Pref::InternationalWeightUnits);
    for (int i = 0; i < kLanguageTextCount; ++i)
        form.texts[static_cast<size_t>(i)] = draft.Text(LanguageTextField(i));
    // Only a Null language takes the PrefInfo default; a stored empty string is kept as it is.
    form.language = draft.IsNull(Pref::InternationalLanguage)
                        ? store::PrefInfo(Pref::InternationalLanguage).defaultValue.toString()
                        : draft.Text(Pref::InternationalLanguage);
    form.currencyCode = draft.Text(Pref::InternationalCurrencyCode);
    return form;
}

std::optional<shell::Failure> Validate(const InternationalForm& form) {
    if (form.currencySymbol.trimmed().isEmpty())
        return shell::Failure{QStringLiteral("You must specify a currency symbol"),
                              QStringLiteral("Currency Symbol Required"), shell::Icon::Warning, -1,
                              QStringLiteral("txtCurrency")};
    if (form.weightUnits.trimmed().isEmpty())
        return shell::Failure{QStringLiteral("You must specify a weight unit"),
                              QStringLiteral("Weight Units Required"), shell::Icon::Warning, -1,
                              QStringLiteral("txtWeightUnits")};
    // Texts are checked in table order, and the first bad one names its own control: a dot in the
    // fourth text fails with LangText3.
    for (int i = 0; i < kLanguageTextCount; ++i) {
        if (!CheckLanguageName(form.texts[static_cast<size_t>(i)]))
            return shell::Failure{
                QStringLiteral("Custom language settings may not use the following characters: "
                               "\n\n") +
                    kLanguageForbiddenLine +
                    QStringLiteral("\n\nPlease remove these characters from your language "
                                   "setting."),
                QStringLiteral("Trivex Storemill"), shell::Icon::None, -1,
                QStringLiteral("LangText") + QString::number(i)};
    }
    return std::nullopt;
}

void ApplyInternational(const InternationalForm& form, PreferencesDraft& draft) {
    draft.Set(Pref::InternationalCurrencySymbol, form.currencySymbol.trimmed());
    draft.Set(Pref::InternationalSymbolAfterValue, form.symbolAfterValue);
    draft.Set(Pref::InternationalWeightUnits, form.weightUnits.trimmed());
    for (int i = 0; i < kLanguageTextCount; ++i)
        draft.Set(LanguageTextField(i), form.texts[static_cast<size_t>(i)].trimmed());
    draft.Set(Pref::InternationalLanguage, form.language.trimmed());
    // The currency code is stored trimmed and upper-cased, so " usd" is saved as "USD".
    draft.Set(Pref::InternationalCurrencyCode, form.currencyCode.trimmed().toUpper());
}

} // namespace storemill::config
