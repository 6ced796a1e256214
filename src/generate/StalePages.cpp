// Removing the pages and pictures of records that are gone or disabled.

#include "Generator.h"
#include "PageFiles.h"

#include "shell/Events.h"
#include "store/Queries.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace storemill::generate {

namespace {

// The counter a generated file name carries between prefix and suffix: the
// leading digits of that part ("12~" reads 12). A part that does not start
// with a digit is not one of ours (a merchant's own cat_notes.htm, say).
std::optional<qint64> NumberPart(const QString& name, qsizetype prefix, qsizetype suffix) {
    const QStringView middle = QStringView(name).mid(prefix, name.size() - prefix - suffix);
    qsizetype digits = 0;
    while (digits < middle.size() && middle[digits] >= u'0' && middle[digits] <= u'9')
        ++digits;
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    const qint64 number = middle.left(digits).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// The names of the files in directory that match prefix + "*" + suffix,
// letters compared without regard to case, and whose number part keep
// refuses, sorted. A store holds a file per item, so names are looked at as
// bytes and made text only when they are not plain ASCII or must go.
QStringList FilesToRemove(const QString& directory, const QString& prefix, const QString& suffix,
                          const std::function<bool(qint64)>& keep) {
    QStringList names;
    const QByteArray asciiPrefix = prefix.toLatin1();
    const QByteArray asciiSuffix = suffix.toLatin1();
    const auto isAscii = [](const QString& text) {
        return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    };
    const bool asciiPattern = isAscii(prefix) && isAscii(suffix);
    std::error_code error;
    std::filesystem::directory_iterator it(QFile::encodeName(directory).toStdString(), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        const std::string& native = it->path().native();
        const std::string_view file = std::string_view(native).substr(native.rfind('/') + 1);
        const QByteArrayView bytes(file.data(), static_cast<qsizetype>(file.size()));
        const bool ascii = std::all_of(file.begin(), file.end(), [](char c) { return (c & 0x80) == 0; });
        std::optional<qint64> number;
        if (ascii && asciiPattern) {
            if (bytes.size() < asciiPrefix.size() + asciiSuffix.size() ||
                qstrnicmp(bytes.data(), asciiPrefix.constData(), static_cast<size_t>(asciiPrefix.size())) !=
                    0 ||
                qstrnicmp(bytes.data() + bytes.size() - asciiSuffix.size(), asciiSuffix.constData(),
                          static_cast<size_t>(asciiSuffix.size())) != 0)
                continue;
            number = NumberPart(QString::fromLatin1(bytes), prefix.size(), suffix.size());
            if (!number || keep(*number))
                continue;
            names << QString::fromLatin1(bytes);
            continue;
        }
        const QString name = QFile::decodeName(bytes.toByteArray());
        if (name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix, Qt::CaseInsensitive) &&
            name.endsWith(suffix, Qt::CaseInsensitive)) {
            number = NumberPart(name, prefix.size(), suffix.size());
            if (number && !keep(*number))
                names << name;
        }
    }
    names.sort();
    return names;
}

QSet<qint64> Counters(store::Database& db, const store::SqlQuery& query) {
    QSet<qint64> counters;
    store::Cursor rows(db, query);
    while (rows.Next())
        counters.insert(rows.Current().Int(QStringLiteral("Counter")));
    return counters;
}

} // namespace

Generator::KeptListings Generator::KeptListingsOf(store::Database& db) {
    return {Counters(db, store::EnabledCategories(false)), Counters(db, store::EnabledSubCategories())};
}

