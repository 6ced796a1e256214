/*
 * Tests template sets: folders under the program's templates directory that hold the page
 * skeletons and graphics the generated pages are built from. CheckTemplateSet decides whether a
 * set is valid. It restores a missing spacer graphic from the default set, and it warns through
 * the prompter when the default set lacks it too. FillTemplateList and ChooseThemeDirectory build
 * on that check. ReadTemplateSettings turns a set's template.ini into TemplateSettings, and
 * HexToColor and ColorToHex convert between six hex digits and a colour that holds red in its low
 * byte. Fixture tests seed a temporary program directory and record every message shown.
 */
#include "support/TestSupport.h"

#include "shell/AppState.h"
#include "shell/Profile.h"
#include "shell/Startup.h"
#include "store/TemplateSet.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSize>

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::store;
using storemill::test::ReadFileText;
using storemill::test::WriteFileText;

namespace {

// The tests append file names directly to this path, so it ends with a separator. chopped(1)
// removes the separator where a test needs the path without it.
QString DefaultSet() {
    return shell::App().defaultTemplateDir;
}

// A file that cannot be opened reads as an empty array, which differs from the "x" that MakeSet
// writes, so a missing copy fails the comparisons.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A program directory seeded from the build, with a prompter that records messages.
class TemplateSetTest : public ::testing::Test {
protected:
    // SetUp runs before every test, so a test that deletes files from the default set still leaves
    // the next test a newly seeded directory.
    void SetUp() override { m_home.Seed(); }

    // Writes a set holding every required file and, when asked, the spacers.
    static QString MakeSet(const QString& dir, bool withSpacers = true) {
        for (const QString& file : RequiredTemplateFiles())
            WriteFileText(dir + file, "x");
        if (withSpacers) {
            for (const QString& file : SpacerGraphics())
                WriteFileText(dir + file, "x");
        }
        return dir;
    }

