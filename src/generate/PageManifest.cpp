/*
 * Keeps, for each page file, a digest of the inputs that made it, a digest of its content, its
 * order of listed items, and the file's size, times and inode. A run can then tell that a page on
 * disk is still the one it wrote without reading the page. Load reads a line-per-page text file,
 * checked by a chained digest in its last line, into a deque of entries indexed by an
 * open-addressed table of slots; any flaw leaves the manifest empty. Vouches and Holds compare an
 * entry's stamp with the file, using freshness that CheckFiles may have found up front. Record and
 * Touch mark pages seen, and Save drops unseen pages after a completed run and rewrites the file
 * only when something changed.
 */
#include "PageManifest.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storemill::generate {

namespace {

// The first line of a manifest; a file that does not start with it is ignored on Load.
const QByteArray kHeading = QByteArrayLiteral("storemill page manifest 2\n");
const QByteArray kEnd = QByteArrayLiteral("end ");

constexpr quint64 kK0 = 0xa0761d6478bd642full;
constexpr quint64 kK1 = 0xe7037ed1a0b428dbull;
constexpr quint64 kK2 = 0x8ebc6af09c88c6e3ull;

__extension__ typedef unsigned __int128 Wide;

// Multiplies a and b to their full 128-bit product and folds its high half into its low half.
// Every digest below is built from this step.
quint64 Mix(quint64 a, quint64 b) {
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<quint64>(product) ^ static_cast<quint64>(product >> 64);
}

quint64 Read64(const char* p) {
    quint64 value;
    std::memcpy(&value, p, 8);
    return value;
}

// Only regular files get a stamp, so a directory or other file under a page's path counts as
// absent. Times are kept in nanoseconds: 2 s and 500 ns give 2000000500.
std::optional<PageFileStamp> StampFrom(const struct stat& info) {
    if (!S_ISREG(info.st_mode))
        return std::nullopt;
    PageFileStamp stamp;
    stamp.size = info.st_size;
    stamp.modified = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changed = static_cast<qint64>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    // The inode is part of the stamp, so a file replaced by a rename no longer matches even when
    // its size and times do.
    stamp.inode = info.st_ino;
    return stamp;
}

// The stamp of the file at path, relative to directory when that is open.
std::optional<PageFileStamp> StampOf(int directory, const QString& path) {
    struct stat info {};
    if (::fstatat(directory, QFile::encodeName(path).constData(), &info, 0) != 0)
        return std::nullopt;
    return StampFrom(info);
}

// The stamp of a page; pages are looked up from the store directory (open
// as storeFd, when it could be opened), not from the root.
std::optional<PageFileStamp> PageStamp(int storeFd, const QString& storeDirectory, const QString& pagePath) {
    // A page under the store directory is looked up through the directory's descriptor by its path
    // relative to the store. Any other path, or every path when the directory could not be opened,
    // is looked up whole.
    if (storeFd >= 0 && pagePath.startsWith(storeDirectory))
        return StampOf(storeFd, pagePath.mid(storeDirectory.size()));
    return StampOf(AT_FDCWD, pagePath);
}

QByteArray Hex(quint64 value) {
    return QByteArray::number(value, 16);
}

} // namespace

std::optional<PageFileStamp> PageFileStampOf(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return std::nullopt;
    return StampFrom(info);
}

std::optional<PageFileStamp> PageFileStampOf(const QString& path) {
    return StampOf(AT_FDCWD, path);
}

// Consumes the bytes 16 at a time. The last 0 to 15 bytes are zero-padded into one more round
// together with their count, and the total length goes in both first and last. For example, 20
// bytes make one full round plus a tail of 4.
quint64 DigestOf(QByteArrayView bytes, quint64 seed) {
    const char* p = bytes.data();
    size_t n = static_cast<size_t>(bytes.size());
    quint64 h = seed ^ kK0 ^ Mix(n ^ kK1, kK2);
    while (n >= 16) {
        h = Mix(Read64(p) ^ kK1, Read64(p + 8) ^ h);
        p += 16;
        n -= 16;
    }
    char tail[16] = {};
    std::memcpy(tail, p, n);
    h = Mix(Read64(tail) ^ kK2, Read64(tail + 8) ^ h ^ n);
    return Mix(h ^ kK0, static_cast<quint64>(bytes.size()) ^ kK1);
}

