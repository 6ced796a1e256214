/*
 * Moves the Appearance tab's values between a PreferencesDraft and an AppearanceForm.
 * AppearanceFrom fills the form from the draft, SwitchTemplate lays a template set's values over
 * it, and ApplyAppearance writes it back. SetFormValue is the shared step that turns one
 * preference value into form text, numbers or flags. Graphics named by a bare file name mean files
 * of the theme directory; GraphicPath expands such names and ValidateGraphic shortens them again.
 */
#include "Appearance.h"

#include "shell/Paths.h"
#include "shell/Text.h"
#include "store/TemplateSet.h"

#include <QDir>

#include <algorithm>
#include <limits>

namespace storemill::config {

using store::Pref;

namespace {

// The index order here is the index order of form.colors and of PageColorField.
constexpr Pref kColorFields[kPageColorCount] = {Pref::ColorBackground, Pref::ColorText, Pref::ColorLink,
                                                Pref::ColorVlink, Pref::ColorAlink};

// A margin box as the record stores it: its leading number, rounded, kept
// inside the 32-bit range of the field.
long MarginNumber(const QString& text) {
    // Clamping before rounding keeps the cast in range. A leading number of 12.5 rounds half-even
    // to 12, and 13.5 rounds to 14.
    constexpr double kLow = std::numeric_limits<qint32>::min();
    constexpr double kHigh = std::numeric_limits<qint32>::max();
    return static_cast<long>(shell::RoundHalfEven(std::clamp(shell::LeadingNumber(text), kLow, kHigh)));
}

// The stored digit of a size choice: "2 (10pt)" gives "2". An empty string gives an empty result.
QString FirstCharacter(const QString& choice) {
    return choice.left(1);
}

// Trims the directory, normalises it with cleanPath and adds a separator, so "a/b", "a/b/" and
// "a/./b" compare equal.
QString CleanDirectory(const QString& directory) {
    return shell::AddPathSeparator(QDir::cleanPath(directory.trimmed()));
}

// Puts one value of a preference into the form; fields the form does not
// hold are left alone.
void SetFormValue(AppearanceForm& form, Pref field, const QVariant& value) {
    // A field can set a graphic or a pop-up text. Both are taken as strings.
    const auto& elements = GraphicElements();
    for (size_t i = 0; i < elements.size(); ++i) {
        if (elements[i].graphic == field)
            form.graphics[i] = value.toString();
        else if (elements[i].popup == field)
            form.popups[i] = value.toString();
    }
    for (int i = 0; i < kPageColorCount; ++i) {
        if (kColorFields[i] == field)
            form.colors[static_cast<size_t>(i)] = static_cast<long>(value.toLongLong());
    }
    switch (field) {
    // The form keeps margins as text. A value that is not a number converts to 0, so it becomes
    // "0".
    case Pref::MarginTop:
        form.topMargin = QString::number(value.toLongLong());
        break;
    case Pref::MarginLeft:
        form.leftMargin = QString::number(value.toLongLong());
        break;
    // Any non-zero value counts as true.
    case Pref::MarginUseTop:
        form.useTopMargin = value.toLongLong() != 0;
        break;
    case Pref::MarginUseLeft:
        form.useLeftMargin = value.toLongLong() != 0;
        break;
    case Pref::PreferencesNavVertical:
        form.navVertical = value.toLongLong() != 0;
        break;
    default:
        break;
    }
}

} // namespace

const std::array<GraphicElement, kGraphicElementCount>& GraphicElements() {
    static const std::array<GraphicElement, kGraphicElementCount> elements = {{
        {" Initial Page Header", Pref::ImagesStoreFrontHeader, Pref::PopUpTextStorefrontHeader, false},
        {" Initial Page Background", Pref::ImagesStoreFrontBackground, std::nullopt, false},
        {" Category Page Header", Pref::ImagesCategoryHeader, Pref::PopUpTextCategoryHeader, false},
        {" Category Page Background", Pref::ImagesCategoryBackground, std::nullopt, false},
        {" Sub Category Page Header", Pref::ImagesSubCategoryHeader, Pref::PopUpTextSubCategoryHeader, false},
        {" Sub Category Page Background", Pref::ImagesSubCategoryBackground, std::nullopt, false},
        {" Item Page Header", Pref::ImagesProductHeader, Pref::PopUpTextProductHeader, false},
        {" Item Page Background", Pref::ImagesProductBackground, std::nullopt, false},
        {" Item New", Pref::ImagesProductNew, std::nullopt, false},
        {" Add To Cart Small", Pref::ImagesAddCart, std::nullopt, true},
        {" Add To Cart Large", Pref::ImagesAddToCartLarge, std::nullopt, true},
        {" View Cart", Pref::ImagesViewCart, std::nullopt, true},
        {" Return To Store Front", Pref::ImagesReturnToStoreFront, std::nullopt, true},
        {" Check Out Now", Pref::ImagesCheckOut, std::nullopt, true},
        {" Go To Top Of Page", Pref::ImagesGoTop, Pref::PopUpTextGoTop, false},
    }};
    return elements;
}

// There is no range check: index must be 0 to 4.
store::Pref PageColorField(int index) {
    return kColorFields[index];
}

QStringList TitleSizeChoices() {
    return {QStringLiteral("1 (8pt)"), QStringLiteral("2 (10pt)"), QStringLiteral("3 (12pt)"),
            QStringLiteral("4 (14pt)"), QStringLiteral("5 (16pt)")};
}

// Offers the first four choices, so size "5" is not available for text.
QStringList TextSizeChoices() {
    return TitleSizeChoices().mid(0, 4);
}

// Compares the trimmed stored text with each choice's first character. " 3 " gives index 2. "5"
// against the text list, or an empty value, falls back to 1.
int FontSizeIndex(const QString& stored, const QStringList& choices) {
    const QString digit = stored.trimmed();
    for (int i = 0; i < choices.size(); ++i) {
        if (FirstCharacter(choices[i]) == digit)
            return i;
    }
    return 1; // "2 (10pt)"
}

AppearanceForm AppearanceFrom(const PreferencesDraft& draft, const QString& themeDirectory) {
    AppearanceForm form;
    // The draft's set is used only when it is named and CheckTemplateSet accepts it; otherwise the
    // open catalog's directory is used. Either way a trailing separator is added.
    const QString chosen = draft.Text(Pref::ImagesPathToThemeDir).trimmed();
    form.themeDirectory = !chosen.isEmpty() && store::CheckTemplateSet(chosen)
                              ? shell::AddPathSeparator(chosen)
                              : shell::AddPathSeparator(themeDirectory);
    const auto& elements = GraphicElements();
    for (size_t i = 0; i < elements.size(); ++i) {
        // Graphics are taken as stored, so bare names stay bare.
        form.graphics[i] = draft.Text(elements[i].graphic);
        if (elements[i].popup)
            form.popups[i] = draft.Text(*elements[i].popup);
    }
    for (int i = 0; i < kPageColorCount; ++i)
        form.colors[static_cast<size_t>(i)] = static_cast<long>(draft.Int(kColorFields[i]));
    // Passing these fields through SetFormValue turns the margins into decimal text and the flags
    // into booleans.
    for (const Pref field : {Pref::MarginTop, Pref::MarginLeft, Pref::MarginUseTop, Pref::MarginUseLeft,
                             Pref::PreferencesNavVertical})
        SetFormValue(form, field, draft.Int(field));
    const QStringList titles = TitleSizeChoices();
    const QStringList texts = TextSizeChoices();
    // A stored size the list lacks becomes "2" once it has gone through FontSizeIndex.
    form.titleSize = FirstCharacter(titles[FontSizeIndex(draft.Text(Pref::TextLabelSize), titles)]);
    form.textSize = FirstCharacter(texts[FontSizeIndex(draft.Text(Pref::TextDescriptionSize), texts)]);
    return form;
}

// Only preferences that FindPref knows and SetFormValue handles are overwritten. The font sizes
// are left as they were.
void SwitchTemplate(AppearanceForm& form, const QString& themeDirectory) {
    form.themeDirectory = shell::AddPathSeparator(themeDirectory.trimmed());
    const store::TemplateSettings settings = store::ReadTemplateSettings(form.themeDirectory);
    for (const auto& [name, value] : store::TemplatePreferenceValues(settings)) {
        if (const std::optional<Pref> field = store::FindPref(name))
            SetFormValue(form, *field, value);
    }
    // A graphic in a folder of the set is named relative to the set; the
    // form holds it as the full path it is.
    for (QString& graphic : form.graphics) {
        // A name with a path in it is made absolute under the set. For example, "img/cart.gif"
        // under "/sets/blue/" becomes "/sets/blue/img/cart.gif". Bare names stay bare, and
        // backslashes become slashes on every platform.
        const QString name = graphic.trimmed();
        if (!name.isEmpty() && !shell::HasNoPathSeparator(name))
            graphic = form.themeDirectory + QDir::fromNativeSeparators(name).replace(u'\\', u'/');
    }
}

// A bare name gets the theme directory and a separator put in front of it. Empty text, or text
// that already has a path, is returned untouched and untrimmed.
QString GraphicPath(const QString& graphic, const QString& themeDirectory) {
    const QString name = graphic.trimmed();
    if (name.isEmpty() || !shell::HasNoPathSeparator(name))
        return graphic;
    return shell::AddPathSeparator(themeDirectory) + name;
}

// The directories are compared after CleanDirectory and with case kept. So "/sets/blue/./cart.gif"
// against "/sets/blue" gives "cart.gif", while files in subfolders keep their full path.
QString ValidateGraphic(const QString& graphic, const QString& themeDirectory) {
    const QString name = graphic.trimmed();
    const QString directory = shell::GetDirectoryPart(name);
    if (!directory.isEmpty() && !themeDirectory.trimmed().isEmpty() &&
        CleanDirectory(directory) == CleanDirectory(themeDirectory))
        return shell::GetFilePart(name);
    return name;
}

// element must be 0 to 14. A graphic made only of blanks counts as empty.
std::optional<shell::Failure> ValidateElementGraphic(int element, const QString& graphic) {
    if (!GraphicElements()[static_cast<size_t>(element)].required || !graphic.trimmed().isEmpty())
        return std::nullopt;
    return shell::Failure{QStringLiteral("You must specify a valid graphic file for this element"),
                          QStringLiteral("Invalid Graphic Setting"), shell::Icon::Warning, -1,
                          QStringLiteral("txtGraphic")};
}

// Writes every field the form holds. The margins are written even when their use flag is off. The
// theme directory keeps its trailing separator, and pop-up texts are trimmed.
void ApplyAppearance(const AppearanceForm& form, PreferencesDraft& draft) {
    for (int i = 0; i < kPageColorCount; ++i)
        draft.Set(kColorFields[i], static_cast<qint64>(form.colors[static_cast<size_t>(i)]));
    draft.Set(Pref::TextLabelSize, form.titleSize);
    draft.Set(Pref::TextDescriptionSize, form.textSize);
    draft.Set(Pref::MarginUseTop, form.useTopMargin);
    draft.Set(Pref::MarginTop, static_cast<qint64>(MarginNumber(form.topMargin)));
    draft.Set(Pref::MarginUseLeft, form.useLeftMargin);
    draft.Set(Pref::MarginLeft, static_cast<qint64>(MarginNumber(form.leftMargin)));
    draft.Set(Pref::ImagesPathToThemeDir, form.themeDirectory);
    draft.Set(Pref::PreferencesNavVertical, form.navVertical);
    const auto& elements = GraphicElements();
    for (size_t i = 0; i < elements.size(); ++i) {
        // Files directly in the theme directory are stored as bare names, so GraphicPath can
        // expand them again for the next set.
        draft.Set(elements[i].graphic, ValidateGraphic(form.graphics[i], form.themeDirectory));
        if (elements[i].popup)
            draft.Set(*elements[i].popup, form.popups[i].trimmed());
    }
}

} // namespace storemill::config
