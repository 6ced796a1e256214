#include "PageTemplate.h"

#include "TextConvert.h"

#include "shell/Text.h"

#include <QScopeGuard>
#include <QStringEncoder>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace storemill::generate {

namespace {

const QString kClearMarker = QStringLiteral("<!-- Clear Dot");
const QString kGreyMarker = QStringLiteral("<!-- Grey Dot");

struct DotKind {
    const QString& marker;
    qsizetype length;
    qsizetype height; // index of the three height digits
    qsizetype width;  // index of the three width digits
};
const DotKind kDotKinds[] = {{kClearMarker, 28, 16, 21}, {kGreyMarker, 27, 15, 20}};

bool ThreeDigits(QStringView text, qsizetype at) {
    for (qsizetype i = at; i < at + 3; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
    }
    return true;
}

enum class SegKind { Piece, Placeholder, TagText, Value };

struct Seg {
    QStringView view;
    SegKind kind = SegKind::Piece;
    int index = 0; // the piece index (Piece), the tag index (Placeholder) or the value's tag (Value)
};

// Could some occurrence of needle start before a boundary and end after it?
// A quick look at the two characters around the boundary rules out nearly
// every boundary; the rest are searched in a window around the boundary.
class Needle {
public:
    Needle(QString text, Qt::CaseSensitivity cs) : m_text(std::move(text)), m_cs(cs) {
        for (qsizetype k = 1; k < m_text.size(); ++k) {
            m_pairs.emplace_back(Fold(m_text[k - 1]), Fold(m_text[k]));
            // The plain letters whose fold starts a pair, for a quick no.
            const char16_t first = m_pairs.back().first.unicode();
            if (first < 128) {
                MarkAscii(first);
                if (m_cs == Qt::CaseInsensitive && first >= u'a' && first <= u'z')
                    MarkAscii(first - u'a' + u'A');
            }
        }
    }

    bool CrossesAny(const std::vector<Seg>& segs) const {
        const qsizetype length = m_text.size();
        if (length < 2)
            return false;
        qsizetype previous = -1; // the last non-empty segment seen
        for (qsizetype k = 0; k < static_cast<qsizetype>(segs.size()); ++k) {
            if (segs[k].view.isEmpty())
                continue;
            if (previous >= 0 && MayJoin(segs[previous].view.back(), segs[k].view.front()) &&
                CrossesBoundary(segs, previous, k))
                return true;
            previous = k;
        }
        return false;
    }

private:
    QChar Fold(QChar c) const { return m_cs == Qt::CaseInsensitive ? c.toCaseFolded() : c; }

    void MarkAscii(char16_t c) { m_asciiStarts[c / 64] |= std::uint64_t{1} << (c % 64); }

    bool MayJoin(QChar left, QChar right) const {
        const char16_t l = left.unicode();
        if (l < 128 && (m_asciiStarts[l / 64] & (std::uint64_t{1} << (l % 64))) == 0)
            return false;
        const QChar a = Fold(left);
        const QChar b = Fold(right);
        return std::any_of(m_pairs.begin(), m_pairs.end(),
                           [&](const std::pair<QChar, QChar>& p) { return p.first == a && p.second == b; });
    }

    bool CrossesBoundary(const std::vector<Seg>& segs, qsizetype leftSeg, qsizetype rightSeg) const {
        const qsizetype reach = m_text.size() - 1;
        QString left;
        for (qsizetype k = leftSeg; k >= 0 && left.size() < reach; --k) {
            const QStringView v = segs[k].view;
            const qsizetype take = std::min(v.size(), reach - left.size());
            left.prepend(v.right(take));
        }
        QString window = left;
        for (qsizetype k = rightSeg;
             k < static_cast<qsizetype>(segs.size()) && window.size() < left.size() + reach; ++k) {
            const QStringView v = segs[k].view;
            window += v.left(std::min(v.size(), left.size() + reach - window.size()));
        }
        for (qsizetype at = window.indexOf(m_text, 0, m_cs); at >= 0;
             at = window.indexOf(m_text, at + 1, m_cs)) {
            if (at < left.size() && at + m_text.size() > left.size())
                return true;
        }
        return false;
    }

