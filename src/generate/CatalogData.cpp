// What the page builders read of the catalog: categories, sub categories,
// items (without their photographs' bytes), options, and one photograph at a time.

#include "Generator.h"

#include "store/Queries.h"

#include <algorithm>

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
        static const char* const names[] = {
            "Counter",         "Product Name",  "Catalog Number", "Short Description", "Description",
            "Image Placement", "Price",         "Weight",         "Photo Size",        "Image Quality",
            "Label As New",    "Image Changed", "changed",        "Category",          "Sub Category"};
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

// The categories or sub categories of a query as the pages show them;
// nameField is the column that holds their names.
template <typename Listed>
std::vector<Listed> ReadListed(const store::RecordSet& rows, const QString& nameField) {
    std::vector<Listed> listed;
    listed.reserve(rows.size());
    for (const store::Row& row : rows) {
        Listed l;
        l.counter = row.Int(QStringLiteral("Counter"));
        l.name = row.Text(nameField);
        l.description = row.Text(QStringLiteral("Description"));
        if (!row.IsNull(QStringLiteral("Welcome")))
            l.welcome = row.Text(QStringLiteral("Welcome"));
        l.labelAsNew = row.Bool(QStringLiteral("Label As New"));
        listed.push_back(std::move(l));
    }
    return listed;
}

} // namespace

// ---------------------------------------------------------------------------
// Items

namespace {

// A text column read by position; Null reads as empty text.
QString TextAt(const store::Row& row, int column) {
    return store::IsNullValue(row.At(column)) ? QString() : row.At(column).toString();
}

// A flag column read by position; a value stored in an unexpected type is
// left to the row's own rules.
bool FlagAt(const store::Row& row, int column, const QString& name) {
    const QVariant& v = row.At(column);
    if (store::IsNullValue(v))
        return false;
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong() != 0;
    return row.Bool(name);
}

} // namespace

void Generator::LoadListings() {
    m_listed.clear();
    m_listedIndex.clear();
    m_itemsByCategory.clear();
    m_itemsBySubCategory.clear();
    // Every option row once, in stored order: each item's digest of them.
    QHash<qint64, quint64> optionDigests;
    {
        store::IntegerCursor rows(m_db, {QStringLiteral("SELECT [Product ID], ") +
                                             QString::fromLatin1(store::kDigestFunction) +
                                             QStringLiteral("([Product ID], [Option], [Option Value], "
                                                            "[Price Difference]) FROM [options - product] "
                                                            "ORDER BY rowid ASC"),
                                         {}});
        // An item's rows mostly follow each other: its digest is looked up
        // and stored once per run of rows.
        qint64 item = 0;
        quint64 digest = 0;
        bool any = false;
        while (rows.Next()) {
            if (!any || rows.At(0) != item) {
                if (any)
                    optionDigests.insert(item, digest);
                item = rows.At(0);
                digest = optionDigests.value(item);
                any = true;
            }
            digest = InputDigest(digest).Add(rows.At(1)).Value();
        }
        if (any)
            optionDigests.insert(item, digest);
    }
    // Which enabled item goes into which listing, and a digest of each
    // item's fields: each listing reads its own items in full, and puts them
    // in order, only when it is built.
    store::Cursor rows(m_db, store::EnabledItemColumns(
                                 QStringLiteral("[Counter], [Category], [Sub Category], [Product Name], ") +
                                 QString::fromLatin1(store::kDigestFunction) + u'(' + m_digestColumns +
                                 QStringLiteral("), length([Photo]), [changed], [Image Changed]")));
    const QString changed = QStringLiteral("changed");
    const QString imageChanged = QStringLiteral("Image Changed");
    // Items mostly come listing by listing: the keys of the last row's
    // listings are kept rather than made again for every row.
    QString lastCategory;
    QVariant lastSubCategory;
    std::vector<int>* categoryItems = nullptr;
    std::vector<int>* subCategoryItems = nullptr;
    while (rows.Next()) {
        const store::Row& row = rows.Current();
        ListedItem item;
        item.counter = row.At(0).toLongLong();
        item.name = TextAt(row, 3);
        item.digest = static_cast<quint64>(row.At(4).toLongLong());
        item.optionsDigest = optionDigests.value(item.counter);
        item.hasPhoto = row.At(5).toLongLong() > 0;
        item.changed = FlagAt(row, 6, changed);
        item.imageChanged = FlagAt(row, 7, imageChanged);
        const int index = static_cast<int>(m_listed.size());
        m_listedIndex.insert(item.counter, index);
        m_listed.push_back(std::move(item));
        const QString categoryName = TextAt(row, 1);
        const QVariant& subCategory = row.At(2);
        if (!categoryItems || categoryName != lastCategory || subCategory != lastSubCategory) {
            // A new key may move the others' lists: both are looked up again.
            const QByteArray category = NoCaseKey(categoryName);
            categoryItems = &m_itemsByCategory[category].items;
            subCategoryItems = nullptr;
            if (!store::IsNullValue(subCategory))
                subCategoryItems =
                    &m_itemsBySubCategory[category + '\0' + NoCaseKey(subCategory.toString())].items;
            lastCategory = categoryName;
            lastSubCategory = subCategory;
        }
        categoryItems->push_back(index);
        if (subCategoryItems)
            subCategoryItems->push_back(index);
    }
    m_listingsLoaded = true;
}