void Generator::StartStaleItemScan() {
    if (m_staleItemScan.valid())
        return;
    if (!m_listingsLoaded)
        LoadListings();
    // The scan reads only this copy, never the run's own tables.
    std::vector<std::pair<qint64, bool>> items;
    items.reserve(m_listed.size());
    for (const ListedItem& item : m_listed)
        items.emplace_back(item.counter, item.hasPhoto);
    m_staleItemScan =
        std::async(std::launch::async, [items = std::move(items),
                                        itemsDirectory = QString(m_storeDirectory + QStringLiteral("items/")),
                                        imagesDirectory = m_imagesDirectory, extension = m_extension] {
            QHash<qint64, bool> hasPhoto;
            hasPhoto.reserve(static_cast<qsizetype>(items.size()));
            for (const auto& [counter, photo] : items)
                hasPhoto.insert(counter, photo);
            const auto keepPhoto = [&](qint64 n) { return hasPhoto.value(n, false); };
            return std::array<QStringList, 3>{
                FilesToRemove(itemsDirectory, QStringLiteral("item"), extension,
                              [&](qint64 n) { return hasPhoto.contains(n); }),
                FilesToRemove(imagesDirectory, QStringLiteral("item"), QStringLiteral(".jpg"), keepPhoto),
                FilesToRemove(imagesDirectory, QStringLiteral("sm-item"), QStringLiteral(".jpg"), keepPhoto)};
        });
}

void Generator::RemoveStalePages() {
    m_status = QStringLiteral("Checking for old pages and images, please wait...");
    UpdateProgress();
    m_status = QStringLiteral("Checking for old item pages, please wait...");
    UpdateProgress();

    // The item files to go were looked for while the pages were built (the
    // only files made since are those of enabled items, which stay).
    StartStaleItemScan();
    const std::array<QStringList, 3> itemFiles = m_staleItemScan.get();

    // Deletes every file of the list; false when the run was aborted meanwhile.
    const auto remove = [&](const QString& directory, const QStringList& names) {
        shell::PumpEvents();
        if (m_abort)
            return false;
        QElapsedTimer sincePumped;
        sincePumped.start();
        for (const QString& name : names) {
            if (sincePumped.elapsed() >= 15) {
                shell::PumpEvents();
                sincePumped.start();
            }
            RemoveFile(directory + name);
            if (m_abort)
                return false;
        }
        return true;
    };
    // Deletes every file of the pattern whose number part names no record
    // that keeps it.
    const auto sweep = [&](const QString& directory, const QString& prefix, const QString& suffix,
                           const std::function<bool(qint64)>& keep) {
        return remove(directory, FilesToRemove(directory, prefix, suffix, keep));
    };

    if (!remove(m_storeDirectory + QStringLiteral("items/"), itemFiles[0]))
        return;
    m_status = QStringLiteral("Checking For old item images, please wait...");
    UpdateProgress();
    if (!remove(m_imagesDirectory, itemFiles[1]))
        return;
    m_status = QStringLiteral("Checking for old thumbnail images, please wait...");
    UpdateProgress();
    if (!remove(m_imagesDirectory, itemFiles[2]))
        return;

    m_status = QStringLiteral("Checking for old category pages, please wait...");
    UpdateProgress();
    if (!m_keptListings) {
        // Read only once marks being cleared are cleared: a read meanwhile
        // would wait for that in SQLite's busy handler, or fail.
        if (m_flagsFlush.valid())
            FlushItemFlags();
        m_keptListings = KeptListingsOf(m_db);
    }
    const QSet<qint64>& categories = m_keptListings->categories;
    if (!sweep(m_storeDirectory, QStringLiteral("cat"), m_extension,
               [&](qint64 n) { return categories.contains(n); }))
        return;

    m_status = QStringLiteral("Checking for old sub category pages, please wait...");
    UpdateProgress();
    const QSet<qint64>& subCategories = m_keptListings->subCategories;
    sweep(m_storeDirectory, QStringLiteral("subcat"), m_extension,
          [&](qint64 n) { return subCategories.contains(n); });
}

void Generator::ReadKeptListings() {
    try {
        m_keptListings = KeptListingsOf(m_db);
    } catch (const store::DatabaseError&) {
        m_keptListings.reset(); // read again, and the failure reported, when the pages are removed
    }
}

} // namespace storemill::generate