    QString m_text;
    Qt::CaseSensitivity m_cs;
    std::vector<std::pair<QChar, QChar>> m_pairs;
    std::uint64_t m_asciiStarts[2] = {0, 0};
};

// The next occurrence of tag in text from `from`. Tags start with "<!" or
// "%%"; looking for their rarer second character first is much faster than a
// general search over a page of HTML.
qsizetype FindTag(QStringView text, QStringView tag, qsizetype from = 0) {
    if (tag.size() < 2 || (tag[1] != u'!' && tag[1] != u'%'))
        return text.indexOf(tag, from);
    const QChar second = tag[1];
    for (qsizetype at = text.indexOf(second, from + 1); at >= 0; at = text.indexOf(second, at + 1)) {
        if (text.mid(at - 1).startsWith(tag))
            return at - 1;
    }
    return -1;
}

bool MayHoldDotTag(QStringView text) {
    return FindTag(text, u"<!--") >= 0 && (text.contains(kClearMarker, Qt::CaseInsensitive) ||
                                           text.contains(kGreyMarker, Qt::CaseInsensitive));
}

QString ReplaceDots(const QString& page, const DotContext& dots) {
    // A store address holding a spacer tag would put that tag back into the
    // page with every image made for it, and the replacement would never
    // end. The images are made with a stand-in for the address that can
    // neither form a tag nor occur in the page, and get the address only
    // once both kinds of tag are done, so no inserted text is looked at again.
    std::optional<QString> base = dots.scriptServedBaseUrl;
    QString mark;
    if (base && MayHoldDotTag(*base)) {
        mark = AbsentMark(page);
        base = mark;
    }
    const QString cleared = ReplaceClearDotTags(page, dots.oneLevelDown, base);
    const QString done = ReplaceGreyDotTags(cleared, dots.oneLevelDown, base);
    return mark.isEmpty() ? done : shell::ReplaceText(done, mark, *dots.scriptServedBaseUrl);
}

// Which kinds of tag a value could hold at all: the skeletons' tags start
// with "<!" or "%%", and most values hold neither, so the later tags need
// not be looked for in them one by one. All in one pass over the value, as
// every value of every page is looked at.
struct ValueMarks {
    bool bang = true;      // holds "<!"
    bool percent = true;   // holds "%%"
    bool surrogate = true; // holds a UTF-16 surrogate
    bool wide = true;      // holds more than ASCII: more bytes than units in UTF-8
    // Where the first few "<!" and "%%" start, in order; every tag of a value
    // starts at one of them when they are all here (openings <= kOpenings).
    static constexpr int kOpenings = 6;
    int openings = kOpenings + 1;
    std::array<qsizetype, kOpenings> at{};
};

// narrow, when given, gets value.size() bytes: the value in UTF-8 when it
// turns out to be ASCII (not wide), which the page then copies as it is.
ValueMarks MarksOf(QStringView value, char* narrow = nullptr) {
    ValueMarks marks{false, false, false, false, 0, {}};
    const char16_t* units = value.utf16();
    const qsizetype size = value.size();
    const auto opening = [&](qsizetype at) {
        if (marks.openings < ValueMarks::kOpenings)
            marks.at[static_cast<size_t>(marks.openings)] = at;
        marks.openings = std::min(marks.openings + 1, ValueMarks::kOpenings + 1);
    };
    const auto look = [&](qsizetype at) {
        const char16_t c = units[at];
        if (c == u'!' && at > 0 && units[at - 1] == u'<') {
            marks.bang = true;
            opening(at - 1);
        } else if (c == u'%' && at > 0 && units[at - 1] == u'%') {
            marks.percent = true;
            opening(at - 1);
        }
        if (c >= 0x80)
            marks.wide = true;
        if (narrow)
            narrow[at] = static_cast<char>(c);
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen units at a time, packed into bytes: a unit beyond ASCII shows in
    // the wide test, so the bytes of a value that passes it are its UTF-8.
    const __m128i bang = _mm_set1_epi8('!');
    const __m128i percent = _mm_set1_epi8('%');
    const __m128i beyondAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    __m128i wide = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
        wide = _mm_or_si128(wide, _mm_and_si128(_mm_or_si128(low, high), beyondAscii));
        const __m128i bytes = _mm_packus_epi16(low, high);
        if (narrow)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(narrow + i), bytes);
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(bytes, bang), _mm_cmpeq_epi8(bytes, percent));
        for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(hits)); bits != 0; bits &= bits - 1)
            look(i + __builtin_ctz(bits));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(wide, _mm_setzero_si128())) != 0xFFFF)
        marks.wide = true;
