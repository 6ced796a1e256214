/*
 * Builds the pieces of a store page's markup: an html lang attribute, plain text from catalog
 * text, image size attributes, order form input hints, currency codes, JSON-LD structured data for
 * products and breadcrumb trails, a sitemap and robots.txt. Structured data is written by hand
 * through JsonText in the form QJsonDocument's compact output gives, with members in sorted key
 * order, and any text holding a surrogate is handed to QJsonDocument instead. SitemapXml gathers
 * url entries in a byte buffer and passes it to its sink in blocks of about 256 KiB. Finish must
 * come last, to close the urlset and pass on what remains.
 */
#include "PageMarkup.h"

#include "TextConvert.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <charconv>
#include <cstring>

namespace storemill::generate {

// Adds a lang attribute to the first html tag, and leaves the skeleton as it is when the language
// is blank, no html tag is found, or the tag already has a lang attribute.
QString WithPageLanguage(const QString& skeleton, const QString& language) {
    const QString lang = language.trimmed();
    if (lang.isEmpty())
        return skeleton;
    // The lookahead keeps a tag such as "<htmlx" from matching, and capture 1 holds the tag's
    // attributes.
    static const QRegularExpression htmlTag(QStringLiteral("<html(?=[\\s>])([^>]*)>"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = htmlTag.match(skeleton);
    if (!match.hasMatch())
        return skeleton;
    static const QRegularExpression langAttribute(QStringLiteral("(^|\\s)lang\\s*="),
                                                  QRegularExpression::CaseInsensitiveOption);
    // Because lang must start the attribute text or follow a blank, an attribute such as
    // data-lang= does not count as one.
    if (langAttribute.match(match.captured(1)).hasMatch())
        return skeleton;
    QString page = skeleton;
    // The offset 5 is the length of "<html", so "<html class=x>" becomes "<html lang=\"en\"
    // class=x>". The language is HTML-encoded first.
    page.insert(match.capturedStart(0) + 5, QStringLiteral(" lang=\"") + HtmlEncode(lang) + u'"');
    return page;
}

namespace {

// Whether simplified() would give text back as it is: no blank at either
// end, and inside only single spaces between words.
bool AlreadySimplified(QStringView text) {
    // Starting as if a blank came before makes a leading blank fail, while empty text passes.
    bool lastBlank = true; // a blank at the start is not simplified
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Blanks are the space, the ASCII controls tab through carriage return, and non-ASCII
        // spaces. A blank fails if it is not a space or if it follows another blank, so both "a
        // b" and "a\tb" fail.
        const bool blank = u == u' ' || (u >= 9 && u <= 13) || (u >= 0x80 && c.isSpace());
        if (blank && (lastBlank || u != u' '))
            return false;
        lastBlank = blank;
    }
    // A blank at the end fails.
    return !lastBlank || text.isEmpty();
}

} // namespace

QString PlainText(const QString& catalogText) {
    // Most names and descriptions hold no markup and no entity, and are
    // simplified already.
    if (!catalogText.contains(u'<') && !catalogText.contains(u'&') && AlreadySimplified(catalogText))
        return catalogText;
    // Each "<" up to the next ">" goes (a "<" without one stays); written out
    // by hand, as this runs several times for every item page.
    QString text;
    text.reserve(catalogText.size());
    qsizetype kept = 0;
    // kept is the position just after the last tag removed, and the next search starts there. For
    // "a<b>c<d", the first tag gives "a" and kept 4; the "<" at 5 has no ">", so the loop stops
    // and the tail "c<d" is appended, giving "ac<d".
    for (qsizetype open = catalogText.indexOf(u'<'); open >= 0; open = catalogText.indexOf(u'<', kept)) {
        const qsizetype close = catalogText.indexOf(u'>', open + 1);
        if (close < 0)
            break;
        text += QStringView(catalogText).mid(kept, open - kept);
        kept = close + 1;
    }
    text += QStringView(catalogText).mid(kept);
    if (!text.contains(u'&'))
        return text.simplified();
    // Non-breaking spaces turn into plain spaces before simplified, so they are collapsed with the
    // other blanks.
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    // &amp; is replaced last, so "&amp;lt;" gives "&lt;" rather than "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.simplified();
}

// Gives the plain text HTML-encoded, ready to be used as an attribute value.
QString PlainAttributeText(const QString& catalogText) {
    return HtmlEncode(PlainText(catalogText));
}

QString SizeAttributes(const QSize& size) {
    // A size with a zero or negative side gives no attributes at all.
    if (!size.isValid() || size.isEmpty())
        return QString();
    return QStringLiteral(" width=\"") + QString::number(size.width()) + QStringLiteral("\" height=\"") +
           QString::number(size.height()) + u'"';
}

// Maps an order form field name to an input type and an autocomplete token. The name is trimmed
// and lowercased before the match, so " Email " gives email/email. An unknown name gives text with
// no autocomplete token, and fax gives tel with an empty token.
FieldInput OrderFieldInput(const QString& fieldName) {
    struct Hint {
        const char* name;
        const char* type;
        const char* autocomplete;
    };
    static const Hint kHints[] = {
        {"name", "text", "name"},
        {"company", "text", "organization"},
        {"street", "text", "address-line1"},
        {"address", "text", "address-line1"},
        {"city", "text", "address-level2"},
        {"state", "text", "address-level1"},
        {"zip", "text", "postal-code"},
        {"postal_code", "text", "postal-code"},
        {"country", "text", "country-name"},
        {"email", "email", "email"},
        {"phone", "tel", "tel"},
        {"fax", "tel", ""},
        {"credit_card_number", "text", "cc-number"},
        {"name_on_card", "text", "cc-name"},
        {"expiration_date", "text", "cc-exp"},
        {"cvv", "text", "cc-csc"},
        {"cvv2", "text", "cc-csc"},
        {"card_code", "text", "cc-csc"},
        {"security_code", "text", "cc-csc"},
    };
    const QString key = fieldName.trimmed().toLower();
    for (const Hint& hint : kHints) {
        if (key == QLatin1StringView(hint.name))
            return {QString::fromLatin1(hint.type), QString::fromLatin1(hint.autocomplete)};
    }
    return {QStringLiteral("text"), QString()};
}

// A three-letter setting wins, then a three-letter symbol, then the symbol table, and otherwise
// the result is empty. For example, the setting "eur " gives "EUR"; an empty setting with symbol
// "€" gives "EUR"; and "R$" gives an empty string.
QString CurrencyCode(const QString& codeSetting, const QString& symbol) {
    static const QRegularExpression code(QStringLiteral("^[A-Za-z]{3}$"));
    const QString setting = codeSetting.trimmed();
    if (code.match(setting).hasMatch())
        return setting.toUpper();
    const QString s = symbol.trimmed();
    if (code.match(s).hasMatch())
        return s.toUpper();
    struct Known {
        const char16_t* symbol;
        const char* code;
    };
    static const Known kKnown[] = {{u"$", "USD"},   {u"US$", "USD"}, {u"€", "EUR"},   {u"£", "GBP"},
                                   {u"¥", "JPY"},   {u"C$", "CAD"},  {u"CA$", "CAD"}, {u"A$", "AUD"},
                                   {u"AU$", "AUD"}, {u"NZ$", "NZD"}, {u"CHF", "CHF"}, {u"₹", "INR"}};
    // Symbols are compared exactly, after trimming only.
    for (const Known& known : kKnown) {
        if (s == QString::fromUtf16(known.symbol))
            return QString::fromLatin1(known.code);
    }
    return QString();
}

QString ScriptSafeJson(QString json) {
    // "</" would end the script element early. Most texts hold none, and a
    // look for "<" alone finds that out faster than a general replacement.
    const QStringView text(json);
    // Skips every "<" that is not followed by "/", including a "<" in last place, so texts without
    // "</" are returned untouched.
    qsizetype at = text.indexOf(u'<');
    while (at >= 0 && (at + 1 == text.size() || text[at + 1] != u'/'))
        at = text.indexOf(u'<', at + 1);
    if (at < 0)
        return json;
    // "</" becomes "<\/", which a JSON reader reads back as "</".
    return json.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
}

QString JsonLdScript(const QString& objectJson) {
    return kJsonLdOpen + ScriptSafeJson(objectJson) + kJsonLdClose;
}

namespace {

QString Compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The structured data of every page is written straight into text, in the
// form QJsonDocument gives it (keys in sorted order, no spaces, the same
// escapes): building JSON objects for it cost more than the rest of an item
// page. Texts holding surrogates go through QJsonDocument itself.
bool PlainJsonText(QStringView text) {
    // The hand-written path is taken only when HasSurrogate finds nothing in the text.
    return !HasSurrogate(text);
}

// Appends JSON into one string. m_first tracks whether the next key needs a comma before it.
// Callers must write keys in sorted order to match QJsonDocument's output.
class JsonText {
public:
    JsonText() = default;
    JsonText& Open() {
        m_text += u'{';
        m_first = true;
        return *this;
    }
    JsonText& Close() {
        m_text += u'}';
        m_first = false;
        return *this;
    }
    // "key": starts a member; its value comes next.
    JsonText& Key(QLatin1StringView key) {
        // There is room for the comma, two quotes and the colon; End trims the unused place when
        // no comma is written. Key characters are copied as they are.
        char16_t* out = Grow(key.size() + 4);
        if (!m_first)
            *out++ = u',';
        m_first = false;
        *out++ = u'"';
        for (const char c : key)
            *out++ = static_cast<unsigned char>(c);
        *out++ = u'"';
        *out++ = u':';
        End(out);
        return *this;
    }
    // Every value is written into the text where it stands: its escapes are
    // counted first, and a value without any is copied whole.
    JsonText& String(QLatin1StringView key, QStringView value) {
        Key(key);
        const char16_t* units = value.utf16();
        const qsizetype size = value.size();
        qsizetype extra = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = units[i];
            if (c < 0x20)
                extra += c == u'\b' || c == u'\f' || c == u'\n' || c == u'\r' || c == u'\t' ? 1 : 5;
            else if (c == u'"' || c == u'\\')
                extra += 1;
        }
        // This is exactly the length written, so End removes nothing here.
        char16_t* out = Grow(size + extra + 2);
        *out++ = u'"';
        if (extra == 0) {
            std::memcpy(out, units, static_cast<size_t>(size) * sizeof(char16_t));
            out += size;
        } else {
            for (qsizetype i = 0; i < size; ++i) {
                const char16_t c = units[i];
                if (c >= 0x20 && c != u'"' && c != u'\\') {
                    *out++ = c;
                    continue;
                }
                *out++ = u'\\';
                switch (c) {
                case u'"':
                case u'\\':
                    *out++ = c;
                    break;
                case u'\b':
                    *out++ = u'b';
                    break;
                case u'\f':
                    *out++ = u'f';
                    break;
                case u'\n':
                    *out++ = u'n';
                    break;
                case u'\r':
                    *out++ = u'r';
                    break;
                case u'\t':
                    *out++ = u't';
                    break;
                default:
                    *out++ = u'u';
                    *out++ = u'0';
                    *out++ = u'0';
                    *out++ = u"0123456789abcdef"[c >> 4];
                    *out++ = u"0123456789abcdef"[c & 0xf];
                }
            }
        }
        *out++ = u'"';
        End(out);
        return *this;
    }
    JsonText& Number(QLatin1StringView key, int value) {
        Key(key);
        // The number is appended directly, outside Grow and End.
        m_text += QString::number(value);
        return *this;
    }
    // Moves the text out, so the builder is left empty.
    QString Take() { return std::move(m_text); }

private:
    // Room for count more characters at the end of the text, to be written
    // and then ended with End at the character after the last one written.
    char16_t* Grow(qsizetype count) {
        // Grow resizes the string and returns where to write. Nothing else may be appended before
        // the matching End truncates the string to what was actually written.
        const qsizetype at = m_text.size();
        m_text.resize(at + count);
        return reinterpret_cast<char16_t*>(m_text.data()) + at;
    }
    void End(const char16_t* end) {
        m_text.truncate(end - reinterpret_cast<const char16_t*>(m_text.constData()));
    }

    QString m_text = [] {
        QString text;
        text.reserve(512);
        return text;
    }();
    bool m_first = true;
};

// One step of a breadcrumb trail, of texts without surrogates.
QString BreadcrumbEntryJson(const QString& name, const QString& url, int position) {
    JsonText item;
    // Members go in sorted order, "@type", "item", "name", "position", as QJsonDocument would
    // write them.
    item.Open().String(QLatin1StringView("@type"), u"ListItem");
    if (!url.isEmpty())
        item.String(QLatin1StringView("item"), url);
    item.String(QLatin1StringView("name"), name).Number(QLatin1StringView("position"), position).Close();
    return item.Take();
}

// This is the fallback for texts with surrogates, and QJsonObject sorts the keys itself.
QString QtProductJson(const ProductData& product) {
    QJsonObject object{{QStringLiteral("@context"), QStringLiteral("https://schema.org")},
                       {QStringLiteral("@type"), QStringLiteral("Product")},
                       {QStringLiteral("name"), product.name}};
    if (!product.catalogNumber.trimmed().isEmpty())
        object.insert(QStringLiteral("sku"), product.catalogNumber.trimmed());
    if (!product.description.isEmpty())
        object.insert(QStringLiteral("description"), product.description);
    if (!product.imageUrl.isEmpty())
        object.insert(QStringLiteral("image"), product.imageUrl);
    if (!product.pageUrl.isEmpty())
        object.insert(QStringLiteral("url"), product.pageUrl);
    // The offer is written only when a currency is set. Its price is a string with two decimals,
    // so 5 becomes "5.00".
    if (!product.currency.isEmpty()) {
        QJsonObject offer{{QStringLiteral("@type"), QStringLiteral("Offer")},
                          {QStringLiteral("price"), QString::number(product.price, 'f', 2)},
                          {QStringLiteral("priceCurrency"), product.currency},
                          {QStringLiteral("availability"),
                           product.available ? QStringLiteral("https://schema.org/InStock")
                                             : QStringLiteral("https://schema.org/OutOfStock")}};
        if (!product.pageUrl.isEmpty())
            offer.insert(QStringLiteral("url"), product.pageUrl);
        object.insert(QStringLiteral("offers"), offer);
    }
    return Compact(object);
}

QString QtBreadcrumbJson(const std::vector<std::pair<QString, QString>>& trail) {
    QJsonArray items;
    int position = 0;
    // Positions count from 1.
    for (const auto& [name, url] : trail) {
        QJsonObject item{{QStringLiteral("@type"), QStringLiteral("ListItem")},
                         {QStringLiteral("position"), ++position},
                         {QStringLiteral("name"), name}};
        if (!url.isEmpty())
            item.insert(QStringLiteral("item"), url);
        items.append(item);
    }
    return Compact(QJsonObject{{QStringLiteral("@context"), QStringLiteral("https://schema.org")},
                               {QStringLiteral("@type"), QStringLiteral("BreadcrumbList")},
                               {QStringLiteral("itemListElement"), items}});
}

} // namespace

QString ProductJson(const ProductData& product) {
    const QString sku = product.catalogNumber.trimmed();
    // A surrogate in any field sends the whole object to QtProductJson. The SKU is trimmed on both
    // paths alike.
    if (!PlainJsonText(product.name) || !PlainJsonText(sku) || !PlainJsonText(product.description) ||
        !PlainJsonText(product.imageUrl) || !PlainJsonText(product.pageUrl) ||
        !PlainJsonText(product.currency))
        return QtProductJson(product);
    JsonText json;
    // Keys follow sorted order, as in QtProductJson's output: @context, @type, description, image,
    // name, offers, sku, url; inside the offer they are @type, availability, price, priceCurrency,
    // url.
    json.Open()
        .String(QLatin1StringView("@context"), u"https://schema.org")
        .String(QLatin1StringView("@type"), u"Product");
    if (!product.description.isEmpty())
        json.String(QLatin1StringView("description"), product.description);
    if (!product.imageUrl.isEmpty())
        json.String(QLatin1StringView("image"), product.imageUrl);
    json.String(QLatin1StringView("name"), product.name);
    if (!product.currency.isEmpty()) {
        // Open resets m_first so the offer's first member gets no comma, and Close clears it so
        // the outer sku or url that follows gets one.
        json.Key(QLatin1StringView("offers"))
            .Open()
            .String(QLatin1StringView("@type"), u"Offer")
            .String(QLatin1StringView("availability"),
                    product.available ? u"https://schema.org/InStock" : u"https://schema.org/OutOfStock")
            .String(QLatin1StringView("price"), QString::number(product.price, 'f', 2))
            .String(QLatin1StringView("priceCurrency"), product.currency);
        if (!product.pageUrl.isEmpty())
            json.String(QLatin1StringView("url"), product.pageUrl);
        json.Close();
    }
    if (!sku.isEmpty())
        json.String(QLatin1StringView("sku"), sku);
    if (!product.pageUrl.isEmpty())
        json.String(QLatin1StringView("url"), product.pageUrl);
    return json.Close().Take();
}

QString BreadcrumbJson(const std::vector<std::pair<QString, QString>>& trail) {
    // Every step is checked first; one surrogate anywhere sends the whole trail to
    // QtBreadcrumbJson.
    for (const auto& [name, url] : trail) {
        if (!PlainJsonText(name) || !PlainJsonText(url))
            return QtBreadcrumbJson(trail);
    }
    QString text = kBreadcrumbListOpen;
    int position = 0;
    for (const auto& [name, url] : trail) {
        // The first step opens the array and later steps add a comma; an empty trail gets "[]"
        // from the line after the loop.
        text += position == 0 ? u'[' : u',';
        text += BreadcrumbEntryJson(name, url, ++position);
    }
    text += position == 0 ? QStringLiteral("[]") : QStringLiteral("]");
    return text + u'}';
}

// Gives nullopt when either text holds a surrogate, leaving the fallback to the caller.
std::optional<QString> PlainBreadcrumbEntryJson(const QString& name, const QString& url, int position) {
    if (!PlainJsonText(name) || !PlainJsonText(url))
        return std::nullopt;
    return BreadcrumbEntryJson(name, url, position);
}

namespace {

// HTML-encodes the text, then turns apostrophes into &apos;.
QString XmlEscape(const QString& text) {
    QString s = HtmlEncode(text);
    return s.replace(u'\'', QStringLiteral("&apos;"));
}

} // namespace

// The buffer starts with the XML declaration and the urlset opening, and the sink receives the
// buffer's bytes.
SitemapXml::SitemapXml(std::function<void(QByteArrayView)> sink)
    : m_sink(std::move(sink)), m_xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n") {}

void SitemapXml::Add(const QString& pageUrl) {
    m_xml += "<url><loc>" + Escaped(pageUrl) + "</loc></url>\n";
    BlockDone();
}

QByteArray SitemapXml::Escaped(const QString& text) {
    return XmlEscape(text).toUtf8();
}

// The prefix and suffix come already escaped, for example from Escaped, so only the number is
// formatted here: prefix "p/", 42 and ".html" give <loc>p/42.html</loc>. 24 characters hold any
// qint64 with its sign.
void SitemapXml::AddNumbered(QByteArrayView escapedPrefix, qint64 number, QByteArrayView escapedSuffix) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    m_xml += "<url><loc>";
    m_xml += escapedPrefix;
    m_xml += QByteArrayView(digits, end - digits);
    m_xml += escapedSuffix;
    m_xml += "</loc></url>\n";
    BlockDone();
}

void SitemapXml::BlockDone() {
    constexpr qsizetype kBlock = 256 * 1024;
    // Once the buffer reaches 256 KiB, all of it goes to the sink and it starts over, so a block
    // can pass that size by one entry.
    if (m_xml.size() >= kBlock) {
        m_sink(m_xml);
        m_xml.resize(0);
    }
}

// Closes the urlset and always calls the sink once more with whatever remains.
void SitemapXml::Finish() {
    m_xml += "</urlset>";
    m_sink(m_xml);
    m_xml.resize(0);
}

// Allows every crawler, and adds a Sitemap line only when a sitemap URL is given.
QString RobotsTxt(const QString& sitemapUrl) {
    QString text = QStringLiteral("User-agent: *\nAllow: /\n");
    if (!sitemapUrl.isEmpty())
        text += QStringLiteral("Sitemap: ") + sitemapUrl + u'\n';
    return text;
}

} // namespace storemill::generate
