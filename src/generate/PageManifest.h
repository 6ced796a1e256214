#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <deque>
#include <optional>
#include <vector>

// What each page of the store was last made from and what its file held, kept
// between runs so that a run need not build again a page whose inputs did not
// change and whose file nobody touched since.
namespace storemill::generate {

// A 64-bit digest of bytes, the same on every run and every machine.
quint64 DigestOf(QByteArrayView bytes, quint64 seed = 0);

// The digest of a page's inputs, taken value by value (each value's length
// goes in too, so "ab" + "c" and "a" + "bc" differ).
class InputDigest {
public:
    explicit InputDigest(quint64 start = 0) : m_value(start) {}
    InputDigest& Add(QStringView text);
    InputDigest& Add(const QString& text) { return Add(QStringView(text)); }
    InputDigest& Add(qint64 number);
    InputDigest& Add(double number);
    InputDigest& Add(const QVariant& value);
    quint64 Value() const { return m_value; }

private:
    quint64 m_value;
};

// What a page file's entry checks it by: while these stay, the file holds
// what was recorded.
struct PageFileStamp {
    qint64 size = -1;
    qint64 modified = 0; // nanoseconds
    qint64 changed = 0;  // status change, nanoseconds
    quint64 inode = 0;
};

// The stamp of an open file, or of the file at path; none for anything but a
// regular file.
std::optional<PageFileStamp> PageFileStampOf(int fd);
std::optional<PageFileStamp> PageFileStampOf(const QString& path);

// The manifest of one store directory. An entry says: a page made from inputs
// X was written as content D into the file that still has these size, times
// and inode. While the file keeps them it holds D, so the entry is never wrong
// about a page, only out of date, and a run that finds no usable entry simply
// builds and compares the page as it always would.
class PageManifest {
public:
    PageManifest() = default;
    ~PageManifest();
    PageManifest(const PageManifest&) = delete;
    PageManifest& operator=(const PageManifest&) = delete;

    // Reads the manifest file of storeDirectory; a missing, unreadable or
    // damaged file (wrong heading, bad line, count or digest) leaves the
    // manifest empty: every page is built and compared.
    void Load(const QString& manifestPath, const QString& storeDirectory);

    // Looks at every recorded page file now, ahead of the questions below
    // (which then need not look again): a run calls it right after Load, on
    // the thread that loads, and the run is the only writer of its pages.
    void CheckFiles();
    // True when the page file is the one recorded for the same inputs.
    bool Vouches(const QString& pagePath, quint64 inputs);
    // True when the page file is the one recorded with this content (its
    // size included), whatever it was made from.
    bool Holds(const QString& pagePath, quint64 content, qint64 size);
    // Records the page file as it is now on disk: made from inputs (0 when
    // not tracked), holding content; order is the items a listing page
    // lists, in its order (none for other pages).
    void Record(const QString& pagePath, quint64 inputs, quint64 content,
                const std::vector<qint64>* order = nullptr);
    // The same with the file's stamp as taken by whoever wrote it.
    void Record(const QString& pagePath, quint64 inputs, quint64 content, const std::vector<qint64>* order,
                const std::optional<PageFileStamp>& stamp);
    // The items of a listing page as recorded with it, in its order.
    const std::vector<qint64>& OrderOf(const QString& pagePath) const;
    // Keeps an entry of a page the run saw without recording it again.
    void Touch(const QString& pagePath);

    // Writes the manifest when anything changed. After a completed run the
    // entries of pages the run did not see go (their pages went too). A file
    // that cannot be written leaves the old one, which is never wrong.
    void Save(bool completedRun);

    qsizetype Size() const { return m_live; }
    // Lets go of every entry: the manifest then holds nothing.
    void Clear();

private:
    // Whether an entry's file was found as recorded when CheckFiles looked.
    enum class Fresh : char { Unknown, Yes, No };
    struct Entry {
        // The page's path from the store directory (or whole), in UTF-8 as
        // the file system and the manifest file take it.
        QByteArray name;
        quint64 inputs = 0;
        quint64 content = 0;
        qint64 size = -1;
        qint64 modified = 0; // nanoseconds
        qint64 changed = 0;  // status change, nanoseconds
        quint64 inode = 0;
        std::vector<qint64> order;
        bool live = true; // false once removed; its place is taken again if recorded anew
        bool seen = false;
        Fresh fresh = Fresh::Unknown;
    };
    QStringView Key(const QString& pagePath) const;
    Entry* Matching(const QString& pagePath);
    // The entry of a key, live or removed; null when it never had one.
    Entry* Find(QStringView key);
    const Entry* Find(QStringView key) const;
    const Entry* FindName(QByteArrayView name) const;
    const Entry* FindName(QByteArrayView name, quint64 digest) const;
    Entry& Add(QByteArray name);
    Entry& Add(QByteArray name, quint64 digest);
    void Index(quint32 entry);
    void Index(quint32 entry, quint64 digest);

    QString m_path;
    QString m_storeDirectory;
    int m_storeFd = -1; // the store directory, open for looking up pages
    // Entries in the order the store's pages were recorded, which is the
    // order a run visits them again; found through an open-addressing table
    // of their positions by a digest of the key.
    std::deque<Entry> m_entries; // grows without moving what it holds
    // Position + 1 in the low half, 0 for a free slot; the high half holds
    // the upper half of the name's digest, so that a probe looks at another
    // entry's name only when that half matches.
    std::vector<quint64> m_slots;
    qsizetype m_live = 0;
    bool m_dirty = false;
};

} // namespace storemill::generate