#endif
    for (; i < size; ++i)
        look(i);
    // A surrogate is beyond ASCII: only a wide value is looked at again.
    marks.surrogate = marks.wide && HasSurrogate(value);
    return marks;
}

// Where tag, which starts with "<!" or "%%", occurs in the part of a value
// from its index base on, from `from` on; -1 when it does not.
qsizetype FindOpenedTag(const ValueMarks& marks, QStringView part, qsizetype base, QStringView tag,
                        qsizetype from) {
    for (int k = 0; k < marks.openings; ++k) {
        const qsizetype hit = marks.at[static_cast<size_t>(k)] - base;
        if (hit >= from && hit + tag.size() <= part.size() && part.sliced(hit).startsWith(tag))
            return hit;
    }
    return -1;
}

// Adds what a value holds to what others hold.
void Include(ValueMarks& all, const ValueMarks& one) {
    all.bang = all.bang || one.bang;
    all.percent = all.percent || one.percent;
    all.surrogate = all.surrogate || one.surrogate;
    all.wide = all.wide || one.wide;
}

// Whether a value with these marks could hold tag.
// How a tag opens: '<' for "<!", '%' for "%%", 0 for anything else.
char OpeningOf(QStringView tag) {
    return tag.startsWith(u"<!") ? '<' : tag.startsWith(u"%%") ? '%' : 0;
}

// Whether a value with these marks could hold a tag that opens so.
bool MayHold(const ValueMarks& marks, char opening) {
    return opening == '<' ? marks.bang : opening == '%' ? marks.percent : true;
}

} // namespace

struct PageTemplate::Searches {
    std::vector<Needle> tags;
    Needle clear{kClearMarker, Qt::CaseInsensitive};
    Needle grey{kGreyMarker, Qt::CaseInsensitive};
};

namespace {

// What a value holds, kept for the value last seen in each place on this
// thread: the navigation, the header and the trail of a listing's pages are
// the same strings page after page. The kept copy holds the string's data,
// so an equal address means an equal text.
struct KnownValue {
    QString value;
    ValueMarks marks;
    QByteArray narrow; // the value's bytes when it is ASCII, once asked for
};

} // namespace

struct PageTemplate::Assembly {
    std::vector<Seg> segs;
    std::vector<Seg> next;
    std::vector<ValueMarks> marks;  // of each tag's value
    std::vector<const char*> bytes; // each tag's value in UTF-8, where it is ASCII and asked for
    QByteArray narrow;              // the bytes of the ASCII values not kept from the last page
    std::shared_ptr<const DotPieces> cached;
    const DotPieces* dotPieces = nullptr; // none: the spacer tags are replaced in the whole page
};

namespace {

// Where the part of a value a segment shows starts in the whole value.
qsizetype OffsetInValue(const Seg& s, const std::vector<std::optional<QString>>& values) {
    return s.view.data() - values[static_cast<size_t>(s.index)]->constData();
}

// The marks of values[i], and with narrow its bytes when it is ASCII, from
// what is known of the values last seen or by a look at it. at: where the
// bytes of values not known go.
ValueMarks MarksOfValue(size_t i, const QString& value, bool narrow, char*& at, const char*& bytes) {
    thread_local std::vector<KnownValue> known;
    if (known.size() <= i)
        known.resize(i + 1);
    KnownValue& k = known[i];
    if (k.value.constData() == value.constData() && k.value.size() == value.size()) {
        if (narrow && !k.marks.wide) {
            if (k.narrow.size() != value.size()) {
                k.narrow.resize(value.size());
                MarksOf(value, k.narrow.data());
            }
            bytes = k.narrow.constData();
        }
        return k.marks;
    }
    k.value = value;
    k.narrow.clear();
    k.marks = MarksOf(value, narrow ? at : nullptr);
    if (narrow && !k.marks.wide) {
        bytes = at;
        at += value.size();
    }
    return k.marks;
}

} // namespace

PageTemplate::PageTemplate(QString text, QStringList tags)
    : m_text(std::move(text)), m_tags(std::move(tags)) {
    Prepare();
}

