// What a page's head carries for browsers and search engines beyond its title
// and META block, and the files beside the pages that serve the same ends:
// the favicon, the site map and robots.txt.

#include "Generator.h"
#include "PageFiles.h"
#include "PageMarkup.h"
#include "TextConvert.h"

#include "shell/Log.h"

#include <QFile>
#include <QFileInfo>

#include <utility>
#include <vector>

namespace storemill::generate {

namespace {

// The favicon's file name, used both for the file in the store directory and for the href of the
// head's icon link.
const QString kFaviconName = QStringLiteral("favicon.png");
// The width and height, in pixels, that the favicon image is fitted within before it is encoded.
constexpr int kFaviconSide = 32;

// Answers an empty array when the file cannot be opened, so a missing favicon compares as
// different from any encoded image and gets written.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Builds the extra head lines, each ending in CR LF: the favicon link, canonical link, Open Graph
// properties and the JSON-LD block. Lines that need an absolute address appear only when the
// store's web address is set.
QString Generator::HeadExtras(PageKind kind, const QString& pagePath, const QString& title,
                              const QString& description, const QString& imagePath,
                              const QString& jsonLd) const {
    QString head;
    head.reserve(1024 + jsonLd.size());
    if (m_hasFavicon) {
        // Item pages sit one directory below the store front (the site map lists them under
        // items/), so their relative link climbs with "../". A script-served store links from its
        // catalog base URL instead.
        const QString up =
            m_scriptServed ? m_catalogBaseUrl : (kind == PageKind::Item ? QStringLiteral("../") : QString());
        head += QStringLiteral("<link rel=\"icon\" type=\"image/png\" href=\"") + up + kFaviconName +
                QStringLiteral("\">") + kCrLf;
    }
    // The canonical link and og:url use the same HTML-encoded absolute address. It is empty, and
    // both are left out, when no web address is set.
    const QString pageUrl = m_webAddress.isEmpty() ? QString() : HtmlEncode(m_webAddress + pagePath);
    if (!m_webAddress.isEmpty())
        head += QStringLiteral("<link rel=\"canonical\" href=\"") + pageUrl + QStringLiteral("\">") + kCrLf;
    // Item pages are typed as products and every other page kind as a website.
    head += QStringLiteral("<meta property=\"og:type\" content=\"") +
            (kind == PageKind::Item ? QStringLiteral("product") : QStringLiteral("website")) +
            QStringLiteral("\">") + kCrLf;
    head += QStringLiteral("<meta property=\"og:site_name\" content=\"") + m_siteName +
            QStringLiteral("\">") + kCrLf;
    head += QStringLiteral("<meta property=\"og:title\" content=\"") + PlainAttributeText(title) +
            QStringLiteral("\">") + kCrLf;
    // A description of only whitespace gives no og:description line, rather than an empty one.
    if (!description.trimmed().isEmpty())
        head += QStringLiteral("<meta property=\"og:description\" content=\"") +
                PlainAttributeText(description) + QStringLiteral("\">") + kCrLf;
    if (!m_webAddress.isEmpty()) {
        head +=
            QStringLiteral("<meta property=\"og:url\" content=\"") + pageUrl + QStringLiteral("\">") + kCrLf;
        // og:image needs both an absolute store address and an image path; a relative image
        // address is never emitted.
        if (!imagePath.isEmpty())
            head += QStringLiteral("<meta property=\"og:image\" content=\"") +
                    HtmlEncode(m_webAddress + imagePath) + QStringLiteral("\">") + kCrLf;
    }
    // The caller's JSON-LD text is appended last, unchanged; its size was counted in the reserve
    // above.
    head += jsonLd;
    return head;
}

// Answers (name, absolute URL) pairs from the store front down to the category and, when one is
// given, its sub category. Each URL is empty when no web address is set. For example, category
// counter 3 with extension ".html" gives web address + "cat3.html".
std::vector<std::pair<QString, QString>> Generator::BreadcrumbTrail(const CategoryRow& category,
                                                                    const SubCategoryRow* subCategory) const {
    const auto url = [&](const QString& path) {
        return m_webAddress.isEmpty() ? QString() : m_webAddress + path;
    };
    std::vector<std::pair<QString, QString>> trail;
    trail.emplace_back(PlainText(m_prefs.storeName), url(m_frontFileName));
    trail.emplace_back(PlainText(category.name),
                       url(QStringLiteral("cat") + QString::number(category.counter) + m_extension));
    if (subCategory)
        trail.emplace_back(
            PlainText(subCategory->name),
            url(QStringLiteral("subcat") + QString::number(subCategory->counter) + m_extension));
    return trail;
}

QString Generator::BreadcrumbData(const CategoryRow& category, const SubCategoryRow* subCategory,
                                  const QString& last, const QString& lastPath) const {
    std::vector<std::pair<QString, QString>> trail = BreadcrumbTrail(category, subCategory);
    // An empty last name leaves the trail ending at the category or sub category page.
    if (!last.isEmpty())
        trail.emplace_back(PlainText(last), m_webAddress.isEmpty() ? QString() : m_webAddress + lastPath);
    return JsonLdScript(BreadcrumbJson(trail));
}

void Generator::WriteFavicon() {
    // Cleared first, so a preview or any failure below leaves pages without a favicon link.
    m_hasFavicon = false;
    if (m_options.preview)
        return; // a preview leaves the store's own files alone
    // The template set's own icon, else the store's branding icon.
    QString source = m_imagesDirectory + QStringLiteral("stmill.gif");
    // The first existing file in the order png, gif, jpg wins over the branding icon.
    for (const QString& name :
         {QStringLiteral("favicon.png"), QStringLiteral("favicon.gif"), QStringLiteral("favicon.jpg")}) {
        if (QFileInfo(m_themeDirectory + name).isFile()) {
            source = m_themeDirectory + name;
            break;
        }
    }
    const imaging::Result<imaging::Bitmap> image = imaging::LoadFile(source);
    // A missing or unreadable image is only logged, at verbose level, and the run goes on without
    // a favicon.
    if (!image) {
        shell::WriteLog(QStringLiteral("No favicon: ") + image.ErrorText(), shell::LogLevel::Verbose);
        return;
    }
    const imaging::Bitmap& bitmap = image.Value();
    const imaging::Size size =
        imaging::FitWithin({bitmap.Width(), bitmap.Height()}, {kFaviconSide, kFaviconSide});
    const imaging::Result<imaging::Bitmap> small = imaging::Resize(bitmap, size);
    // A resize failure is carried into png, so the one check below covers both resize and
    // encoding.
    const imaging::Result<QByteArray> png =
        small ? imaging::EncodeForStore(small.Value()) : imaging::Result<QByteArray>(small.Error());
    if (!png) {
        shell::WriteLog(QStringLiteral("No favicon: ") + png.ErrorText(), shell::LogLevel::Verbose);
        return;
    }
    const QString path = m_storeDirectory + kFaviconName;
    // The file is rewritten only when its bytes differ, so an unchanged favicon keeps its file
    // date.
    if (FileBytes(path) != png.Value())
        WriteFileAtomically(path, png.Value());
    m_hasFavicon = true;
}

// Answers nothing without a web address, since the site map is then not written. A category with
// sub categories is listed with no items; its items appear under its sub categories.
std::vector<Generator::SiteMapListing> Generator::SiteMapListings() {
    // The pages it lists, in order.
    std::vector<SiteMapListing> listings;
    if (m_webAddress.isEmpty())
        return listings;
    for (const CategoryRow& category : m_categories) {
        const std::vector<SubCategoryRow> subCategories = SubCategoriesOf(category);
        listings.push_back(
            {QStringLiteral("cat"), category.counter,
             subCategories.empty() ? Ordered(ListingOf(category.name, QString())) : std::vector<int>()});
        for (const SubCategoryRow& subCategory : subCategories) {
            if (!subCategory.name.isEmpty()) // else its page is never written
                listings.push_back({QStringLiteral("subcat"), subCategory.counter,
                                    Ordered(ListingOf(category.name, subCategory.name))});
        }
    }
    return listings;
}

// Writes sitemap.xml, or deletes it when no web address is set, and then always writes robots.txt.
void Generator::WriteSiteMap(const std::vector<SiteMapListing>& listings) {
    const QString sitemapPath = m_storeDirectory + QStringLiteral("sitemap.xml");
    if (m_webAddress.isEmpty()) {
        shell::WriteLog(QStringLiteral("No web address is set for the store (Server URL To HTML): the pages "
                                       "carry no canonical links or Open Graph addresses, and no site map "
                                       "is written."),
                        shell::LogLevel::Terse);
        RemoveFile(sitemapPath);
    } else {
        // The manifest may vouch for the file made from the same list.
        InputDigest inputs(m_runInputs);
        for (const SiteMapListing& listing : listings) {
            inputs.Add(listing.prefix).Add(listing.counter).Add(static_cast<qint64>(listing.items.size()));
            for (const int index : listing.items)
                inputs.Add(m_listed[static_cast<size_t>(index)].counter);
        }
        // When vouched for, the site map is neither built nor read.
        if (m_manifestOn && m_manifest.Vouches(sitemapPath, inputs.Value())) {
            LogPageUpToDate(QStringLiteral("Site map "), sitemapPath);
        } else {
            // Made again for each pass over it: it is never whole in memory.
            const PageBlocks blocks = [&](const std::function<void(QByteArrayView)>& sink) {
                SitemapXml sitemap(sink);
                sitemap.Add(m_webAddress + m_frontFileName);
                const QByteArray itemPrefix =
                    SitemapXml::Escaped(m_webAddress + QStringLiteral("items/item"));
                const QByteArray itemSuffix = SitemapXml::Escaped(m_extension);
                // One flag per listed item, so an item found in several listings appears only
                // once, at its first listing.
                std::vector<char> itemListed(m_listed.size());
                for (const SiteMapListing& listing : listings) {
                    sitemap.Add(m_webAddress + listing.prefix + QString::number(listing.counter) +
                                m_extension);
                    for (const int index : listing.items) {
                        // std::exchange sets the flag and answers its old value, so only the first
                        // visit (old value 0) adds the item.
                        if (!std::exchange(itemListed[static_cast<size_t>(index)], 1))
                            sitemap.AddNumbered(itemPrefix, m_listed[static_cast<size_t>(index)].counter,
                                                itemSuffix);
                    }
                }
                sitemap.Finish();
            };
            // Records the file under the same input digest, so the next run with unchanged
            // listings can skip it.
            WritePageComparingInBlocks(sitemapPath, QStringLiteral("Site map "), blocks,
                                       Manifest(inputs.Value()));
        }
    }
    // robots.txt is written even without a web address; RobotsTxt then gets an empty site map
    // address.
    const QString sitemapUrl =
        m_webAddress.isEmpty() ? QString() : m_webAddress + QStringLiteral("sitemap.xml");
    WritePageComparingInMemory(m_storeDirectory + QStringLiteral("robots.txt"),
                               QStringLiteral("Robots file "), RobotsTxt(sitemapUrl).chopped(1).toUtf8());
}

} // namespace storemill::generate