Listing& Generator::ListingOf(const QString& category, const QString& subCategory) {
    if (!m_listingsLoaded)
        LoadListings();
    const QByteArray key = NoCaseKey(category);
    auto& buckets = subCategory.isEmpty() ? m_itemsByCategory : m_itemsBySubCategory;
    const auto found = buckets.find(subCategory.isEmpty() ? key : key + '\0' + NoCaseKey(subCategory));
    if (found != buckets.end())
        return *found;
    // A listing without items, in order as it is; the table of listings
    // does not grow, so references to its listings stay valid.
    m_noItems = Listing{{}, true};
    return m_noItems;
}

namespace {

// The counters of listed items as a JSON array, which one statement
// parameter carries whatever their number.
QString CountersJson(const std::vector<ListedItem>& all, const std::vector<int>& listed) {
    QString json;
    json.reserve(static_cast<qsizetype>(listed.size()) * 8 + 2);
    json += u'[';
    for (size_t i = 0; i < listed.size(); ++i) {
        if (i > 0)
            json += u',';
        json += QString::number(all[static_cast<size_t>(listed[i])].counter);
    }
    json += u']';
    return json;
}

} // namespace

const std::vector<int>& Generator::Ordered(Listing& listing) {
    if (!listing.ordered) {
        std::vector<int> ordered;
        ordered.reserve(listing.items.size());
        store::Cursor rows(m_db, store::ItemsListed(QStringLiteral("[Counter]"),
                                                    CountersJson(m_listed, listing.items), m_sortField));
        while (rows.Next())
            ordered.push_back(m_listedIndex.value(rows.Current().At(0).toLongLong()));
        listing.items = std::move(ordered);
        listing.ordered = true;
    }
    return listing.items;
}

