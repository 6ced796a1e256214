// The server's item list: every item the store shows, with what an order
// script needs to check a cart line against it.

#include "ServerItemList.h"

#include "NoCaseKey.h"
#include "NumberFormat.h"
#include "PageFiles.h"
#include "ServerScripts.h"

#include "store/Database.h"
#include "store/Queries.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <unordered_map>

namespace storemill::generate {

namespace {

const QString kItemListFile = QStringLiteral("stmill_items.txt");

// Item list fields hold no TAB, CR or LF.
void AppendItemListField(QString& line, QStringView text) {
    const qsizetype start = line.size();
    line += text;
    QChar* field = line.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (field[i] == u'\t' || field[i] == u'\r' || field[i] == u'\n')
            field[i] = u' ';
    }
}

// Every item's option values in the order the item page numbers its selects:
// by option name, then by value.
using ItemOptions = std::unordered_map<qint64, std::vector<ItemListOption>>;

ItemOptions ReadAllItemOptions(store::Database& db) {
    ItemOptions options;
    store::Cursor cursor(db, store::AllItemOptions());
    while (cursor.Next()) {
        const store::Row& row = cursor.Current();
        options[row.Int(QStringLiteral("product id"))].push_back(
            {row.Text(QStringLiteral("option")), row.Text(QStringLiteral("option value")),
             row.Double(QStringLiteral("price difference"))});
    }
    return options;
}

struct ItemSummary {
    qint64 counter = 0;
    QByteArray subCategoryKey;
    QString name;
    QString catalogNumber;
    double weight = 0;
    double price = 0;
};

// Enabled items by the key of their category name.
using ItemsByCategory = QHash<QByteArray, std::vector<ItemSummary>>;

ItemsByCategory ReadEnabledItems(store::Database& db) {
    ItemsByCategory items;
    store::Cursor cursor(db, store::EnabledItemSummaries());
    while (cursor.Next()) {
        const store::Row& row = cursor.Current();
        items[NoCaseKey(row.Text(QStringLiteral("Category")))].push_back(
            {row.Int(QStringLiteral("Counter")), NoCaseKey(row.Text(QStringLiteral("Sub Category"))),
             row.Text(QStringLiteral("Product Name")), row.Text(QStringLiteral("Catalog Number")),
             row.Double(QStringLiteral("Weight")), row.Double(QStringLiteral("Price"))});
    }
    return items;
}

// Adds the items of one listing: a sub category's, or with subCategory empty
// the whole category's.
void AddListedItems(const std::vector<ItemSummary>& categoryItems, const QString& category,
                    const QString& subCategory, const ItemOptions& options,
                    std::map<qint64, QByteArray>& lines) {
    static const std::vector<ItemListOption> none;
    const QString categoryText = subCategory.isEmpty() ? category : category + u',' + subCategory;
    const QByteArray subCategoryKey = NoCaseKey(subCategory);
    for (const ItemSummary& item : categoryItems) {
        if ((!subCategory.isEmpty() && item.subCategoryKey != subCategoryKey) || lines.count(item.counter))
            continue;
        const auto found = options.find(item.counter);
        lines.emplace(item.counter, ServerItemListLine(item.counter, item.name, item.catalogNumber,
                                                       categoryText, item.weight, item.price,
                                                       found == options.end() ? none : found->second));
    }
}

} // namespace

void WriteServerItemList(store::Database& db, const QString& cgiBinDirectory) {
    // The list holds exactly what the store shows: the enabled items of the
    // enabled sub categories, or of the category itself when it has no enabled
    // sub category, each with the category text its add-to-cart field carries.
    const ItemOptions options = ReadAllItemOptions(db);
    const auto items = ReadEnabledItems(db);
    const std::vector<ItemSummary> none;
    std::map<qint64, QByteArray> lines;
    for (const store::Row& category : db.Query(store::EnabledCategories(false))) {
        const QString categoryName = category.Text(QStringLiteral("Category"));
        const auto found = items.constFind(NoCaseKey(categoryName));
        const std::vector<ItemSummary>& categoryItems = found == items.constEnd() ? none : *found;
        const store::RecordSet subCategories = db.Query(store::SubCategoriesOf(categoryName, false, true));
        if (subCategories.empty()) {
            AddListedItems(categoryItems, categoryName, QString(), options, lines);
            continue;
        }
        for (const store::Row& subCategory : subCategories)
            AddListedItems(categoryItems, categoryName, subCategory.Text(QStringLiteral("Sub Category")),
                           options, lines);
    }
    WriteServerItemListLines(cgiBinDirectory, lines);
}

QByteArray ServerItemListLine(qint64 counter, const QString& name, const QString& catalogNumber,
                              const QString& categoryText, double weight, double price,
                              const std::vector<ItemListOption>& options) {
    QString line;
    line.reserve(64 + name.size() + catalogNumber.size() + categoryText.size() +
                 static_cast<qsizetype>(options.size()) * 32);
    auto field = [&line](const QString& text) {
        line += u'\t';
        AppendItemListField(line, text);
    };
    line += QString::number(counter);
    field(name);
    field(catalogNumber);
    field(categoryText);
    field(PlainNumber(weight));
    field(PlainNumber(price));
    for (const ItemListOption& option : options) {
        field(option.option);
        field(option.value);
        field(PlainNumber(option.priceDifference));
    }
    // UTF-8 conversion sets aside room for the longest case; a big store
    // keeps a hundred thousand of these lines at once.
    QByteArray bytes = line.toUtf8();
    bytes.squeeze();
    return bytes;
}

QString ServerItemListPath(const QString& cgiBinDirectory) {
    return QDir(cgiBinDirectory).filePath(kItemListFile);
}

void WriteServerItemListLines(const QString& cgiBinDirectory, const std::map<qint64, QByteArray>& lines) {
    // The text is made a block at a time as it is compared and written: a big
    // store's list is large. An unchanged list keeps its file, so that
    // publishing does not send it again.
    const PageBlocks blocks = [&](const std::function<void(QByteArrayView)>& sink) {
        constexpr qsizetype kBlock = 256 * 1024;
        QByteArray block;
        for (const auto& [counter, line] : lines) {
            block += line;
            block += '\n';
            if (block.size() >= kBlock) {
                sink(block);
                block.resize(0);
            }
        }
        sink(block);
    };
    qint64 size = 0;
    for (const auto& [counter, line] : lines)
        size += line.size() + 1;
    const QString path = ServerItemListPath(cgiBinDirectory);
    if (!FileBeginsWith(path, size, blocks))
        WriteScriptFileInBlocks(path, blocks);
}

std::optional<ItemListFile> ReadServerItemListLines(const QString& cgiBinDirectory) {
    QFile file(ServerItemListPath(cgiBinDirectory));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    ItemListFile list;
    list.bytes = file.readAll();
    const QByteArray& bytes = list.bytes;
    if (file.error() != QFileDevice::NoError || (!bytes.isEmpty() && !bytes.endsWith('\n')))
        return std::nullopt;
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', at);
        const QByteArrayView line = QByteArrayView(bytes).sliced(at, end - at);
        at = end + 1;
        const qsizetype tab = line.indexOf('\t');
        bool ok = false;
        const qint64 counter = tab > 0 ? line.first(tab).toLongLong(&ok) : 0;
        if (!ok || !list.lines.emplace(counter, QByteArray::fromRawData(line.data(), line.size())).second)
            return std::nullopt;
    }
    return list;
}

} // namespace storemill::generate
