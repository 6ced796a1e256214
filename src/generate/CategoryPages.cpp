// Category pages, sub category pages and the item listings on them.

#include "Generator.h"
#include "ServerScripts.h"
#include "NumberFormat.h"
#include "PageFiles.h"
#include "TextConvert.h"

#include "store/CatalogDocument.h"
#include "store/Queries.h"

#include <QFileInfo>

namespace storemill::generate {

namespace {

// Reads item rows by column position, found once from the first row; the
// rare value stored in an unexpected type is left to the row's own rules.
class ItemReader {
public:
    ItemRow Read(const store::Row& row) {
        if (m_columns.empty())
            Locate(row);
        ItemRow item;
        item.counter = Int(row, Counter);
        item.name = Text(row, Name);
        item.catalogNumber = Text(row, CatalogNumber);
        item.shortDescription = Text(row, ShortDescription);
        item.description = Text(row, Description);
        item.imagePlacement = Text(row, ImagePlacement);
        item.price = Number(row, Price);
        item.weight = Number(row, Weight);
        item.photoSize = Int(row, PhotoSize);
        item.imageQuality = Int(row, ImageQuality);
        item.labelAsNew = Flag(row, LabelAsNew);
        item.imageChanged = Flag(row, ImageChanged);
        item.changed = Flag(row, Changed);
        return item;
    }
    QString Text(const store::Row& row, int field) const {
        const QVariant& v = row.At(m_columns[static_cast<size_t>(field)]);
        return store::IsNullValue(v) ? QString() : v.toString();
    }
    bool IsNull(const store::Row& row, int field) const {
        return store::IsNullValue(row.At(m_columns[static_cast<size_t>(field)]));
    }

    enum Field {
        Counter,
        Name,
        CatalogNumber,
        ShortDescription,
        Description,
        ImagePlacement,
        Price,
        Weight,
        PhotoSize,
        ImageQuality,
        LabelAsNew,
        ImageChanged,
        Changed,
        Category,
        SubCategory,
        FieldCount
    };

private:
    static const char* FieldName(int field) {
        static const char* const names[] = {"Counter",          "Product Name",  "Catalog Number",
                                            "Short Description", "Description",   "Image Placement",
                                            "Price",            "Weight",        "Photo Size",
                                            "Image Quality",    "Label As New",  "Image Changed",
                                            "changed",          "Category",      "Sub Category"};
        return names[field];
    }
    void Locate(const store::Row& row) {
        const QStringList names = row.Names();
        for (int field = 0; field < FieldCount; ++field) {
            const QString name = QString::fromLatin1(FieldName(field));
            qsizetype at = -1;
            for (qsizetype i = 0; i < names.size() && at < 0; ++i) {
                if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                    at = i;
            }
            if (at < 0) // an unknown field: let the row report it
                row.Value(name);
            m_columns.push_back(static_cast<int>(at));
        }
    }
    const QVariant& At(const store::Row& row, int field) const {
        return row.At(m_columns[static_cast<size_t>(field)]);
    }
    qint64 Int(const store::Row& row, int field) const {
        const QVariant& v = At(row, field);
        if (store::IsNullValue(v))
            return 0;
        if (v.typeId() == QMetaType::LongLong)
            return v.toLongLong();
        return row.Int(QString::fromLatin1(FieldName(field)));
    }
    double Number(const store::Row& row, int field) const {
        const QVariant& v = At(row, field);
        if (store::IsNullValue(v))
            return 0.0;
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
            return v.toDouble();
        return row.Double(QString::fromLatin1(FieldName(field)));
    }
    bool Flag(const store::Row& row, int field) const {
        const QVariant& v = At(row, field);
        if (store::IsNullValue(v))
            return false;
        if (v.typeId() == QMetaType::LongLong)
            return v.toLongLong() != 0;
        return row.Bool(QString::fromLatin1(FieldName(field)));
    }