void Generator::ReadListedItems(Listing& listing) {
    m_items.clear();
    m_itemListed.clear();
    m_itemOptions.clear();
    const QString counters = CountersJson(m_listed, listing.items);
    {
        ItemReader reader;
        store::Cursor rows(m_db,
                           store::ItemsListed(m_itemColumns.isEmpty() ? QStringLiteral("*") : m_itemColumns,
                                              counters, m_sortField));
        while (rows.Next()) {
            ItemRow item = reader.Read(rows.Current());
            m_itemListed.push_back(m_listedIndex.value(item.counter));
            m_items.push_back(std::move(item));
        }
    }
    listing.items = m_itemListed;
    listing.ordered = true;
    // Their option rows, in stored order. Columns by position: the statement names them.
    store::Cursor rows(m_db, store::OptionsOfItemsListed(counters));
    while (rows.Next()) {
        const store::Row& row = rows.Current();
        const QVariant& difference = row.At(3);
        const qint64 itemId = row.At(0).toLongLong();
        m_itemOptions[itemId].push_back(
            {itemId, TextAt(row, 1), TextAt(row, 2),
             store::IsNullValue(difference)
                 ? 0.0
                 : (difference.typeId() == QMetaType::QString ? row.Double(QStringLiteral("Price Difference"))
                                                              : difference.toDouble())});
    }
}

// ---------------------------------------------------------------------------
// Categories and sub categories

std::vector<CategoryRow> Generator::ReadCategories() {
    return ReadListed<CategoryRow>(m_db.Query(store::EnabledCategories(m_prefs.sortCatsAlphabetically)),
                                   QStringLiteral("Category"));
}

std::vector<SubCategoryRow> Generator::SubCategoriesOf(const CategoryRow& category) {
    return ReadListed<SubCategoryRow>(
        m_db.Query(
            store::SubCategoriesOf(category.name, m_prefs.sortSubCatsAlphabetically, /*enabledOnly=*/true)),
        QStringLiteral("Sub Category"));
}

// ---------------------------------------------------------------------------
// Options

std::vector<ItemOption> Generator::OptionsOf(qint64 itemId) const {
    const auto found = m_itemOptions.constFind(itemId);
    if (found == m_itemOptions.constEnd())
        return {};
    const std::vector<OptionRow>& rows = *found;

    // The item's distinct option names, by name; each with its rows in stored order.
    struct Named {
        QByteArray key;
        ItemOption option;
    };
    std::vector<Named> named;
    bool spellingsDiffer = false;
    for (const OptionRow& row : rows) {
        auto it = std::find_if(named.begin(), named.end(),
                               [&](const Named& n) { return n.option.name == row.option; });
        if (it == named.end()) {
            QByteArray key = NoCaseKey(row.option);
            it = std::find_if(named.begin(), named.end(), [&](const Named& n) { return n.key == key; });
            if (it == named.end()) {
                named.push_back({std::move(key), {row.option, {}}});
                it = named.end() - 1;
            } else {
                spellingsDiffer = true;
            }
        }
        it->option.rows.push_back(row);
    }
    if (spellingsDiffer) {
        // One option written in two letter cases: let the catalog decide which
        // spelling names it, as the per-option queries always have.
        std::vector<ItemOption> options;
        for (const store::Row& name : m_db.Query(store::OptionNamesOfItem(itemId))) {
            ItemOption option{name.Text(QStringLiteral("Option")), {}};
            for (const store::Row& row :
                 m_db.Query(store::OptionsOfItem(itemId, option.name, store::OptionRowOrder::Stored)))
                option.rows.push_back({itemId, row.Text(QStringLiteral("Option")),
                                       row.Text(QStringLiteral("Option Value")),
                                       row.Double(QStringLiteral("Price Difference"))});
            options.push_back(std::move(option));
        }
        return options;
    }
    std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) { return a.key < b.key; });
    std::vector<ItemOption> options;
    options.reserve(named.size());
    for (Named& n : named)
        options.push_back(std::move(n.option));
    return options;
}

const QByteArray& Generator::PhotoOf(qint64 itemId) {
    if (m_photoItem != itemId) {
        const std::optional<store::Row> row =
            m_db.QueryFirst({QStringLiteral("SELECT [Photo] FROM [products] WHERE [Counter] = ?"), {itemId}});
        m_photo = row ? row->Bytes(QStringLiteral("Photo")) : QByteArray();
        m_photoItem = itemId;
    }
    return m_photo;
}

} // namespace storemill::generate