// Digests the UTF-16 bytes, seeded with the running value mixed with the length. "ab" followed by
// "c" therefore differs from "a" followed by "bc".
InputDigest& InputDigest::Add(QStringView text) {
    m_value = DigestOf(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2),
                       m_value ^ static_cast<quint64>(text.size()));
    return *this;
}

InputDigest& InputDigest::Add(qint64 number) {
    m_value = Mix(m_value ^ kK1, static_cast<quint64>(number) ^ kK2);
    return *this;
}

// Adds the double's bit pattern, so 0.0 and -0.0 digest differently.
InputDigest& InputDigest::Add(double number) {
    quint64 bits;
    std::memcpy(&bits, &number, 8);
    return Add(static_cast<qint64>(bits));
}

InputDigest& InputDigest::Add(const QVariant& value) {
    // The type goes in too: a null, 0 and "0" make different pages.
    Add(static_cast<qint64>(value.isNull() ? -1 : value.typeId()));
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        m_value = DigestOf(bytes, m_value);
        return *this;
    }
    if (value.typeId() == QMetaType::Double)
        return Add(value.toDouble());
    return Add(value.toString());
}

namespace {

// A key in UTF-8, as the entries keep it: page paths are mostly ASCII,
// which is put into room on the stack.
class Utf8Key {
public:
    explicit Utf8Key(QStringView key) {
        // Keys of at most 240 characters, all ASCII, are copied byte for byte into m_room. Any
        // other key is converted to UTF-8 on the heap.
        if (key.size() <= static_cast<qsizetype>(sizeof m_room) &&
            std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 0x80; })) {
            std::transform(key.begin(), key.end(), m_room,
                           [](QChar c) { return static_cast<char>(c.unicode()); });
            // The view may point into this object's own m_room, so it is valid only while this
            // object lives.
            m_view = QByteArrayView(m_room, key.size());
        } else {
            m_other = key.toUtf8();
            m_view = m_other;
        }
    }
    QByteArrayView View() const { return m_view; }

private:
    char m_room[240];
    QByteArray m_other;
    QByteArrayView m_view;
};

quint64 KeyDigest(QByteArrayView name) {
    return DigestOf(name);
}

} // namespace

// Strips the store directory prefix, so entries stay valid when the store directory's absolute
// path is the same on each run. Paths outside it are kept whole.
QStringView PageManifest::Key(const QString& pagePath) const {
    return pagePath.startsWith(m_storeDirectory) ? QStringView(pagePath).mid(m_storeDirectory.size())
                                                 : QStringView(pagePath);
}

const PageManifest::Entry* PageManifest::Find(QStringView key) const {
    return FindName(Utf8Key(key).View());
}

const PageManifest::Entry* PageManifest::FindName(QByteArrayView name) const {
    return FindName(name, KeyDigest(name));
}

// Linear probing over a power-of-two table. The high 32 bits of the digest are kept in the slot as
// a tag, so names are compared only when tags agree. The table is never more than half full, so
// the probe always reaches an empty slot (0) for a missing name.
const PageManifest::Entry* PageManifest::FindName(QByteArrayView name, quint64 digest) const {
    if (m_slots.empty())
        return nullptr;
    const size_t mask = m_slots.size() - 1;
    const quint64 tag = digest >> 32;
    for (size_t slot = digest & mask;; slot = (slot + 1) & mask) {
        const quint64 held = m_slots[slot];
        if (held == 0)
            return nullptr;
        if (held >> 32 != tag)
            continue;
        // The low 32 bits hold the entry's index plus one, so that 0 can mark an empty slot.
        const Entry& entry = m_entries[(held & 0xFFFFFFFFu) - 1];
        if (entry.name == name)
            return &entry;
    }
}

