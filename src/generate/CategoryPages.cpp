// Category pages, sub category pages and the item listings on them.

#include "AheadBuilder.h"
#include "Generator.h"
#include "NumberFormat.h"
#include "PageFiles.h"
#include "PageMarkup.h"
#include "ServerItemList.h"
#include "TextConvert.h"

#include "shell/Log.h"

#include <QFileInfo>

namespace storemill::generate {

// ---------------------------------------------------------------------------
// Category page

void Generator::GenerateCategoryPage(const CategoryRow& category) {
    const RunPreferences& r = m_prefs;
    m_status = QStringLiteral("Generating category: ") + category.name + QStringLiteral("...");
    ++m_progressCounter;
    UpdateProgress();

    // Only a category with no sub categories lists items itself. Otherwise the page shows one
    // entry per sub category and builds each sub category page as its entry is written.
    const std::vector<SubCategoryRow> subCategories = SubCategoriesOf(category);
    QString data;
    // The page name is "cat" followed by the category's counter, so counter 12 gives cat12 plus
    // the run's extension, and sub category entries link to "subcat" pages named the same way.
    const QString page = QStringLiteral("cat") + QString::number(category.counter);
    const QString pagePath = m_storeDirectory + page + m_extension;
    quint64 inputs = 0;
    // The inputs of the item listing are hashed into one number, which the manifest compares in
    // order to pass an unchanged page.
    if (subCategories.empty()) {
        // Without sub categories the category page lists its items itself.
        inputs = ListingInputs(category, nullptr, ListingOf(category.name, QString()));
        // When the manifest vouches for this page and every item page on it, nothing is rebuilt
        // and no file is written.
        if (PassUpToDateListing(category, nullptr, pagePath, QStringLiteral("Category page "), inputs))
            return;
        data = BuildItemListing(category, nullptr);
        // A cancelled listing leaves the category page unwritten rather than writing a partial
        // one.
        if (m_abort)
            return;
    } else {
        // The entry of one sub category after its cell or list tags.
        const auto link = [&](const SubCategoryRow& s) -> QString {
            return kCrLf + PageLink(QStringLiteral("subcat") + QString::number(s.counter) + m_extension);
        };
        // Called after each entry is appended, so the sub category page is generated in display
        // order. Its false result after a cancel makes the enclosing loops return without writing
        // this page.
        const auto generate = [&](const SubCategoryRow& s) {
            // The listing after this one can be read while this one is built.
            const size_t next = static_cast<size_t>(&s - subCategories.data()) + 1;
            m_nextCategory = &category;
            // The pointers tell BuildItemListing which listing to read ahead. The last sub
            // category has none, so nullptr stops the read-ahead.
            m_nextSubCategory = next < subCategories.size() ? &subCategories[next] : nullptr;
            GenerateSubCategoryPage(category, s);
            // Cleared at once because the pointer refers into the local vector and must not
            // outlive this call or reach a later listing.
            m_nextSubCategory = nullptr;
            return !m_abort;
        };
        const qsizetype count = static_cast<qsizetype>(subCategories.size());
        // Only "Table" and "List" produce entries. Any other format leaves data with just the
        // footer table below.
        if (r.subcategoryDisplayFormat == u"Table") {
            const qint64 columns = r.numberOfSubcatColumns;
            if (columns == 0)
                throw RunError(kErrorDivisionByZero, QStringLiteral("Division by zero"));
            // The cell width is a whole percentage, so 3 columns give 33 and 7 give 14.
            const QString width = QString::number(100 / columns);
            const qint64 fullRows = count / columns;
            // For example, 7 sub categories in 3 columns give 2 full rows and a remainder of 1.
            const qint64 remainder = count % columns;
            // Cells in full rows are top-aligned; remainder cells carry no VALIGN. Without
            // descriptions, names are centred.
            const auto cell = [&](const SubCategoryRow& s, bool inFullRow) {
                data += kCrLf + QStringLiteral("<TD WIDTH=\"") + width +
                        (inFullRow ? QStringLiteral("%\" VALIGN=\"TOP\">") : QStringLiteral("%\">"));
                if (!r.catpageSubcatDescription)
                    data += QStringLiteral("<P ALIGN=CENTER>");
                data += QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textLabelSize +
                        QStringLiteral("\"><B>");
                data += link(s);
                data += kCrLf + s.name + QStringLiteral("</A></B></FONT>");
                if (s.labelAsNew)
                    data += NewIcon(PageKind::Category);
                if (r.catpageSubcatDescription && !s.description.isEmpty())
                    data += kCrLf + QStringLiteral("<BR><font face=\"arial, helvetica\" SIZE=\"") +
                            r.textDescriptionSize + QStringLiteral("\">") + TextToHtml(s.description) +
                            QStringLiteral("</font>");
                data += QStringLiteral("</TD>");
                return generate(s);
            };
            data += kCrLf +
                    QStringLiteral("<TABLE WIDTH=\"100%\" BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"5\">");
            qsizetype next = 0;
            for (qint64 row = 0; row < fullRows; ++row) {
                data += kCrLf + QStringLiteral("<TR>");
                // The next < count test keeps the index inside the vector even if the arithmetic
                // above and the loop disagree.
                for (qint64 column = 0; column < columns && next < count; ++column) {
                    if (!cell(subCategories[static_cast<size_t>(next++)], true))
                        return;
                }
                data += kCrLf + QStringLiteral("</TR>");
            }
            // Remainder cells are appended after the last full row's closing tag, one per leftover
            // sub category.
            for (qint64 k = 0; k < remainder && next < count; ++k) {
                if (!cell(subCategories[static_cast<size_t>(next++)], false))
                    return;
            }
            data += kCrLf + QStringLiteral("</TABLE>");
        } else if (r.subcategoryDisplayFormat == u"List") {
            // List format always shows a non-empty description, unlike the table, which shows it
            // only when catpageSubcatDescription is set.
            for (const SubCategoryRow& s : subCategories) {
                data += kCrLf + QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textLabelSize +
                        QStringLiteral("\"><B>");
                data += link(s);
                data += kCrLf + s.name + QStringLiteral("</A></B></FONT>");
                if (s.labelAsNew)
                    data += NewIcon(PageKind::Category);
                data += QStringLiteral("<BR>");
                if (!s.description.isEmpty())
                    data += kCrLf + QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") +
                            r.textDescriptionSize + QStringLiteral("\">") + TextToHtml(s.description) +
                            QStringLiteral("</FONT>");
                data += kCrLf + QStringLiteral("<P>");
                if (!generate(s))
                    return;
            }
            data += QStringLiteral("<BR CLEAR=\"ALL\">");
        }
        // Both formats end with the same right-aligned footer badge.
        data += QStringLiteral("<TABLE WIDTH=\"100%\" BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"2\"><TR>"
                               "<TD ALIGN=\"RIGHT\">") +
                FooterBadgeLink(PageKind::Category) + QStringLiteral("</TD></TR></TABLE>");
    }

    // When pages are served by the script, the link to the front page goes through the script with
    // an empty cart id.
    const QString front = m_scriptServed
                              ? m_prefs.serverScriptName + QStringLiteral("?cart_id=&page=") + m_frontFileName
                              : m_frontFileName;
    const QString breadcrumb = QStringLiteral("<a href=\"") + front + QStringLiteral("\">") + r.storeName +
                               QStringLiteral("</a>: <B>") + category.name + QStringLiteral("</B>");

    // Each slot is a value that Page places into the m_catPage template. Slots not assigned here
    // stay empty optionals.
    std::vector<std::optional<QString>> values(10);
    values[0] = m_metaBlock + QStringLiteral("<TITLE>") + r.storeName + QStringLiteral(": ") + category.name +
                QStringLiteral("</TITLE>");
    values[8] = HeadExtras(PageKind::Category, page + m_extension, category.name, category.description,
                           QString(), BreadcrumbData(category, nullptr, QString(), QString()));
    values[9] = PageHeading(category.name);
    values[1] = BodyTag(PageKind::Category);
    // welcome is optional, so slot 2 stays empty when the category has no welcome text. The text
    // is trimmed before conversion.
    if (category.welcome)
        values[2] = QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textDescriptionSize +
                    QStringLiteral("\">") + TextToHtml(category.welcome->trimmed()) +
                    QStringLiteral("</font>");
    values[3] = HeaderGraphic(PageKind::Category, r.popupCategoryHeader);
    values[4] = data;
    // The navigation and cookie slots are filled only when ordering or cookies are enabled.
    if (r.orderEnabled)
        values[5] = m_navRoot;
    values[6] = QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textLabelSize +
                QStringLiteral("\">") + breadcrumb + QStringLiteral("</FONT>");
    if (r.orderUseCookies)
        values[7] = page + m_extension;
    const QByteArray text = Page(m_catPage, values, PageKind::Category);
    // The page is written to a .tmp file and compared with the existing page. The listing order
    // goes into the manifest only when this page holds the item listing.
    CountPage(WritePageComparingByFile(m_storeDirectory + page + QStringLiteral(".tmp"), pagePath,
                                       QStringLiteral("Category page "), text,
                                       Manifest(inputs, subCategories.empty() ? &m_listingOrder : nullptr)));
}

// ---------------------------------------------------------------------------
// Sub category page

void Generator::GenerateSubCategoryPage(const CategoryRow& category, const SubCategoryRow& subCategory) {
    // Called from GenerateCategoryPage with the next listing to read ahead already set in
    // m_nextCategory and m_nextSubCategory.
    const RunPreferences& r = m_prefs;
    // Without a name the listing would be the whole category's, items of
    // disabled sub categories included, and its item pages would be written
    // again with another breadcrumb by their own sub category.
    if (subCategory.name.isEmpty())
        throw RunError(kErrorInvalidUseOfNull, QStringLiteral("Invalid use of Null (sub category ") +
                                                   QString::number(subCategory.counter) +
                                                   QStringLiteral(" of category ") + category.name +
                                                   QStringLiteral(" has no name)"));
    // The name is "subcat" plus the sub category's counter, matching the links the category page
    // writes.
    const QString page = QStringLiteral("subcat") + QString::number(subCategory.counter);
    const QString pagePath = m_storeDirectory + page + m_extension;
    const quint64 inputs = ListingInputs(category, &subCategory, ListingOf(category.name, subCategory.name));
    // An up-to-date listing returns here, after PassUpToDateListing has already counted and logged
    // the page and its item pages.
    if (PassUpToDateListing(category, &subCategory, pagePath, QStringLiteral("Sub category page "), inputs))
        return;
    const QString data = BuildItemListing(category, &subCategory);
    // A cancel while building the listing leaves the page unwritten.
    if (m_abort)
        return;

    QString breadcrumb;
    // The breadcrumb links to the front page and then to the category page, either through the
    // script or by plain relative file names. The category name is trimmed in both.
    if (m_scriptServed)
        breadcrumb = QStringLiteral("<a href=\"") + r.serverScriptName + QStringLiteral("?cart_id=&page=") +
                     m_frontFileName + QStringLiteral("\">") + r.storeName +
                     QStringLiteral("</a>: <a href=\"") + r.serverScriptName +
                     QStringLiteral("?cart_id=&page=cat") + QString::number(category.counter) + m_extension +
                     QStringLiteral("\">") + category.name.trimmed() + QStringLiteral("</a>: <B>") +
                     subCategory.name + QStringLiteral("</B>");
    else
        breadcrumb = QStringLiteral("<a href=\"") + m_frontFileName + QStringLiteral("\">") + r.storeName +
                     QStringLiteral("</a>: <a href=\"cat") + QString::number(category.counter) + m_extension +
                     QStringLiteral("\">") + category.name.trimmed() + QStringLiteral("</a>: <B>") +
                     subCategory.name + QStringLiteral("</B>");

    std::vector<std::optional<QString>> values(10);
    values[0] = m_metaBlock + QStringLiteral("<TITLE>") + r.storeName + QStringLiteral(": ") +
                subCategory.name + QStringLiteral("</TITLE>");
    values[8] =
        HeadExtras(PageKind::SubCategory, page + m_extension, subCategory.name, subCategory.description,
                   QString(), BreadcrumbData(category, &subCategory, QString(), QString()));
    values[9] = PageHeading(subCategory.name);
    values[1] = BodyTag(PageKind::SubCategory);
    if (subCategory.welcome)
        values[2] = QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textDescriptionSize +
                    QStringLiteral("\">") + TextToHtml(subCategory.welcome->trimmed()) +
                    QStringLiteral("</FONT>");
    // The sub category template takes the listing in slot 3 and the header graphic in slot 4, the
    // reverse of the category page's order.
    values[3] = data;
    values[4] = HeaderGraphic(PageKind::SubCategory, r.popupSubCategoryHeader);
    values[5] = QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textLabelSize +
                QStringLiteral("\">") + breadcrumb + QStringLiteral("</FONT>");
    if (r.orderEnabled)
        values[6] = m_navRoot;
    if (r.orderUseCookies)
        values[7] = page + m_extension;
    const QByteArray text = Page(m_subcatPage, values, PageKind::SubCategory);
    // The manifest always records the listing order here, since a sub category page always carries
    // its own listing.
    CountPage(WritePageComparingByFile(m_storeDirectory + page + QStringLiteral(".tmp"), pagePath,
                                       QStringLiteral("Sub category page "), text,
                                       Manifest(inputs, &m_listingOrder)));
}

// ---------------------------------------------------------------------------
// Item listing

QString Generator::BuildItemListing(const CategoryRow& category, const SubCategoryRow* subCategory) {
    // A cancel before the listing starts returns an empty string; callers check m_abort and
    // discard it.
    if (m_abort)
        return QString();
    const RunPreferences& r = m_prefs;
    const QString subName = subCategory ? subCategory->name : QString();
    // An empty subName means the listing belongs to the category page itself, so the status line
    // is left as the category's.
    if (!subName.isEmpty())
        m_status = QStringLiteral("Generating SubCategory: ") + subName + QStringLiteral("...");
    ++m_progressCounter;
    UpdateProgress();

    // A run that builds listings has little use for the old item list read
    // ahead; it is not held through the run (a listing passed later reads it).
    if (m_itemListLoad.valid() && !m_oldItemListRead)
        m_itemListLoad.get();
    QString listing =
        QStringLiteral("<TABLE WIDTH=\"100%\" BORDER=\"0\" CELLSPACING=\"3\" CELLPADDING=\"0\">");
    // Reads this listing's items. The code below takes them from m_items, with m_itemListed giving
    // each item's index into m_listed.
    ReadListedItems(ListingOf(category.name, subName));
    // Room for the rows, as many characters a row as the last listing's took:
    // a listing of a hundred items grows to tens of thousands of characters.
    listing.reserve(listing.size() + 256 + static_cast<qsizetype>(m_items.size()) * m_listingRowRoom);
    const std::vector<int>& listed = m_itemListed;
    // The order of counters written here is what the manifest stores, and what PassUpToDateListing
    // restores on a later run.
    m_listingOrder.clear();
    for (const ItemRow& item : m_items)
        m_listingOrder.push_back(item.counter);
    // The item pages to build are built ahead on worker threads while this
    // thread writes the listing; pages with a photo wait for their pictures
    // and are built in turn.
    std::vector<char> vouched(m_items.size());
    std::vector<char> ahead(m_items.size());
    for (size_t position = 0; position < m_items.size(); ++position) {
        const ItemRow& item = m_items[position];
        // A vouched item page is not rebuilt. Only unvouched pages without a photo are handed to
        // the builder threads.
        vouched[position] =
            ItemPageVouched(category, subCategory, item, m_listed[static_cast<size_t>(listed[position])]);
        ahead[position] = !vouched[position] && item.photoSize == 0;
    }
    BodyTag(PageKind::Item); // made once, before the builders share it
    // Computed before the builders start, because rowFromName and the item pages read
    // m_itemPagesShared from several threads.
    m_itemPagesShared = MakeItemPagesShared(category, subCategory);
    // The item list's line of an item.
    const QString categoryText = subName.isEmpty() ? category.name : category.name + u',' + subName;
    const auto itemListLine = [&](const ItemRow& item, const std::vector<ItemOption>& options) {
        // Each row of each option becomes its own entry, with the option name repeated. Two
        // options of three rows each give six entries.
        std::vector<ItemListOption> values;
        for (const ItemOption& option : options) {
            for (const OptionRow& row : option.rows)
                values.push_back({option.name, row.value, row.priceDifference});
        }
        return ServerItemListLine(item.counter, item.name, item.catalogNumber, categoryText, item.weight,
                                  item.price, values);
    };
    // The listing's row of an item from its name on: all of it but the
    // thumbnail, which only this thread makes.
    const auto rowFromName = [&](const ItemRow& item, bool hasOptions) {
        const QString counter = QString::number(item.counter);
        QString row = PageLink(QStringLiteral("items/item") + counter + m_extension) + item.name +
                      QStringLiteral("</A></FONT></B>");
        if (item.labelAsNew)
            row += NewIcon(PageKind::SubCategory);
        if (!item.shortDescription.isEmpty())
            row += kCrLf + QStringLiteral("<BR><font face=\"arial, helvetica\" SIZE=\"") +
                   r.textDescriptionSize + QStringLiteral("\">") + TextToHtml(item.shortDescription);
        row += QStringLiteral("</FONT>");
        row += CatalogNumberAndWeight(item, r.displaySkuOnCategoryPages, r.displayWeightOnCategoryPages);
        row += QStringLiteral(
                   "</TD><TD VALIGN=\"TOP\" ALIGN=\"RIGHT\"><font face=\"arial, helvetica\" SIZE=\"") +
               r.textLabelSize + QStringLiteral("\"><B>");
        // A price of zero or less prints nothing in the price cell.
        if (item.price > 0)
            row += PriceText(item.price);
        row += QStringLiteral("</B></FONT></TD></TR><TR>");
        row += QStringLiteral("<TD VALIGN=\"TOP\" ALIGN=\"RIGHT\">");
        // Items without options get a direct add-to-cart form, or in preview a link to the item
        // page. Items with options always send the buyer to the item page.
        if (r.orderEnabled) {
            if (!hasOptions) {
                if (m_options.preview)
                    row += kCrLf + QStringLiteral("<A HREF=\"items/item") + counter + m_extension +
                           QStringLiteral("\"><IMG SRC=\"images/") + r.buttonAddCart +
                           QStringLiteral("\" BORDER=\"0\" alt=\"Add To Cart\"") +
                           m_itemPagesShared.listingAddToCartSize + QStringLiteral("></a>");
                else
                    row += BuildAddToCartForm(false, category.name, subName, item);
            } else if (m_options.preview || r.orderUseCookies) {
                row += kCrLf + QStringLiteral("<A HREF=\"items/item") + counter + m_extension +
                       QStringLiteral("\">") + kCrLf + QStringLiteral("<IMG SRC=\"images/") +
                       r.buttonAddCart + QStringLiteral("\" BORDER=\"0\" alt=\"Add To Cart\"") +
                       m_itemPagesShared.listingAddToCartSize + QStringLiteral("></a>");
            } else {
                // Options are chosen on the item page, reached through the script.
                row += kCrLf + QStringLiteral("<A HREF=\"") + r.serverScriptName +
                       QStringLiteral("?cart_id=&page=items/item") + counter + m_extension +
                       QStringLiteral("\">") + kCrLf + QStringLiteral("<IMG SRC=\"") + m_catalogBaseUrl +
                       QStringLiteral("images/") + r.buttonAddCart +
                       QStringLiteral("\" BORDER=\"0\" alt=\"Add To Cart\"") +
                       m_itemPagesShared.listingAddToCartSize + QStringLiteral("></a>");
            }
        }
        row += QStringLiteral("</TD></TR><TR><TD COLSPAN=\"2\"><HR SIZE=\"1\" NOSHADE></TD></TR>");
        return row;
    };
    // What the listing's row and the item list take of an item built ahead
    // are made beside its page, on the builder's thread; this thread takes
    // them with the page.
    struct MadeAhead {
        bool hasOptions = false;
        QString row; // the listing's row from the item's name on
        QByteArray itemListLine;
        std::optional<quint64> content; // the digest of the page, for the manifest
    };
    std::vector<MadeAhead> madeAhead(m_items.size());
    // Read into locals once, so the builder threads capture values fixed for this listing rather
    // than reading the members.
    const bool collectItemList = m_collectItemList;
    const bool manifestOn = m_manifestOn;
    AheadBuilder pages(
        std::move(ahead),
        [&](size_t position) {
            const ItemRow& item = m_items[position];
            MadeAhead& made = madeAhead[position];
            // The options are let go here, on the thread that made them.
            const std::vector<ItemOption> options = OptionsOf(item.counter);
            made.hasOptions = !options.empty();
            made.row = rowFromName(item, made.hasOptions);
            if (collectItemList)
                made.itemListLine = itemListLine(item, options);
            QByteArray text = ItemPageText(category, subCategory, item, options, std::nullopt);
            // The digest is taken from the built text so the main thread can record the page
            // without hashing it again.
            if (manifestOn)
                made.content = DigestOf(text);
            return text;
        },
        kItemPagesAhead);
    // The next listing's rows are read while this one's pages are built:
    // asked for once the builders have their work.
    if (m_nextSubCategory && !m_options.preview)
        ReadListingAhead(*m_nextCategory, m_nextSubCategory);
    // Items are visited in listing order, so the rows, the item list lines and GenerateItemPage
    // calls follow m_items.
    for (size_t position = 0; position < m_items.size(); ++position) {
        // After a cancel the remaining item pages would return at once and
        // this listing is not written: stop here instead of making thumbnails.
        if (m_abort)
            break;
        // Listing images are prepared in blocks of kListingImagesAhead positions, starting at
        // position 0.
        if (position % kListingImagesAhead == 0)
            MakeListingImages(position);
        const ItemRow& item = m_items[position];
        // built holds a page only for positions the builders took. For every other item this
        // thread fetches the options and makes the row itself.
        std::optional<QByteArray> built = pages.Take(position);
        MadeAhead& made = madeAhead[position];

        listing +=
            kCrLf +
            QStringLiteral("<TR><TD ROWSPAN=\"2\" VALIGN=\"TOP\"><font face=\"arial, helvetica\" SIZE=\"") +
            r.textLabelSize + QStringLiteral("\"><B>");
        if (r.displayThumbnail && item.photoSize > 0) {
            const QString counter = QString::number(item.counter);
            listing += PageLink(QStringLiteral("items/item") + counter + m_extension) +
                       (m_scriptServed ? QStringLiteral("<img src=\"") + m_catalogBaseUrl +
                                             QStringLiteral("images/sm-item")
                                       : QStringLiteral("<img src=\"images/sm-item")) +
                       counter + QStringLiteral(".jpg\" BORDER=\"0\" ALIGN=\"RIGHT\" HSPACE=\"5\" alt=\"") +
                       PlainAttributeText(item.name) + QStringLiteral("\" loading=\"lazy\"");
            const QString thumbnail = ItemImagePath(item.counter, true);
            std::optional<imaging::Size> size;
            // A thumbnail is rewritten when the item's image changed, when it is in m_madeImages,
            // or when the file is missing. Otherwise size stays empty and PictureSize gets nothing
            // written this run.
            if (item.imageChanged || m_madeImages.contains(thumbnail) || !QFileInfo(thumbnail).isFile())
                size =
                    WriteItemImage(item, thumbnail, imaging::Size{r.thumbnailMaxWidth, r.thumbnailMaxHeight},
                                   imaging::kThumbnailQualityFactor);
            listing += PictureSize(thumbnail, size) + QStringLiteral("></a>");
        }

        // A page built ahead needs its options no more.
        const std::vector<ItemOption> options = built ? std::vector<ItemOption>() : OptionsOf(item.counter);
        // A built page's option state comes from the builder, since its options vector here is
        // deliberately empty.
        const bool hasOptions = built ? made.hasOptions : !options.empty();
        listing += built ? made.row : rowFromName(item, hasOptions);
        ListedItem& entry = m_listed[static_cast<size_t>(listed[position])];
        // An item listed in several listings gets its item list line only once, from the first
        // listing that reaches it.
        if (m_collectItemList && !entry.listLineDone) {
            m_itemListLines.insert_or_assign(item.counter, built ? std::move(made.itemListLine)
                                                                 : itemListLine(item, options));
            entry.listLineDone = true;
            m_itemListBuilt = true;
        }
        const std::optional<quint64> content = built ? made.content : std::nullopt;
        GenerateItemPage(category, subCategory, item, m_listed[static_cast<size_t>(listed[position])],
                         options, vouched[position], std::move(built), content);
    }
    listing += kCrLf + QStringLiteral("</TABLE>") +
               QStringLiteral(
                   "<BR CLEAR=\"ALL\"><TABLE WIDTH=\"100%\" BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"0\">"
                   "<TR><TD ALIGN=\"RIGHT\">") +
               kCrLf + FooterBadgeLink(PageKind::SubCategory) + QStringLiteral("</TD></TR></TABLE>");
    // m_madeImages is kept only for the listing that made the images.
    m_madeImages.clear();
    // Rows of long descriptions are not room made for every row after them.
    if (!m_items.empty())
        m_listingRowRoom =
            std::min<qsizetype>(listing.size() / static_cast<qsizetype>(m_items.size()) + 16, 4096);
    return listing;
}

// ---------------------------------------------------------------------------
// Listings the manifest vouches for

bool Generator::PassUpToDateListing(const CategoryRow& category, const SubCategoryRow* subCategory,
                                    const QString& pagePath, const QString& kind, quint64 inputs) {
    const RunPreferences& r = m_prefs;
    // Without a manifest, with forced updates, or after a cancel, the listing is always rebuilt.
    if (!m_manifestOn || r.forceItemPageUpdate || m_abort)
        return false;
    const QString subName = subCategory ? subCategory->name : QString();
    Listing& listing = ListingOf(category.name, subName);
    // The page's own inputs must match first; only then are its items checked one by one.
    if (!m_manifest.Vouches(pagePath, inputs))
        return false;
    // The same items as when the page was written, so in the same order.
    std::vector<int> listed;
    listed.reserve(listing.items.size());
    // The manifest's stored order is mapped back to indices in m_listed. A counter no longer
    // listed means the listing changed.
    for (const qint64 counter : m_manifest.OrderOf(pagePath)) {
        const std::optional<int> found = m_listedIndex.find(counter);
        if (!found)
            return false;
        listed.push_back(*found);
    }
    // The count check catches items added since the page was written, which the stored order would
    // not mention.
    if (listed.size() != listing.items.size())
        return false;
    // When an item list is collected, a passed listing cannot build lines, so the old list must
    // supply them.
    if (m_collectItemList && !OldItemListRead())
        return false;
    const quint64 listingInputs = ItemPageListingInputs(category, subCategory);
    QStringList lines; // the listing's log lines, written at once
    lines.reserve(static_cast<qsizetype>(listed.size()) + 1);
    for (const int index : listed) {
        const ListedItem& item = m_listed[static_cast<size_t>(index)];
        const QString counter = QString::number(item.counter);
        QString itemPage = m_storeDirectory + QStringLiteral("items/item") + counter + m_extension;
        // A new photo makes new pictures, whose sizes the pages carry.
        if (item.imageChanged || !m_manifest.Vouches(itemPage, ItemPageInputs(listingInputs, item)))
            return false;
        // A photo item needs its picture on disk, and its thumbnail too when thumbnails are shown.
        if (item.hasPhoto && (!QFileInfo(ItemImagePath(item.counter, false)).isFile() ||
                              (r.displayThumbnail && !QFileInfo(ItemImagePath(item.counter, true)).isFile())))
            return false;
        // The item's list line must either already be done or come from the old list.
        if (m_collectItemList && !item.listLineDone && !m_itemListLines.contains(item.counter))
            return false;
        lines << PageUpToDateLine(QStringLiteral("Item page "), itemPage);
    }

    // Only after every check passes is the listing reordered to the manifest's order and marked
    // ordered.
    listing.items = listed;
    listing.ordered = true;

    // What building the listing would have reported, item by item.
    if (!subName.isEmpty())
        m_status = QStringLiteral("Generating SubCategory: ") + subName + QStringLiteral("...");
    ++m_progressCounter;
    UpdateProgress();
    // The loop repeats the progress and counting a built listing would do, without touching any
    // file.
    for (size_t i = 0; i < listed.size(); ++i) {
        const ListedItem& item = m_listed[static_cast<size_t>(listed[i])];
        // A cancelled run stops where a built listing would have stopped.
        if (m_abort) {
            // After a cancel, only the log lines for items already counted are written, and the
            // listing page's line is left out.
            lines.resize(static_cast<qsizetype>(i));
            shell::WriteLogLines(lines, shell::LogLevel::Verbose);
            return true;
        }
        UpdateProgress();
        m_status = QStringLiteral("Generating Item: ") + item.name + QStringLiteral("...");
        ++m_progressCounter;
        // Each item page counts as passed, not written, and as one page taken from the manifest.
        CountPage(false);
        ++m_outcome.pagesFromManifest;
        if (m_collectItemList)
            m_listed[static_cast<size_t>(listed[i])].listLineDone = true;
        // Changed items are recorded as done except in preview.
        if (!m_options.preview && item.changed)
            m_changedDone.push_back(item.counter);
    }
    lines << PageUpToDateLine(kind, pagePath);
    shell::WriteLogLines(lines, shell::LogLevel::Verbose);
    // The listing page itself is counted last, after its item pages, matching its log line.
    CountPage(false);
    return true;
}

// ---------------------------------------------------------------------------
// The server's item list

bool Generator::OldItemListRead() {
    // m_oldItemListRead is an optional. Empty means no attempt has been made. Setting it false
    // first makes a failed read final, so later calls return false without trying again.
    if (!m_oldItemListRead) {
        m_oldItemListRead = false;
        const QString cgiBin = m_storeDirectory + QStringLiteral("cgi-bin/");
        // The old file is used only when the manifest vouches for it with kItemListInputs.
        if (m_manifest.Vouches(ServerItemListPath(cgiBin), kItemListInputs)) {
            std::optional<ItemListFile> file =
                m_itemListLoad.valid() ? m_itemListLoad.get() : ReadServerItemListLines(cgiBin);
            if (file) {
                // The lines are views of the file's bytes, which stay for the run.
                m_oldItemList = std::move(file->bytes);
                // Lines built by this run so far stay.
                if (m_itemListLines.empty())
                    m_itemListLines = std::move(file->lines);
                else
                    for (auto& [counter, line] : file->lines)
                        m_itemListLines.try_emplace(counter, std::move(line));
                m_oldItemListRead = true;
            }
        }
    }
    return *m_oldItemListRead;
}

// Called after the listings, once listLineDone marks every item this run listed.
void Generator::WriteItemList() {
    const QString cgiBin = m_storeDirectory + QStringLiteral("cgi-bin/");
    // Only the items this run listed; the old list may hold others.
    bool dropped = false;
    for (auto it = m_itemListLines.begin(); it != m_itemListLines.end();) {
        const std::optional<int> index = m_listedIndex.find(it->first);
        // A line stays only for a counter still listed whose line was done this run. Anything else
        // is erased and marks the list as changed.
        if (index && m_listed[static_cast<size_t>(*index)].listLineDone) {
            ++it;
        } else {
            it = m_itemListLines.erase(it);
            dropped = true;
        }
    }
    // Every line as the file has it: nothing to compare.
    if (m_oldItemListRead.value_or(false) && !m_itemListBuilt && !dropped)
        return;
    // After writing, the lines and the old file's bytes are released, since the lines may be views
    // of those bytes.
    WriteServerItemListLines(cgiBin, m_itemListLines);
    m_itemListLines.clear();
    m_oldItemList.clear();
    // The manifest entry uses the same fixed inputs that OldItemListRead checks on the next run.
    if (m_manifestOn)
        m_manifest.Record(ServerItemListPath(cgiBin), kItemListInputs, 0);
}

} // namespace storemill::generate
