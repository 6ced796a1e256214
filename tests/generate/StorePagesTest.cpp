// Generated pages of small fixture catalogs, made with a template set written
// for the older tags, against expected pages checked by hand: byte for byte
// once the attributes added since for browsers and assistive technology
// (language, alternative texts, image sizes, lazy loading, accessible names
// and autofill hints) are taken out again.

#include "GenerateFixture.h"

#include <QDir>
#include <QRegularExpression>

using namespace storemill;

namespace {

// Compares a generated page with tests/data/generate/expected/<name>. On a
// difference the generated page is kept for a look under the system's
// temporary directory.
QByteArray WithoutAddedAttributes(const QByteArray& page) {
    // Matches one of the listed attributes together with the single space before it and its
    // double-quoted value, so removing it leaves the tag as the older templates wrote it: <img
    // src="a.jpg" alt="Mug" width="100"> becomes <img src="a.jpg">. A value runs to the next
    // double quote. The expression is static, so it is compiled once for all pages.
    static const QRegularExpression added(
        QStringLiteral(" (?:lang|alt|width|height|loading|aria-label|aria-required|autocomplete)=\"[^\"]*\""));
    // The page is decoded as UTF-8 for the removal and encoded back, so the comparison is on bytes
    // again and valid UTF-8 text in the page comes back unchanged.
    return QString::fromUtf8(page).remove(added).toUtf8();
}

// Strips the added attributes from the generated file before any comparison, so the expected pages
// hold only the older markup. A missing or empty page stops only this helper through its ASSERT,
// and the calling test goes on to its next page. On a mismatch, the stripped page is the one kept
// and quoted in the failure, not the raw file.
void ExpectPage(const QString& generated, const QString& expectedName) {
    // Every failure reported below carries the expected page's name, which tells apart the several
    // pages one test checks.
    SCOPED_TRACE(expectedName.toStdString());
    const QByteArray actual = WithoutAddedAttributes(test::ReadBytes(generated));
    ASSERT_FALSE(actual.isEmpty()) << generated.toStdString() << " was not written";
    const QByteArray expected = test::ReadBytes(test::GenerateDataPath(QStringLiteral("expected/") + expectedName));
    if (actual == expected)
        return;
    // The kept copy mirrors the expected name, subdirectory included, so cookies/index.htm and
    // script/index.htm do not overwrite each other.
    const QString keep = QDir::tempPath() + QStringLiteral("/storemill-generate-actual/") + expectedName;
    // mkpath creates the subdirectory named in expectedName. Without it, the open below would fail
    // and nothing would be kept.
    QDir().mkpath(QFileInfo(keep).absolutePath());
    QFile out(keep);
    // If the copy cannot be opened, the failure is still reported and only the kept copy is lost.
    if (out.open(QIODevice::WriteOnly))
        out.write(actual);
    // at stops on the first differing byte. When one page is a prefix of the other, it stops on
    // the shorter page's length.
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // Both excerpts start 40 bytes before the difference, clamped at 0, and run for up to 120
    // bytes. A difference at byte 500 shows bytes 460 to 579 of each page; one at byte 10 shows
    // bytes 0 to 119.
    ADD_FAILURE() << "differs from the expected page at byte " << at << ":\n  generated: "
                  << actual.mid(std::max<qsizetype>(0, at - 40), 120).toStdString() << "\n  expected:  "
                  << expected.mid(std::max<qsizetype>(0, at - 40), 120).toStdString() << "\nwhole page kept in "
                  << keep.toStdString();
}

// The kitchen store: seven categories, one with five sub categories and one
// without any, items with options, photographs and awkward text.
class KitchenStore : public test::GenerateTest {
protected:
    // Builds the catalog every test starts from. Tests that need other preferences call SetPrefs
    // again afterwards and override only the keys they name.
    void SetUp() override {
        // The base fixture's setup runs first, before anything here touches settings, preferences
        // or the database.
        GenerateTest::SetUp();
        shell::Settings().initialOrderFormTarget = QStringLiteral("_top");
        // The values mix strings, booleans and integers. Some keys are set to an empty QString,
        // while "Popup Text Category Header" is a null QVariant, so the pages show how both kinds
        // of unset value come out. The welcome message carries an ampersand, a tag, a CR LF,
        // accented letters and an e-mail address.
        SetPrefs({{"Server URL To HTML", QStringLiteral("http://shop.example/")},
                  {"Server Path To HTML", QStringLiteral("\\www\\")},
                  {"Publish Path To Catalog HTML", QStringLiteral("\\www\\shop\\")},
                  {"Server URL To Catalog CGI", QStringLiteral("http://shop.example/cgi-bin/")},
                  {"Server URL To Secure CGI", QString()},
                  {"Server Script Name", QStringLiteral("stmill.cgi")},
                  {"Server Type", QStringLiteral("UNIX")},
                  {"Order Enabled", true},
                  {"Order Use Cookies", true},
                  {"Server Billing Certificate", QStringLiteral("/home/shop/merchant.pem")},
                  {"Preferences category display format", QStringLiteral("Table")},
                  {"Preferences number of columns", 3},
                  {"Preferences Subcategory display format", QStringLiteral("Table")},
                  {"Preferences number of subcat columns", 2},
                  {"Preferences storefront cat description", true},
                  {"Preferences catpage subcat description", true},
                  {"Preferences Welcome Message",
                   QStringLiteral("Welcome to Kitchen & Co <b>\r\nCrème brûlée fans: write to shop@example.com.")},
                  {"Preferences META description", QStringLiteral("Kitchen things")},
                  {"Preferences META keywords", QStringLiteral("mugs,kettles")},
                  {"Popup Text Storefront Header", QStringLiteral("Welcome")},
                  {"Popup Text Category Header", QVariant()},
                  {"Popup Text SubCategory Header", QStringLiteral("Our products")},
                  {"Popup Text Product Header", QStringLiteral("Details")},
                  {"Images Product Header", QString()},
                  {"Margin Use Top", true},
                  {"Margin Top", 5},
                  {"Margin Use Left", false},
                  {"Color Background", 0xFFFFFF},
                  {"Color Text", 0},
                  {"Color Link", 0xFF0000},
                  {"Color Alink", 0x0000FF},
                  {"Color Vlink", 0x800080},
                  {"Text Label Size", QStringLiteral("3")},
                  {"Text Description Size", QStringLiteral("2")},
                  {"Preferences Display Search Form", true},
                  {"Preferences Search Form Statement", QStringLiteral(" Search Our Site: ")},
                  {"Preferences display thumbnail", true},
                  {"Preferences display sku", true},
                  {"Preferences display weight", true},
                  {"Preferences Display SKU On Category Pages", true},
                  {"Preferences Display Weight On Category Pages", false},
                  {"Preferences item thumbnail max width", 100},
                  {"Preferences item thumbnail max height", 100},
                  {"Preferences item image  max width", 300},
                  {"Preferences item image  max height", 300},
                  {"Preferences resample item images", true},
                  {"International Currency Symbol", QStringLiteral("$")},
                  {"International Symbol After Value", false},
                  {"Order Initial Form Statement", QStringLiteral("Tell us who you are.")},
                  {"Order Form Statement", QStringLiteral("Where should we send it?")},
                  {"Server Force CGI Update", true}});
        // "Company" and "Name" go on the initial order form.
        Db().Execute(QStringLiteral("UPDATE [Order Form Fields] SET [Pre Order Form Field] = -1 WHERE [Order] IN (2, 3)"));

        // AddCategory returns the new category's counter, and Cat() builds the page name
        // cat<counter>.htm from it; the tests open the kitchen and garden pages that way. Garden's
        // text holds a CR LF, and its third value is padded with blanks on both sides.
        bakeware = AddCategory(QStringLiteral("Bakeware"), QStringLiteral("Pans & tins"));
        cutlery = AddCategory(QStringLiteral("Cutlery"), QString());
        garden = AddCategory(QStringLiteral("Garden"), QStringLiteral("Out\r\nside"), QStringLiteral("  Grow things  "));
        kitchen = AddCategory(QStringLiteral("Kitchen"), QStringLiteral("All for the kitchen"), QVariant(), true);
        AddCategory(QStringLiteral("Linen"));
        AddCategory(QStringLiteral("Pantry"));
        AddCategory(QStringLiteral("Tools"));
        AddCategory(QStringLiteral("Zzz Old"), QString(), QVariant(), false, true);

        // Six subcategories go under Kitchen. Only Cups keeps its counter, which SubCat() needs
        // for subcat<counter>.htm; every Kitchen item added below is in Cups.
        AddSubCategory(QStringLiteral("Kitchen"), QStringLiteral("Trays"));
        cups = AddSubCategory(QStringLiteral("Kitchen"), QStringLiteral("Cups"), QStringLiteral("For tea & coffee"),
                              QStringLiteral("Cups for every day"), true);
        AddSubCategory(QStringLiteral("Kitchen"), QStringLiteral("Bowls"));
        AddSubCategory(QStringLiteral("Kitchen"), QStringLiteral("Plates"), QString(), QVariant());
        AddSubCategory(QStringLiteral("Kitchen"), QStringLiteral("Jugs"));
        AddSubCategory(QStringLiteral("Kitchen"), QStringLiteral("Zzz Old"), QString(), QVariant(), false, true);

        // At 400 by 200, this photo is wider than tall and larger than both the 300 by 300 item
        // image limit and the 100 by 100 thumbnail limit set above.
        const QByteArray wide = test::StoredPhoto(400, 200);
        // The mug is inserted as a raw row rather than through AddItem, so its Counter is fixed at
        // 12. The list test looks for images/item12.jpg and images/sm-item12.jpg by that number.
        // Its description holds an e-mail address and a web address in parentheses.
        mug = Db().InsertRow(QString::fromLatin1(store::kProductsTable),
                             store::Row{{QStringLiteral("Counter"), 12},
                                        {QStringLiteral("Category"), QStringLiteral("Kitchen")},
                                        {QStringLiteral("Sub Category"), QStringLiteral("Cups")},
                                        {QStringLiteral("Product Name"), QStringLiteral("Mug")},
                                        {QStringLiteral("Price"), 4.95},
                                        {QStringLiteral("Weight"), 0.5},
                                        {QStringLiteral("Catalog Number"), QStringLiteral("M-1")},
                                        {QStringLiteral("Short Description"), QStringLiteral("Big & bold")},
                                        {QStringLiteral("Description"),
                                         QStringLiteral("A mug.\r\nAsk shop@example.com or see "
                                                        "(http://shop.example/mugs).")},
                                        {QStringLiteral("Photo"), wide},
                                        {QStringLiteral("Image Placement"), QStringLiteral("Right")},
                                        {QStringLiteral("Image Changed"), true},
                                        {QStringLiteral("changed"), true}});
        // Options are added with Size and Color interleaved and with prices of 1234.5, 0 and 2.5.
        // The pages therefore show how mixed option groups, a zero price and a four-digit price
        // are written.
        AddOption(mug, QStringLiteral("Size"), QStringLiteral("Large"), 1234.5);
        AddOption(mug, QStringLiteral("Color"), QStringLiteral("Red"), 0);
        AddOption(mug, QStringLiteral("Size"), QStringLiteral("Small"), 0);
        AddOption(mug, QStringLiteral("Color"), QStringLiteral("Blue"), 2.5);
        // The kettle's catalog number is only blanks, and its 50 by 80 photo is within both
        // limits. Its placement "TOP" is in upper case, while the mug's "Right" is mixed case.
        kettle = AddItem(QStringLiteral("Kitchen"), QStringLiteral("Cups"), QStringLiteral("Kettle"),
                         {{QStringLiteral("Price"), 1234.5},
                          {QStringLiteral("Catalog Number"), QStringLiteral("  ")},
                          {QStringLiteral("Photo"), test::StoredPhoto(50, 80)},
                          {QStringLiteral("Image Placement"), QStringLiteral("TOP")},
                          {QStringLiteral("Image Changed"), true},
                          {QStringLiteral("Label As New"), true}});
        // The teacup has a zero price, null descriptions and no photo.
        teacup = AddItem(QStringLiteral("Kitchen"), QStringLiteral("Cups"), QStringLiteral("Teacup"),
                         {{QStringLiteral("Price"), 0},
                          {QStringLiteral("Image Placement"), QStringLiteral("Left")},
                          {QStringLiteral("Description"), QVariant()},
                          {QStringLiteral("Short Description"), QVariant()}});
        // The disabled cup is in Cups too. No counter is kept for it, as no test opens its page.
        AddItem(QStringLiteral("Kitchen"), QStringLiteral("Cups"), QStringLiteral("Old cup"),
                {{QStringLiteral("Disabled"), true}});
        // The hose has no subcategory at all, given as a null QVariant, and a placement of "none"
        // although it has a photo.
        hose = AddItem(QStringLiteral("Garden"), QVariant(), QStringLiteral("Hose"),
                       {{QStringLiteral("Price"), 10},
                        {QStringLiteral("Weight"), 2},
                        {QStringLiteral("Catalog Number"), QStringLiteral("H-1")},
                        {QStringLiteral("Photo"), test::StoredPhoto(60, 40)},
                        {QStringLiteral("Image Placement"), QStringLiteral("none")},
                        {QStringLiteral("Image Changed"), true}});
        // The spade's subcategory shares the name "Tools" with a top-level category, and its only
        // option has a negative price.
        spade = AddItem(QStringLiteral("Garden"), QStringLiteral("Tools"), QStringLiteral("Spade"),
                        {{QStringLiteral("Price"), 19.99}, {QStringLiteral("Description"), QStringLiteral("Steel")}});
        AddOption(spade, QStringLiteral("Handle"), QStringLiteral("Wood"), -1.5);
    }

