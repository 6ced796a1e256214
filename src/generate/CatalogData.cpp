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

void Generator::LoadItems() {
    m_items.clear();
    m_itemsByCategory.clear();
    m_itemsBySubCategory.clear();
    // Which enabled item goes into which listing, in the order the listings
    // show them (ties in entry order): only the counters, so that a catalog
    // of any size costs little memory here. Each listing reads its own items
    // in full when it is built.
    store::SqlQuery query = store::EnabledItems(m_sortField);
    const QString all = QStringLiteral("SELECT *");
    if (query.sql.startsWith(all, Qt::CaseInsensitive))
        query.sql =
            QStringLiteral("SELECT [Counter], [Category], [Sub Category]") + query.sql.mid(all.size());
    query.sql += QStringLiteral(", [Counter] ASC");
    store::Cursor rows(m_db, query);
    while (rows.Next()) {
        const store::Row& row = rows.Current();
        const qint64 counter = row.At(0).toLongLong();
        const QByteArray category =
            NoCaseKey(store::IsNullValue(row.At(1)) ? QString() : row.At(1).toString());
        m_itemsByCategory[category].push_back(counter);
        if (!store::IsNullValue(row.At(2)))
            m_itemsBySubCategory[category + '\0' + NoCaseKey(row.At(2).toString())].push_back(counter);
    }
    m_itemsLoaded = true;
}

void Generator::ReadListedItems(const std::vector<qint64>& counters) {
    m_items.clear();
    m_itemInputs.clear();
    m_listedItems.clear();
    QHash<qint64, ItemRow> read;
    ItemReader reader;
    std::vector<int> digested; // the columns an item page may show: all but the two marks
    constexpr size_t kBatch = 500;
    for (size_t from = 0; from < counters.size(); from += kBatch) {
        const size_t to = std::min(counters.size(), from + kBatch);
        QString sql = QStringLiteral("SELECT ") +
                      (m_itemColumns.isEmpty() ? QStringLiteral("*") : m_itemColumns) +
                      QStringLiteral(" FROM [products] WHERE [Counter] IN (");
        QVariantList params;
        for (size_t i = from; i < to; ++i) {
            sql += i == from ? QStringLiteral("?") : QStringLiteral(",?");
            params << counters[i];
        }
        sql += u')';
        store::Cursor rows(m_db, {sql, params});
        while (rows.Next()) {
            const store::Row& row = rows.Current();
            ItemRow item = reader.Read(row);
            if (digested.empty()) {
                const QStringList names = row.Names();
                for (int i = 0; i < names.size(); ++i) {
                    if (names[i].compare(u"changed", Qt::CaseInsensitive) != 0 &&
                        names[i].compare(u"Image Changed", Qt::CaseInsensitive) != 0)
                        digested.push_back(i);
                }
            }
            InputDigest digest;
            for (const int i : digested)
                digest.Add(row.At(i));
            m_itemInputs.insert(item.counter, digest.Value());
            const qint64 counter = item.counter;
            read.insert(counter, std::move(item));
        }
    }
    m_items.reserve(counters.size());
    for (const qint64 counter : counters) {
        const auto found = read.find(counter);
        if (found == read.end())
            continue;
        m_listedItems.push_back(static_cast<int>(m_items.size()));
        m_items.push_back(std::move(*found));
    }
}

const std::vector<int>& Generator::ItemsOf(const QString& category, const QString& subCategory) {
    if (!m_itemsLoaded)
        LoadItems();
    const QByteArray key = NoCaseKey(category);
    const auto& buckets = subCategory.isEmpty() ? m_itemsByCategory : m_itemsBySubCategory;
    const auto found = buckets.constFind(subCategory.isEmpty() ? key : key + '\0' + NoCaseKey(subCategory));
    static const std::vector<qint64> none;
    ReadListedItems(found == buckets.constEnd() ? none : *found);
    return m_listedItems;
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

void Generator::LoadOptions() {
    m_itemOptions.clear();
    // Every option row once, in stored order; each item's page picks its own.
    store::Cursor rows(m_db,
                       {QStringLiteral("SELECT [Product ID], [Option], [Option Value], [Price Difference] "
                                       "FROM [options - product] ORDER BY rowid ASC"),
                        {}});
    // Columns by position: the statement names them.
    while (rows.Next()) {
        const store::Row& row = rows.Current();
        const auto text = [&](int i) {
            return store::IsNullValue(row.At(i)) ? QString() : row.At(i).toString();
        };
        const QVariant& difference = row.At(3);
        const qint64 itemId = row.At(0).toLongLong();
        m_itemOptions[itemId].push_back(
            {itemId, text(1), text(2),
             store::IsNullValue(difference)
                 ? 0.0
                 : (difference.typeId() == QMetaType::QString ? row.Double(QStringLiteral("Price Difference"))
                                                              : difference.toDouble())});
    }
    m_optionsLoaded = true;
}

std::vector<ItemOption> Generator::OptionsOf(qint64 itemId) {
    if (!m_optionsLoaded)
        LoadOptions();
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