void PageTemplate::Prepare() {
    m_prepared = false;
    m_dotsInPieces = false;
    m_pieces.clear();
    // A tag inside another tag would be replaced inside that tag's text: only
    // the reference form follows that.
    for (qsizetype i = 0; i < m_tags.size(); ++i) {
        if (m_tags[i].isEmpty())
            return;
        for (qsizetype j = 0; j < m_tags.size(); ++j) {
            if (i != j && m_tags[i].contains(m_tags[j]))
                return;
        }
    }
    struct Hit {
        qsizetype start;
        qsizetype length;
        int tag;
    };
    std::vector<Hit> hits;
    for (qsizetype i = 0; i < m_tags.size(); ++i) {
        const QString& tag = m_tags[i];
        for (qsizetype at = m_text.indexOf(tag); at >= 0; at = m_text.indexOf(tag, at + tag.size()))
            hits.push_back({at, tag.size(), static_cast<int>(i)});
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.start < b.start; });
    qsizetype position = 0;
    for (const Hit& hit : hits) {
        if (hit.start < position) { // two tags overlap in the skeleton
            m_pieces.clear();
            return;
        }
        m_pieces.push_back({position, hit.start - position, -1});
        m_pieces.push_back({hit.start, hit.length, hit.tag});
        position = hit.start + hit.length;
    }
    m_pieces.push_back({position, m_text.size() - position, -1});
    auto searches = std::make_shared<Searches>();
    for (const QString& tag : m_tags)
        searches->tags.emplace_back(tag, Qt::CaseSensitive);
    m_searches = std::move(searches);
    m_tagOpenings.clear();
    for (const QString& tag : m_tags)
        m_tagOpenings.push_back(OpeningOf(tag));
    m_prepared = true;

    // The spacer tags can be replaced piece by piece when each lies whole and
    // well-formed inside one piece of skeleton text, none overlaps another,
    // and no tag text holds one.
    for (const QString& tag : m_tags) {
        if (MayHoldDotTag(tag))
            return;
    }
    for (const Piece& piece : m_pieces) {
        if (piece.tag >= 0)
            continue;
        const QStringView text = QStringView(m_text).mid(piece.start, piece.length);
        std::vector<std::pair<qsizetype, qsizetype>> spans;
        for (const DotKind& kind : kDotKinds) {
            for (qsizetype at = text.indexOf(kind.marker, 0, Qt::CaseInsensitive); at >= 0;
                 at = text.indexOf(kind.marker, at + 1, Qt::CaseInsensitive)) {
                if (at + kind.length > text.size() || !ThreeDigits(text, at + kind.height) ||
                    !ThreeDigits(text, at + kind.width))
                    return;
                spans.emplace_back(at, at + kind.length);
            }
        }
        std::sort(spans.begin(), spans.end());
        for (size_t k = 1; k < spans.size(); ++k) {
            if (spans[k].first < spans[k - 1].second)
                return;
        }
    }
    m_dotsInPieces = true;
}

std::shared_ptr<const PageTemplate::DotPieces>
PageTemplate::DotProcessedPieces(const DotContext& dots) const {
    if (!m_dotsInPieces)
        return nullptr;
    {
        const std::lock_guard lock(m_dotCache.lock);
        if (m_dotCache.pieces && m_dotCache.pieces->context == dots)
            return m_dotCache.pieces;
    }
    auto cache = std::make_shared<DotPieces>(DotPieces{dots, {}});
    cache->pieces.reserve(m_pieces.size());
    cache->utf8.reserve(m_pieces.size());
    for (const Piece& piece : m_pieces) {
        cache->pieces.push_back(piece.tag >= 0 ? QString()
                                               : ReplaceDots(m_text.mid(piece.start, piece.length), dots));
        cache->utf8.push_back(cache->pieces.back().toUtf8());
        cache->surrogates = cache->surrogates || HasSurrogate(cache->pieces.back());
    }
    const std::lock_guard lock(m_dotCache.lock);
    m_dotCache.pieces = cache;
    return cache;
}