    // Page paths by counter: Cat(7) is Store("cat7.htm"), and another extension can be passed in
    // place of ".htm".
    QString Cat(qint64 counter, const QString& extension = QStringLiteral(".htm")) const {
        return Store(QStringLiteral("cat%1").arg(counter) + extension);
    }
    QString SubCat(qint64 counter, const QString& extension = QStringLiteral(".htm")) const {
        return Store(QStringLiteral("subcat%1").arg(counter) + extension);
    }
    // Item pages are one directory down, under items/.
    QString Item(qint64 counter, const QString& extension = QStringLiteral(".htm")) const {
        return Store(QStringLiteral("items/item%1").arg(counter) + extension);
    }

    // The counters stay 0 until SetUp fills them from the rows it adds.
    qint64 bakeware = 0, cutlery = 0, garden = 0, kitchen = 0, cups = 0;
    qint64 mug = 0, kettle = 0, teacup = 0, hose = 0, spade = 0;
};

// Runs with SetUp's preferences alone, which use cookies, and expects the run to have shown no
// prompter messages.
TEST_F(KitchenStore, CookieStorePagesAreAsExpected) {
    const generate::RunResult result = Generate();
    // A failed run ends the test here and prints its errors, so no page is compared against a
    // partial run.
    ASSERT_TRUE(result.Succeeded()) << result.errors;
    EXPECT_TRUE(prompter.Messages().empty());
    ExpectPage(Store(QStringLiteral("index.htm")), QStringLiteral("cookies/index.htm"));
    ExpectPage(Cat(kitchen), QStringLiteral("cookies/cat-kitchen.htm"));
    ExpectPage(Cat(garden), QStringLiteral("cookies/cat-garden.htm"));
    ExpectPage(SubCat(cups), QStringLiteral("cookies/subcat-cups.htm"));
    ExpectPage(Item(mug), QStringLiteral("cookies/item-mug.htm"));
    ExpectPage(Item(kettle), QStringLiteral("cookies/item-kettle.htm"));
    ExpectPage(Store(QStringLiteral("initialorderform.htm")), QStringLiteral("cookies/initialorderform.htm"));
    ExpectPage(Store(QStringLiteral("orderform.htm")), QStringLiteral("cookies/orderform.htm"));
}

// Turns cookies off and sets a secure CGI address on top of SetUp's preferences. These pages are
// compared with the script/ set, not the cookies/ set.
TEST_F(KitchenStore, ScriptServedStorePagesAreAsExpected) {
    SetPrefs({{"Order Use Cookies", false}, {"Server URL To Secure CGI", QStringLiteral("https://secure.example/cgi/")}});
    const generate::RunResult result = Generate();
    ASSERT_TRUE(result.Succeeded()) << result.errors;
    ExpectPage(Store(QStringLiteral("index.htm")), QStringLiteral("script/index.htm"));
    ExpectPage(Cat(garden), QStringLiteral("script/cat-garden.htm"));
    ExpectPage(SubCat(cups), QStringLiteral("script/subcat-cups.htm"));
    ExpectPage(Item(mug), QStringLiteral("script/item-mug.htm"));
    ExpectPage(Store(QStringLiteral("initialorderform.htm")), QStringLiteral("script/initialorderform.htm"));
}

// Switches to list layouts with no ordering, no descriptions and no welcome message. The euro sign
// goes after values, category pages show weight instead of SKU, and thumbnails are off.
TEST_F(KitchenStore, ListFormatsWithoutOrderingAreAsExpected) {
    SetPrefs({{"Order Enabled", false},
              {"Preferences category display format", QStringLiteral("List")},
              {"Preferences Subcategory display format", QStringLiteral("List")},
              {"Preferences catpage subcat description", false},
              {"Preferences storefront cat description", false},
              {"Preferences number of subcat columns", 0},
              {"Preferences Welcome Message", QVariant()},
              {"International Symbol After Value", true},
              {"International Currency Symbol", QStringLiteral("€")},
              {"Preferences Display Weight On Category Pages", true},
              {"Preferences Display SKU On Category Pages", false},
              {"Preferences display thumbnail", false},
              {"Preferences NavVertical", true},
              {"Images Product New", QString()}});
    // Set on the shell settings, not through SetPrefs, before the run reads it.
    shell::Settings().showStMillIcon = false;
    const generate::RunResult result = Generate();
    ASSERT_TRUE(result.Succeeded()) << result.errors;
    ExpectPage(Store(QStringLiteral("index.htm")), QStringLiteral("list/index.htm"));
    ExpectPage(Cat(kitchen), QStringLiteral("list/cat-kitchen.htm"));
    ExpectPage(SubCat(cups), QStringLiteral("list/subcat-cups.htm"));
    // No thumbnails are shown, so none is made.
    EXPECT_FALSE(QFileInfo::exists(Store(QStringLiteral("images/sm-item12.jpg"))));
    // Only thumbnails were turned off above, so the item image for counter 12 is still made.
    EXPECT_TRUE(QFileInfo::exists(Store(QStringLiteral("images/item12.jpg"))));
}

} // namespace