    std::vector<int> m_columns;
};

SubCategoryRow ReadSubCategory(const store::Row& row) {
    SubCategoryRow s;
    s.counter = row.Int(QStringLiteral("Counter"));
    s.name = row.Text(QStringLiteral("Sub Category"));
    s.description = row.Text(QStringLiteral("Description"));
    if (!row.IsNull(QStringLiteral("Welcome")))
        s.welcome = row.Text(QStringLiteral("Welcome"));
    s.labelAsNew = row.Bool(QStringLiteral("Label As New"));
    return s;
}

} // namespace

void Generator::LoadItems() {
    m_items.clear();
    m_itemsByCategory.clear();
    m_itemsBySubCategory.clear();
    // Every enabled item once, without its photograph's bytes, in the order
    // the listings show them (ties in entry order); each listing takes its own.
    store::SqlQuery query = store::EnabledItems(m_sortField);
    const QString all = QStringLiteral("SELECT *");
    if (!m_itemColumns.isEmpty() && query.sql.startsWith(all, Qt::CaseInsensitive))
        query.sql = QStringLiteral("SELECT ") + m_itemColumns + query.sql.mid(all.size());
    query.sql += QStringLiteral(", [Counter] ASC");
    store::Cursor rows(store::CatalogDatabase(), query);
    ItemReader reader;
    while (rows.Next()) {
        const store::Row& row = rows.Current();
        const int index = static_cast<int>(m_items.size());
        m_items.push_back(reader.Read(row));
        const QByteArray category = NoCaseKey(reader.Text(row, ItemReader::Category));
        m_itemsByCategory[category].push_back(index);
        if (!reader.IsNull(row, ItemReader::SubCategory))
            m_itemsBySubCategory[category + '\0' + NoCaseKey(reader.Text(row, ItemReader::SubCategory))].push_back(
                index);
    }
    m_itemsLoaded = true;
}

const std::vector<int>& Generator::ItemsOf(const QString& category, const QString& subCategory) {
    static const std::vector<int> none;
    if (!m_itemsLoaded)
        LoadItems();
    const QByteArray key = NoCaseKey(category);
    const auto& buckets = subCategory.isEmpty() ? m_itemsByCategory : m_itemsBySubCategory;
    const auto found = buckets.constFind(subCategory.isEmpty() ? key : key + '\0' + NoCaseKey(subCategory));
    return found == buckets.constEnd() ? none : *found;
}

// ---------------------------------------------------------------------------
// Category page

void Generator::GenerateCategoryPage(const CategoryRow& category) {
    const RunPreferences& r = m_prefs;
    m_status = QStringLiteral("Generating category: ") + category.name + QStringLiteral("...");
    ++m_progressCounter;
    UpdateProgress();

    const store::RecordSet rows = store::CatalogDatabase().Query(
        store::SubCategoriesOf(category.name, r.sortSubCatsAlphabetically, /*enabledOnly=*/true));
    QString data;
    if (rows.empty()) {
        // Without sub categories the category page lists its items itself.
        data = BuildItemListing(category, nullptr);
        if (m_abort)
            return;
    } else {
        std::vector<SubCategoryRow> subCategories;
        subCategories.reserve(rows.size());
        for (const store::Row& row : rows)
            subCategories.push_back(ReadSubCategory(row));

        // The entry of one sub category after its cell or list tags.
        const auto link = [&](const SubCategoryRow& s) -> QString {
            return kCrLf + PageLink(QStringLiteral("subcat") + QString::number(s.counter) + m_extension);
        };
        const auto generate = [&](const SubCategoryRow& s) {
            GenerateSubCategoryPage(category, s);
            return !m_abort;
        };
        const qsizetype count = static_cast<qsizetype>(subCategories.size());
        if (r.subcategoryDisplayFormat == u"Table") {
            const qint64 columns = r.numberOfSubcatColumns;
            if (columns == 0)
                throw RunError(kErrorDivisionByZero, QStringLiteral("Division by zero"));
            const QString width = QString::number(100 / columns);
            const qint64 fullRows = count / columns;
            const qint64 remainder = count % columns;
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
            data += kCrLf + QStringLiteral("<TABLE WIDTH=\"100%\" BORDER=\"1\" CELLSPACING=\"0\" CELLPADDING=\"5\">");
            qsizetype next = 0;
            for (qint64 row = 0; row < fullRows; ++row) {
                data += kCrLf + QStringLiteral("<TR>");
                for (qint64 column = 0; column < columns && next < count; ++column) {
                    if (!cell(subCategories[static_cast<size_t>(next++)], true))
                        return;
                }
                data += kCrLf + QStringLiteral("</TR>");
            }
            for (qint64 k = 0; k < remainder && next < count; ++k) {
                if (!cell(subCategories[static_cast<size_t>(next++)], false))
                    return;
            }
            data += kCrLf + QStringLiteral("</TABLE>");
        } else if (r.subcategoryDisplayFormat == u"List") {
            for (const SubCategoryRow& s : subCategories) {
                data += kCrLf + QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textLabelSize +
                        QStringLiteral("\"><B>");
                data += link(s);
                data += kCrLf + s.name + QStringLiteral("</A></B></FONT>");
                if (s.labelAsNew)
                    data += NewIcon(PageKind::Category);
                data += QStringLiteral("<BR>");
                if (!s.description.isEmpty())
                    data += kCrLf + QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textDescriptionSize +
                            QStringLiteral("\">") + TextToHtml(s.description) + QStringLiteral("</FONT>");
                data += kCrLf + QStringLiteral("<P>");
                if (!generate(s))
                    return;
            }
            data += QStringLiteral("<BR CLEAR=\"ALL\">");
        }
        data += QStringLiteral("<TABLE WIDTH=\"100%\" BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"2\"><TR>"
                               "<TD ALIGN=\"RIGHT\"><a href=\"") +
                kMakerWebSite + QStringLiteral("\" Target=\"_blank\">") + StoreFrontFooterIcon(PageKind::Category) +
                QStringLiteral("</a></TD></TR></TABLE>");
    }

    const QString front = m_scriptServed ? m_prefs.serverScriptName + QStringLiteral("?cart_id=&page=") + m_frontFileName
                                         : m_frontFileName;
    const QString breadcrumb = QStringLiteral("<a href=\"") + front + QStringLiteral("\">") + r.storeName +
                               QStringLiteral("</a>: <B>") + category.name + QStringLiteral("</B>");
    const QString page = QStringLiteral("cat") + QString::number(category.counter);

    std::vector<std::optional<QString>> values(8);
    values[0] = m_metaBlock + QStringLiteral("<TITLE>") + r.storeName + QStringLiteral(": ") + category.name +
                QStringLiteral("</TITLE>");
    values[1] = BodyTag(PageKind::Category);
    if (category.welcome)
        values[2] = QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textDescriptionSize +
                    QStringLiteral("\">") + TextToHtml(category.welcome->trimmed()) + QStringLiteral("</font>");
    values[3] = HeaderGraphic(PageKind::Category, r.popupCategoryHeader);
    values[4] = data;
    if (r.orderEnabled)
        values[5] = m_navRoot;
    values[6] = QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textLabelSize + QStringLiteral("\">") +
                breadcrumb + QStringLiteral("</FONT>");
    if (r.orderUseCookies)
        values[7] = page + m_extension;
    const QByteArray text = Page(m_catPage, values, PageKind::Category);
    if (WritePageComparingByFile(m_storeDirectory + page + QStringLiteral(".tmp"), m_storeDirectory + page + m_extension,
                                 QStringLiteral("Category page "), text))
        ++m_pagesWritten;
    else
        ++m_pagesUpToDate;
}

// ---------------------------------------------------------------------------
// Sub category page

void Generator::GenerateSubCategoryPage(const CategoryRow& category, const SubCategoryRow& subCategory) {
    const RunPreferences& r = m_prefs;
    const QString data = BuildItemListing(category, &subCategory);
    if (m_abort)
        return;

    QString breadcrumb;
    if (m_scriptServed)
        breadcrumb = QStringLiteral("<a href=\"") + r.serverScriptName + QStringLiteral("?cart_id=&page=") +
                     m_frontFileName + QStringLiteral("\">") + r.storeName + QStringLiteral("</a>: <a href=\"") +
                     r.serverScriptName + QStringLiteral("?cart_id=&page=cat") + QString::number(category.counter) +
                     m_extension + QStringLiteral("\">") + category.name.trimmed() + QStringLiteral("</a>: <B>") +
                     subCategory.name + QStringLiteral("</B>");
    else
        breadcrumb = QStringLiteral("<a href=\"") + m_frontFileName + QStringLiteral("\">") + r.storeName +
                     QStringLiteral("</a>: <a href=\"cat") + QString::number(category.counter) + m_extension +
                     QStringLiteral("\">") + category.name.trimmed() + QStringLiteral("</a>: <B>") + subCategory.name +
                     QStringLiteral("</B>");
    const QString page = QStringLiteral("subcat") + QString::number(subCategory.counter);

    std::vector<std::optional<QString>> values(8);
    values[0] = m_metaBlock + QStringLiteral("<TITLE>") + r.storeName + QStringLiteral(": ") + subCategory.name +
                QStringLiteral("</TITLE>");
    values[1] = BodyTag(PageKind::SubCategory);
    if (subCategory.welcome)
        values[2] = QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textDescriptionSize +
                    QStringLiteral("\">") + TextToHtml(subCategory.welcome->trimmed()) + QStringLiteral("</FONT>");
    values[3] = data;
    values[4] = HeaderGraphic(PageKind::SubCategory, r.popupSubCategoryHeader);
    values[5] = QStringLiteral("<font face=\"arial, helvetica\" SIZE=\"") + r.textLabelSize + QStringLiteral("\">") +
                breadcrumb + QStringLiteral("</FONT>");
    if (r.orderEnabled)
        values[6] = m_navRoot;
    if (r.orderUseCookies)
        values[7] = page + m_extension;
    const QByteArray text = Page(m_subcatPage, values, PageKind::SubCategory);
    if (WritePageComparingByFile(m_storeDirectory + page + QStringLiteral(".tmp"), m_storeDirectory + page + m_extension,
                                 QStringLiteral("Sub category page "), text))
        ++m_pagesWritten;
    else
        ++m_pagesUpToDate;
}

// ---------------------------------------------------------------------------
// Item listing

QString Generator::BuildItemListing(const CategoryRow& category, const SubCategoryRow* subCategory) {
    if (m_abort)
        return QString();
    const RunPreferences& r = m_prefs;
    const QString subName = subCategory ? subCategory->name : QString();
    if (!subName.isEmpty())
        m_status = QStringLiteral("Generating SubCategory: ") + subName + QStringLiteral("...");
    ++m_progressCounter;
    UpdateProgress();

    QString listing = QStringLiteral("<TABLE WIDTH=\"100%\" BORDER=\"0\" CELLSPACING=\"3\" CELLPADDING=\"0\">");
    for (const int index : ItemsOf(category.name, subName)) {
        // After a cancel the remaining item pages would return at once and
        // this listing is not written: stop here instead of making thumbnails.
        if (m_abort)
            break;
        const ItemRow& item = m_items[static_cast<size_t>(index)];
        const QString counter = QString::number(item.counter);
        const QString link = PageLink(QStringLiteral("items/item") + counter + m_extension);

        listing += kCrLf + QStringLiteral("<TR><TD ROWSPAN=\"2\" VALIGN=\"TOP\"><font face=\"arial, helvetica\" SIZE=\"") +
                   r.textLabelSize + QStringLiteral("\"><B>");
        if (r.displayThumbnail && item.photoSize > 0) {
            listing += link +
                       (m_scriptServed ? QStringLiteral("<img src=\"") + m_catalogBaseUrl + QStringLiteral("images/sm-item")
                                       : QStringLiteral("<img src=\"images/sm-item")) +
                       counter + QStringLiteral(".jpg\" BORDER=\"0\" ALIGN=\"RIGHT\" HSPACE=\"5\"></a>");
            const QString thumbnail = m_imagesDirectory + QStringLiteral("sm-item") + counter + QStringLiteral(".jpg");
            if (item.imageChanged || !QFileInfo(thumbnail).isFile())
                WriteItemImage(item, thumbnail, imaging::Size{r.thumbnailMaxWidth, r.thumbnailMaxHeight},
                               imaging::kThumbnailQualityFactor);
        }
        listing += link + item.name + QStringLiteral("</A></FONT></B>");
        if (item.labelAsNew)
            listing += NewIcon(PageKind::SubCategory);
        if (!item.shortDescription.isEmpty())
            listing += kCrLf + QStringLiteral("<BR><font face=\"arial, helvetica\" SIZE=\"") + r.textDescriptionSize +
                       QStringLiteral("\">") + TextToHtml(item.shortDescription);
        listing += QStringLiteral("</FONT>");
        if (r.displaySkuOnCategoryPages && !item.catalogNumber.trimmed().isEmpty())
            listing += QStringLiteral("<BR><font face=\"arial, helvetica\" SIZE=\"1\"><B>Cat No:</B> ") +
                       item.catalogNumber + QStringLiteral("</FONT>");
        if (r.displayWeightOnCategoryPages && item.weight > 0)
            listing += QStringLiteral("<BR><font face=\"arial, helvetica\" SIZE=\"1\"><B>") + r.weightText +
                       QStringLiteral(":</B> ") + PlainNumber(item.weight) + QStringLiteral("</FONT>");
        listing += QStringLiteral("</TD><TD VALIGN=\"TOP\" ALIGN=\"RIGHT\"><font face=\"arial, helvetica\" SIZE=\"") +
                   r.textLabelSize + QStringLiteral("\"><B>");
        if (item.price > 0)
            listing += PriceText(item.price);
        listing += QStringLiteral("</B></FONT></TD></TR><TR>");

        const std::vector<ItemOption> options = OptionsOf(item.counter);
        if (m_collectItemList && !m_itemListLines.count(item.counter)) {
            std::vector<ItemListOption> listed;
            for (const ItemOption& option : options) {
                for (const OptionRow& row : option.rows)
                    listed.push_back({option.name, row.value, row.priceDifference});
            }
            m_itemListLines.emplace(item.counter,
                                    ServerItemListLine(item.counter, item.name, item.catalogNumber,
                                                       subName.isEmpty() ? category.name : category.name + u',' + subName,
                                                       item.weight, item.price, listed));
        }
        listing += QStringLiteral("<TD VALIGN=\"TOP\" ALIGN=\"RIGHT\">");
        if (r.orderEnabled) {
            if (options.empty()) {
                if (m_options.preview)
                    listing += kCrLf + QStringLiteral("<A HREF=\"items/item") + counter + m_extension +
                               QStringLiteral("\"><IMG SRC=\"images/addcart.gif\" BORDER=\"0\"></a>");
                else
                    listing += BuildAddToCartForm(false, category.name, subName, item);
            } else if (m_options.preview || r.orderUseCookies) {
                listing += kCrLf + QStringLiteral("<A HREF=\"items/item") + counter + m_extension + QStringLiteral("\">") +
                           kCrLf + QStringLiteral("<IMG SRC=\"images/addcart.gif\" BORDER=\"0\"></a>");
            } else {
                // Options are chosen on the item page, reached through the script.
                listing += kCrLf + QStringLiteral("<A HREF=\"") + r.serverScriptName +
                           QStringLiteral("?cart_id=&page=items/item") + counter + m_extension + QStringLiteral("\">") +
                           kCrLf + QStringLiteral("<IMG SRC=\"") + m_catalogBaseUrl +
                           QStringLiteral("images/addcart.gif\" BORDER=\"0\"></a>");
            }
        }
        listing += QStringLiteral("</TD></TR><TR><TD COLSPAN=\"2\"><HR SIZE=\"1\" NOSHADE></TD></TR>");
        GenerateItemPage(category, subCategory, item, options);
    }
    listing += kCrLf + QStringLiteral("</TABLE>") +
               QStringLiteral("<BR CLEAR=\"ALL\"><TABLE WIDTH=\"100%\" BORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"0\">"
                              "<TR><TD ALIGN=\"RIGHT\">") +
               kCrLf + QStringLiteral("<a href=\"") + kMakerWebSite + QStringLiteral("\" Target=\"_blank\">") +
               StoreFrontFooterIcon(PageKind::SubCategory) + QStringLiteral("</a></TD></TR></TABLE>");
    return listing;
}

} // namespace storemill::generate
