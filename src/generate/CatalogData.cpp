// What the page builders read of the catalog: categories, sub categories,
// items (without their photographs' bytes), options, and one photograph at a time.

#include "GenerateCommand.h"
#include "Generator.h"

#include "shell/Version.h"
#include "store/Catalog.h"
#include "store/IntactCatalogs.h"
#include "store/PreferenceFields.h"
#include "store/Queries.h"

#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <tuple>

namespace storemill::generate {

namespace {

// Reads item rows by column position, found once from the statement's
// column names; each value by the cursor's rules for its kind.
class ItemReader {
public:
    explicit ItemReader(const store::ColumnCursor& rows) {
        const QStringList names = rows.Names();
        for (int field = 0; field < FieldCount; ++field) {
            const QString name = QString::fromLatin1(FieldName(field));
            qsizetype at = -1;
            for (qsizetype i = 0; i < names.size() && at < 0; ++i) {
                if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                    at = i;
            }
            if (at < 0) // an unknown field: reported as a row reports it
                store::Row().Value(name);
            m_columns[field] = static_cast<int>(at);
        }
    }
    ItemRow Read(const store::ColumnCursor& rows) const {
        ItemRow item;
        item.counter = rows.Int(m_columns[Counter]);
        item.name = rows.Text(m_columns[Name]);
        item.catalogNumber = rows.Text(m_columns[CatalogNumber]);
        item.shortDescription = rows.Text(m_columns[ShortDescription]);
        item.description = rows.Text(m_columns[Description]);
        item.imagePlacement = rows.Text(m_columns[ImagePlacement]);
        item.price = rows.Double(m_columns[Price]);
        item.weight = rows.Double(m_columns[Weight]);
        item.photoSize = rows.Int(m_columns[PhotoSize]);
        item.imageQuality = rows.Int(m_columns[ImageQuality]);
        item.labelAsNew = rows.Bool(m_columns[LabelAsNew]);
        item.imageChanged = rows.Bool(m_columns[ImageChanged]);
        item.changed = rows.Bool(m_columns[Changed]);
        return item;
    }

private:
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
        FieldCount
    };
    static const char* FieldName(int field) {
        static const char* const names[] = {
            "Counter",         "Product Name",  "Catalog Number", "Short Description", "Description",
            "Image Placement", "Price",         "Weight",         "Photo Size",        "Image Quality",
            "Label As New",    "Image Changed", "changed"};
        return names[field];
    }