QString PageTemplate::FillReference(const std::vector<std::optional<QString>>& values,
                                    const DotContext& dots) const {
    QString page = m_text;
    for (qsizetype i = 0; i < m_tags.size() && i < static_cast<qsizetype>(values.size()); ++i) {
        if (values[static_cast<size_t>(i)])
            page = shell::ReplaceText(page, m_tags[i], *values[static_cast<size_t>(i)]);
    }
    return ReplaceDots(page, dots);
}

bool PageTemplate::Assemble(const std::vector<std::optional<QString>>& values, const DotContext& dots,
                            bool narrow, Assembly& assembly) const {
    if (!m_prepared || static_cast<qsizetype>(values.size()) != m_tags.size())
        return false;

    std::vector<Seg>& segs = assembly.segs;
    segs.clear();
    segs.reserve(m_pieces.size() + 8);
    for (size_t k = 0; k < m_pieces.size(); ++k) {
        const Piece& piece = m_pieces[k];
        const QStringView view = QStringView(m_text).mid(piece.start, piece.length);
        if (piece.tag < 0)
            segs.push_back({view, SegKind::Piece, static_cast<int>(k)});
        else
            segs.push_back({view, SegKind::Placeholder, piece.tag});
    }

    std::vector<Seg>& next = assembly.next;
    next.reserve(segs.size() + 8);
    std::vector<ValueMarks>& marks = assembly.marks;
    marks.assign(values.size(), ValueMarks());
    assembly.bytes.assign(values.size(), nullptr);
    char* narrowAt = nullptr;
    if (narrow) {
        size_t room = 0;
        for (const std::optional<QString>& value : values)
            room += value ? static_cast<size_t>(value->size()) : 0;
        assembly.narrow.resize(static_cast<qsizetype>(room)); // its bytes are written before they are read
        narrowAt = assembly.narrow.data();
    }
    ValueMarks inserted{false, false, false, false}; // what any value put in so far holds
    for (qsizetype i = 0; i < m_tags.size(); ++i) {
        const std::optional<QString>& value = values[static_cast<size_t>(i)];
        if (!value) {
            for (Seg& s : segs) {
                if (s.kind == SegKind::Placeholder && s.index == i)
                    s.kind = SegKind::TagText;
            }
            continue;
        }
        const QString& tag = m_tags[i];
        if (m_searches->tags[static_cast<size_t>(i)].CrossesAny(segs))
            return false;
        const int self = static_cast<int>(i);
        marks[static_cast<size_t>(i)] = MarksOfValue(static_cast<size_t>(i), *value, narrow, narrowAt,
                                                     assembly.bytes[static_cast<size_t>(i)]);
        // Mostly no value put in so far can hold this tag: its places take
        // its value where they stand.
        if (!MayHold(inserted, m_tagOpenings[static_cast<size_t>(i)])) {
            for (Seg& s : segs) {
                if (s.kind == SegKind::Placeholder && s.index == i)
                    s = {*value, SegKind::Value, self};
            }
            Include(inserted, marks[static_cast<size_t>(i)]);
            continue;
        }
        next.clear();
        for (const Seg& s : segs) {
            if (s.kind == SegKind::Placeholder && s.index == i) {
                next.push_back({*value, SegKind::Value, self});
                continue;
            }
            if (s.kind != SegKind::Value ||
                !MayHold(marks[static_cast<size_t>(s.index)], m_tagOpenings[static_cast<size_t>(i)])) {
                next.push_back(s);
                continue;
            }
            // A value put in by an earlier tag may carry this tag itself: it
            // starts where the value opens a tag, when those are all known.
            const ValueMarks& held = marks[static_cast<size_t>(s.index)];
            const qsizetype base = OffsetInValue(s, values);
            const bool opened =
                held.openings <= ValueMarks::kOpenings && m_tagOpenings[static_cast<size_t>(i)] != 0;
            const auto find = [&](qsizetype from) {
                return opened ? FindOpenedTag(held, s.view, base, tag, from) : FindTag(s.view, tag, from);
            };
            qsizetype from = 0;
            for (qsizetype hit = find(0); hit >= 0; hit = find(from)) {
                next.push_back({s.view.mid(from, hit - from), SegKind::Value, s.index});
                next.push_back({*value, SegKind::Value, self});
                from = hit + tag.size();
            }
            next.push_back({s.view.mid(from), SegKind::Value, s.index});
        }
        segs.swap(next);
        Include(inserted, marks[static_cast<size_t>(i)]);
    }

    assembly.cached = DotProcessedPieces(dots);
    assembly.dotPieces = assembly.cached.get();
    if (assembly.dotPieces) {
        for (const Seg& s : segs) {
            if (s.kind == SegKind::Value && marks[static_cast<size_t>(s.index)].bang &&
                MayHoldDotTag(s.view)) {
                assembly.dotPieces = nullptr;
                break;
            }
        }
    }
    if (assembly.dotPieces && (m_searches->clear.CrossesAny(segs) || m_searches->grey.CrossesAny(segs)))
        assembly.dotPieces = nullptr;
    return true;
}

