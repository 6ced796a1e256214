#pragma once

#include "PreferencesDraft.h"

#include "shell/Result.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// The form of the catalog preferences' "Appearance" tab: page colours, font
// sizes, margins, the template set and the fifteen graphic elements with
// their pop-up texts.
namespace storemill::config {

inline constexpr int kGraphicElementCount = 15;
inline constexpr int kPageColorCount = 5;

// One entry of the graphic element list.
struct GraphicElement {
    const char* caption; // the list entry, with its leading blank
    store::Pref graphic;
    std::optional<store::Pref> popup; // only the header-like elements have one
    bool required;                    // the buttons: an empty graphic is refused
};
const std::array<GraphicElement, kGraphicElementCount>& GraphicElements();

// The colour fields in the order of their swatches: background, text, link,
// visited links, active links.
store::Pref PageColorField(int index);

// The font size lists; each entry's first character is what is stored.
QStringList TitleSizeChoices();
QStringList TextSizeChoices();
// The entry a stored size shows: its digit when the list has it, else "2 (10pt)".
int FontSizeIndex(const QString& stored, const QStringList& choices);

struct AppearanceForm {
    std::array<long, kPageColorCount> colors{}; // red + 256 * green + 65536 * blue
    QString titleSize = QStringLiteral("2");    // "1" .. "5"
    QString textSize = QStringLiteral("2");     // "1" .. "4"
    bool useTopMargin = false;
    QString topMargin; // as typed
    bool useLeftMargin = false;
    QString leftMargin;
    QString themeDirectory; // the chosen set's directory, with a trailing separator
    bool navVertical = false;
    // Each element's graphic as the merchant sees it (a bare name is a file of
    // the theme directory, anything else a path) and its pop-up text.
    std::array<QString, kGraphicElementCount> graphics;
    std::array<QString, kGraphicElementCount> popups;
    bool operator==(const AppearanceForm&) const = default;
};

// The form from the working copy. themeDirectory is the set the open catalog
// uses, taken when the copy names none or names a set that is not valid.
AppearanceForm AppearanceFrom(const PreferencesDraft& draft, const QString& themeDirectory);
// Chooses another template set: every colour, margin, graphic, pop-up text
// and the navigation layout take that set's template.ini values.
void SwitchTemplate(AppearanceForm& form, const QString& themeDirectory);

// What the graphic box shows for a stored graphic: a bare, non-empty name
// inside the theme directory, anything else as it is.
QString GraphicPath(const QString& graphic, const QString& themeDirectory);
// What is stored for a graphic box's text: the bare file name when the file
// lies in the theme directory, otherwise the trimmed text. Letter case is kept.
QString ValidateGraphic(const QString& graphic, const QString& themeDirectory);
// The refusal of an empty graphic for an element that must have one.
std::optional<shell::Failure> ValidateElementGraphic(int element, const QString& graphic);

// Copies the form into the working copy. The margins are stored as their
// leading numbers; checking their range is the caller's.
void ApplyAppearance(const AppearanceForm& form, PreferencesDraft& draft);

} // namespace storemill::config
