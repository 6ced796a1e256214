#include "PageMarkup.h"

#include "TextConvert.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace storemill::generate {

QString WithPageLanguage(const QString& skeleton, const QString& language) {
    const QString lang = language.trimmed();
    if (lang.isEmpty())
        return skeleton;
    static const QRegularExpression htmlTag(QStringLiteral("<html(?=[\\s>])([^>]*)>"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = htmlTag.match(skeleton);
    if (!match.hasMatch())
        return skeleton;
    static const QRegularExpression langAttribute(QStringLiteral("(^|\\s)lang\\s*="),
                                                  QRegularExpression::CaseInsensitiveOption);
    if (langAttribute.match(match.captured(1)).hasMatch())
        return skeleton;
    QString page = skeleton;
    page.insert(match.capturedStart(0) + 5, QStringLiteral(" lang=\"") + HtmlEncode(lang) + u'"');
    return page;
}

QString PlainText(const QString& catalogText) {
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    QString text = catalogText;
    text.remove(tags);
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.simplified();
}

QString PlainAttributeText(const QString& catalogText) {
    return HtmlEncode(PlainText(catalogText));
}

QString SizeAttributes(const QSize& size) {
    if (!size.isValid() || size.isEmpty())
        return QString();
    return QStringLiteral(" width=\"") + QString::number(size.width()) + QStringLiteral("\" height=\"") +
           QString::number(size.height()) + u'"';
}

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
    for (const Known& known : kKnown) {
        if (s == QString::fromUtf16(known.symbol))
            return QString::fromLatin1(known.code);
    }
    return QString();
}

QString JsonLdScript(const QString& objectJson) {
    // "</" would end the script element early.
    QString safe = objectJson;
    safe.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
    return QStringLiteral("<script type=\"application/ld+json\">") + safe + QStringLiteral("</script>");
}

namespace {

QString Compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

QString ProductJson(const ProductData& product) {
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

QString BreadcrumbJson(const std::vector<std::pair<QString, QString>>& trail) {
    QJsonArray items;
    int position = 0;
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

namespace {

QString XmlEscape(const QString& text) {
    QString s = HtmlEncode(text);
    return s.replace(u'\'', QStringLiteral("&apos;"));
}

} // namespace

void SitemapXml::Add(const QString& pageUrl) {
    m_xml += "<url><loc>" + XmlEscape(pageUrl).toUtf8() + "</loc></url>\n";
}

QByteArray SitemapXml::Text() const {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\n" +
           m_xml + "</urlset>";
}

QString RobotsTxt(const QString& sitemapUrl) {
    QString text = QStringLiteral("User-agent: *\nAllow: /\n");
    if (!sitemapUrl.isEmpty())
        text += QStringLiteral("Sitemap: ") + sitemapUrl + u'\n';
    return text;
}

} // namespace storemill::generate
