/*
 * Finds, validates and reads template sets. CheckTemplateSet accepts a directory only when it lies
 * under the templates directory and holds every required file, and it restores missing spacer
 * graphics from the default set as it goes. FillTemplateList and ChooseThemeDirectory both rely on
 * it. One static binding table ties each template.ini key to its preference field and its
 * TemplateSettings member, so ReadTemplateSettings, TemplateKeys and TemplatePreferenceValues all
 * walk the keys in the same order. Colours travel as red + 256·green + 65536·blue and are
 * converted by HexToColor and ColorToHex.
 */
#include "TemplateSet.h"

#include "PreferenceFields.h"

#include "shell/AppState.h"
#include "shell/Log.h"
#include "shell/Paths.h"
#include "shell/Profile.h"
#include "shell/Prompter.h"
#include "shell/Text.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <limits>
#include <variant>

namespace storemill::store {

namespace {

using SettingsMember =
    std::variant<bool TemplateSettings::*, long TemplateSettings::*, QString TemplateSettings::*>;

// Pairs a template.ini key with the TemplateSettings member that receives its parsed value. The
// member pointer's type in the variant must match the key's kind, because ReadTemplateSettings
// fetches it with std::get, which throws on a mismatch.
struct KeyBinding {
    TemplateKey key;
    SettingsMember member;
};

const std::vector<KeyBinding>& Bindings() {
    using K = TemplateValueKind;
    using S = TemplateSettings;
    // Builds one binding from Latin-1 literals and turns the Pref into its field name through
    // PrefName.
    auto entry = [](const char* section, const char* key, const char* fallback, Pref field, K kind,
                    SettingsMember member) {
        return KeyBinding{{QString::fromLatin1(section), QString::fromLatin1(key),
                           QString::fromLatin1(fallback), PrefName(field), kind},
                          member};
    };
    // Built once on the first call. The order of these entries is the order of TemplateKeys() and
    // TemplatePreferenceValues(). Each fallback text parses to the member's default: link's
    // "0000FF" gives 0 + 256·0 + 65536·255 = 0xFF0000, and vlink's "800080" gives 128 + 65536·128
    // = 0x800080.
    static const std::vector<KeyBinding> bindings = {
        entry("Format Info", "NavVertical", "False", Pref::PreferencesNavVertical, K::Boolean,
              &S::navVertical),
        entry("Color", "background", "FFFFFF", Pref::ColorBackground, K::Color, &S::colorBackground),
        entry("Color", "text", "000000", Pref::ColorText, K::Color, &S::colorText),
        entry("Color", "link", "0000FF", Pref::ColorLink, K::Color, &S::colorLink),
        entry("Color", "alink", "FF0000", Pref::ColorAlink, K::Color, &S::colorAlink),
        entry("Color", "vlink", "800080", Pref::ColorVlink, K::Color, &S::colorVlink),
        entry("Margins", "top", "0", Pref::MarginTop, K::Number, &S::marginTop),
        entry("Margins", "left", "0", Pref::MarginLeft, K::Number, &S::marginLeft),
        entry("Margins", "usetop", "False", Pref::MarginUseTop, K::Boolean, &S::marginUseTop),
        entry("Margins", "useleft", "False", Pref::MarginUseLeft, K::Boolean, &S::marginUseLeft),
        entry("PopupText", "index_ghead", "", Pref::PopUpTextStorefrontHeader, K::Text,
              &S::popupStorefrontHeader),
        entry("PopupText", "cat_ghead", "", Pref::PopUpTextCategoryHeader, K::Text, &S::popupCategoryHeader),
        entry("PopupText", "subcat_ghead", "", Pref::PopUpTextSubCategoryHeader, K::Text,
              &S::popupSubCategoryHeader),
        entry("PopupText", "item_ghead", "", Pref::PopUpTextProductHeader, K::Text, &S::popupProductHeader),
        entry("PopupText", "gotop", "", Pref::PopUpTextGoTop, K::Text, &S::popupGoTop),
        entry("Graphics", "indexghead", "", Pref::ImagesStoreFrontHeader, K::Text,
              &S::imagesStoreFrontHeader),
        entry("Graphics", "indexback", "", Pref::ImagesStoreFrontBackground, K::Text,
              &S::imagesStoreFrontBackground),
        entry("Graphics", "cathead", "", Pref::ImagesCategoryHeader, K::Text, &S::imagesCategoryHeader),
        entry("Graphics", "catback", "", Pref::ImagesCategoryBackground, K::Text,
              &S::imagesCategoryBackground),
        entry("Graphics", "subcathead", "", Pref::ImagesSubCategoryHeader, K::Text,
              &S::imagesSubCategoryHeader),
        entry("Graphics", "subcatback", "", Pref::ImagesSubCategoryBackground, K::Text,
              &S::imagesSubCategoryBackground),
        entry("Graphics", "itemhead", "", Pref::ImagesProductHeader, K::Text, &S::imagesProductHeader),
        entry("Graphics", "itemback", "", Pref::ImagesProductBackground, K::Text,
              &S::imagesProductBackground),
        entry("Graphics", "newitem", "", Pref::ImagesProductNew, K::Text, &S::imagesProductNew),
        entry("Graphics", "addcart", "addcart.gif", Pref::ImagesAddCart, K::Text, &S::imagesAddCart),
        entry("Graphics", "addcartlg", "addcartlg.gif", Pref::ImagesAddToCartLarge, K::Text,
              &S::imagesAddToCartLarge),
        entry("Graphics", "viewcart", "viewcart.gif", Pref::ImagesViewCart, K::Text, &S::imagesViewCart),
        entry("Graphics", "gostorefront", "gostorefront.gif", Pref::ImagesReturnToStoreFront, K::Text,
              &S::imagesReturnToStoreFront),
        entry("Graphics", "checkout", "checkout.gif", Pref::ImagesCheckOut, K::Text, &S::imagesCheckOut),
        entry("Graphics", "gotop", "gotop.gif", Pref::ImagesGoTop, K::Text, &S::imagesGoTop),
    };
    return bindings;
}

// The numeric parse of a margin; a stored margin is a long, so the value is
// kept inside that range rather than overflowing.
long MarginValue(const QString& text) {
    // The bounds are those of qint32 even where long is wider. A leading number of 99999999999 is
    // clamped to 2147483647 before rounding.
    constexpr double kMin = std::numeric_limits<qint32>::min();
    constexpr double kMax = std::numeric_limits<qint32>::max();
    return static_cast<long>(shell::RoundHalfEven(std::clamp(shell::LeadingNumber(text), kMin, kMax)));
}

// Gives the value of one hexadecimal digit in either case, or -1 for any other character; HexPair
// turns a -1 into a pair worth 0.
int HexDigit(QChar c) {
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Two hexadecimal digits; anything else (a sign, a blank, a letter past F) counts 0.
int HexPair(const QString& pair) {
    if (pair.size() != 2)
        return 0;
    const int high = HexDigit(pair[0]);
    const int low = HexDigit(pair[1]);
    // "8F" gives 8·16 + 15 = 143, while "8G" gives 0 rather than 128.
    return high < 0 || low < 0 ? 0 : high * 16 + low;
}

bool IsNull(const QVariant& value) {
    // Treats an invalid QVariant and a null one alike, so a missing preference and a Null field
    // both take the default path.
    return !value.isValid() || value.isNull();
}

// A stored path may be in the Windows form (C:\Web\shop\index.htm) or the
// local one; its file part is what follows the last separator of either kind.
QString FilePartOfAnyForm(const QString& path) {
    // Each pass strips everything up to the last separator of one form, so either spelling of a
    // path yields the same file part. For example, "C:\Web\shop\index.htm" ends as "index.htm".
    return shell::GetFilePart(shell::GetFilePart(path, shell::PathForm::Local), shell::PathForm::Server);
}

// A set is data from elsewhere: its graphics must lie inside its own folder.
// True for a value that is absolute (a root, a drive or a network share) or
// that climbs out through "..".
bool LeavesTemplateFolder(const QString& value) {
    // Surrounding blanks are ignored, so " /img.gif" still counts as absolute.
    const QString path = value.trimmed();
    if (path.startsWith(u'/') || path.startsWith(u'\\'))
        return true;
    // A drive prefix such as "C:" is refused even when no separator follows it.
    if (path.size() >= 2 && path[1] == u':' && path[0].isLetter())
        return true;
    // Both separator kinds split the path, so "sub\..\x.gif" is caught. Only a whole ".." part
    // counts, so "a..b.gif" passes.
    const QStringList parts = QString(path).replace(u'\\', u'/').split(u'/');
    return parts.contains(QStringLiteral(".."));
}

void RefuseOutsideGraphic(const QString& templateDirectory, const TemplateKey& key, const QString& value) {
    // Logs the refusal and shows it as a warning naming the set and the key; the caller then
    // substitutes the key's fallback.
    const QString message = QStringLiteral("The template set ") + TemplateNameOf(templateDirectory) +
                            QStringLiteral(" names the graphic ") + value + QStringLiteral(" for its key ") +
                            key.key +
                            QStringLiteral(", which lies outside the template set's folder.  The default "
                                           "graphic is used instead.");
    shell::WriteLog(message, shell::LogLevel::ErrorsOnly);
    shell::ShowMessage(message, QStringLiteral("Invalid Template Graphic"), shell::Icon::Warning);
}

} // namespace

const QStringList& RequiredTemplateFiles() {
    // Built once. CheckTemplateSet stops at the first name in this list that a set lacks.
    static const QStringList files = {
        QStringLiteral("cat.dat"),
        QStringLiteral("index.dat"),
        QStringLiteral("item.dat"),
        QStringLiteral("orderform.dat"),
        QStringLiteral("initialorderform.dat"),
        QStringLiteral("subcat.dat"),
        QStringLiteral("addcart.gif"),
        QStringLiteral("addcartlg.gif"),
        QStringLiteral("cat_back.gif"),
        QStringLiteral("cat_ghead.gif"),
        QStringLiteral("checkout.gif"),
        QStringLiteral("gostorefront.gif"),
        QStringLiteral("gotop.gif"),
        QStringLiteral("index_back.gif"),
        QStringLiteral("index_ghead.gif"),
        QStringLiteral("item_back.gif"),
        QStringLiteral("item_ghead.gif"),
        QStringLiteral("new.gif"),
        QStringLiteral("subcat_back.gif"),
        QStringLiteral("subcat_ghead.gif"),
        QStringLiteral("viewcart.gif"),
    };
    return files;
}

const QStringList& SpacerGraphics() {
    // These are not among the required files: CheckTemplateSet tries to restore them rather than
    // refuse the set.
    static const QStringList files = {QStringLiteral("stml_cleardot.gif"),
                                      QStringLiteral("stml_greydot.gif")};
    return files;
}

QString TemplatesDirectory() {
    // Every set path, and the containment test in CheckTemplateSet, start from this text.
    return shell::App().appDir + QStringLiteral("templates") + QDir::separator();
}

QString TemplateDirectoryOf(const QString& name) {
    return TemplatesDirectory() + name.trimmed() + QDir::separator();
}

QString TemplateNameOf(const QString& themeDirectory) {
    QString dir = themeDirectory.trimmed();
    // Trailing separators are chopped first, since otherwise the last component would be empty.
    // For example, ".../templates/Blue/" gives "Blue".
    while (dir.endsWith(QDir::separator()))
        dir.chop(1);
    return shell::GetFilePart(dir, shell::PathForm::Local);
}

bool CheckTemplateSet(const QString& directory) {
    // The separator is added before the tests so that each required file name can be appended
    // directly.
    const QString dir = shell::AddPathSeparator(directory);
    if (dir.isEmpty() || !shell::FileExists(false, dir))
        return false;

    // Only sets inside the templates directory count. The text is compared after
    // resolving "." and ".." so that a stored path cannot climb back out of it.
    const QString templates = TemplatesDirectory();
    // cleanPath removes "." and ".." parts and the trailing separator, which is then added back.
    // This lets templates/../templatesX/ resolve to templatesX/, which fails the prefix test
    // against templates/.
    const QString resolved = shell::AddPathSeparator(QDir::cleanPath(dir));
    if (resolved.size() < templates.size() || !resolved.startsWith(templates))
        return false;

    // The check ends at the first missing required file; spacers are looked at only when all of
    // these are present.
    for (const QString& file : RequiredTemplateFiles()) {
        if (!shell::FileExists(false, dir + file))
            return false;
    }

    const QString defaultDir = shell::App().defaultTemplateDir;
    // A missing spacer never fails the set. It is copied from the default set when that set has
    // it, and the copy is made writable by its owner. A failed copy is only logged, and when the
    // default set lacks the spacer the user is warned once for each missing spacer.
    for (const QString& spacer : SpacerGraphics()) {
        const QString target = dir + spacer;
        if (shell::FileExists(false, target))
            continue;
        const QString source = defaultDir + spacer;
        if (!defaultDir.isEmpty() && shell::FileExists(false, source)) {
            if (QFile::copy(source, target)) {
                QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
            } else {
                shell::WriteLog(QStringLiteral("Unable to copy the template graphic ") + source +
                                    QStringLiteral(" to ") + target,
                                shell::LogLevel::ErrorsOnly);
            }
            continue;
        }
        shell::ShowMessage(
            QStringLiteral("The default template graphic ") + spacer +
                QStringLiteral(" is missing, please re-install Storemill to correct this problem."),
            QStringLiteral("Template Graphic Missing"), shell::Icon::Warning);
    }
    // Reached whether or not the spacers could be restored.
    return true;
}

QStringList FillTemplateList() {
    // The listing is sorted so that the merchant sees the same order every time,
    // whatever order the file system keeps its entries in.
    const QDir templates(TemplatesDirectory());
    // Files and hidden or system entries are listed too. Each entry is kept only when
    // CheckTemplateSet accepts it as a set, and that check may also restore the entry's spacer
    // graphics.
    const QStringList entries = templates.entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    QStringList names;
    for (const QString& name : entries) {
        if (CheckTemplateSet(TemplatesDirectory() + name + QDir::separator()))
            names << name;
    }
    return names;
}

long HexToColor(const QString& text) {
    QString hex = text.trimmed();
    // Short text is padded on the left: "FF" becomes "0000FF", which is blue 255, giving 16711680.
    // Text longer than six characters takes red and green from its first four characters and blue
    // from its last two.
    if (hex.size() < 6)
        hex = QString(6 - hex.size(), u'0') + hex;
    const int red = HexPair(hex.mid(0, 2));
    const int green = HexPair(hex.mid(2, 2));
    const int blue = HexPair(hex.right(2));
    // "FF8000" gives 255 + 256·128 + 65536·0 = 33023.
    return red + 256L * green + 65536L * blue;
}

QString ColorToHex(long colour) {
    // Only the three colour bytes are meaningful; anything above them is dropped
    // so that the result is always six digits.
    const QString bgr = QString::number(colour & 0xFFFFFF, 16).toUpper().rightJustified(6, u'0');
    // The hexadecimal form of the value reads blue, green, red, so the pairs are swapped back.
    // 33023 is "0080FF" and becomes "FF8000", which makes this the inverse of HexToColor.
    return bgr.right(2) + bgr.mid(2, 2) + bgr.left(2);
}

const std::vector<TemplateKey>& TemplateKeys() {
    // Copied once from the bindings, so callers see only the keys and never the member pointers.
    static const std::vector<TemplateKey> keys = [] {
        std::vector<TemplateKey> result;
        for (const KeyBinding& b : Bindings())
            result.push_back(b.key);
        return result;
    }();
    return keys;
}

TemplateSettings ReadTemplateSettings(const QString& templateDirectory) {
    // The profile reader supplies each key's fallback when the key or the whole file is missing.
    const shell::ProfileFile ini(shell::AddPathSeparator(templateDirectory) +
                                 QString::fromLatin1(kTemplateIniName));
    TemplateSettings settings;
    for (const KeyBinding& b : Bindings()) {
        QString text = ini.Value(b.key.section, b.key.key, b.key.fallback);
        // Only Graphics values name files, so only they are checked. A refused value is replaced
        // by its fallback before parsing, and for most graphics keys that fallback is empty.
        if (b.key.section == u"Graphics" && LeavesTemplateFolder(text)) {
            RefuseOutsideGraphic(templateDirectory, b.key, text);
            text = b.key.fallback;
        }
        switch (b.key.kind) {
        case TemplateValueKind::Boolean:
            // The fallback is parsed the same way and becomes the value that unreadable text falls
            // back to.
            settings.*std::get<bool TemplateSettings::*>(b.member) =
                shell::TextToBool(text, shell::TextToBool(b.key.fallback));
            break;
        case TemplateValueKind::Color:
            // Colours are not validated beyond HexToColor, so a bad pair becomes 0.
            settings.*std::get<long TemplateSettings::*>(b.member) = HexToColor(text);
            break;
        case TemplateValueKind::Number:
            // Margins go through MarginValue so an oversized number cannot overflow the long.
            settings.*std::get<long TemplateSettings::*>(b.member) = MarginValue(text);
            break;
        case TemplateValueKind::Text:
            settings.*std::get<QString TemplateSettings::*>(b.member) = text;
            break;
        }
    }
    return settings;
}

QList<QPair<QString, QVariant>> TemplatePreferenceValues(const TemplateSettings& settings) {
    QList<QPair<QString, QVariant>> values;
    for (const KeyBinding& b : Bindings()) {
        QVariant value;
        // The variant alternative, not the key's kind, picks the conversion: a bool becomes -1 for
        // true and 0 for false, a long widens to qint64, and text is stored as it is.
        if (const auto* flag = std::get_if<bool TemplateSettings::*>(&b.member))
            value = QVariant::fromValue<qint64>(settings.**flag ? -1 : 0);
        else if (const auto* number = std::get_if<long TemplateSettings::*>(&b.member))
            value = QVariant::fromValue<qint64>(settings.**number);
        else
            value = settings.*std::get<QString TemplateSettings::*>(b.member);
        values.append({b.key.preferenceField, value});
    }
    return values;
}

shell::Result<QString> ChooseThemeDirectory(const QVariant& themePreference) {
    // A Null or invalid preference skips straight to the default set.
    if (!IsNull(themePreference)) {
        const QString preferred = themePreference.toString();
        if (CheckTemplateSet(preferred))
            return shell::AddPathSeparator(preferred);
    }
    // An invalid set named by the catalog falls back to the default set without
    // a word; only an unusable default set stops the program.
    const QString defaultDir = shell::App().defaultTemplateDir;
    // The default directory is returned as App() holds it, without AddPathSeparator. An unusable
    // default becomes a Failure whose text tells the user the program will end.
    if (!CheckTemplateSet(defaultDir)) {
        return shell::Failure{
            QStringLiteral("The default template has been deleted, corrupted or is no longer "
                           "available, please re-install Storemill to correct this error.  The "
                           "program will now end."),
            QStringLiteral("Invalid Template Directory"), shell::Icon::Warning};
    }
    return defaultDir;
}

QString PageExtension(const QVariant& htmlFilePreference) {
    // A Null preference gives ".htm". Otherwise, for example, "C:\Web\shop\index.html" yields
    // "index.html" and then ".html".
    if (IsNull(htmlFilePreference))
        return QString::fromLatin1(kDefaultPageExtension);
    return QStringLiteral(".") +
           shell::GetExtension(FilePartOfAnyForm(htmlFilePreference.toString().trimmed()));
}

} // namespace storemill::store