QString PageTemplate::Fill(const std::vector<std::optional<QString>>& values, const DotContext& dots) const {
    Assembly assembly;
    if (!Assemble(values, dots, /*narrow=*/false, assembly))
        return FillReference(values, dots);
    return Joined(assembly, dots);
}

QString PageTemplate::Joined(const Assembly& assembly, const DotContext& dots) {
    const DotPieces* dotPieces = assembly.dotPieces;
    qsizetype total = 0;
    for (const Seg& s : assembly.segs)
        total += s.kind == SegKind::Piece && dotPieces
                     ? dotPieces->pieces[static_cast<size_t>(s.index)].size()
                     : s.view.size();
    QString page;
    page.reserve(total);
    for (const Seg& s : assembly.segs) {
        if (s.kind == SegKind::Piece && dotPieces)
            page += dotPieces->pieces[static_cast<size_t>(s.index)];
        else
            page += s.view;
    }
    return dotPieces ? page : ReplaceDots(page, dots);
}

QByteArray PageTemplate::FillUtf8(const std::vector<std::optional<QString>>& values,
                                  const DotContext& dots) const {
    // Pages are filled one after another on a few threads: each keeps its
    // room for them.
    thread_local Assembly assembly;
    const auto letGo = qScopeGuard([] { assembly.cached.reset(); });
    if (!Assemble(values, dots, /*narrow=*/true, assembly))
        return FillReference(values, dots).toUtf8();
    // A surrogate at the edge of a piece would be converted differently
    // alone than in the whole page: such pages are converted whole.
    const DotPieces* dotPieces = assembly.dotPieces;
    bool surrogates = !dotPieces || dotPieces->surrogates;
    for (size_t k = 0; k < assembly.segs.size() && !surrogates; ++k) {
        const Seg& s = assembly.segs[k];
        if (s.kind == SegKind::Value)
            surrogates = assembly.marks[static_cast<size_t>(s.index)].surrogate;
        else if (s.kind != SegKind::Piece)
            surrogates = HasSurrogate(s.view);
    }
    if (surrogates)
        return Joined(assembly, dots).toUtf8();

    qsizetype bound = 0; // a UTF-16 unit takes at most three bytes, one when it is ASCII
    for (const Seg& s : assembly.segs) {
        if (s.kind == SegKind::Piece)
            bound += dotPieces->utf8[static_cast<size_t>(s.index)].size();
        else if (s.kind == SegKind::Value && !assembly.marks[static_cast<size_t>(s.index)].wide)
            bound += s.view.size();
        else
            bound += s.view.size() * 3;
    }
    // Two bytes more for the line end a page file gets when it is written,
    // so that putting it on does not move the whole page.
    QByteArray page;
    page.reserve(bound + 2);
    page.resize(bound);
    char* out = page.data();
    QStringEncoder encoder(QStringEncoder::Utf8);
    for (const Seg& s : assembly.segs) {
        if (s.kind == SegKind::Piece) {
            const QByteArray& piece = dotPieces->utf8[static_cast<size_t>(s.index)];
            std::memcpy(out, piece.constData(), static_cast<size_t>(piece.size()));
            out += piece.size();
        } else if (const char* bytes =
                       s.kind == SegKind::Value ? assembly.bytes[static_cast<size_t>(s.index)] : nullptr) {
            // A part of an ASCII value: its bytes, from where it lies in the value.
            std::memcpy(out, bytes + OffsetInValue(s, values), static_cast<size_t>(s.view.size()));
            out += s.view.size();
        } else {
            out = encoder.appendToBuffer(out, s.view);
        }
    }
    page.truncate(out - page.constData());
    return page;
}

} // namespace storemill::generate
