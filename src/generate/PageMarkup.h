#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// What the pages tell browsers, assistive technology and search engines
// beyond what the shopper reads: the page language, image sizes, the autofill
// hints of the order forms, structured data, the site map and robots.txt.
namespace storemill::generate {

// The skeleton with lang="language" on its html tag, unless that tag already
// has a lang attribute or the skeleton has no html tag (then it is returned
// as it is). An empty language changes nothing.
QString WithPageLanguage(const QString& skeleton, const QString& language);

// A catalog text (which may hold the merchant's HTML) as the plain text of an
// attribute value: tags dropped, white space collapsed, escaped for a quoted
// attribute.
QString PlainAttributeText(const QString& catalogText);
// The same text unescaped, for JSON and XML writers that escape themselves.
QString PlainText(const QString& catalogText);

// ' width="W" height="H"' for an image of that size; empty for an invalid size.
QString SizeAttributes(const QSize& size);

// How an order-form field is typed and autofilled, by its field name
// ("email", "zip", "credit_card_number", ...). type is the input type to use
// ("text" when nothing better is known); autocomplete is empty when no hint fits.
struct FieldInput {
    QString type;
    QString autocomplete;
};
FieldInput OrderFieldInput(const QString& fieldName);

// The ISO 4217 code for the store's currency: the code setting when it holds
// one, else what the currency symbol stands for; empty when neither tells.
QString CurrencyCode(const QString& codeSetting, const QString& symbol);

// A JSON-LD script element holding object (a JSON object's text), safe to put
// into a page: kJsonLdOpen + ScriptSafeJson(objectJson) + kJsonLdClose. The
// escape never reaches across the end of a text that ends in neither '<'
// nor '/', so such texts may be made safe one by one.
inline const QString kJsonLdOpen = QStringLiteral("<script type=\"application/ld+json\">");
inline const QString kJsonLdClose = QStringLiteral("</script>");
QString ScriptSafeJson(QString json);
QString JsonLdScript(const QString& objectJson);

struct ProductData {
    QString name;
    QString catalogNumber;
    QString description;
    QString imageUrl; // absolute; empty: none
    QString pageUrl;  // absolute; empty: none
    double price = 0;
    QString currency; // ISO code; empty: no offer
    bool available = true;
};
// schema.org Product as a JSON object text.
QString ProductJson(const ProductData& product);
// schema.org BreadcrumbList from the trail's names and absolute addresses
// (an empty address leaves the item without one).
QString BreadcrumbJson(const std::vector<std::pair<QString, QString>>& trail);
// The same object a step at a time: kBreadcrumbListOpen, then each step's
// entry after '[' (the first) or ',', then "]}". Made only of texts without
// surrogates; nothing when a text has one (BreadcrumbJson then writes the
// object another way).
inline const QString kBreadcrumbListOpen =
    QStringLiteral("{\"@context\":\"https://schema.org\",\"@type\":\"BreadcrumbList\",\"itemListElement\":");
std::optional<QString> PlainBreadcrumbEntryJson(const QString& name, const QString& url, int position);

// sitemap.xml listing the absolute page addresses, in the order added
// (UTF-8, made as the addresses come: a store may have a great many).
class SitemapXml {
public:
    // The text goes to sink a block at a time, as it runs to megabytes for
    // a big catalog; the last block comes from Finish.
    explicit SitemapXml(std::function<void(QByteArrayView)> sink);
    void Add(const QString& pageUrl);
    // The address Escaped(prefix) + number + Escaped(suffix): the same as Add
    // with the whole address, for the hundred thousand item pages of a big
    // store without making each address as a text first.
    static QByteArray Escaped(const QString& text);
    void AddNumbered(QByteArrayView escapedPrefix, qint64 number, QByteArrayView escapedSuffix);
    void Finish();

private:
    void BlockDone();

    std::function<void(QByteArrayView)> m_sink;
    QByteArray m_xml;
};
// robots.txt letting every crawler in and naming the site map when there is one.
QString RobotsTxt(const QString& sitemapUrl);

} // namespace storemill::generate
