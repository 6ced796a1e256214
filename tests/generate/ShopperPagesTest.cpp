// What the default store tells browsers, assistive technology and search
// engines: page language, headings, image texts and sizes, form labels,
// structured data, the site map, robots.txt and the favicon; and the
// helpers behind them.

#include "GenerateFixture.h"

#include "generate/PageMarkup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

using namespace storemill;
using generate::CurrencyCode;
using generate::OrderFieldInput;
using generate::WithPageLanguage;

namespace {

// WithPageLanguage puts lang="..." right after "<html" and keeps the tag's own case ("<HTML
// lang=..."). It leaves the page alone when there is no html tag, when the language is empty, or
// when the tag already has a lang attribute in any case, quoted or not. A "lang=" inside another
// attribute's value does not count, and a '"' in the language is escaped as &quot;.
TEST(PageMarkup, LanguageGoesOnTheHtmlTagOnlyWhenItHasNone) {
    struct Case {
        const char* skeleton;
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {"<!DOCTYPE html>\n<html>\n<head>", "en", "<!DOCTYPE html>\n<html lang=\"en\">\n<head>"},
        {"<HTML class=\"x\"><HEAD>", "de-CH", "<HTML lang=\"de-CH\" class=\"x\"><HEAD>"},
        {"<html lang=\"fr\"><head>", "en", "<html lang=\"fr\"><head>"},
        {"<html\nLANG=fr><head>", "en", "<html\nLANG=fr><head>"},
        {"<htmlish><html><body>", "en", "<htmlish><html lang=\"en\"><body>"},
        {"<body>no html tag</body>", "en", "<body>no html tag</body>"},
        {"<html><head>", "", "<html><head>"},
        {"<html data-x=\"lang=\"><head>", "\"en", "<html lang=\"&quot;en\" data-x=\"lang=\"><head>"},
    };
    // The skeleton is streamed into the message so a failure shows which case broke.
    for (const Case& c : cases)
        EXPECT_EQ(WithPageLanguage(QString::fromUtf8(c.skeleton), QString::fromUtf8(c.language)),
                  QString::fromUtf8(c.expected))
            << c.skeleton;
}

// OrderFieldInput maps an order-form field name to an input type and an autocomplete hint. "Phone"
// shows the match ignores case. A field it does not know, such as "comments", gets type text and
// an empty hint.
TEST(PageMarkup, OrderFieldsGetTheirInputTypesAndAutofillHints) {
    struct Case {
        const char* field;
        const char* type;
        const char* autocomplete;
    };
    const Case cases[] = {
        {"email", "email", "email"},
        {"Phone", "tel", "tel"},
        {"zip", "text", "postal-code"},
        {"credit_card_number", "text", "cc-number"},
        {"expiration_date", "text", "cc-exp"},
        {"cvv", "text", "cc-csc"},
        {"comments", "text", ""},
    };
    for (const Case& c : cases) {
        const generate::FieldInput input = OrderFieldInput(QString::fromUtf8(c.field));
        EXPECT_EQ(input.type, QString::fromUtf8(c.type)) << c.field;
        EXPECT_EQ(input.autocomplete, QString::fromUtf8(c.autocomplete)) << c.field;
    }
}

// An explicit currency setting wins and comes back uppercased: "cad" gives "CAD" even with a "$"
// symbol. Without a setting, "$" gives USD, "€" gives EUR and "chf" comes back as "CHF". A symbol
// such as "kr" gives an empty code.
TEST(PageMarkup, CurrencyCodeComesFromTheSettingElseTheSymbol) {
    EXPECT_EQ(CurrencyCode(QString(), QStringLiteral("$")), QStringLiteral("USD"));
    EXPECT_EQ(CurrencyCode(QString(), QStringLiteral("€")), QStringLiteral("EUR"));
    EXPECT_EQ(CurrencyCode(QString(), QStringLiteral("chf")), QStringLiteral("CHF"));
    EXPECT_EQ(CurrencyCode(QStringLiteral("cad"), QStringLiteral("$")), QStringLiteral("CAD"));
    EXPECT_EQ(CurrencyCode(QString(), QStringLiteral("kr")), QString());
}

// A product name holding "</script>" must not end the JSON-LD script early or inject a second
// script.
TEST(PageMarkup, StructuredDataCannotCloseItsScriptElement) {
    generate::ProductData product;
    product.name = QStringLiteral("Mug </script><script>alert(1)</script>");
    product.currency = QStringLiteral("USD");
    product.price = 4.5;
    const QString script = generate::JsonLdScript(generate::ProductJson(product));
    // Only one "</script>" may remain, the one that closes the element, so the name's copy must
    // have been escaped.
    EXPECT_EQ(script.count(QStringLiteral("</script>")), 1);
    // The JSON sits after the first '>', which ends the opening script tag. chopped(9) drops the 9
    // characters of the closing "</script>".
    const QString json = script.mid(script.indexOf(u'>') + 1).chopped(9);
    const QJsonObject parsed = QJsonDocument::fromJson(json.toUtf8()).object();
    // Parsing the escaped text gives back the exact name, so the escaping loses nothing for a JSON
    // reader.
    EXPECT_EQ(parsed.value(QStringLiteral("name")).toString(), product.name);
    // The price is written as a string with two decimals, so 4.5 becomes "4.50".
    EXPECT_EQ(parsed.value(QStringLiteral("offers")).toObject().value(QStringLiteral("price")).toString(),
              QStringLiteral("4.50"));
}

// ScriptSafeJson rewrites each "</" as "<\/" and nothing else. A lone '<', a '<' at the end, or "<
// /" with a space stays as it is. For "<<//", only the second '<' is followed by '/', so the
// result is "<<\//".
TEST(PageMarkup, ScriptSafeJsonEscapesEveryClosingTagOpenerAndNothingElse) {
    const struct {
        const char16_t* json;
        const char16_t* safe;
    } cases[] = {
        {u"", u""},       {u"a<b>c", u"a<b>c"},         {u"ends with <", u"ends with <"},
        {u"</", u"<\\/"}, {u"a</b</c", u"a<\\/b<\\/c"}, {u"<<//", u"<<\\//"},
        {u"< /", u"< /"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(generate::ScriptSafeJson(QString::fromUtf16(c.json)), QString::fromUtf16(c.safe))
            << QString::fromUtf16(c.json).toStdString();
}

// The structured data is written as text; it must stay byte for byte what
// QJsonDocument writes for the same object, whatever the catalog's texts hold.
TEST(PageMarkup, StructuredDataIsWhatQtsJsonWriterWrites) {
    // All code units from 1 to 0xFF. NUL is left out because the loop starts at 1.
    QString every;
    for (char16_t c = 1; c < 0x100; ++c)
        every += QChar(c);
    // The texts cover empty text, JSON's escaped characters, control characters, the line and
    // paragraph separators, a byte-order mark, a surrogate pair and unpaired surrogates. Each one
    // must come out just as Qt's writer writes it.
    const QString texts[] = {
        QString(),
        QStringLiteral("Plain Mug"),
        every,
        QStringLiteral("quote \" backslash \\ slash / tab\t cr\r lf\n nul-free \x01\x1f \u007f"),
        QStringLiteral("Caf\u00e9 \u20ac \u2028 \u2029 \ufeff \uffff"),
        QString::fromUtf16(u"pair \U0001F600 end"),
        QString(QChar(0xd800)) + QStringLiteral(" lone high, lone low ") + QChar(0xdc00),
    };
    // Qt's compact writer output is the reference that ProductJson and BreadcrumbJson are compared
    // against.
    const auto compact = [](const QJsonObject& object) {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    };
    for (const QString& text : texts) {
        // With full false, the product has only a name, price 0 and no offer fields. With full
        // true, every field is set and the item is unavailable.
        for (const bool full : {false, true}) {
            generate::ProductData product;
            product.name = text;
            // The catalog number is padded with spaces, and the expected sku is its trimmed form,
            // so ProductJson must trim it.
            product.catalogNumber = full ? QStringLiteral("  ") + text + QStringLiteral(" ") : QString();
            product.description = full ? text + text : QString();
            product.imageUrl = full ? QStringLiteral("https://shop.example/images/") + text : QString();
            product.pageUrl = full ? QStringLiteral("https://shop.example/items/") + text : QString();
            // The expected price string uses the same QString::number call with 'f' and 2
            // decimals. Whatever rounding 1234.005 gets, ProductJson must match it.
            product.price = full ? 1234.005 : 0;
            product.currency = full ? QStringLiteral("EUR") : QString();
            // Only the full case has an offer, so only OutOfStock availability is checked; the
            // bare object has no offers key at all.
            product.available = !full;
            QJsonObject object{{QStringLiteral("@context"), QStringLiteral("https://schema.org")},
                               {QStringLiteral("@type"), QStringLiteral("Product")},
                               {QStringLiteral("name"), product.name}};
            if (full) {
                object.insert(QStringLiteral("sku"), product.catalogNumber.trimmed());
                object.insert(QStringLiteral("description"), product.description);
                object.insert(QStringLiteral("image"), product.imageUrl);
                object.insert(QStringLiteral("url"), product.pageUrl);
                object.insert(QStringLiteral("offers"),
                              QJsonObject{{QStringLiteral("@type"), QStringLiteral("Offer")},
                                          {QStringLiteral("price"), QString::number(product.price, 'f', 2)},
                                          {QStringLiteral("priceCurrency"), product.currency},
                                          {QStringLiteral("availability"),
                                           QStringLiteral("https://schema.org/OutOfStock")},
                                          {QStringLiteral("url"), product.pageUrl}});
            }
            // In the full case, the product comparison is skipped when the trimmed catalog number
            // is empty, for example when the text is empty. The expected object would hold an
            // empty sku, which this test does not require.
            if (!full || !product.catalogNumber.trimmed().isEmpty()) {
                EXPECT_EQ(generate::ProductJson(product), compact(object)) << text.toStdString();
            }

            // The first crumb has an empty address and the second uses the text as both name and
            // address. The full case adds a third crumb.
            std::vector<std::pair<QString, QString>> trail{{QStringLiteral("Store"), QString()},
                                                           {text, text}};
            if (full)
                trail.emplace_back(text, QStringLiteral("https://shop.example/") + text);
            QJsonArray items;
            int position = 0;
            // Positions count from 1, so the crumbs get 1, 2 and, in the full case, 3.
            for (const auto& [name, url] : trail) {
                QJsonObject item{{QStringLiteral("@type"), QStringLiteral("ListItem")},
                                 {QStringLiteral("position"), ++position},
                                 {QStringLiteral("name"), name}};
                // A crumb with an empty address gets no "item" key; the first crumb never has one.
                if (!url.isEmpty())
                    item.insert(QStringLiteral("item"), url);
                items.append(item);
            }
            EXPECT_EQ(generate::BreadcrumbJson(trail),
                      compact(QJsonObject{{QStringLiteral("@context"), QStringLiteral("https://schema.org")},
                                          {QStringLiteral("@type"), QStringLiteral("BreadcrumbList")},
                                          {QStringLiteral("itemListElement"), items}}))
                << text.toStdString();
        }
    }
    // An empty trail still gives a BreadcrumbList, with an empty itemListElement array.
    EXPECT_EQ(generate::BreadcrumbJson({}),
              compact(QJsonObject{{QStringLiteral("@context"), QStringLiteral("https://schema.org")},
                                  {QStringLiteral("@type"), QStringLiteral("BreadcrumbList")},
                                  {QStringLiteral("itemListElement"), QJsonArray()}}));
}

// PlainText removes each tag from '<' to the next '>', even across lines. A '<' with no later '>'
// stays, and a '>' outside a tag stays. In "<a<b>c>d", the tag "<a<b>" is removed and "c>d" stays.
// Entities are decoded once, so "&amp;lt;" becomes "&lt;", not "<". Runs of whitespace, no-break
// spaces and ideographic spaces become one space, and the ends are trimmed.
TEST(PageMarkup, PlainTextDropsTagsAndDecodesTheCommonEntities) {
    const struct {
        const char* catalogText;
        const char* plain;
    } cases[] = {
        {"", ""},
        {"Plain  mug\r\n with\ttabs ", "Plain mug with tabs"},
        {"<b>Bold</b> <a href=\"x\">link</a>", "Bold link"},
        {"a <b\nclass=x>tag over lines</b>", "a tag over lines"},
        {"2 < 3 and no end", "2 < 3 and no end"},
        {"x > y <z> w", "x > y w"},
        {"<a<b>c>d", "c>d"},
        {"&lt;b&gt; &amp;lt; &quot;q&quot;&nbsp;end", "<b> &lt; \"q\" end"},
        {"<>empty tag", "empty tag"},
        {"Already plain", "Already plain"},
        {" lead", "lead"},
        {"trail ", "trail"},
        {"line\nbreak", "line break"},
        {"no\u00a0break space", "no break space"},
        {"ideographic\u3000space", "ideographic space"},
        {"caf\u00e9 \u00fcber", "caf\u00e9 \u00fcber"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(generate::PlainText(QString::fromUtf8(c.catalogText)), QString::fromUtf8(c.plain))
            << c.catalogText;
}

// Every element of the page that starts with "<tag" (case-insensitive).
QStringList Elements(const QString& page, const QString& tag) {
    // Collects whole start tags, attributes included; used below to check one kind of element
    // across a generated page.
    QStringList found;
    // The \b after the tag keeps "<html" from matching "<htmlish" and "<b" from matching "<body".
    // The tag text goes into the pattern as it is, so regex characters in it act as pattern. [^>]*
    // ends each match at the first '>', so a '>' inside an attribute value cuts the tag short.
    const QRegularExpression element(QStringLiteral("<") + tag + QStringLiteral("\\b[^>]*>"),
                                     QRegularExpression::CaseInsensitiveOption);
    // captured(0) is the full match, from '<' to the closing '>', so callers can search the
    // attributes with contains().
    for (auto it = element.globalMatch(page); it.hasNext();)
        found << it.next().captured(0);
    // Empty when the page has no such element; matches keep page order.
    return found;
}

// Returns the objects of the page's JSON-LD blocks in page order. A test can then check the
// structured data by field, not by text.
QList<QJsonObject> JsonLd(const QString& page) {
    QList<QJsonObject> objects;
    // The opening tag must be written exactly as in the pattern. The lazy (.*?) makes each block
    // end at its own first "</script>", so two blocks never merge into one. With
    // DotMatchesEverythingOption, JSON that spans lines still matches.
    const QRegularExpression block(QStringLiteral("<script type=\"application/ld\\+json\">(.*?)</script>"),
                                   QRegularExpression::DotMatchesEverythingOption);
    for (auto it = block.globalMatch(page); it.hasNext();) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(it.next().captured(1).toUtf8(), &error);
        // A block that fails to parse is a non-fatal failure. Its object is still appended, so
        // size checks in the caller still count every block.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        objects << document.object();
    }
    return objects;
}

// A small store made with the default template set.
class DefaultStore : public test::GenerateTest {
protected:
    // The base fixture's SetUp must run first, before the theme directory and preferences are set
    // on the opened document. The HTML web address set here is the prefix of every absolute
    // address the later tests expect, such as canonical links, image addresses and site-map
    // entries.
    void SetUp() override {
        GenerateTest::SetUp();
        opened.Document().SetThemeDirectory(shell::App().defaultTemplateDir);
        // "Preferences display thumbnail" is on, so listing pages show item images. The
        // subcategory check below relies on this.
        SetPrefs({{"Images Path To Theme Dir", shell::App().defaultTemplateDir},
                  {"Server URL To HTML", QStringLiteral("https://shop.example/")},
                  {"Server Path To HTML", QStringLiteral("/www/")},
                  {"Publish Path To Catalog HTML", QStringLiteral("/www/")},
                  {"Server URL To Catalog CGI", QStringLiteral("https://shop.example/cgi-bin/")},
                  {"Server Script Name", QStringLiteral("stmill.cgi")},
                  {"Server Type", QStringLiteral("UNIX")},
                  {"Order Enabled", true},
                  {"Order Use Cookies", true},
                  {"Preferences display thumbnail", true}});
        kitchen = AddCategory(QStringLiteral("Kitchen"));
        garden = AddCategory(QStringLiteral("Garden"));
        // The extra arguments give "Hidden" no entry in Pages(), so the site-map test requires
        // that it gets no page listed.
        hidden = AddCategory(QStringLiteral("Hidden"), QString(), QVariant(), false, true);
        cups = AddSubCategory(QStringLiteral("Kitchen"), QStringLiteral("Cups & Mugs"));
        // The Short Description holds a <b> tag, so the expected description and meta text is "A
        // sturdy mug". Price 18.5 must come out as "18.50". The 40 by 30 photo gives the width and
        // height the subcategory thumbnail must carry. "Label As New" adds the image whose alt
        // text must be "New".
        mug = AddItem(QStringLiteral("Kitchen"), QStringLiteral("Cups & Mugs"), QStringLiteral("Harbour Mug"),
                      {{QStringLiteral("Price"), 18.5},
                       {QStringLiteral("Catalog Number"), QStringLiteral("KM-1")},
                       {QStringLiteral("Short Description"), QStringLiteral("A <b>sturdy</b> mug")},
                       {QStringLiteral("Label As New"), true},
                       {QStringLiteral("Image Placement"), QStringLiteral("Right")},
                       {QStringLiteral("Photo"), test::StoredPhoto(40, 30)}});
        // The option makes the item page show a select control. That control must carry
        // aria-label="Glaze".
        AddOption(mug, QStringLiteral("Glaze"), QStringLiteral("Blue"), 0);
        trowel = AddItem(QStringLiteral("Garden"), QVariant(), QStringLiteral("Trowel"),
                         {{QStringLiteral("Price"), 9.95}});
        // A disabled item. Pages() leaves it out, so no page for it may appear in the site map.
        gone = AddItem(QStringLiteral("Garden"), QVariant(), QStringLiteral("Gone"),
                       {{QStringLiteral("Disabled"), true}});
    }

    // Item pages sit one directory below the store root. Because of this, the favicon test expects
    // "../favicon.png" on them and a plain "favicon.png" on index.htm.
    QString ItemPage(qint64 item) const {
        return QStringLiteral("items/item") + QString::number(item) + QStringLiteral(".htm");
    }
    QString CatPage(qint64 c) const {
        return QStringLiteral("cat") + QString::number(c) + QStringLiteral(".htm");
    }
    QString SubCatPage(qint64 s) const {
        return QStringLiteral("subcat") + QString::number(s) + QStringLiteral(".htm");
    }
    // The order here matches the headings list in the first test: entry i of that list is the h1
    // of page i. This list is also exactly what the site map must contain.
    QStringList Pages() const {
        return {QStringLiteral("index.htm"),
                CatPage(kitchen),
                CatPage(garden),
                SubCatPage(cups),
                ItemPage(mug),
                ItemPage(trowel)};
    }

    // Ids returned by the Add calls in SetUp; they stay 0 until SetUp has run.
    qint64 kitchen = 0, garden = 0, hidden = 0, cups = 0, mug = 0, trowel = 0, gone = 0;
};

// With the language preference set to "de", every listed page must have one html tag with
// lang="de", exactly one h1, images with alt text and a size, and a label on each visible form
// control.
TEST_F(DefaultStore, EveryPageHasItsLanguageOneHeadingAndNamedImagesAndControls) {
    SetPrefs({{"International Language", QStringLiteral("de")}});
    const generate::RunResult result = Generate();
    ASSERT_TRUE(result.Succeeded()) << result.errors;
    // These are the pages' h1 texts in the order of Pages(). They are written entity-escaped, and
    // the check below also accepts the raw form.
    const QStringList headings{QStringLiteral("Kitchen &amp; Co"), QStringLiteral("Kitchen"),
                               QStringLiteral("Garden"),           QStringLiteral("Cups &amp; Mugs"),
                               QStringLiteral("Harbour Mug"),      QStringLiteral("Trowel")};
    for (qsizetype i = 0; i < Pages().size(); ++i) {
        const QString page = Page(Pages()[i]);
        SCOPED_TRACE(Pages()[i].toStdString());
        ASSERT_FALSE(page.isEmpty());
        // The list must hold exactly one element equal to <html lang="de">. This rules out a
        // second html tag and any other attribute on it.
        EXPECT_EQ(Elements(page, QStringLiteral("html")), QStringList{QStringLiteral("<html lang=\"de\">")});
        const QStringList h1 = Elements(page, QStringLiteral("h1"));
        ASSERT_EQ(h1.size(), 1);
        // The heading text must directly follow the h1 start tag, either escaped ("Cups &amp;
        // Mugs") or raw ("Cups & Mugs").
        EXPECT_TRUE(page.contains(h1[0] + headings[i] + QStringLiteral("</h1>")) ||
                    page.contains(h1[0] +
                                  QString(headings[i]).replace(QStringLiteral("&amp;"), QStringLiteral("&")) +
                                  QStringLiteral("</h1>")));
        // The alt pattern allows alt="", but width and height must be digits. An image without a
        // size fails even when it has alt text.
        for (const QString& image :
             Elements(page, QStringLiteral("img")) + Elements(page, QStringLiteral("input type=\"image\""))) {
            EXPECT_TRUE(image.contains(QRegularExpression(QStringLiteral(" alt=\"[^\"]*\""),
                                                          QRegularExpression::CaseInsensitiveOption)))
                << image.toStdString();
            for (const char* size : {" width=\"\\d+\"", " height=\"\\d+\""})
                EXPECT_TRUE(image.contains(
                    QRegularExpression(QString::fromLatin1(size), QRegularExpression::CaseInsensitiveOption)))
                    << image.toStdString();
        }
        // Elements(page, "input") also returns hidden, image and submit inputs. Those are skipped
        // by their quoted type value. Every other select or input must carry aria-label.
        for (const QString& control :
             Elements(page, QStringLiteral("select")) + Elements(page, QStringLiteral("input"))) {
            if (control.contains(QStringLiteral("\"hidden\""), Qt::CaseInsensitive) ||
                control.contains(QStringLiteral("\"image\""), Qt::CaseInsensitive) ||
                control.contains(QStringLiteral("\"submit\""), Qt::CaseInsensitive))
                continue;
            // The skip checks ignore case, but this one is case-sensitive, so the label must be
            // written in lower case.
            EXPECT_TRUE(control.contains(QStringLiteral(" aria-label=\""))) << control.toStdString();
        }
    }
    // The thumbnail on the subcategory page must list these attributes in this order after src.
    // The width and height must be 40 and 30, the size of the stored photo.
    const QString subcat = Page(SubCatPage(cups));
    EXPECT_TRUE(subcat.contains(
        QRegularExpression(QStringLiteral("<img src=\"images/sm-item\\d+\\.jpg\"[^>]* alt=\"Harbour Mug\" "
                                          "loading=\"lazy\" width=\"40\" height=\"30\">"))))
        << subcat.toStdString();
    EXPECT_TRUE(subcat.contains(QStringLiteral(" alt=\"New\"")));
    EXPECT_TRUE(Page(ItemPage(mug)).contains(QStringLiteral("aria-label=\"Glaze\"")));
    const QString orderForm = Page(QStringLiteral("orderform.htm"));
    EXPECT_TRUE(orderForm.contains(QStringLiteral("<html lang=\"de\">")));
    // Order-form fields are named "<digits>_<field>". The pattern requires the type first and the
    // autocomplete hint after the name, as OrderFieldInput gives them for email and for the card
    // number.
    EXPECT_TRUE(orderForm.contains(QRegularExpression(
        QStringLiteral("TYPE=\"email\" NAME=\"\\d+_email\"[^>]* autocomplete=\"email\""))));
    EXPECT_TRUE(orderForm.contains(QRegularExpression(
        QStringLiteral("NAME=\"\\d+_credit_card_number\"[^>]* autocomplete=\"cc-number\""))));
}

// No currency code is set, so "€" must turn into EUR in the offer through the symbol.
TEST_F(DefaultStore, ItemPagesCarryProductAndBreadcrumbDataAndTheSiteMapListsExactlyTheEnabledPages) {
    SetPrefs({{"International Currency Symbol", QStringLiteral("€")}});
    const generate::RunResult result = Generate();
    ASSERT_TRUE(result.Succeeded()) << result.errors;

    const QString item = Page(ItemPage(mug));
    const QList<QJsonObject> data = JsonLd(item);
    // The item page has exactly two JSON-LD blocks, the product first and then the breadcrumb
    // trail.
    ASSERT_EQ(data.size(), 2);
    const QJsonObject product = data[0];
    EXPECT_EQ(product.value(QStringLiteral("@type")).toString(), QStringLiteral("Product"));
    EXPECT_EQ(product.value(QStringLiteral("name")).toString(), QStringLiteral("Harbour Mug"));
    EXPECT_EQ(product.value(QStringLiteral("sku")).toString(), QStringLiteral("KM-1"));
    // The description is the short description with its tags removed.
    EXPECT_EQ(product.value(QStringLiteral("description")).toString(), QStringLiteral("A sturdy mug"));
    // The image address is absolute and built from the store's web address; the item id is part of
    // the file name.
    EXPECT_EQ(product.value(QStringLiteral("image")).toString(),
              QStringLiteral("https://shop.example/images/item") + QString::number(mug) +
                  QStringLiteral(".jpg"));
    const QJsonObject offer = product.value(QStringLiteral("offers")).toObject();
    EXPECT_EQ(offer.value(QStringLiteral("price")).toString(), QStringLiteral("18.50"));
    EXPECT_EQ(offer.value(QStringLiteral("priceCurrency")).toString(), QStringLiteral("EUR"));
    const QJsonArray trail = data[1].value(QStringLiteral("itemListElement")).toArray();
    // There are four crumbs: the store home, Kitchen, Cups & Mugs and the item. The subcategory
    // name appears raw in the JSON, not entity-escaped.
    ASSERT_EQ(trail.size(), 4);
    EXPECT_EQ(trail[2].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Cups & Mugs"));
    EXPECT_EQ(trail[3].toObject().value(QStringLiteral("item")).toString(),
              QStringLiteral("https://shop.example/") + ItemPage(mug));
    EXPECT_TRUE(item.contains(QStringLiteral("<link rel=\"canonical\" href=\"https://shop.example/") +
                              ItemPage(mug) + QStringLiteral("\">")));
    EXPECT_TRUE(item.contains(QStringLiteral("<META NAME=\"Description\" CONTENT=\"A sturdy mug\">")));
    EXPECT_TRUE(item.contains(QStringLiteral("<meta property=\"og:title\" content=\"Harbour Mug\">")));
    // A category page carries only one JSON-LD block.
    EXPECT_EQ(JsonLd(Page(CatPage(garden))).size(), 1);

    // Every loc element is collected wherever it is nested. The error check comes after the loop,
    // because reading simply stops at the first XML error.
    QXmlStreamReader sitemap(test::ReadBytes(Store(QStringLiteral("sitemap.xml"))));
    QStringList listed;
    while (!sitemap.atEnd()) {
        if (sitemap.readNext() == QXmlStreamReader::StartElement && sitemap.name() == u"loc")
            listed << sitemap.readElementText();
    }
    ASSERT_FALSE(sitemap.hasError()) << sitemap.errorString().toStdString();
    QStringList expected;
    for (const QString& page : Pages())
        expected << QStringLiteral("https://shop.example/") + page;
    // Both lists are sorted, so their order does not matter, but every entry must match. This
    // leaves out the hidden category, the disabled item and the order form.
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    // robots.txt must point to the site map by its absolute address.
    EXPECT_TRUE(Page(QStringLiteral("robots.txt"))
                    .contains(QStringLiteral("Sitemap: https://shop.example/sitemap.xml")));

    // The favicon comes from the branding icon and every page links to it.
    EXPECT_FALSE(test::ReadBytes(Store(QStringLiteral("favicon.png"))).isEmpty());
    // The index page at the root links to favicon.png; the item page, one directory down, uses
    // "../favicon.png".
    EXPECT_TRUE(Page(QStringLiteral("index.htm"))
                    .contains(QStringLiteral("<link rel=\"icon\" type=\"image/png\" href=\"favicon.png\">")));
    EXPECT_TRUE(
        item.contains(QStringLiteral("<link rel=\"icon\" type=\"image/png\" href=\"../favicon.png\">")));

    // A second run with nothing changed leaves the files as they are.
    const auto before = StoreFiles();
    // The second run must succeed before the files are compared.
    ASSERT_TRUE(Generate().Succeeded());
    // at() throws if a file disappeared on the second run, and the test fails then as well.
    for (const char* name : {"sitemap.xml", "robots.txt", "favicon.png"})
        EXPECT_EQ(StoreFiles().at(QString::fromLatin1(name)), before.at(QString::fromLatin1(name))) << name;
}

// The trail a listing's item pages share is made once per listing; each page
// still carries exactly the trail made whole for it, whatever the names hold.
TEST_F(DefaultStore, EveryItemPageCarriesItsWholeBreadcrumbTrail) {
    // The subcategory name holds an emoji outside the BMP, a surrogate pair, to test non-ASCII
    // text in the shared trail.
    const qint64 tea = AddSubCategory(QStringLiteral("Kitchen"), QString::fromUtf16(u"Tea \U0001F375"));
    // These names put "</script>", an entity, tags and an emoji into the trails. "Rake" has no
    // subcategory.
    const struct {
        QVariant subCategory;
        QString name;
    } items[] = {
        {QStringLiteral("Cups & Mugs"), QStringLiteral("Jug </script> &amp; <b>bold</b>")},
        {QStringLiteral("Cups & Mugs"), QString::fromUtf16(u"Smile \U0001F600 Cup")},
        {QString::fromUtf16(u"Tea \U0001F375"), QStringLiteral("Teapot")},
        {QVariant(), QStringLiteral("Rake")},
    };
    std::vector<qint64> counters;
    // A null subcategory puts the item straight into Garden; any other subcategory is under
    // Kitchen.
    for (const auto& item : items)
        counters.push_back(
            AddItem(item.subCategory.isNull() ? QStringLiteral("Garden") : QStringLiteral("Kitchen"),
                    item.subCategory, item.name, {{QStringLiteral("Price"), 1.0}}));
    ASSERT_TRUE(Generate().Succeeded());
    const QString store = QStringLiteral("https://shop.example/");
    // The expected trail is built the way the generator must build it: the store name with the
    // index page, then the category, then the subcategory if any, and last the item. Every name
    // goes through PlainText. For example, "Jug </script> &amp; <b>bold</b>" becomes "Jug & bold".
    for (size_t i = 0; i < counters.size(); ++i) {
        std::vector<std::pair<QString, QString>> trail{
            {generate::PlainText(QStringLiteral("Kitchen & Co")), store + QStringLiteral("index.htm")}};
        if (items[i].subCategory.isNull()) {
            trail.emplace_back(QStringLiteral("Garden"), store + CatPage(garden));
        } else {
            trail.emplace_back(QStringLiteral("Kitchen"), store + CatPage(kitchen));
            // Any subcategory other than Cups & Mugs is the Tea one.
            const bool inTea = items[i].subCategory.toString() != QStringLiteral("Cups & Mugs");
            trail.emplace_back(generate::PlainText(items[i].subCategory.toString()),
                               store + SubCatPage(inTea ? tea : cups));
        }
        trail.emplace_back(generate::PlainText(items[i].name), store + ItemPage(counters[i]));
        // The page must contain the exact script text that JsonLdScript makes for this trail, not
        // just a JSON-LD block that parses to the same data.
        EXPECT_TRUE(
            Page(ItemPage(counters[i])).contains(generate::JsonLdScript(generate::BreadcrumbJson(trail))))
            << items[i].name.toStdString();
    }
}

// The first run, with a web address, writes a site map. After the address is cleared, a second run
// must remove it, and robots.txt must no longer mention one.
TEST_F(DefaultStore, WithoutAWebAddressThereAreNoAbsoluteAddressesAndNoSiteMap) {
    ASSERT_TRUE(Generate().Succeeded());
    ASSERT_TRUE(QFileInfo::exists(Store(QStringLiteral("sitemap.xml"))));
    SetPrefs({{"Server URL To HTML", QString()}});
    ASSERT_TRUE(Generate().Succeeded());
    EXPECT_FALSE(QFileInfo::exists(Store(QStringLiteral("sitemap.xml"))));
    EXPECT_FALSE(Page(QStringLiteral("robots.txt")).contains(QStringLiteral("Sitemap")));
    // Without a web address, no page may have a canonical link, og:url or og:image, since each of
    // these needs an absolute address.
    for (const QString& name : Pages()) {
        const QString page = Page(name);
        EXPECT_FALSE(page.contains(QStringLiteral("rel=\"canonical\""))) << name.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("og:url"))) << name.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("og:image"))) << name.toStdString();
    }
}

// By default, the index page shows the stmill.gif badge and the program's keywords. With both
// preferences off, none of the listed pages may have the badge image, the badge link or an
// attribute value ending in the program's name, such as that keywords list.
TEST_F(DefaultStore, TheMerchantCanLeaveOutTheBadgeAndTheProgramsKeywords) {
    ASSERT_TRUE(Generate().Succeeded());
    EXPECT_TRUE(Page(QStringLiteral("index.htm")).contains(QStringLiteral("stmill.gif")));
    EXPECT_TRUE(
        Page(QStringLiteral("index.htm")).contains(QStringLiteral("online catalog software, Storemill")));
    SetPrefs({{"Preferences Show Created By Badge", false}, {"Preferences Add Program Keywords", false}});
    ASSERT_TRUE(Generate().Succeeded());
    for (const QString& name : Pages()) {
        const QString page = Page(name);
        EXPECT_FALSE(page.contains(QStringLiteral("stmill.gif"))) << name.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("<a href=\"https://storemill.example/\"")))
            << name.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("Storemill\">"))) << name.toStdString();
    }
}

} // namespace
