#include "PagePreferences.h"

#include "shell/Paths.h"
#include "shell/Text.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace storemill::config {

using store::Pref;

namespace {

const QString kInvalidSetting = QStringLiteral("Invalid Setting");
const QString kInvalidPixels = QStringLiteral("Invalid pixel specification");

// The characters CheckLanguageName refuses, and the line that lists them.
constexpr QStringView kLanguageForbidden = u"@\\$\"|()[{^*+?.";
const QString kLanguageForbiddenLine =
    QStringLiteral("@   \\   $   \"   |   (   )   [   {   ^   *   +   ?   .");

bool InRange(const QString& text, int low, int high) {
    const int value = SmallWholeNumber(text);
    return value >= low && value <= high;
}

bool IsTable(const QString& format) {
    return format.trimmed().compare(QLatin1String(kTableFormat), Qt::CaseInsensitive) == 0;
}

// A stored display format as its list shows it; an empty or unknown one reads as fallback.
QString DisplayFormat(const PreferencesDraft& draft, Pref field, const char* fallback) {
    const QString stored = draft.Text(field).trimmed();
    for (const char* format : {kTableFormat, kListFormat}) {
        if (stored.compare(QLatin1String(format), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(format);
    }
    return QString::fromLatin1(fallback);
}

QString NumberText(const PreferencesDraft& draft, Pref field) {
    return QString::number(draft.Int(field));
}

shell::Failure PixelFailure(const char* message, const char* control) {
    return shell::Failure{QString::fromLatin1(message), kInvalidPixels, shell::Icon::Information, -1,
                          QString::fromLatin1(control)};
}

} // namespace

int SmallWholeNumber(const QString& text) {
    constexpr double kLow = std::numeric_limits<qint16>::min();
    constexpr double kHigh = std::numeric_limits<qint16>::max();
    return static_cast<int>(shell::RoundHalfEven(std::clamp(shell::LeadingNumber(text), kLow, kHigh)));
}

// ---------------------------------------------------------------------------
// Meta tags

MetaTagsForm MetaTagsFrom(const PreferencesDraft& draft) {
    return {draft.Text(Pref::PreferencesMETADescription), draft.Text(Pref::PreferencesMETAKeywords)};
}

std::optional<shell::Failure> Validate(const MetaTagsForm& form) {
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
}

// ---------------------------------------------------------------------------
// Initial page

InitialPageForm InitialPageFrom(const PreferencesDraft& draft) {
    InitialPageForm form;
    form.welcome = draft.Text(Pref::PreferencesWelcomeMessage);
    if (form.welcome.trimmed().isEmpty())
        form.welcome = QStringLiteral("Welcome to my catalog!");
    form.displayFormat = DisplayFormat(draft, Pref::PreferencesCategoryDisplayFormat, kTableFormat);
    const qint64 columns = draft.Int(Pref::PreferencesNumberOfColumns);
    form.columns = QString::number(columns == 0 ? 2 : columns);
    form.categoryDescription = draft.Bool(Pref::PreferencesStorefrontCatDescription);
    form.subcategoryNames = draft.Bool(Pref::PreferencesSubcatnamesOnStorefront);
    form.sortAlphabetically = draft.Bool(Pref::PreferencesSortCatsAlphabetically);
    form.displaySearch = draft.Bool(Pref::PreferencesDisplaySearchForm);
    form.searchStatement = draft.Text(Pref::PreferencesSearchFormStatement);
    form.searchVertical = draft.Bool(Pref::PreferencesSearchFormOrientationVertical);
    return form;
}

std::optional<shell::Failure> Validate(const InitialPageForm& form) {
    if (IsTable(form.displayFormat) && !InRange(form.columns, 1, 50))
        return shell::Failure{
            QStringLiteral(
                "When categories are displayed in a table format, you must specify from 1 to 50 columns"),
            kInvalidSetting, shell::Icon::Warning, 0, QStringLiteral("txtColumns")};
    return std::nullopt;
}

void ApplyInitialPage(const InitialPageForm& form, PreferencesDraft& draft) {
    if (form.sortAlphabetically != draft.Bool(Pref::PreferencesSortCatsAlphabetically))
        draft.restartNeeded = true;
    draft.Set(Pref::PreferencesWelcomeMessage, form.welcome.trimmed());
    draft.Set(Pref::PreferencesCategoryDisplayFormat, form.displayFormat);
    draft.Set(Pref::PreferencesNumberOfColumns, SmallWholeNumber(form.columns));
    draft.Set(Pref::PreferencesStorefrontCatDescription, form.categoryDescription);
    draft.Set(Pref::PreferencesSubcatnamesOnStorefront, form.subcategoryNames);
    draft.Set(Pref::PreferencesSortCatsAlphabetically, form.sortAlphabetically);
    draft.Set(Pref::PreferencesDisplaySearchForm, form.displaySearch);
    draft.Set(Pref::PreferencesSearchFormStatement, form.searchStatement.trimmed());
    draft.Set(Pref::PreferencesSearchFormOrientationVertical, form.searchVertical);
}

// ---------------------------------------------------------------------------
// Category pages

CategoryPagesForm CategoryPagesFrom(const PreferencesDraft& draft) {
    CategoryPagesForm form;
    form.displayFormat = DisplayFormat(draft, Pref::PreferencesSubcategoryDisplayFormat, kListFormat);
    form.columns = NumberText(draft, Pref::PreferencesNumberOfSubcatColumns);
    form.subcategoryDescription = draft.Bool(Pref::PreferencesCatpageSubcatDescription);
    form.autoLabelNew = draft.Bool(Pref::PreferencesAutoLabelAsNew);
    form.sortAlphabetically = draft.Bool(Pref::PreferencesSortSubCatsAlphabetically);
    form.itemNames = draft.Bool(Pref::PreferencesItemNamesOnSubcatPage);
    form.displaySku = draft.Bool(Pref::PreferencesDisplaySKUOnCategoryPages);
    form.displayWeight = draft.Bool(Pref::PreferencesDisplayWeightOnCategoryPages);
    form.displayThumbnail = draft.Bool(Pref::PreferencesDisplayThumbnail);
    form.thumbnailHeight = NumberText(draft, Pref::PreferencesItemThumbnailMaxHeight);
    form.thumbnailWidth = NumberText(draft, Pref::PreferencesItemThumbnailMaxWidth);
    return form;
}

std::optional<shell::Failure> Validate(const CategoryPagesForm& form) {
    // The sizes are checked whether or not thumbnails are shown: they are
    // stored either way and used as soon as thumbnails are switched on.
    static const char* const kThumbnailRange =
        "Valid pixel dimensions for thumbnail images must be between 50 and 150";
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
    draft.Set(Pref::PreferencesNumberOfSubcatColumns, SmallWholeNumber(form.columns));
    draft.Set(Pref::PreferencesCatpageSubcatDescription, form.subcategoryDescription);
    draft.Set(Pref::PreferencesAutoLabelAsNew, form.autoLabelNew);
    draft.Set(Pref::PreferencesSortSubCatsAlphabetically, form.sortAlphabetically);
    draft.Set(Pref::PreferencesItemNamesOnSubcatPage, form.itemNames);
    draft.Set(Pref::PreferencesDisplaySKUOnCategoryPages, form.displaySku);
    draft.Set(Pref::PreferencesDisplayWeightOnCategoryPages, form.displayWeight);
    draft.Set(Pref::PreferencesDisplayThumbnail, form.displayThumbnail);
    draft.Set(Pref::PreferencesItemThumbnailMaxHeight, SmallWholeNumber(form.thumbnailHeight));
    draft.Set(Pref::PreferencesItemThumbnailMaxWidth, SmallWholeNumber(form.thumbnailWidth));
}

// ---------------------------------------------------------------------------
// Item pages

ItemPagesForm ItemPagesFrom(const PreferencesDraft& draft) {
    ItemPagesForm form;
    form.displaySku = draft.Bool(Pref::PreferencesDisplaySku);
    form.displayWeight = draft.Bool(Pref::PreferencesDisplayWeight);
    form.forceUpdate = draft.Bool(Pref::PreferencesForceItemPageUpdate);
    form.resample = draft.Bool(Pref::PreferencesResampleItemImages);
    form.imageHeight = NumberText(draft, Pref::PreferencesItemImageMaxHeight);
    form.imageWidth = NumberText(draft, Pref::PreferencesItemImageMaxWidth);
    form.autoLabelNew = draft.Bool(Pref::PreferencesAutoLabelAsNew);
    return form;
}

std::optional<shell::Failure> Validate(const ItemPagesForm& form) {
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
    draft.Set(Pref::PreferencesDisplaySku, form.displaySku);
    draft.Set(Pref::PreferencesDisplayWeight, form.displayWeight);
    draft.Set(Pref::PreferencesForceItemPageUpdate, form.forceUpdate);
    draft.Set(Pref::PreferencesResampleItemImages, form.resample);
    draft.Set(Pref::PreferencesItemImageMaxHeight, SmallWholeNumber(form.imageHeight));
    draft.Set(Pref::PreferencesItemImageMaxWidth, SmallWholeNumber(form.imageWidth));
    draft.Set(Pref::PreferencesAutoLabelAsNew, form.autoLabelNew);
}

// ---------------------------------------------------------------------------
// Image settings

ImageSettingsForm ImageSettingsFrom(const PreferencesDraft& draft) {
    ImageSettingsForm form;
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
    if (height < draft.Int(Pref::PreferencesImportImagesMaxHeight) ||
        width < draft.Int(Pref::PreferencesImportImagesMaxWidth))
        draft.imageSizeLowered = true;
    draft.Set(Pref::ImageStoreQuality, std::clamp(form.quality, 2, 255));
    draft.Set(Pref::PreferencesResampleImportedImages, form.resample);
    draft.Set(Pref::PreferencesImportImagesMaxHeight, height);
    draft.Set(Pref::PreferencesImportImagesMaxWidth, width);
    draft.Set(Pref::PreferencesImageEditor, form.editor.trimmed());
}

// ---------------------------------------------------------------------------
// International units and texts

store::Pref LanguageTextField(int index) {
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
    return kFields[index];
}

bool CheckLanguageName(const QString& text) {
    const QString trimmed = text.trimmed();
    return std::none_of(trimmed.begin(), trimmed.end(),
                        [](QChar c) { return kLanguageForbidden.contains(c); });
}

InternationalForm InternationalFrom(const PreferencesDraft& draft) {
    InternationalForm form;
    form.currencySymbol = draft.Text(Pref::InternationalCurrencySymbol);
    if (form.currencySymbol.trimmed().isEmpty())
        form.currencySymbol = QStringLiteral("$");
    form.symbolAfterValue = draft.Bool(Pref::InternationalSymbolAfterValue);
    form.weightUnits = draft.Text(Pref::InternationalWeightUnits);
    for (int i = 0; i < kLanguageTextCount; ++i)
        form.texts[static_cast<size_t>(i)] = draft.Text(LanguageTextField(i));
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
}

} // namespace storemill::config
