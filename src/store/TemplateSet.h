#pragma once

#include "shell/Result.h"
#include <QList>
#include <QPair>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

// Template sets: the page skeletons, graphics and template.ini that give a
// generated store its look. Sets live in templates/ of the program directory,
// one sub directory per set; templates/_default/ ships with the program.
namespace storemill::store {

inline constexpr const char* kTemplateIniName = "template.ini";
inline constexpr const char* kDefaultPageExtension = ".htm";

// The files every set must hold, in the order they are checked.
const QStringList& RequiredTemplateFiles();
// The clear and grey spacer graphics, restored from the default set when a set lacks them.
const QStringList& SpacerGraphics();

// The program's templates directory: App().appDir + "templates/".
QString TemplatesDirectory();
// The directory of the set called name: templates/ + trimmed name + "/".
QString TemplateDirectoryOf(const QString& name);
// The set name shown for a theme directory: its last path component.
QString TemplateNameOf(const QString& themeDirectory);

// True when the directory is a complete set lying under the templates directory.
// A missing spacer graphic is copied from the default set; when that is not
// possible the user is told, and the set still counts as valid.
bool CheckTemplateSet(const QString& directory);

// The names of every valid set under the templates directory, sorted by name
// without regard to case.
QStringList FillTemplateList();

// Colours are stored as red + 256 * green + 65536 * blue.
// "RRGGBB" (padded on the left with "0" when shorter) to a colour; a pair that is
// not hexadecimal counts 0.
long HexToColor(const QString& text);
// A colour to "RRGGBB" (upper case), as written after "#" in pages.
QString ColorToHex(long colour);

// The values of a set's template.ini; missing keys take the defaults below.
struct TemplateSettings {
    bool navVertical = false;

    long colorBackground = 0xFFFFFF; // white
    long colorText = 0x000000;       // black
    long colorLink = 0xFF0000;       // blue
    long colorAlink = 0x0000FF;      // red
    long colorVlink = 0x800080;      // purple

    long marginTop = 0;
    long marginLeft = 0;
    bool marginUseTop = false;
    bool marginUseLeft = false;

    QString popupStorefrontHeader;
    QString popupCategoryHeader;
    QString popupSubCategoryHeader;
    QString popupProductHeader;
    QString popupGoTop;

    QString imagesStoreFrontHeader;
    QString imagesStoreFrontBackground;
    QString imagesCategoryHeader;
    QString imagesCategoryBackground;
    QString imagesSubCategoryHeader;
    QString imagesSubCategoryBackground;
    QString imagesProductHeader;
    QString imagesProductBackground;
    QString imagesProductNew;
    QString imagesAddCart = QStringLiteral("addcart.gif");
    QString imagesAddToCartLarge = QStringLiteral("addcartlg.gif");
    QString imagesViewCart = QStringLiteral("viewcart.gif");
    QString imagesReturnToStoreFront = QStringLiteral("gostorefront.gif");
    QString imagesCheckOut = QStringLiteral("checkout.gif");
    QString imagesGoTop = QStringLiteral("gotop.gif");

    bool operator==(const TemplateSettings&) const = default;
};

enum class TemplateValueKind {
    Boolean, // "True"/"False" or a number; anything else keeps the default
    Color,   // hexadecimal RRGGBB
    Number,  // the leading number, rounded; text without one gives 0
    Text,    // pop-up texts and graphic file names, as read
};

// One key of template.ini and the catalog preference its value is meant for.
struct TemplateKey {
    QString section;
    QString key;
    QString fallback; // the default text used when the key is missing
    QString preferenceField;
    TemplateValueKind kind;
};

// Every key of template.ini, in a fixed order (format, colours, margins, pop-up
// texts, graphics).
const std::vector<TemplateKey>& TemplateKeys();

// Reads directory + "template.ini" (a missing file gives every default). A
// graphic that lies outside the set's own folder (an absolute path, or one
// leading out through "..") is refused with a message naming the set and the
// key, and takes its default.
TemplateSettings ReadTemplateSettings(const QString& templateDirectory);

// The settings as catalog preference values, in the order of TemplateKeys():
// booleans as -1/0, colours and margins as numbers, the rest as text.
QList<QPair<QString, QVariant>> TemplatePreferenceValues(const TemplateSettings& settings);

// The theme directory for an opened catalog from its "Images Path To Theme Dir":
// the preference (with a trailing separator) when it names a valid set, else the
// default set. An unusable default set is a failure that ends the program.
shell::Result<QString> ChooseThemeDirectory(const QVariant& themePreference);

// The page extension from "HTML File": "." + the extension of its file part
// (Windows or local form), or ".htm" when the preference is Null.
QString PageExtension(const QVariant& htmlFilePreference);

} // namespace storemill::store