PageManifest::Entry* PageManifest::Find(QStringView key) {
    return const_cast<Entry*>(std::as_const(*this).Find(key));
}

void PageManifest::Index(quint32 entry) {
    Index(entry, KeyDigest(m_entries[entry].name));
}

void PageManifest::Index(quint32 entry, quint64 digest) {
    const size_t mask = m_slots.size() - 1;
    size_t slot = digest & mask;
    while (m_slots[slot] != 0)
        slot = (slot + 1) & mask;
    // Clears the low half of the digest and puts the index plus one there: entry 0 is stored as
    // tag | 1.
    m_slots[slot] = (digest >> 32 << 32) | (static_cast<quint64>(entry) + 1);
}

PageManifest::Entry& PageManifest::Add(QByteArray name) {
    const quint64 digest = KeyDigest(name);
    return Add(std::move(name), digest);
}

PageManifest::Entry& PageManifest::Add(QByteArray name, quint64 digest) {
    // At most half the slots are taken, so that a probe stays short.
    if ((m_entries.size() + 1) * 2 > m_slots.size()) {
        m_slots.assign(std::max<size_t>(1024, std::bit_ceil((m_entries.size() + 1) * 4)), 0);
        for (quint32 i = 0; i < m_entries.size(); ++i)
            Index(i);
    }
    // Entries are never removed, only marked not live, so each index in a slot stays valid. A
    // deque keeps references to entries valid while it grows.
    Entry& entry = m_entries.emplace_back();
    entry.name = std::move(name);
    Index(static_cast<quint32>(m_entries.size() - 1), digest);
    ++m_live;
    return entry;
}

PageManifest::~PageManifest() {
    if (m_storeFd >= 0)
        ::close(m_storeFd);
}

void PageManifest::Clear() {
    // Swapping with empty containers releases their memory, which clear() alone may keep.
    std::deque<Entry>().swap(m_entries);
    std::vector<quint64>().swap(m_slots);
    m_live = 0;
    m_dirty = false;
}

