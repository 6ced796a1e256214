// Item pages, their pictures and the add-to-cart forms.

#include "Generator.h"
#include "NumberFormat.h"
#include "PageFiles.h"
#include "PageMarkup.h"
#include "TextConvert.h"

#include <QFileInfo>

#include <algorithm>

namespace storemill::generate {

// ---------------------------------------------------------------------------
// Pictures

imaging::Size Generator::WriteItemImage(const ItemRow& item, const QString& path,
                                        const std::optional<imaging::Size>& limit, int qualityFactor) {
    // A picture already made by MakeListingImages is taken out of m_madeImages; extract removes
    // the entry, so each batched result is used once. Any other path is encoded here from the
    // item's photograph.
    const auto made = m_madeImages.find(path);
    const imaging::Result<imaging::Size> written =
        made != m_madeImages.end() ? m_madeImages.extract(made).mapped()
                                   : imaging::WriteWebJpeg(PhotoOf(item.counter), limit, qualityFactor, path);
    if (!written) {
        const QString reason = written.ErrorText();
        // The error number is chosen from the reason's text: one that begins with "The file "
        // counts as a failure to write the picture, anything else as a failure to read the
        // photograph. The message names the item's counter, its name and the picture being made.
        throw RunError(reason.startsWith(QStringLiteral("The file ")) ? kErrorImageWrite : kErrorImageRead,
                       reason + QStringLiteral(" (photograph of item ") + QString::number(item.counter) +
                           QStringLiteral(" \"") + item.name + QStringLiteral("\", making ") + path + u')');
    }
    // Counts both pictures encoded here and those the batch made ahead, since both pass through
    // this point.
    ++m_outcome.imagesWritten;
    return written.Value();
}

// The size just written is used when there is one. Otherwise the picture on disk is loaded and
// measured. If both fail, the empty result leaves the img tag without size attributes.
QString Generator::PictureSize(const QString& path, const std::optional<imaging::Size>& written) const {
    if (written)
        return SizeAttributes(QSize(written->width, written->height));
    if (const imaging::Result<imaging::Bitmap> image = imaging::LoadFile(path))
        return SizeAttributes(QSize(image.Value().Width(), image.Value().Height()));
    return QString();
}

// For counter 42, this gives m_imagesDirectory + "sm-item42.jpg" for the thumbnail and
// m_imagesDirectory + "item42.jpg" for the full picture.
QString Generator::ItemImagePath(qint64 counter, bool thumbnail) const {
    return m_imagesDirectory + (thumbnail ? QStringLiteral("sm-item") : QStringLiteral("item")) +
           QString::number(counter) + QStringLiteral(".jpg");
}

// Makes, in one batch, the pictures for at most kListingImagesAhead items starting at index first.
// The results are kept by path in m_madeImages until WriteItemImage takes them.
void Generator::MakeListingImages(size_t first) {
    const RunPreferences& r = m_prefs;
    // Results of an earlier window that were never taken are dropped here, so only this window's
    // pictures can be found.
    m_madeImages.clear();
    std::vector<imaging::WebJpegJob> jobs;
    for (size_t i = first; i < std::min(m_items.size(), first + kListingImagesAhead); ++i) {
        const ItemRow& item = m_items[i];
        // Items without a photograph (photoSize of zero or less) get no pictures.
        if (item.photoSize <= 0)
            continue;
        // The same tests as the listing and the item page make below.
        std::vector<imaging::WebJpegOutput> outputs;
        const QString thumbnail = ItemImagePath(item.counter, true);
        // A thumbnail is made only while thumbnails are shown, and then only for a changed
        // photograph or a missing file.
        if (r.displayThumbnail && (item.imageChanged || !QFileInfo(thumbnail).isFile()))
            outputs.push_back({imaging::Size{r.thumbnailMaxWidth, r.thumbnailMaxHeight},
                               imaging::kThumbnailQualityFactor, thumbnail});
        const QString image = ItemImagePath(item.counter, false);
        // The full picture is limited to the configured size only when resampling is on, and it is
        // encoded at the item's own quality.
        if (item.imageChanged || !QFileInfo(image).isFile())
            outputs.push_back({r.resampleItemImages
                                   ? std::optional(imaging::Size{r.imageMaxWidth, r.imageMaxHeight})
                                   : std::nullopt,
                               static_cast<int>(item.imageQuality), image});
        if (!outputs.empty())
            jobs.push_back({PhotoOf(item.counter), std::move(outputs)});
    }
    if (jobs.empty())
        return;
    // The results come back indexed by job and then by output, in the order the jobs were built.
    // Failed results are stored too, so WriteItemImage throws for them when the page asks.
    std::vector<std::vector<imaging::Result<imaging::Size>>> written = imaging::WriteWebJpegBatch(jobs);
    for (size_t j = 0; j < jobs.size(); ++j) {
        for (size_t o = 0; o < jobs[j].outputs.size(); ++o)
            m_madeImages.insert_or_assign(jobs[j].outputs[o].path, std::move(written[j][o]));
    }
}

// Returns nullopt when the existing picture file is kept. In that case PictureSize measures the
// file on disk; otherwise the size of the picture just written is returned.
std::optional<imaging::Size> Generator::UpdateItemImage(const ItemRow& item) {
    const RunPreferences& r = m_prefs;
    const QString counter = QString::number(item.counter);
    const QString image = ItemImagePath(item.counter, false);
    // A picture the batch made ahead is still fetched through WriteItemImage even though its file
    // now exists, so that the batch's result is checked and counted.
    if (!item.imageChanged && !m_madeImages.contains(image) && QFileInfo(image).isFile())
        return std::nullopt;
    std::optional<imaging::Size> limit;
    if (r.resampleItemImages)
        limit = imaging::Size{r.imageMaxWidth, r.imageMaxHeight};
    const imaging::Size written = WriteItemImage(item, image, limit, static_cast<int>(item.imageQuality));
    // The listings make the thumbnail of a changed photo when they
    // show thumbnails. When they do not, the old one goes with the
    // mark that would have asked for a new one, so that it is made
    // afresh once thumbnails are shown again.
    if (item.imageChanged && !r.displayThumbnail)
        RemoveFile(m_imagesDirectory + QStringLiteral("sm-item") + counter + QStringLiteral(".jpg"));
    // Recorded only after WriteItemImage returned without throwing.
    if (item.imageChanged)
        m_imageChangedDone.push_back(item.counter);
    return written;
}

// ---------------------------------------------------------------------------
// Item page

bool Generator::ItemPageVouched(const CategoryRow& category, const SubCategoryRow* subCategory,
                                const ItemRow& item, const ListedItem& listed) {
    // A new photo makes a new picture, whose size the page carries.
    return !m_prefs.forceItemPageUpdate && !item.imageChanged && m_manifestOn &&
           m_manifest.Vouches(ItemPagePath(item.counter), ItemPageInputs(category, subCategory, listed));
}

// For counter 42, this gives m_storeDirectory + "items/item42" + m_extension.
QString Generator::ItemPagePath(qint64 counter) const {
    return m_storeDirectory + QStringLiteral("items/item") + QString::number(counter) + m_extension;
}

// Either confirms a page that the manifest vouches for, or builds its text (unless built is given)
// and queues it for writing. In both cases the item's picture is brought up to date.
void Generator::GenerateItemPage(const CategoryRow& category, const SubCategoryRow* subCategory,
                                 const ItemRow& item, const ListedItem& listed,
                                 const std::vector<ItemOption>& options, bool vouched,
                                 std::optional<QByteArray> built, std::optional<quint64> builtContent) {
    const RunPreferences& r = m_prefs;
    if (m_abort)
        return;
    UpdateProgress();
    m_status = QStringLiteral("Generating Item: ") + item.name + QStringLiteral("...");
    ++m_progressCounter;

    // A page made from the same inputs into a file nobody touched since is
    // not built again.
    const QString pagePath = ItemPagePath(item.counter);
    // ItemPageVouched already requires an unchanged photograph. Here UpdateItemImage therefore
    // only makes a picture whose file is missing or that the batch made ahead.
    if (vouched) {
        if (item.photoSize > 0)
            UpdateItemImage(item);
        LogPageUpToDate(QStringLiteral("Item page "), pagePath);
        CountPage(false);
        ++m_outcome.pagesFromManifest;
        // Preview runs never clear an item's changed mark.
        if (!m_options.preview && item.changed)
            m_changedDone.push_back(item.counter);
        return;
    }
    // The size of a picture just written goes into the page's img attributes without the file
    // being read back.
    const std::optional<imaging::Size> written =
        item.photoSize > 0 ? UpdateItemImage(item) : std::optional<imaging::Size>();
    // A caller may pass text it has already built, along with its digest in builtContent;
    // otherwise the text is built here.
    if (!built)
        built = ItemPageText(category, subCategory, item, options, written);

    // The item's "changed" mark goes once its page is on disk.
    const qint64 changedItem = !m_options.preview && item.changed ? item.counter : -1;
    const bool queued = QueuePageComparingInMemory(
        PageWriterOfRun(), pagePath, QStringLiteral("Item page "), std::move(*built), r.forceItemPageUpdate,
        Manifest(ItemPageInputs(category, subCategory, listed)), changedItem, builtContent);
    CountPage(queued);
    if (!queued && changedItem >= 0)
        m_changedDone.push_back(changedItem);
    TakeWrittenPages();
}

// Builds the parts shared by the item pages of one category or sub category: the breadcrumb HTML,
// the header and footer, the add-to-cart button sizes and the opening of the structured breadcrumb
// trail. ItemPageText and BuildAddToCartForm read them through m_itemPagesShared.
Generator::ItemPagesShared Generator::MakeItemPagesShared(const CategoryRow& category,
                                                          const SubCategoryRow* subCategory) const {
    const RunPreferences& r = m_prefs;
    const QString subName = subCategory ? subCategory->name : QString();
    ItemPagesShared shared;
    QString& breadcrumb = shared.breadcrumb;
    // Pages served by the script link through serverScriptName with page= and an empty cart_id.
    // Static pages live under items/ and link up with "../".
    if (m_scriptServed)
        breadcrumb = QStringLiteral("<a href=\"") + r.serverScriptName + QStringLiteral("?cart_id=&page=") +
                     m_frontFileName + QStringLiteral("\">") + r.storeName +
                     QStringLiteral("</a>: <a href=\"") + r.serverScriptName +
                     QStringLiteral("?cart_id=&page=cat") + QString::number(category.counter) + m_extension +
                     QStringLiteral("\">") + category.name.trimmed() + QStringLiteral("</a>: ");
    else
        breadcrumb = QStringLiteral("<a href=\"../") + m_frontFileName + QStringLiteral("\">") + r.storeName +
                     QStringLiteral("</a>: <a href=\"../cat") + QString::number(category.counter) +
                     m_extension + QStringLiteral("\">") + category.name.trimmed() + QStringLiteral("</a>: ");
    // subName is non-empty only when subCategory is non-null, so the dereference below is reached
    // only with a sub category.
    if (!subName.isEmpty())
        breadcrumb += (m_scriptServed ? QStringLiteral("<a href=\"") + r.serverScriptName +
                                            QStringLiteral("?cart_id=&page=subcat")
                                      : QStringLiteral("<a href=\"../subcat")) +
                      QString::number(subCategory->counter) + m_extension + QStringLiteral("\">") + subName +
                      QStringLiteral("</a>: ");
    breadcrumb = QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textLabelSize +
                 QStringLiteral("\">") + breadcrumb + QStringLiteral("</FONT>");
    shared.headerGraphic = HeaderGraphic(PageKind::Item, r.popupProductHeader);
    shared.footerBadge = FooterBadgeLink(PageKind::Item);
    shared.addToCartSize = ImageSize(r.buttonAddCartLarge);
    shared.listingAddToCartSize = ImageSize(r.buttonAddCart);

    // The steps of the structured trail up to the item's own.
    QString head = kBreadcrumbListOpen;
    int position = 0;
    for (const auto& [name, url] : BreadcrumbTrail(category, subCategory)) {
        const std::optional<QString> entry = PlainBreadcrumbEntryJson(name, url, ++position);
        // If a step cannot be written, the shared parts are returned with an empty
        // trailScriptHead. ItemPageText then falls back to BreadcrumbData.
        if (!entry)
            return shared;
        head += (position == 1 ? u'[' : u',') + *entry;
    }
    // The trailing comma is there for the item's own step, which each page appends.
    shared.trailScriptHead = kJsonLdOpen + ScriptSafeJson(head + u',');
    shared.trailPosition = position + 1;
    return shared;
}

// Builds the body HTML and then nine values that Page puts into the m_itemPage skeleton. The
// indexes 0 to 8 are the places the skeleton fills.
QByteArray Generator::ItemPageText(const CategoryRow& category, const SubCategoryRow* subCategory,
                                   const ItemRow& item, const std::vector<ItemOption>& options,
                                   const std::optional<imaging::Size>& written) const {
    const RunPreferences& r = m_prefs;
    const ItemPagesShared& shared = m_itemPagesShared;
    const QString counter = QString::number(item.counter);
    const QString subName = subCategory ? subCategory->name : QString();

    QString body;
    // Room for the whole body, so that it is not moved as it grows.
    qsizetype optionRows = 0;
    for (const ItemOption& option : options)
        optionRows += static_cast<qsizetype>(option.rows.size()) + 2;
    // For two options of three rows each, optionRows is 10, which reserves 3072 + 960 characters
    // plus twice the description's length.
    body.reserve(3072 + item.description.size() * 2 + optionRows * 96);
    body += QStringLiteral("<TABLE WIDTH=\"100%\" BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"3\"><TR><TD>"
                           "<font face=\"arial, helvetica\" SIZE=\"4\"><B>") +
            item.name + QStringLiteral("</B>");
    if (item.labelAsNew)
        body += NewIcon(PageKind::Item);
    body += CatalogNumberAndWeight(item, r.displaySku, r.displayWeight);
    body += QStringLiteral("</FONT></TD><TD ALIGN=\"RIGHT\"><font face=\"arial, helvetica\" SIZE=\"4\"><B>");
    // A price of zero leaves the price cell empty.
    if (item.price != 0)
        body += PriceText(item.price);
    body += QStringLiteral("</B></FONT></TD></TR><TR><TD COLSPAN=\"2\"><HR>");

    if (item.photoSize > 0) {
        const QString image = m_imagesDirectory + QStringLiteral("item") + counter + QStringLiteral(".jpg");
        // The page links to the picture: by the catalog's base address when served by the script,
        // or relative to items/ otherwise. The file path is only used to measure the picture.
        const QString source = (m_scriptServed ? m_catalogBaseUrl + QStringLiteral("images/item")
                                               : QStringLiteral("../images/item")) +
                               counter + QStringLiteral(".jpg");
        const QString pictureAttributes = QStringLiteral(" alt=\"") + PlainAttributeText(item.name) + u'"' +
                                          PictureSize(image, written) + u'>';
        // The placement is compared in lower case but written into ALIGN as stored. Any value
        // other than top, left or right writes no img tag, though the picture files are still
        // made.
        const QString placement = item.imagePlacement.toLower();
        if (placement == u"top")
            body += QStringLiteral("<img src=\"") + source +
                    QStringLiteral("\"  VSPACE=\"5\" HSPACE=\"5\" BORDER=\"0\"") + pictureAttributes +
                    QStringLiteral("<BR>");
        else if (placement == u"right" || placement == u"left")
            body += QStringLiteral("<img src=\"") + source + QStringLiteral("\"  ALIGN=\"") +
                    item.imagePlacement + QStringLiteral("\" VSPACE=\"5\" HSPACE=\"5\" BORDER=\"0\"") +
                    pictureAttributes;
    }
    if (!item.description.isEmpty())
        body += kCrLf + QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textDescriptionSize +
                QStringLiteral("\">") + TextToHtml(item.description) + QStringLiteral("</FONT>");
    // The form posts to the order address only when ordering is on and this is not a preview.
    body += r.orderEnabled && !m_options.preview
                ? QStringLiteral("<FORM METHOD=\"post\" ACTION=\"") + m_orderActionUrl + QStringLiteral("\">")
                : QStringLiteral("<FORM>");
    body += kCrLf + QStringLiteral("<Font Face=\"Arial,Helvetica\" SIZE=\"") + r.textLabelSize +
            QStringLiteral("\">");
    // Options are numbered from 1 in each select's name, as "option|n|counter".
    int number = 0;
    for (const ItemOption& option : options) {
        ++number;
        body += kCrLf + option.name + QStringLiteral(":<BR>");
        body += kCrLf + QStringLiteral("<SELECT NAME=\"option|") + QString::number(number) + u'|' + counter +
                QStringLiteral("\" aria-label=\"") + PlainAttributeText(option.name) + QStringLiteral("\">");
        for (const OptionRow& row : option.rows) {
            // A difference of 2.5 is written as "2.50", giving the value "Red|2.50". A zero
            // difference still goes into the value but is left out of the visible label.
            const QString difference = FormatMoney(row.priceDifference);
            // The value goes back to the cart as the browser decodes it.
            const QString value = HtmlEncode(row.value);
            body += kCrLf + QStringLiteral("<OPTION VALUE=\"") + value + u'|' + difference +
                    QStringLiteral("\">") + value;
            if (row.priceDifference != 0)
                body += QStringLiteral(" (") + difference + u')';
            body += QStringLiteral("</OPTION>");
        }
        body += kCrLf + QStringLiteral("</SELECT><P>");
    }
    body += kCrLf + QStringLiteral("</Font>");
    if (r.orderEnabled) {
        // Preview shows only the button picture. Otherwise BuildAddToCartForm(true, …) adds a form
        // that is left open here and is closed by the "</form>" written after the table.
        if (m_options.preview)
            body += kCrLf + QStringLiteral("<IMG SRC=\"../images/") + r.buttonAddCartLarge +
                    QStringLiteral("\" BORDER=\"0\" alt=\"Add To Cart\"") + ImageSize(r.buttonAddCartLarge) +
                    QStringLiteral("></TD></TR>");
        else
            body += BuildAddToCartForm(true, category.name, subName, item) + QStringLiteral("</TD></TR>");
    }
    body += QStringLiteral(
                "</TABLE></form><BR CLEAR=\"ALL\"><TABLE WIDTH=\"100%\" BORDER=\"0\" CELLSPACING=\"0\" "
                "CELLPADDING=\"2\"><TR><TD ALIGN=\"RIGHT\">") +
            kCrLf + shared.footerBadge + QStringLiteral("</TD></TR></TABLE>");

    // Slots that are not set stay nullopt: 5 when ordering is off and 6 without cookies.
    std::vector<std::optional<QString>> values(9);
    values[0] = BodyTag(PageKind::Item);
    // Skeletons with the newer head tag describe each item by its own words.
    const QString plainShortDescription = PlainText(item.shortDescription);
    // An item's own meta block is used only when the skeleton supports it
    // (m_itemsDescribeThemselves) and the short description still holds text once made plain.
    const bool ownDescription = m_itemsDescribeThemselves && !plainShortDescription.isEmpty();
    values[1] = (ownDescription ? MetaBlock(plainShortDescription) : m_metaBlock) +
                QStringLiteral("<TITLE>") + r.storeName + QStringLiteral(": ") + item.name +
                QStringLiteral("</TITLE>");
    values[2] = std::move(body);
    values[3] = shared.headerGraphic;
    values[4] = shared.breadcrumb;
    if (r.orderEnabled)
        values[5] = m_navItem;
    const QString pageAddress = QStringLiteral("items/item") + counter + m_extension;
    if (r.orderUseCookies)
        values[6] = pageAddress;
    const QString imagePath =
        item.photoSize > 0 ? QStringLiteral("images/item") + counter + QStringLiteral(".jpg") : QString();
    ProductData product;
    product.name = PlainText(item.name);
    product.catalogNumber = item.catalogNumber;
    // The full description is used only when there is no short description.
    product.description =
        item.shortDescription.isEmpty() ? PlainText(item.description) : plainShortDescription;
    // Absolute page and image addresses are set only when the store's web address is known.
    if (!m_webAddress.isEmpty()) {
        product.pageUrl = m_webAddress + pageAddress;
        if (!imagePath.isEmpty())
            product.imageUrl = m_webAddress + imagePath;
    }
    product.price = item.price;
    product.currency = r.currencyCode;
    // The trail's last step is the item's own; the rest is the listing's.
    const std::optional<QString> step =
        shared.trailScriptHead.isEmpty() || item.name.isEmpty()
            ? std::nullopt
            : PlainBreadcrumbEntryJson(product.name, product.pageUrl, shared.trailPosition);
    const QString jsonLd =
        JsonLdScript(ProductJson(product)) + kCrLf +
        (step ? shared.trailScriptHead + ScriptSafeJson(*step) + QStringLiteral("]}") + kJsonLdClose
              : BreadcrumbData(category, subCategory, item.name, pageAddress));
    // The store's meta description stands in when the item has no short description.
    values[7] = HeadExtras(PageKind::Item, pageAddress, item.name,
                           item.shortDescription.isEmpty() ? r.metaDescription : item.shortDescription,
                           imagePath, jsonLd);
    values[8] = PageHeading(item.name);
    return Page(m_itemPage, values, PageKind::Item);
}

// ---------------------------------------------------------------------------
// Add-to-cart form

QString Generator::BuildAddToCartForm(bool itemPage, const QString& categoryName,
                                      const QString& subCategoryName, const ItemRow& item) const {
    const RunPreferences& r = m_prefs;
    QString form;
    // Twice the catalog texts leaves room for HTML escaping in the field name.
    form.reserve(
        640 + m_orderActionUrl.size() + m_catalogBaseUrl.size() +
        2 * (item.name.size() + item.catalogNumber.size() + categoryName.size() + subCategoryName.size()));
    form += kCrLf + kCrLf + QStringLiteral("<FORM METHOD=\"post\" ACTION=\"") + m_orderActionUrl +
            QStringLiteral("\">");
    // With cookies, the cart is not carried in the form; otherwise the literal token %%cart_id%%
    // is written as its value.
    if (!r.orderUseCookies)
        form += kCrLf + QStringLiteral("<INPUT TYPE=\"hidden\" NAME=\"cart_id\" VALUE=\"%%cart_id%%\">");
    form += kCrLf + QStringLiteral("<INPUT TYPE=\"hidden\" NAME=\"page\" VALUE=\"%%page%%\">");
    // The cart script reads the item back from the field's name as the
    // browser decodes it, so the catalog texts in it are escaped.
    const QString field = QStringLiteral("item-") + QString::number(item.counter) + u'|' + item.name + u'|' +
                          item.catalogNumber + u'|' + categoryName +
                          (subCategoryName.isEmpty() ? QString() : u',' + subCategoryName) + u'|' +
                          PlainNumber(item.weight) + u'|' + PlainNumber(item.price);
    form += kCrLf + QStringLiteral("<INPUT TYPE=\"hidden\" NAME=\"") + HtmlEncode(field) +
            QStringLiteral("\" VALUE=\"1\" SIZE =\"3\" MAXLENGTH =\"4\">");
    form += kCrLf + QStringLiteral("<INPUT TYPE=\"image\" SRC=\"");
    // Without cookies, the button's address starts at the catalog's base address. With cookies it
    // is relative, and item pages under items/ need "../".
    if (!r.orderUseCookies)
        form += m_catalogBaseUrl;
    // The item page's form is left open for ItemPageText to close. The listing's form closes
    // itself.
    if (itemPage)
        form += (r.orderUseCookies ? QStringLiteral("../") : QString()) + QStringLiteral("images/") +
                r.buttonAddCartLarge +
                QStringLiteral("\" NAME=\"add_to_cart_button\" BORDER=\"0\" alt=\"Add To Cart\"") +
                m_itemPagesShared.addToCartSize + u'>';
    else
        form += QStringLiteral("images/") + r.buttonAddCart +
                QStringLiteral("\" NAME=\"add_to_cart_button\" BORDER=\"0\" alt=\"Add To Cart\"") +
                m_itemPagesShared.listingAddToCartSize + QStringLiteral("></form>");
    return form;
}

} // namespace storemill::generate