    int m_columns[FieldCount] = {};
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

// The stored bytes of a text column, or nothing for a null; any other kind
// of value gives no bytes to compare, so its row is taken as a new key.
std::optional<QByteArrayView> KeyText(const store::ColumnCursor& rows, int column) {
    if (rows.IsNull(column))
        return QByteArrayView();
    if (!rows.IsText(column))
        return std::nullopt;
    return rows.StoredText(column);
}

} // namespace

namespace {

// Every option row once, in stored order: each item's digest of its rows.
QHash<qint64, quint64> OptionDigests(store::Database& db, const std::atomic<bool>& stop) {
    QHash<qint64, quint64> digests;
    store::ColumnCursor rows(db, {QStringLiteral("SELECT [Product ID], ") +
                                      QString::fromLatin1(store::kDigestFunction) +
                                      QStringLiteral("([Product ID], [Option], [Option Value], "
                                                     "[Price Difference]) FROM [options - product] "
                                                     "ORDER BY rowid ASC"),
                                  {}});
    // An item's rows mostly follow each other: its digest is looked up and
    // stored once per run of rows.
    qint64 item = 0;
    quint64 digest = 0;
    bool any = false;
    while (!stop.load(std::memory_order_relaxed) && rows.Next()) {
        if (!any || rows.Int(0) != item) {
            if (any)
                digests.insert(item, digest);
            item = rows.Int(0);
            digest = digests.value(item);
            any = true;
        }
        digest = InputDigest(digest).Add(rows.Int(1)).Value();
    }
    if (any)
        digests.insert(item, digest);
    return digests;
}

// Which enabled item goes into which listing, and a digest of each item's
// fields (digestColumns): each listing reads its own items in full, and
// puts them in order, only when it is built.
ListingIndex ReadListingIndex(store::Database& db, const QString& digestColumns,
                              const std::atomic<bool>& stop) {
    ListingIndex index;
    store::ColumnCursor rows(
        db,
        store::EnabledItemColumns(QStringLiteral("[Counter], [Category], [Sub Category], [Product Name], ") +
                                  QString::fromLatin1(store::kDigestFunction) + u'(' + digestColumns +
                                  QStringLiteral("), length([Photo]), [changed], [Image Changed]")));
    // Items mostly come listing by listing: the last row's listings are
    // kept while the next row's category and sub category are stored the same.
    QByteArray lastCategory;
    QByteArray lastSubCategory;
    bool lastSubCategoryNull = true;
    bool lastKnown = false; // the last row's key was stored as text (or null)
    std::vector<int>* categoryItems = nullptr;
    std::vector<int>* subCategoryItems = nullptr;
    while (!stop.load(std::memory_order_relaxed) && rows.Next()) {
        ListedItem item;
        item.counter = rows.Int(0);
        item.name = rows.Text(3);
        item.digest = static_cast<quint64>(rows.Int(4));
        item.hasPhoto = rows.Int(5) > 0;
        item.changed = rows.Bool(6);
        item.imageChanged = rows.Bool(7);
        const int at = static_cast<int>(index.listed.size());
        index.listedIndex.insert(item.counter, at);
        index.listed.push_back(std::move(item));
        const std::optional<QByteArrayView> categoryText = KeyText(rows, 1);
        const std::optional<QByteArrayView> subCategoryText = KeyText(rows, 2);
        const bool subCategoryNull = rows.IsNull(2);
        if (!lastKnown || !categoryText || !subCategoryText || *categoryText != lastCategory ||
            *subCategoryText != lastSubCategory || subCategoryNull != lastSubCategoryNull) {
            lastKnown = categoryText && subCategoryText;
            if (lastKnown) {
                lastCategory = categoryText->toByteArray();
                lastSubCategory = subCategoryText->toByteArray();
            }
            lastSubCategoryNull = subCategoryNull;
            // A new key may move the others' lists: both are looked up again.
            const QByteArray category = NoCaseKey(rows.Text(1));
            categoryItems = &index.byCategory[category].items;
            subCategoryItems = nullptr;
            if (!subCategoryNull)
                subCategoryItems = &index.bySubCategory[category + '\0' + NoCaseKey(rows.Text(2))].items;
        }
        categoryItems->push_back(at);
        if (subCategoryItems)
            subCategoryItems->push_back(at);
    }
    return index;
}

// What the listings read of an item: every field but the photograph itself,
// whose bytes are fetched only when a picture has to be made from it. The
// digest of an item covers the same, but the two marks that the run itself
// clears. Both as lists of columns.
std::pair<QString, QString> ItemColumns(store::Database& db) {
    QStringList columns;
    QStringList digested;
    for (const QString& column : db.ColumnNames(QStringLiteral("products"))) {
        if (column.compare(u"Photo", Qt::CaseInsensitive) == 0)
            continue;
        columns << store::QuoteName(column);
        if (column.compare(u"changed", Qt::CaseInsensitive) != 0 &&
            column.compare(u"Image Changed", Qt::CaseInsensitive) != 0)
            digested << store::QuoteName(column);
    }
    columns << QStringLiteral("length([Photo]) AS [Photo Size]");
    digested << QStringLiteral("length([Photo])");
    return {columns.join(QStringLiteral(", ")), digested.join(QStringLiteral(", "))};
}

// A read-only connection of its own for reads beside the run.
std::unique_ptr<store::Database> OpenForSideReads(const QString& path) {
    return std::make_unique<store::Database>(path, store::Database::Mode::ReadOnly,
                                             store::Database::Users::OneThread);
}

// Starts the two side reads, each on its own connection; stop ends them at
// their next row.
std::pair<std::future<ListingIndex>, std::future<QHash<qint64, quint64>>>
StartSideReads(store::Database& listingsDb, store::Database& optionsDb, const QString& digestColumns,
               const std::shared_ptr<std::atomic<bool>>& stop) {
    return {std::async(std::launch::async, [db = &listingsDb, digestColumns,
                                            stop] { return ReadListingIndex(*db, digestColumns, *stop); }),
            std::async(std::launch::async, [db = &optionsDb, stop] { return OptionDigests(*db, *stop); })};
}

// The side reads of a run, begun before the run while its catalog is opened
// (see StartSideReadsEarly), with what they read from.
struct EarlySideReads {
    QString path;
    QByteArray stamp; // the file as it was when they began
    QString digestColumns;
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<store::Database> listingsDb;
    std::unique_ptr<store::Database> optionsDb;
    // Declared after their connections, so that they are waited for first.
    std::future<ListingIndex> listings;
    std::future<QHash<qint64, quint64>> optionDigests;