    test::TempHome m_home;
    test::ScriptedPrompter m_prompter;
};

TEST_F(TemplateSetTest, TheBuiltDefaultSetIsComplete) {
    EXPECT_TRUE(CheckTemplateSet(DefaultSet()));
    // Also without the trailing separator.
    EXPECT_TRUE(CheckTemplateSet(DefaultSet().chopped(1)));
    // A complete set raises no warning.
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(TemplateSetTest, SetsOutsideTheTemplatesDirectoryAreInvalid) {
    struct Case {
        const char* what;
        QString directory;
    };
    const QString outside = MakeSet(m_home.Path(QStringLiteral("elsewhere/mine/")));
    MakeSet(m_home.Path(QStringLiteral("templatesX/mine/")));
    // The templatesX sibling shows that a set is not judged by a plain prefix match on the path
    // text. The .. path is refused although its text begins with TemplatesDirectory().
    const Case cases[] = {
        {"outside the program's templates", outside},
        {"a sibling whose name starts like templates", m_home.Path(QStringLiteral("templatesX/mine/"))},
        {"climbing out with ..", TemplatesDirectory() + QStringLiteral("../elsewhere/mine/")},
        {"missing directory", TemplatesDirectory() + QStringLiteral("nothing/")},
        {"blank", QStringLiteral("  ")},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(CheckTemplateSet(c.directory)) << c.what;
    // None of these refusals shows a message.
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(TemplateSetTest, EachRequiredFileIsNeeded) {
    // Each file is removed on its own and written back before the next, so every failure comes
    // from that one file.
    ASSERT_EQ(RequiredTemplateFiles().size(), 21);
    const QString dir = MakeSet(TemplateDirectoryOf(QStringLiteral("mine")));
    ASSERT_TRUE(CheckTemplateSet(dir));
    for (const QString& file : RequiredTemplateFiles()) {
        ASSERT_TRUE(QFile::remove(dir + file));
        EXPECT_FALSE(CheckTemplateSet(dir)) << file.toStdString();
        WriteFileText(dir + file, "x");
    }
}

TEST_F(TemplateSetTest, AMissingSpacerIsRestoredFromTheDefaultSet) {
    const QString dir = MakeSet(TemplateDirectoryOf(QStringLiteral("mine")));
    QFile::remove(dir + QStringLiteral("stml_greydot.gif"));

    // The check copies the default set's greydot into the set and still calls the set valid. The
    // set's own cleardot is not overwritten.
    EXPECT_TRUE(CheckTemplateSet(dir));
    EXPECT_EQ(FileBytes(dir + QStringLiteral("stml_greydot.gif")),
              FileBytes(DefaultSet() + QStringLiteral("stml_greydot.gif")));
    EXPECT_EQ(FileBytes(dir + QStringLiteral("stml_cleardot.gif")), QByteArray("x")); // left alone
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(TemplateSetTest, SpacersMissingEverywhereAreReportedButTheSetStaysValid) {
    for (const QString& file : SpacerGraphics())
        ASSERT_TRUE(QFile::remove(DefaultSet() + file));
    const QString dir = MakeSet(TemplateDirectoryOf(QStringLiteral("mine")), false);

    // With the spacers gone from the default set as well, the check warns once per spacer,
    // cleardot then greydot, and still accepts the set.
    EXPECT_TRUE(CheckTemplateSet(dir));
    ASSERT_EQ(m_prompter.Messages().size(), 2u);
    const QString names[] = {QStringLiteral("stml_cleardot.gif"), QStringLiteral("stml_greydot.gif")};
    for (size_t i = 0; i < 2; ++i) {
        const shell::Message& m = m_prompter.Messages()[i];
        EXPECT_EQ(m.text,
                  QStringLiteral("The default template graphic ") + names[i] +
                      QStringLiteral(" is missing, please re-install Storemill to correct this problem."));
        EXPECT_EQ(m.title, QStringLiteral("Template Graphic Missing"));
        EXPECT_EQ(m.icon, shell::Icon::Warning);
    }
    // The default set itself checks the same way.
    EXPECT_TRUE(CheckTemplateSet(DefaultSet()));
    // The default set lacks the same two spacers, so its own check adds two more warnings, four in
    // all.
    EXPECT_EQ(m_prompter.Messages().size(), 4u);
}

TEST_F(TemplateSetTest, TemplateListHoldsOnlyValidSetsByName) {
    MakeSet(TemplateDirectoryOf(QStringLiteral("beta")));
    MakeSet(TemplateDirectoryOf(QStringLiteral("Alpha")));
    const QString broken = MakeSet(TemplateDirectoryOf(QStringLiteral("Broken")));
    QFile::remove(broken + QStringLiteral("viewcart.gif"));
    WriteFileText(TemplatesDirectory() + QStringLiteral("notes.txt"), "not a set");

    // Broken lacks viewcart.gif and notes.txt is a file, so neither is listed. Alpha comes before
    // beta regardless of case, and _default comes first.
    EXPECT_EQ(FillTemplateList(),
              (QStringList{QStringLiteral("_default"), QStringLiteral("Alpha"), QStringLiteral("beta")}));
    EXPECT_EQ(TemplateNameOf(DefaultSet()), QStringLiteral("_default"));
    // The blanks around " beta " do not survive from directory to name.
    EXPECT_EQ(TemplateNameOf(TemplateDirectoryOf(QStringLiteral(" beta "))), QStringLiteral("beta"));
}

TEST_F(TemplateSetTest, TemplateIniAbsentGivesEveryDefault) {
    const QString dir = MakeSet(TemplateDirectoryOf(QStringLiteral("plain")));
    const TemplateSettings s = ReadTemplateSettings(dir);
    // Without template.ini every field equals that of a default-constructed TemplateSettings.
    EXPECT_EQ(s, TemplateSettings{});
    // White background, black text, blue links, red active and purple visited links.
    EXPECT_EQ(ColorToHex(s.colorBackground), QStringLiteral("FFFFFF"));
    EXPECT_EQ(ColorToHex(s.colorText), QStringLiteral("000000"));
    EXPECT_EQ(ColorToHex(s.colorLink), QStringLiteral("0000FF"));
    EXPECT_EQ(ColorToHex(s.colorAlink), QStringLiteral("FF0000"));
    EXPECT_EQ(ColorToHex(s.colorVlink), QStringLiteral("800080"));
    EXPECT_FALSE(s.navVertical || s.marginUseTop || s.marginUseLeft);
    EXPECT_EQ(s.marginTop, 0);
    // Some graphics default to empty, others to a file name such as addcart.gif.
    EXPECT_TRUE(s.imagesStoreFrontHeader.isEmpty() && s.imagesProductNew.isEmpty() && s.popupGoTop.isEmpty());
    EXPECT_EQ(s.imagesAddCart, QStringLiteral("addcart.gif"));
    EXPECT_EQ(s.imagesGoTop, QStringLiteral("gotop.gif"));
}

TEST_F(TemplateSetTest, TemplateIniValuesAreConverted) {
    const QString dir = MakeSet(TemplateDirectoryOf(QStringLiteral("custom")));
    WriteFileText(dir + QStringLiteral("template.ini"), "[format info]\r\n"
                                                        "navvertical=True\r\n"
                                                        "[Color]\r\n"
                                                        "background=\"ffeedd\"\r\n"
                                                        "text=FF\r\n"
                                                        "[Margins]\r\n"
                                                        "top=12.5px\r\n"
                                                        "left=wide\r\n"
                                                        "usetop=-1\r\n"
                                                        "useleft=maybe\r\n"
                                                        "[PopupText]\r\n"
                                                        "index_ghead=\"  Welcome  \"\r\n"
                                                        "[Graphics]\r\n"
                                                        "cathead=cat head.gif\r\n"
                                                        "addcart=\r\n");
    const TemplateSettings s = ReadTemplateSettings(dir);
    // navvertical=True gives true, and the quotes around ffeedd are removed before the value is
    // read.
    EXPECT_TRUE(s.navVertical);
    EXPECT_EQ(ColorToHex(s.colorBackground), QStringLiteral("FFEEDD"));
    // "FF" is padded to 0000FF, which is blue, and blue sits in the high byte, hence 0xFF0000.
    EXPECT_EQ(s.colorText, 0xFF0000); // "FF" is blue
    EXPECT_EQ(ColorToHex(s.colorLink), QStringLiteral("0000FF"));
    EXPECT_EQ(s.marginTop, 12); // leading number, halves to even
    // "12.5px" yields its leading number 12.5, which rounds to the even 12. "wide" starts with no
    // number, so the left margin is 0.
    EXPECT_EQ(s.marginLeft, 0);
    // usetop=-1 reads as true and useleft=maybe as false.
    EXPECT_TRUE(s.marginUseTop);
    EXPECT_FALSE(s.marginUseLeft);
    // The quotes are stripped but the blanks inside them are kept, and cathead keeps its inner
    // space.
    EXPECT_EQ(s.popupStorefrontHeader, QStringLiteral("  Welcome  "));
    EXPECT_EQ(s.imagesCategoryHeader, QStringLiteral("cat head.gif"));
    EXPECT_EQ(s.imagesAddCart, QString()); // present but empty is not missing
    // viewcart is absent from the file, so its default viewcart.gif stays.
    EXPECT_EQ(s.imagesViewCart, QStringLiteral("viewcart.gif"));

    // The values as preference fields, for the preferences dialog.
    const auto values = TemplatePreferenceValues(s);
    ASSERT_EQ(values.size(), static_cast<qsizetype>(TemplateKeys().size()));
    // Looks the field up without case because the spellings vary, as in "images Category Header".
    // A missing field fails the test and yields an invalid QVariant.
    auto valueOf = [&](const char* field) {
        for (const auto& [name, value] : values) {
            if (name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return value;
        }
        ADD_FAILURE() << field;
        return QVariant();
    };
    EXPECT_EQ(valueOf("Preferences NavVertical").toLongLong(), -1);
    EXPECT_EQ(valueOf("Margin Use Left").toLongLong(), 0);
    EXPECT_EQ(valueOf("Margin Top").toLongLong(), 12);
    EXPECT_EQ(valueOf("Color Text").toLongLong(), 0xFF0000);
    EXPECT_EQ(valueOf("images Category Header").toString(), QStringLiteral("cat head.gif"));
    EXPECT_EQ(valueOf("Popup Text Storefront Header").toString(), QStringLiteral("  Welcome  "));
    EXPECT_EQ(valueOf("Images GoTop").toString(), QStringLiteral("gotop.gif"));
}

TEST_F(TemplateSetTest, TheShippedTemplateIniNamesEveryKeyAndItsGraphicsExist) {
    const QString ini = DefaultSet() + QString::fromLatin1(kTemplateIniName);
    const shell::ProfileFile profile(ini);
    QStringList fields;
    for (const TemplateKey& key : TemplateKeys()) {
        // Every key must be present in the shipped template.ini. The preference fields,
        // lower-cased and without duplicates, come to 30.
        EXPECT_TRUE(profile.Contains(key.section, key.key)) << key.key.toStdString();
        fields << key.preferenceField.toLower();
    }
    fields.removeDuplicates();
    EXPECT_EQ(fields.size(), 30);

    const TemplateSettings s = ReadTemplateSettings(DefaultSet());
    // Each graphic that the default settings name must exist in the default set.
    for (const QString& graphic :
         {s.imagesStoreFrontHeader, s.imagesStoreFrontBackground, s.imagesCategoryHeader,
          s.imagesCategoryBackground, s.imagesSubCategoryHeader, s.imagesSubCategoryBackground,
          s.imagesProductHeader, s.imagesProductBackground, s.imagesProductNew, s.imagesAddCart,
          s.imagesAddToCartLarge, s.imagesViewCart, s.imagesReturnToStoreFront, s.imagesCheckOut,
          s.imagesGoTop}) {
        EXPECT_TRUE(QFile::exists(DefaultSet() + graphic)) << graphic.toStdString();
    }
}

// Every skeleton carries the tags its page builder fills, as a modern document.
TEST_F(TemplateSetTest, TheDefaultSkeletonsCarryTheirTags) {
    // pageTags are shared by the four page skeletons. The two order form skeletons carry only
    // their own tags.
    const QStringList pageTags = {QStringLiteral("<!-- Head Data -->"), QStringLiteral("<!-- Body Data -->"),
                                  QStringLiteral("<!-- GHeader Data -->"),
                                  QStringLiteral("<!-- Navigation Data -->"), QStringLiteral("%%page%%")};
    struct Case {
        const char* file;
        QStringList tags;
    };
    const Case cases[] = {
        {"index.dat", pageTags + QStringList{QStringLiteral("<!-- Welcome Data -->"),
                                             QStringLiteral("<!-- Search Data -->"),
                                             QStringLiteral("<!-- Category Data -->")}},
        {"cat.dat", pageTags + QStringList{QStringLiteral("<!-- Welcome Data -->"),
                                           QStringLiteral("<!-- CategoryPage Data -->"),
                                           QStringLiteral("<!-- CategoryPage Title -->")}},
        {"subcat.dat", pageTags + QStringList{QStringLiteral("<!-- Welcome Data -->"),
                                              QStringLiteral("<!-- SubCategoryPage Data -->"),
                                              QStringLiteral("<!-- SubCategoryPage Title -->")}},
        {"item.dat", pageTags + QStringList{QStringLiteral("<!-- ItemPage Data -->"),
                                            QStringLiteral("<!-- ItemPage Title -->")}},
        {"initialorderform.dat",
         {QStringLiteral("<!-- Initial Order Form Action -->"),
          QStringLiteral("<!-- Initial Order Statement -->"), QStringLiteral("<!-- Initial Order Fields -->"),
          QStringLiteral("!-- Proceed With Order --")}},
        {"orderform.dat",
         {QStringLiteral("<!-- Order Form Action -->"), QStringLiteral("<!-- Order Statement -->"),
          QStringLiteral("<!-- Order Fields -->"), QStringLiteral("!-- Submit Order --")}},
    };
    // Dot tags must have the exact shape the generator reads, or they stay in the page.
    const QRegularExpression clearDot(QStringLiteral("<!-- Clear Dot"),
                                      QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression greyDot(QStringLiteral("<!-- Grey Dot"),
                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression clearShape(QStringLiteral("^<!-- Clear Dot H\\d{3} W\\d{3} -->$"));
    const QRegularExpression greyShape(QStringLiteral("^<!-- Grey Dot H\\d{3} W\\d{3} -->$"));

    for (const Case& c : cases) {
        const QString text = ReadFileText(DefaultSet() + QString::fromLatin1(c.file));
        SCOPED_TRACE(c.file);
        // Every skeleton must begin with the HTML5 doctype and declare UTF-8 and a viewport.
        EXPECT_TRUE(text.startsWith(QStringLiteral("<!DOCTYPE html>")));
        EXPECT_TRUE(text.contains(QStringLiteral("<meta charset=\"utf-8\">")));
        EXPECT_TRUE(text.contains(QStringLiteral("<meta name=\"viewport\"")));
        for (const QString& tag : c.tags)
            EXPECT_TRUE(text.contains(tag)) << tag.toStdString();
        // A clear dot tag such as "<!-- Clear Dot H001 W001 -->" is 28 characters long, and a grey
        // one is 27 because Grey is one letter shorter. The search ignores case but the shape does
        // not, so "clear dot" or two-digit sizes fail.
        for (auto it = clearDot.globalMatch(text); it.hasNext();)
            EXPECT_TRUE(clearShape.match(text.mid(it.next().capturedStart(), 28)).hasMatch());
        for (auto it = greyDot.globalMatch(text); it.hasNext();)
            EXPECT_TRUE(greyShape.match(text.mid(it.next().capturedStart(), 27)).hasMatch());
    }
}

TEST_F(TemplateSetTest, TheDrawnGraphicsAreGifs) {
    // A GIF starts with GIF87a or GIF89a, followed by the width and height as 16-bit little-endian
    // values at bytes 6 and 8. Input shorter than 10 bytes or without the signature gives an
    // invalid QSize, which isEmpty() reports as empty.
    auto gifSize = [](const QString& path) {
        const QByteArray b = FileBytes(path);
        if (b.size() < 10 || !(b.startsWith("GIF89a") || b.startsWith("GIF87a")))
            return QSize();
        // For example, the bytes 0x58 0x00 give 88.
        auto le16 = [&](int at) { return static_cast<uchar>(b[at]) | (static_cast<uchar>(b[at + 1]) << 8); };
        return QSize(le16(6), le16(8));
    };
    for (const QString& file : RequiredTemplateFiles()) {
        if (file.endsWith(QStringLiteral(".gif"))) {
            EXPECT_FALSE(gifSize(DefaultSet() + file).isEmpty()) << file.toStdString();
        }
    }
    EXPECT_EQ(gifSize(DefaultSet() + QStringLiteral("stml_cleardot.gif")), QSize(1, 1));
    EXPECT_EQ(gifSize(DefaultSet() + QStringLiteral("stml_greydot.gif")), QSize(1, 1));
    // stmlogo.dat must be a GIF of 88 by 31, whatever its extension.
    EXPECT_EQ(gifSize(shell::App().appDir + QStringLiteral("stmlogo.dat")), QSize(88, 31));
}

TEST(TemplateColors, HexAndColourConvert) {
    struct Case {
        const char* hex;
        long colour;
    };
    // HexToColor trims the text, pads it to six digits on the left and reads the pairs as red,
    // green and blue, with red in the low byte. For example, "1G2233" gives red 0, green 0x22 and
    // blue 0x33, so 0x332200.
    const Case toColour[] = {
        {"FF", 0xFF0000},       // padded to 0000FF: blue 255
        {"FF0000", 0x0000FF},   // red
        {"00FF00", 0x00FF00},   // green
        {"800080", 0x800080},   // purple
        {"ffeedd", 0xDDEEFF},   // lower case
        {"", 0},                // black
        {"ZZ00FF", 0xFF0000},   // a pair that is not hexadecimal counts 0
        {"1G2233", 0x332200},   // half a pair is not enough
        {"+1-1FF", 0xFF0000},   // nor is a sign
        {"1234567", 0x673412},  // longer text: first, second and last pair
        {" 00FF00 ", 0x00FF00}, // blanks around
    };
    for (const Case& c : toColour)
        EXPECT_EQ(HexToColor(QString::fromLatin1(c.hex)), c.colour) << c.hex;

    // ColorToHex works back from the low byte up, so 0x123456 is written as 56, 34, 12.
    const Case toHex[] = {
        {"FF0000", 255},      {"000000", 0}, {"0000FF", 0xFF0000}, {"563412", 0x123456},
        {"FFFFFF", 0xFFFFFF}, {"010000", 1}, {"FFFFFF", -1}, // only the three colour bytes are written
    };
    for (const Case& c : toHex)
        EXPECT_EQ(ColorToHex(c.colour), QString::fromLatin1(c.hex)) << c.colour;

    // Every value within three bytes survives the round trip.
    for (long colour : {0L, 1L, 0x0A0B0CL, 0xFFFFFFL, 0x123456L})
        EXPECT_EQ(HexToColor(ColorToHex(colour)), colour);
}

TEST_F(TemplateSetTest, ThemeDirectoryFallsBackToTheDefaultSet) {
    const QString mine = MakeSet(TemplateDirectoryOf(QStringLiteral("mine")));
    const QString outside = MakeSet(m_home.Path(QStringLiteral("elsewhere/mine/")));
    struct Case {
        const char* what;
        QVariant preference;
        QString expected;
    };
    // Every unusable preference falls back to the default set. A valid set comes back with its
    // trailing separator even when given without one.
    const Case cases[] = {
        {"Null", QVariant(), DefaultSet()},
        {"typed Null", QVariant(QMetaType::fromType<QString>()), DefaultSet()},
        {"missing set", QVariant(TemplateDirectoryOf(QStringLiteral("gone"))), DefaultSet()},
        {"set outside templates", QVariant(outside), DefaultSet()},
        {"old Windows path", QVariant(QStringLiteral("C:\\Program Files\\Storemill\\templates\\_default\\")),
         DefaultSet()},
        {"valid set", QVariant(mine), mine},
        {"valid set without separator", QVariant(mine.chopped(1)), mine},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseThemeDirectory(c.preference).Value(), c.expected) << c.what;
    // Choosing a directory shows no warning here.
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST_F(TemplateSetTest, ABrokenDefaultSetIsAFailureThatEndsTheProgram) {
    const QString mine = MakeSet(TemplateDirectoryOf(QStringLiteral("mine")));
    // Without index.dat the default set is no longer complete.
    ASSERT_TRUE(QFile::remove(DefaultSet() + QStringLiteral("index.dat")));

    // A valid set of the catalog's own does not need the default set.
    EXPECT_EQ(ChooseThemeDirectory(QVariant(mine)).Value(), mine);

    // Null, the default set itself and a missing path all need the default set, so each gives a
    // Failure with this message, title and icon instead of a directory.
    for (const QVariant& preference :
         {QVariant(), QVariant(DefaultSet()), QVariant(QStringLiteral("/nowhere/"))}) {
        const shell::Result<QString> chosen = ChooseThemeDirectory(preference);
        ASSERT_FALSE(chosen.Ok());
        const shell::Failure& m = chosen.Error();
        EXPECT_EQ(m.message, QStringLiteral(
                                 "The default template has been deleted, corrupted or is no longer available, "
                                 "please re-install Storemill to correct this error.  The program will now end."));
        EXPECT_EQ(m.title, QStringLiteral("Invalid Template Directory"));
        EXPECT_EQ(m.icon, shell::Icon::Warning);
    }
    // The caller shows the failure; choosing shows nothing itself.
    EXPECT_TRUE(m_prompter.Messages().empty());
}

TEST(TemplatePages, PageExtensionComesFromTheHtmlFile) {
    struct Case {
        QVariant htmlFile;
        const char* extension;
    };
    // PageExtension takes the extension of the file name in the HTML File preference, keeping its
    // case and ignoring surrounding blanks. Null gives ".htm". A file name without a dot gives "."
    // even when a directory name has one.
    const Case cases[] = {
        {QVariant(), ".htm"},
        {QVariant(QMetaType::fromType<QString>()), ".htm"},
        {QVariant(QStringLiteral("C:\\Web\\shop\\index.html")), ".html"},
        {QVariant(QStringLiteral("C:\\Web\\shop\\INDEX.HTM")), ".HTM"},
        {QVariant(QStringLiteral("/srv/www/shop/index.htm")), ".htm"},
        {QVariant(QStringLiteral("  /srv/www/shop/index.shtml  ")), ".shtml"},
        {QVariant(QStringLiteral("C:\\Web.site\\shop\\index")), "."}, // a dot in a directory is no extension
        {QVariant(QStringLiteral("/srv/www.site/shop/index")), "."},
        {QVariant(QStringLiteral("index.php")), ".php"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageExtension(c.htmlFile), QString::fromLatin1(c.extension))
            << c.htmlFile.toString().toStdString();
}

} // namespace

// A set comes from elsewhere: its template.ini may name only graphics inside
// its own folder. A value that is absolute or climbs out is refused with a
// message naming the set and the key, and the key's default is used.
TEST_F(TemplateSetTest, TemplateIniGraphicsOutsideTheSetAreRefused) {
    // Each case writes the same value for both viewcart and indexghead.
    struct Case {
        const char* value;
        bool refused;
    };
    const Case cases[] = {
        {"/home/merchant/.ssh/id_rsa", true},
        {"\\\\server\\share\\logo.gif", true},
        {"C:\\Windows\\win.ini", true},
        {"../../../stmill.ini", true},
        {"..\\other\\viewcart.gif", true},
        {"buttons/../../secret.gif", true},
        {"Buttons/ViewCart.GIF", false},
        {"..viewcart.gif", false},
        {"viewcart.gif", false},
    };
    // The folder name has a space in it, and the warning must show the name.
    const QString dir = MakeSet(TemplateDirectoryOf(QStringLiteral("Bought Set")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WriteFileText(dir + QStringLiteral("template.ini"),
                      QByteArray("[Graphics]\r\nviewcart=") + c.value + "\r\nindexghead=" + c.value + "\r\n");
        const size_t before = m_prompter.Messages().size();
        const TemplateSettings s = ReadTemplateSettings(dir);
        if (!c.refused) {
            // Accepted values are kept as written, case and subfolder included. "..viewcart.gif"
            // is a file name that starts with two dots, not a step up.
            EXPECT_EQ(s.imagesViewCart, QString::fromUtf8(c.value));
            EXPECT_EQ(m_prompter.Messages().size(), before);
            continue;
        }
        // A refused value gives the key's default: viewcart.gif for viewcart, and empty for
        // indexghead, which fills imagesStoreFrontHeader.
        EXPECT_EQ(s.imagesViewCart, QStringLiteral("viewcart.gif"));
        EXPECT_EQ(s.imagesStoreFrontHeader, QString());
        // A refused case gives two warnings, the indexghead one first and the viewcart one second,
        // although viewcart comes first in the file.
        ASSERT_EQ(m_prompter.Messages().size(), before + 2);
        const shell::Message& message = m_prompter.Messages()[before + 1];
        EXPECT_EQ(message.title, QStringLiteral("Invalid Template Graphic"));
        EXPECT_EQ(message.icon, shell::Icon::Warning);
        EXPECT_TRUE(message.text.contains(QStringLiteral("Bought Set"))) << message.text.toStdString();
        EXPECT_TRUE(message.text.contains(QStringLiteral("viewcart"))) << message.text.toStdString();
        EXPECT_TRUE(m_prompter.Messages()[before].text.contains(QStringLiteral("indexghead")));
    }
}