void PageManifest::Load(const QString& manifestPath, const QString& storeDirectory) {
    m_path = manifestPath;
    m_storeDirectory = storeDirectory;
    if (m_storeFd >= 0)
        ::close(m_storeFd);
    // The store directory is opened only to look up pages relative to it. On failure m_storeFd is
    // -1 and whole paths are used.
    m_storeFd = ::open(QFile::encodeName(storeDirectory).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    m_entries.clear();
    m_slots.clear();
    m_live = 0;
    m_dirty = false;
    QFile file(manifestPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith(kHeading))
        return;
    // The last line: "end " + entries + " " + digest of everything before it.
    const qsizetype endLine = bytes.lastIndexOf(QByteArray("\n" + kEnd));
    // The manifest must end in a newline and contain a "\nend " line. Anything else, such as a
    // file cut off mid-write, leaves the manifest empty.
    if (endLine < 0 || !bytes.endsWith('\n'))
        return;
    const QList<QByteArray> end = bytes.mid(endLine + 1 + kEnd.size()).trimmed().split(' ');
    bool countOk = false;
    bool digestOk = false;
    if (end.size() != 2)
        return;
    const qsizetype count = end[0].toLongLong(&countOk);
    const quint64 digest = end[1].toULongLong(&digestOk, 16);
    // The count must be non-negative and no larger than the file, which bounds the table sized
    // from it below.
    if (!countOk || !digestOk || count < 0 || count > bytes.size())
        return;
    // The digest runs over the heading and then line by line.
    quint64 chained = DigestOf(kHeading);

    // Whatever goes wrong below leaves the manifest empty.
    struct Reset {
        PageManifest& manifest;
        bool done = false;
        // Runs on every early return, so a manifest that fails any check below is used empty,
        // never half loaded.
        ~Reset() {
            if (!done) {
                manifest.m_entries.clear();
                manifest.m_slots.clear();
                manifest.m_live = 0;
            }
        }
    } reset{*this};
    // Sized so that count entries fill at most half the slots: count 1000 gives bit_ceil(2002) =
    // 2048.
    m_slots.assign(std::max<size_t>(1024, std::bit_ceil(static_cast<size_t>(count) * 2 + 2)), 0);
    qsizetype at = kHeading.size();
    // Every line up to and including the one whose newline sits at endLine, which is the last
    // before the end line. Each line's newline is found at the latest at endLine.
    while (at < endLine + 1) {
        const qsizetype lineEnd = bytes.indexOf('\n', at);
        const QByteArrayView line = QByteArrayView(bytes).sliced(at, lineEnd - at);
        // Chained over each whole line with its newline, seeded by the previous value, just as
        // Save computes it.
        chained = DigestOf(QByteArrayView(bytes).sliced(at, lineEnd + 1 - at), chained);
        at = lineEnd + 1;
        // inputs content size modified changed inode order path
        QByteArrayView fields[8];
        qsizetype from = 0;
        for (int i = 0; i < 7; ++i) {
            const qsizetype space = line.indexOf(' ', from);
            if (space < 0)
                return;
            fields[i] = line.sliced(from, space - from);
            from = space + 1;
        }
        // The path is the rest of the line, so it may itself contain spaces.
        fields[7] = line.sliced(from);
        // A field is read whole as one number, or the manifest is not used.
        const auto read = [](QByteArrayView field, auto& value, int base) {
            const char* end = field.data() + field.size();
            const auto [at, error] = std::from_chars(field.data(), end, value, base);
            return !field.isEmpty() && error == std::errc() && at == end;
        };
        // Each page once, and no more lines than the count says.
        if (fields[7].isEmpty() || static_cast<qsizetype>(m_entries.size()) == count)
            return;
        const quint64 nameDigest = KeyDigest(fields[7]);
        if (FindName(fields[7], nameDigest))
            return;
        Entry& entry = m_entries.emplace_back();
        if (!read(fields[0], entry.inputs, 16) || !read(fields[1], entry.content, 16) ||
            !read(fields[2], entry.size, 10) || !read(fields[3], entry.modified, 10) ||
            !read(fields[4], entry.changed, 10) || !read(fields[5], entry.inode, 10))
            return;
        // "-" stands for an empty order; otherwise the field is comma-separated item counters.
        if (fields[6] != "-") {
            QByteArrayView rest = fields[6];
            for (;;) {
                const qsizetype comma = rest.indexOf(',');
                qint64 counter = 0;
                if (!read(comma < 0 ? rest : rest.first(comma), counter, 10))
                    return;
                entry.order.push_back(counter);
                if (comma < 0)
                    break;
                rest = rest.sliced(comma + 1);
            }
        }
        entry.name = fields[7].toByteArray();
        Index(static_cast<quint32>(m_entries.size() - 1), nameDigest);
    }
    // Fewer lines than the count, or a digest mismatch, rejects everything read.
    if (static_cast<qsizetype>(m_entries.size()) != count || chained != digest)
        return;
    m_live = count;
    reset.done = true;
}

namespace {

// A page matches only when the file exists and its size, both times and inode all equal the
// recorded ones.
bool SameStamp(const std::optional<PageFileStamp>& stamp, qint64 size, qint64 modified, qint64 changed,
               quint64 inode) {
    return stamp && stamp->size == size && stamp->modified == modified && stamp->changed == changed &&
           stamp->inode == inode;
}

// The stamp of a file named in UTF-8 relative to directory (a whole path
// when it starts with a slash).
std::optional<PageFileStamp> StampOfName(int directory, const QByteArray& name) {
    struct stat info {};
    if (::fstatat(directory, name.constData(), &info, 0) != 0)
        return std::nullopt;
    return StampFrom(info);
}

} // namespace

void PageManifest::CheckFiles() {
    using Entries = decltype(m_entries);
    // Each live entry gets Fresh::Yes or Fresh::No from one stat of its file, which Matching then
    // uses instead of its own stat.
    const auto check = [this](Entries::iterator from, Entries::iterator to) {
        for (auto entry = from; entry != to; ++entry) {
            if (!entry->live)
                continue;
            // Keys are relative to the store directory, or whole paths (which
            // the lookup from its descriptor takes as they are).
            // (File names are UTF-8 here, as QFile::encodeName makes them.)
            const std::optional<PageFileStamp> stamp =
                m_storeFd >= 0 || entry->name.startsWith('/')
                    ? StampOfName(m_storeFd, entry->name)
                    : StampOf(AT_FDCWD, m_storeDirectory + QString::fromUtf8(entry->name));
            entry->fresh = SameStamp(stamp, entry->size, entry->modified, entry->changed, entry->inode)
                               ? Fresh::Yes
                               : Fresh::No;
        }
    };
    // A big store's pages are looked at from two threads, each taking half.
    constexpr size_t kPagesForTwoThreads = 4096;
    if (m_entries.size() < kPagesForTwoThreads) {
        check(m_entries.begin(), m_entries.end());
        return;
    }
    // Each thread writes only the entries of its own half, so the two share no entry. get() waits
    // for the second half and passes on any exception from it.
    const auto half = m_entries.begin() + static_cast<std::ptrdiff_t>(m_entries.size() / 2);
    std::future<void> second = std::async(std::launch::async, check, half, m_entries.end());
    check(m_entries.begin(), half);
    second.get();
}

PageManifest::Entry* PageManifest::Matching(const QString& pagePath) {
    Entry* found = Find(Key(pagePath));
    if (!found || !found->live)
        return nullptr;
    // A stamp found by CheckFiles is used as is; otherwise the file is looked up now.
    if (found->fresh != Fresh::Unknown)
        return found->fresh == Fresh::Yes ? found : nullptr;
    const std::optional<PageFileStamp> stamp = PageStamp(m_storeFd, m_storeDirectory, pagePath);
    return SameStamp(stamp, found->size, found->modified, found->changed, found->inode) ? found : nullptr;
}

bool PageManifest::Vouches(const QString& pagePath, quint64 inputs) {
    Entry* entry = Matching(pagePath);
    // An input digest of 0 marks an untracked page, which is never vouched for.
    if (!entry || inputs == 0 || entry->inputs != inputs)
        return false;
    // Seen pages survive Save after a completed run.
    entry->seen = true;
    return true;
}

// Answers whether the file on disk still has this content digest and size. Unlike Vouches, it does
// not mark the page seen.
bool PageManifest::Holds(const QString& pagePath, quint64 content, qint64 size) {
    const Entry* entry = Matching(pagePath);
    return entry && entry->content == content && entry->size == size;
}

const std::vector<qint64>& PageManifest::OrderOf(const QString& pagePath) const {
    static const std::vector<qint64> none;
    const Entry* found = Find(Key(pagePath));
    return found && found->live ? found->order : none;
}

void PageManifest::Record(const QString& pagePath, quint64 inputs, quint64 content,
                          const std::vector<qint64>* order) {
    Record(pagePath, inputs, content, order, PageStamp(m_storeFd, m_storeDirectory, pagePath));
}

void PageManifest::Record(const QString& pagePath, quint64 inputs, quint64 content,
                          const std::vector<qint64>* order, const std::optional<PageFileStamp>& stamp) {
    // The key is converted and digested once, for the look-up and the entry.
    const Utf8Key key(Key(pagePath));
    const quint64 digest = KeyDigest(key.View());
    Entry* entry = const_cast<Entry*>(FindName(key.View(), digest));
    // No file at the path (or not a regular one) takes the page out of the manifest.
    if (!stamp) {
        if (entry && entry->live) {
            entry->live = false;
            --m_live;
            m_dirty = true;
        }
        return;
    }
    if (!entry) {
        entry = &Add(key.View().toByteArray(), digest);
        m_dirty = true;
    } else if (!entry->live) {
        entry->live = true;
        ++m_live;
        m_dirty = true;
    }
    // The manifest is marked for saving only when some recorded value actually changed.
    m_dirty |= entry->inputs != inputs || entry->content != content || entry->size != stamp->size ||
               entry->modified != stamp->modified || entry->changed != stamp->changed ||
               entry->inode != stamp->inode || (order ? entry->order != *order : !entry->order.empty());
    entry->inputs = inputs;
    entry->content = content;
    entry->size = stamp->size;
    entry->modified = stamp->modified;
    entry->changed = stamp->changed;
    entry->inode = stamp->inode;
    // The cached freshness is dropped, so a later match stats the file again.
    entry->fresh = Fresh::Unknown;
    if (order)
        entry->order = *order;
    else
        entry->order.clear();
    entry->seen = true;
}

void PageManifest::Touch(const QString& pagePath) {
    if (Entry* found = Find(Key(pagePath)); found && found->live)
        found->seen = true;
}

// Does nothing when Load was never called.
void PageManifest::Save(bool completedRun) {
    if (m_path.isEmpty())
        return;
    // After a completed run, pages neither recorded, vouched for nor touched are dropped: their
    // pages are taken as gone from the store.
    if (completedRun) {
        for (Entry& entry : m_entries) {
            if (entry.live && !entry.seen) {
                entry.live = false;
                --m_live;
                m_dirty = true;
            }
        }
    }
    if (!m_dirty)
        return;
    // Written a block at a time through a file renamed into place at the
    // end: a big store's manifest is large, and the old one stays whole
    // until the new one is.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    quint64 chained = DigestOf(kHeading);
    QByteArray block = kHeading;
    block.reserve(1024 * 1024 + 4096);
    bool written = true;
    const auto flush = [&](bool always) {
        // Once a write fails, no further block is written, and the failure is kept for the commit
        // below.
        if ((always || block.size() >= 1024 * 1024) && written) {
            written = file.write(block) == block.size();
            block.resize(0); // keeps its room for the next block
        }
    };
    // Each line is put together in place: a big store has a line per page.
    for (const Entry& e : m_entries) {
        if (!e.live)
            continue;
        const qsizetype start = block.size();
        // Room for the longest line the entry can make: numbers of at most
        // 20 digits and a sign, and the name.
        block.resize(start + 8 * 22 + static_cast<qsizetype>(e.order.size()) * 22 + e.name.size());
        char* out = block.data() + start;
        char* const last = block.data() + block.size();
        const auto put = [&](auto value, int base, char after) {
            out = std::to_chars(out, last, value, base).ptr;
            *out++ = after;
        };
        put(e.inputs, 16, ' ');
        put(e.content, 16, ' ');
        put(e.size, 10, ' ');
        put(e.modified, 10, ' ');
        put(e.changed, 10, ' ');
        put(e.inode, 10, ' ');
        if (e.order.empty()) {
            *out++ = '-';
            *out++ = ' ';
        } else {
            for (size_t i = 0; i < e.order.size(); ++i)
                put(e.order[i], 10, i + 1 < e.order.size() ? ',' : ' ');
        }
        out = std::copy(e.name.cbegin(), e.name.cend(), out);
        *out++ = '\n';
        block.resize(out - block.constData());
        // Chained over the new line only, including its newline, so Load reproduces the same
        // value.
        chained = DigestOf(QByteArrayView(block).sliced(start), chained);
        flush(false);
    }
    // The end line carries the count of live entries, which is the number of lines written above.
    block += kEnd + QByteArray::number(m_live) + ' ' + Hex(chained) + '\n';
    flush(true);
    // A file that cannot be written leaves the old manifest, which only
    // makes the next run compare more.
    if (written && file.commit())
        m_dirty = false;
    else
        file.cancelWriting();
}

} // namespace storemill::generate