    // Reads no run took over stop at their next row.
    ~EarlySideReads() {
        if (stop)
            *stop = true;
    }
};

std::mutex& EarlySideReadsLock() {
    static std::mutex lock;
    return lock;
}

std::unique_ptr<EarlySideReads>& EarlySideReadsSlot() {
    static std::unique_ptr<EarlySideReads> slot;
    return slot;
}

std::unique_ptr<EarlySideReads> TakeEarlySideReads(const QString& path) {
    const std::lock_guard lock(EarlySideReadsLock());
    std::unique_ptr<EarlySideReads>& slot = EarlySideReadsSlot();
    if (!slot || slot->path != QFileInfo(path).absoluteFilePath())
        return nullptr;
    return std::move(slot);
}

} // namespace

void StartSideReadsEarly(const QString& catalogPath) {
    auto early = std::make_unique<EarlySideReads>();
    early->path = QFileInfo(catalogPath).absoluteFilePath();
    // Anything else the opening deals with first.
    if (!store::ReadableWithoutSideFiles(early->path))
        return;
    const std::optional<QByteArray> stamp = store::CatalogFileStamp(early->path);
    if (!stamp)
        return;
    early->stamp = *stamp;
    try {
        early->listingsDb = OpenForSideReads(early->path);
        // A catalog the opening will write to first (an older one it brings
        // up to date, one without its preferences row) is read by the run.
        const std::optional<store::Row> preferences = early->listingsDb->QueryFirst(
            {QStringLiteral("SELECT * FROM [preferences] ORDER BY rowid LIMIT 1"), {}});
        if (!preferences ||
            preferences->Text(store::PrefName(store::Pref::Version)).trimmed().toInt() != shell::kVersionCode)
            return;
        early->optionsDb = OpenForSideReads(early->path);
        early->digestColumns = ItemColumns(*early->listingsDb).second;
    } catch (const std::exception&) {
        return;
    }
    std::tie(early->listings, early->optionDigests) =
        StartSideReads(*early->listingsDb, *early->optionsDb, early->digestColumns, early->stop);
    const std::lock_guard lock(EarlySideReadsLock());
    EarlySideReadsSlot() = std::move(early);
}

void DropEarlySideReads() {
    std::unique_ptr<EarlySideReads> early;
    {
        const std::lock_guard lock(EarlySideReadsLock());
        early = std::move(EarlySideReadsSlot());
    }
}

void Generator::KnowItemColumns() {
    if (!m_itemColumns.isEmpty())
        return;
    std::tie(m_itemColumns, m_digestColumns) = ItemColumns(m_db);
}

void Generator::StartLoadingListings() {
    // Another connection sees only what this one has committed.
    if (m_options.preview || m_listingsLoaded || m_listingsLoad.valid() || m_optionDigestsLoad.valid() ||
        m_db.InTransaction())
        return;
    // Whatever fails here, LoadListings reads on the run's own connection.
    try {
        KnowItemColumns();
        // Reads begun while the catalog was opened are taken over when the
        // file is still as they found it; the run's own connection has seen
        // nothing else.
        if (std::unique_ptr<EarlySideReads> early = TakeEarlySideReads(m_db.Path());
            early && !m_listingsDb && !m_aheadDb && early->digestColumns == m_digestColumns &&
            store::CatalogFileStamp(early->path) == early->stamp) {
            m_sideReadsStop = std::move(early->stop);
            m_listingsDb = std::move(early->listingsDb);
            m_aheadDb = std::move(early->optionsDb);
            m_listingsLoad = std::move(early->listings);
            m_optionDigestsLoad = std::move(early->optionDigests);
            return;
        }
        if (!m_listingsDb)
            m_listingsDb = OpenForSideReads(m_db.Path());
        if (!m_aheadDb)
            m_aheadDb = OpenForSideReads(m_db.Path());
    } catch (const std::exception&) {
        m_listingsDb.reset();
        return;
    }
    std::tie(m_listingsLoad, m_optionDigestsLoad) =
        StartSideReads(*m_listingsDb, *m_aheadDb, m_digestColumns, m_sideReadsStop);
}

void Generator::FinishSideReads() {
    if (m_listingsLoad.valid())
        m_listingsLoad.wait();
    if (m_optionDigestsLoad.valid())
        m_optionDigestsLoad.wait();
}

void Generator::LoadListings() {
    StartLoadingListings();
    KnowItemColumns();
    std::future<ListingIndex> listingsAside = std::exchange(m_listingsLoad, {});
    std::future<QHash<qint64, quint64>> optionsAside = std::exchange(m_optionDigestsLoad, {});
    ListingIndex index = listingsAside.valid() ? listingsAside.get()
                                               : ReadListingIndex(m_db, m_digestColumns, *m_sideReadsStop);
    const QHash<qint64, quint64> optionDigests =
        optionsAside.valid() ? optionsAside.get() : OptionDigests(m_db, *m_sideReadsStop);
    m_listingsDb.reset();
    for (ListedItem& item : index.listed)
        item.optionsDigest = optionDigests.value(item.counter);
    m_listed = std::move(index.listed);
    m_listedIndex = std::move(index.listedIndex);
    m_itemsByCategory = std::move(index.byCategory);
    m_itemsBySubCategory = std::move(index.bySubCategory);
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

// The counters of listed items as a JSON array.
QString CountersJson(const std::vector<ListedItem>& all, const std::vector<int>& listed) {
    std::vector<qint64> counters;
    counters.reserve(listed.size());
    for (const int index : listed)
        counters.push_back(all[static_cast<size_t>(index)].counter);
    return store::CountersJson(counters);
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

namespace {

// Option names and values repeat from item to item: each distinct text of a
// listing is decoded once, and its rows share it instead of each holding a
// copy of its own (which the run would also free again, row by row).
class SharedTexts {
public:
    QString Text(const store::ColumnCursor& rows, int column) {
        if (!rows.IsText(column))
            return rows.Text(column);
        const QByteArrayView bytes = rows.StoredText(column);
        const quint64 key = DigestOf(bytes);
        const auto found = m_index.constFind(key);
        if (found != m_index.constEnd() && m_texts[static_cast<size_t>(*found)].first == bytes)
            return m_texts[static_cast<size_t>(*found)].second;
        QString text = rows.Text(column);
        if (found == m_index.constEnd() && m_texts.size() < kMostKept) {
            m_index.insert(key, static_cast<int>(m_texts.size()));
            m_texts.emplace_back(bytes.toByteArray(), text);
        }
        return text;
    }

private:
    static constexpr size_t kMostKept = 1024;
    QHash<quint64, int> m_index;
    std::vector<std::pair<QByteArray, QString>> m_texts;
};

// A listing's item rows in listing order, and their option rows in stored order.
void ReadListingRows(store::Database& db, const QString& itemColumns, const QString& counters,
                     const QString& sortField, std::vector<ItemRow>& items,
                     QHash<qint64, std::vector<OptionRow>>& itemOptions) {
    {
        store::ColumnCursor rows(db,
                                 store::ItemsListed(itemColumns.isEmpty() ? QStringLiteral("*") : itemColumns,
                                                    counters, sortField));
        const ItemReader reader(rows);
        while (rows.Next())
            items.push_back(reader.Read(rows));
    }
    // Columns by position: the statement names them.
    std::vector<std::pair<qint64, store::OptionRow>> options;
    store::ColumnCursor rows(db, store::OptionsOfItemsListed(counters));
    SharedTexts texts;
    while (rows.Next())
        options.push_back(
            {rows.Int(4), {rows.Int(0), texts.Text(rows, 1), texts.Text(rows, 2), rows.Double(3)}});
    std::stable_sort(options.begin(), options.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [rowid, option] : options)
        itemOptions[option.productId].push_back(std::move(option));
}

} // namespace

void Generator::ReadListedItems(Listing& listing) {
    // The last listing's rows are let go by the next read ahead, on the
    // thread that made most of them.
    m_spentRows.items = std::exchange(m_items, {});
    m_spentRows.options = std::exchange(m_itemOptions, {});
    m_itemListed.clear();
    const QString counters = CountersJson(m_listed, listing.items);
    std::optional<ListingRows> ahead;
    if (m_listingAhead.valid()) {
        ahead = m_listingAhead.get();
        if (m_aheadCounters != counters)
            ahead.reset();
    }
    if (ahead) {
        m_items = std::move(ahead->items);
        m_itemOptions = std::move(ahead->options);
    } else {
        ReadListingRows(m_db, m_itemColumns, counters, m_sortField, m_items, m_itemOptions);
    }
    for (const ItemRow& item : m_items)
        m_itemListed.push_back(m_listedIndex.value(item.counter));
    listing.items = m_itemListed;
    listing.ordered = true;
}

void Generator::ReadListingAhead(const CategoryRow& category, const SubCategoryRow* subCategory) {
    if (m_listingAhead.valid())
        m_listingAhead.get();
    // Another connection sees only what this one has committed.
    if (m_db.InTransaction())
        return;
    Listing& listing = ListingOf(category.name, subCategory ? subCategory->name : QString());
    if (listing.items.empty())
        return;
    if (!m_aheadDb) {
        try {
            m_aheadDb = OpenForSideReads(m_db.Path());
        } catch (const store::DatabaseError&) {
            return; // each listing reads its own rows then
        }
    }
    m_aheadCounters = CountersJson(m_listed, listing.items);
    if (!m_aheadReader)
        m_aheadReader = std::make_unique<Workers>(1);
    m_listingAhead = m_aheadReader->Run(
        [db = m_aheadDb.get(), columns = m_itemColumns, counters = m_aheadCounters, sortField = m_sortField,
         spent = std::exchange(m_spentRows, {})]() mutable -> std::optional<ListingRows> {
            spent = {};
            // Whatever fails here, the listing reads its rows itself when its turn comes.
            try {
                ListingRows rows;
                ReadListingRows(*db, columns, counters, sortField, rows.items, rows.options);
                return rows;
            } catch (const std::exception&) {
                return std::nullopt;
            }
        });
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
