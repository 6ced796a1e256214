// Fragments the page builders share: the banner, BODY tags, header graphics,
// links, navigation bars and prices.

#include "Generator.h"
#include "NumberFormat.h"
#include "PageMarkup.h"
#include "ServerScripts.h"
#include "TextConvert.h"

#include "shell/Paths.h"
#include "shell/Settings.h"
#include "store/TemplateSet.h"

namespace storemill::generate {

namespace {

// The one of four values that belongs to a kind of page.
const QString& ForKind(PageKind kind, const QString& front, const QString& category,
                       const QString& subCategory, const QString& item) {
    // Picks the value for the page kind. Item pages break out to the final return, so any kind
    // value outside the four cases also gets the item value and the function always returns one of
    // its arguments.
    switch (kind) {
    case PageKind::Front:
        return front;
    case PageKind::Category:
        return category;
    case PageKind::SubCategory:
        return subCategory;
    case PageKind::Item:
        break;
    }
    return item;
}

} // namespace

// The function-local static is built once, on the first call, and C++ makes that first build
// thread-safe. PageBannerVersion is therefore read only once, and every later call returns a
// reference to the same text.
const QString& PageBannerText() {
    static const QString banner =
        QStringLiteral("<!-- ************************************************* -->\r\n") +
        QStringLiteral("<!--  Catalog Created by Trivex Storemill v") + PageBannerVersion() +
        QStringLiteral("       -->\r\n") +
        QStringLiteral("<!--        The Ultimate Online Catalog Tool           -->\r\n") +
        QStringLiteral("<!--        https://storemill.example/                 -->\r\n") +
        QStringLiteral("<!--        Made with Storemill, online catalog tool   -->\r\n") +
        QStringLiteral("<!-- ************************************************* -->\r\n") +
        QStringLiteral("\r\n\r\n\r\n");
    return banner;
}

// Script-served pages are sent from the server script's address, so their images need the absolute
// catalog base. Static item pages are one level down from the image folder (the same rule Dots
// uses), so they climb with "../images/".
QString Generator::ImagePrefix(PageKind kind) const {
    if (m_scriptServed)
        return m_catalogBaseUrl + QStringLiteral("images/");
    return kind == PageKind::Item ? QStringLiteral("../images/") : QStringLiteral("images/");
}

QString Generator::BodyTag(PageKind kind) const {
    // Keeps one tag per page kind, indexed by the kind's numeric value. The first request for a
    // kind builds it with MakeBodyTag, and later requests copy the stored text.
    std::optional<QString>& cached = m_bodyTags[static_cast<size_t>(kind)];
    if (!cached)
        cached = MakeBodyTag(kind);
    return *cached;
}

QString Generator::MakeBodyTag(PageKind kind) const {
    const RunPreferences& r = m_prefs;
    // Only the file part of the background setting is used, behind the kind's image prefix. A
    // setting holding a full local path still becomes something like "images/back.gif".
    const QString& background = ForKind(kind, r.imagesStoreFrontBackground, r.imagesCategoryBackground,
                                        r.imagesSubCategoryBackground, r.imagesProductBackground);
    return QStringLiteral("<BODY ") + m_bodyMargins + QStringLiteral("BACKGROUND=\"") + ImagePrefix(kind) +
           HtmlEncode(shell::GetFilePart(background)) + QStringLiteral("\" BGCOLOR=\"#") +
           store::ColorToHex(r.colorBackground) + QStringLiteral("\" TEXT=\"#") +
           store::ColorToHex(r.colorText) + QStringLiteral("\" LINK=\"#") + store::ColorToHex(r.colorLink) +
           QStringLiteral("\" ALINK=\"#") + store::ColorToHex(r.colorAlink) + QStringLiteral("\" VLINK=\"#") +
           store::ColorToHex(r.colorVlink) + QStringLiteral("\">");
}

QString Generator::HeaderGraphic(PageKind kind, const QString& popup) const {
    const RunPreferences& r = m_prefs;
    const QString& header = ForKind(kind, r.imagesStoreFrontHeader, r.imagesCategoryHeader,
                                    r.imagesSubCategoryHeader, r.imagesProductHeader);
    // A blank or all-white-space header setting gives no IMG tag at all, so callers may append the
    // result unconditionally.
    if (header.trimmed().isEmpty())
        return QString();
    const QString file = shell::GetFilePart(header);
    // The popup text becomes the encoded alt text. ImageSize adds width and height only when the
    // file in the images directory can be loaded.
    return QStringLiteral("<IMG SRC=\"") + ImagePrefix(kind) + HtmlEncode(file) +
           QStringLiteral("\" Alt=\"") + HtmlEncode(popup) + u'"' + ImageSize(file) + u'>';
}

QString Generator::NewIcon(PageKind kind) const {
    if (m_prefs.imagesProductNew.trimmed().isEmpty())
        return QString();
    const QString file = shell::GetFilePart(m_prefs.imagesProductNew);
    return QStringLiteral(" <img src=\"") + ImagePrefix(kind) + HtmlEncode(file) +
           QStringLiteral("\" alt=\"New\"") + ImageSize(file) + u'>';
}

QString Generator::StoreFrontFooterIcon(PageKind kind) const {
    // The badge needs both the global setting and this store's preference; if either is off there
    // is no icon.
    if (!shell::Settings().showStMillIcon || !m_prefs.showCreatedByBadge)
        return QString();
    return QStringLiteral("<img src=\"") + ImagePrefix(kind) +
           QStringLiteral("stmill.gif\" ALT=\" Created by Trivex Storemill \" ALIGN=\"RIGHT\" BORDER=\"0\"") +
           ImageSize(QStringLiteral("stmill.gif")) + u'>';
}

QString Generator::FooterBadgeLink(PageKind kind) const {
    // Without the badge the link would have nothing to click.
    const QString icon = StoreFrontFooterIcon(kind);
    if (icon.isEmpty())
        return QString();
    return QStringLiteral("<a href=\"") + kMakerWebSite + QStringLiteral("\" Target=\"_blank\">") + icon +
           QStringLiteral("</a>");
}

QString Generator::ImageSize(const QString& fileName) const {
    // The lock covers both the lookup and the image load, so concurrent page builders never load
    // the same file twice. A file that cannot be loaded caches an empty string: it is not retried,
    // and its tags get no size. The cache is keyed by file name only.
    const std::lock_guard<std::mutex> lock(m_imageSizesLock);
    const auto known = m_imageSizes.constFind(fileName);
    if (known != m_imageSizes.constEnd())
        return *known;
    QString attributes;
    if (const imaging::Result<imaging::Bitmap> image = imaging::LoadFile(m_imagesDirectory + fileName))
        attributes = SizeAttributes(QSize(image.Value().Width(), image.Value().Height()));
    m_imageSizes.insert(fileName, attributes);
    return attributes;
}

QString Generator::PageHeading(const QString& name) const {
    // The name is inserted without encoding, so it must already be valid HTML.
    return QStringLiteral("<h1 class=\"sm-heading\">") + name + QStringLiteral("</h1>");
}

QString Generator::MetaBlock(const QString& description) const {
    // m_metaKeywords starts with the quote and '>' that close this CONTENT attribute (see
    // MetaKeywords). The description is encoded per call, while the keywords tag is appended as
    // prepared text.
    return QStringLiteral("<META NAME=\"Description\" CONTENT=\"") + HtmlEncode(description) + m_metaKeywords;
}

QString Generator::MetaKeywords() const {
    // Begins by closing the description META opened in MetaBlock. With addProgramKeywords, the
    // fixed terms follow the store's keywords after a comma.
    return QStringLiteral("\">") + kCrLf + QStringLiteral("<META NAME=\"KEYWORDS\" CONTENT=\"") +
           HtmlEncode(m_prefs.metaKeywords) +
           (m_prefs.addProgramKeywords
                ? QStringLiteral(
                      ",e-commerce, web catalog, shopping cart, online catalog software, Storemill\">")
                : QStringLiteral("\">")) +
           kCrLf;
}

QString Generator::PageLink(const QString& page) const {
    // Returns only the opening A tag, and the caller closes it. Script-served links pass the page
    // through the server script with an empty cart_id. The page name is not encoded.
    if (m_scriptServed)
        return QStringLiteral("<A HREF=\"") + m_prefs.serverScriptName + QStringLiteral("?cart_id=&page=") +
               page + QStringLiteral("\">");
    return QStringLiteral("<A HREF=\"") + page + QStringLiteral("\">");
}

DotContext Generator::Dots(PageKind kind) const {
    DotContext dots;
    // Item pages are one directory down. Only script-served pages get a base URL; otherwise it
    // stays empty and spacer images use relative paths.
    dots.oneLevelDown = kind == PageKind::Item;
    if (m_scriptServed)
        dots.scriptServedBaseUrl = m_catalogBaseUrl;
    return dots;
}

QString Generator::NavigationBar(PageKind kind) const {
    const bool item = kind == PageKind::Item;
    const bool front = kind == PageKind::Front;
    // root is true for category and sub-category pages only.
    const bool root = !item && !front;
    const QString br = m_prefs.navVertical ? QStringLiteral("<BR>") : QString();
    QString bar =
        kCrLf + QStringLiteral("<TABLE WIDTH=\"100%\" BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"0\"><TR>"
                               "<TD ALIGN=\"CENTER\" VALIGN=\"MIDDLE\">");
    // A preview has no order script, so the cart and storefront buttons are plain images. Only
    // checkout links anywhere: to the local initial order form with the run's page extension.
    if (m_options.preview) {
        const QString up = item ? QStringLiteral("../") : QString();
        bar += kCrLf + QStringLiteral("<IMG SRC=\"") + up + QStringLiteral("images/") +
               m_prefs.buttonViewCart + QStringLiteral("\" BORDER=\"0\" alt=\"View Cart Contents\"") +
               ImageSize(m_prefs.buttonViewCart) + u'>' + br;
        if (!front)
            bar += kCrLf + QStringLiteral("<IMG SRC=\"") + up + QStringLiteral("images/") +
                   m_prefs.buttonStoreFront + QStringLiteral("\" BORDER=\"0\" alt=\"Return To StoreFront\"") +
                   ImageSize(m_prefs.buttonStoreFront) + u'>' + br;
        bar += kCrLf + QStringLiteral("<A HREF=\"") + up + QStringLiteral("initialorderform") + m_extension +
               QStringLiteral("\"><IMG SRC=\"") + up + QStringLiteral("images/") + m_prefs.buttonCheckOut +
               QStringLiteral("\" BORDER=\"0\" alt=\"Check Out Now\"") + ImageSize(m_prefs.buttonCheckOut) +
               QStringLiteral("></A>") + br;
    } else {
        // Without cookies, image paths use the absolute catalog base; with cookies they are
        // relative, and item pages climb one level.
        const QString p =
            !m_prefs.orderUseCookies ? m_catalogBaseUrl : (item ? QStringLiteral("../") : QString());
        bar += kCrLf + QStringLiteral("<FORM METHOD=\"post\" ACTION=\"") + m_orderActionUrl +
               QStringLiteral("\">");
        if (!m_prefs.orderUseCookies)
            bar += kCrLf + QStringLiteral("<INPUT TYPE=\"hidden\" NAME=\"cart_id\" VALUE=\"%%cart_id%%\">");
        bar += kCrLf + QStringLiteral("<INPUT TYPE=\"hidden\" NAME=\"page\" VALUE=\"%%page%%\">");
        bar += kCrLf + QStringLiteral("<INPUT TYPE=\"image\" SRC=\"") + p + QStringLiteral("images/") +
               m_prefs.buttonViewCart +
               QStringLiteral("\" NAME=\"modify_cart_button\" VALUE=\"View Cart Contents\" BORDER=\"0\" "
                              "alt=\"View Cart Contents\"") +
               ImageSize(m_prefs.buttonViewCart) + u'>' + br;
        // The front page gets no storefront button, since it already is the storefront.
        if (!front)
            bar += kCrLf + QStringLiteral("<INPUT TYPE=\"image\" SRC=\"") + p + QStringLiteral("images/") +
                   m_prefs.buttonStoreFront +
                   QStringLiteral("\" NAME=\"return_to_frontpage_button\" VALUE=\"Return To StoreFront\" "
                                  "BORDER=\"0\" alt=\"Return To StoreFront\"") +
                   ImageSize(m_prefs.buttonStoreFront) + u'>' + br;
        bar += kCrLf + QStringLiteral("<INPUT TYPE=\"image\" SRC=\"") + p + QStringLiteral("images/") +
               m_prefs.buttonCheckOut +
               QStringLiteral("\" NAME=\"order_form_button\" VALUE=\"Check Out Now\" BORDER=\"0\" "
                              "alt=\"Check Out Now\"") +
               ImageSize(m_prefs.buttonCheckOut) + QStringLiteral("></form>") + (root ? br : QString());
    }
    bar +=
        kCrLf + (item ? QStringLiteral("</TD></TR></TABLE>") : QStringLiteral("</CENTER></TD></TR></TABLE>"));
    return bar;
}

QString Generator::PriceText(double price) const {
    // With the symbol "$" placed before, the result is "$" + FormatMoney(price) with no space.
    // Placed after, a space separates the value and the symbol.
    if (m_prefs.symbolAfterValue)
        return FormatMoney(price) + u' ' + m_prefs.currencySymbol;
    return m_prefs.currencySymbol + FormatMoney(price);
}

QString Generator::CatalogNumberAndWeight(const ItemRow& item, bool catalogNumber, bool weight) const {
    QString lines;
    // Each line begins with its own BR. A blank catalog number, or a weight of zero or below, adds
    // nothing even when requested; with neither, the result is empty.
    if (catalogNumber && !item.catalogNumber.trimmed().isEmpty())
        lines += QStringLiteral("<BR><font face=\"arial, helvetica\" SIZE=\"1\"><B>Cat No:</B> ") +
                 HtmlEncode(item.catalogNumber) + QStringLiteral("</FONT>");
    if (weight && item.weight > 0)
        lines += QStringLiteral("<BR><font face=\"arial, helvetica\" SIZE=\"1\"><B>") + m_prefs.weightText +
                 QStringLiteral(":</B> ") + PlainNumber(item.weight) + QStringLiteral("</FONT>");
    return lines;
}

QByteArray Generator::Page(const PageTemplate& skeleton, const std::vector<std::optional<QString>>& values,
                           PageKind kind) const {
    // The page kind chooses the spacer-image paths through Dots, and the filled page comes back as
    // UTF-8 bytes.
    return skeleton.FillUtf8(values, Dots(kind));
}

} // namespace storemill::generate
