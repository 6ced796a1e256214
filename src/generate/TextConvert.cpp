#include "TextConvert.h"

#include "shell/Events.h"
#include "shell/Log.h"
#include "shell/Text.h"

#include <QStringView>

#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace storemill::generate {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kHtmlOpen = QStringLiteral("<HTML>");
const QString kHtmlClose = QStringLiteral("</HTML>");

// Long texts can hold thousands of addresses; keep the progress window alive
// without paying for an event round on every link.
constexpr int kLinksPerEventPump = 256;

void CountLinkAndMaybePump(int& links) {
    if (++links % kLinksPerEventPump == 0)
        shell::PumpEvents();
}

// Looked at for every character of an address: a plain loop over the few
// characters of the set, not a general search.
bool IsOneOf(QChar c, QStringView set) {
    for (const QChar member : set) {
        if (member == c)
            return true;
    }
    return false;
}

// The next occurrence of piece in s from `from`; piece starts with "<",
// which plain text holds only in the tags earlier passes put in.
qsizetype IndexOfTag(const QString& s, QStringView piece, qsizetype from) {
    const QStringView text(s);
    for (qsizetype at = text.indexOf(u'<', from); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (text.sliced(at).startsWith(piece))
            return at;
    }
    return -1;
}

// The double quote as the escaped text holds it.
constexpr QStringView kQuote = u"&quot;";

// Where an address ends: the first blank, tab, "<" (a tag, such as the "<BR>"
// of a line break) or line break at or after from. Letters and digits, the
// bulk of an address, are past all of those with one comparison.
qsizetype AddressEnd(const QString& s, qsizetype from) {
    const char16_t* units = QStringView(s).utf16();
    qsizetype end = from;
    for (; end < s.size(); ++end) {
        const char16_t c = units[end];
        if (c > u'<')
            continue;
        if (c == u' ' || c == u'\t' || c == u'<' || c == u'\r' || c == u'\n')
            break;
    }
    return end;
}

// The end of an address from start to end without the marks of the sentence
// that follow it: full stops, commas, closing brackets and quotes, however
// many. A closing bracket that closes one opened inside a web address (as in
// a wiki page name) belongs to it.
qsizetype WithoutClosingMarks(const QString& s, qsizetype start, qsizetype end, bool web) {
    while (end > start) {
        const QStringView address = QStringView(s).mid(start, end - start);
        if (address.endsWith(kQuote)) {
            end -= kQuote.size();
        } else if (s[end - 1] == u')') {
            if (web && address.count(u'(') >= address.count(u')'))
                break;
            --end;
        } else if (IsOneOf(s[end - 1], u".!?',")) {
            --end;
        } else {
            break;
        }
    }
    return end;
}

// The start of an e-mail address without the opening quotes, brackets or
// dash before it.
qsizetype WithoutOpeningMarks(const QString& s, qsizetype start, qsizetype end) {
    while (start < end) {
        if (QStringView(s).mid(start, end - start).startsWith(kQuote))
            start += kQuote.size();
        else if (IsOneOf(s[start], u"'(-"))
            ++start;
        else
            break;
    }
    return start;
}

QString TrimBlanks(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.mid(first, last - first);
}

// Puts "<BR>" before every line break, CR LF or a line feed alone (catalogs
// filled by other tools have those).
QString MarkLineBreaks(const QString& s) {
    qsizetype lineFeed = s.indexOf(u'\n');
    if (lineFeed < 0)
        return s;
    QString out;
    out.reserve(s.size() + s.size() / 8);
    qsizetype copied = 0;
    for (; lineFeed >= 0; lineFeed = s.indexOf(u'\n', lineFeed + 1)) {
        // The mark goes before the CR of a CR LF.
        const qsizetype lineBreak = lineFeed > 0 && s[lineFeed - 1] == u'\r' ? lineFeed - 1 : lineFeed;
        out += QStringView(s).mid(copied, lineBreak - copied);
        out += u"<BR>";
        copied = lineBreak;
    }
    out += QStringView(s).mid(copied);
    return out;
}

// Links every e-mail address around an "@". Built in one pass into a new
// string: the part of s before `copied` is already in the result, which then
// ends with the ">" of the link last inserted, so a scan to the left never
// needs to go further back than `copied`.
QString LinkEmailAddresses(const QString& s) {
    qsizetype at = s.indexOf(u'@');
    if (at < 0)
        return s;
    QString out;
    out.reserve(s.size() + 64);
    qsizetype copied = 0;
    int links = 0;
    while (at >= 0) {
        qsizetype start = at;
        while (start > copied && !IsOneOf(s[start - 1], u" \t>\n"))
            --start;
        const qsizetype wordEnd = AddressEnd(s, at + 1);
        // An "@" in a web address (https://host/@ann) is the web link's.
        if (QStringView(s).mid(start, at - start).contains(u"://")) {
            at = s.indexOf(u'@', wordEnd);
            continue;
        }
        const qsizetype end = WithoutClosingMarks(s, at + 1, wordEnd, false);
        start = WithoutOpeningMarks(s, start, at);
        if (start == at || end == at + 1) {
            at = s.indexOf(u'@', end);
            continue;
        }
        const QStringView address = QStringView(s).mid(start, end - start);
        out += QStringView(s).mid(copied, start - copied);
        out += u"<a href=\"mailto:";
        out += address;
        out += u"\">";
        out += address;
        out += u"</a>";
        copied = end;
        CountLinkAndMaybePump(links);
        at = s.indexOf(u'@', end);
    }
    out += QStringView(s).mid(copied);
    return out;
}

// The links an earlier pass made in s, each from its "<a " to after its "</a>".
// Plain text has its "<" escaped, so every such tag is one of them.
std::vector<std::pair<qsizetype, qsizetype>> LinksIn(const QString& s) {
    std::vector<std::pair<qsizetype, qsizetype>> links;
    qsizetype open = IndexOfTag(s, u"<a href=\"", 0);
    while (open >= 0) {
        const qsizetype close = IndexOfTag(s, u"</a>", open);
        if (close < 0)
            break;
        links.emplace_back(open, close + 4);
        open = IndexOfTag(s, u"<a href=\"", close + 4);
    }
    return links;
}

// indexOf(scheme, from, cs) for a scheme ending in "://": the ':' is looked
// for first, a single character, and only then the letters before it and
// the slashes after it, which is much faster over a long text.
qsizetype IndexOfScheme(const QString& s, const QString& scheme, qsizetype from, Qt::CaseSensitivity cs) {
    const qsizetype letters = scheme.size() - 3;
    const QStringView text(s);
    for (qsizetype colon = text.indexOf(u':', from + letters); colon >= 0;
         colon = text.indexOf(u':', colon + 1)) {
        if (text.mid(colon + 1, 2) == u"//" &&
            text.mid(colon - letters, letters).compare(QStringView(scheme).first(letters), cs) == 0)
            return colon - letters;
    }
    return -1;
}

// Links every address starting with scheme that is not already part of a
// link. The first occurrence must match the scheme's letter case exactly;
// after it, any letter case is taken.
QString LinkWebAddresses(const QString& s, const QString& scheme) {
    qsizetype from = IndexOfScheme(s, scheme, 0, Qt::CaseSensitive);
    if (from < 0)
        return s;
    const std::vector<std::pair<qsizetype, qsizetype>> earlier = LinksIn(s);
    size_t next = 0; // the first earlier link that does not end before from
    QString out;
    out.reserve(s.size() + 64);
    qsizetype copied = 0;
    int links = 0;
    while (from >= 0) {
        while (next < earlier.size() && earlier[next].second <= from)
            ++next;
        if (next < earlier.size() && earlier[next].first <= from) {
            from = IndexOfScheme(s, scheme, earlier[next].second, Qt::CaseInsensitive);
            continue;
        }
        const qsizetype end = WithoutClosingMarks(s, from, AddressEnd(s, from + 1), true);
        const QStringView address = QStringView(s).mid(from, end - from);
        out += QStringView(s).mid(copied, from - copied);
        out += u"<a href=\"";
        out += address;
        out += u"\" Target=\"_blank\">";
        out += address;
        out += u"</a>";
        copied = end;
        CountLinkAndMaybePump(links);
        from = IndexOfScheme(s, scheme, end, Qt::CaseInsensitive);
    }
    out += QStringView(s).mid(copied);
    return out;
}

// One part of a catalog text outside "<HTML>" ... "</HTML>". The blanks put
// around it guarantee that every address scan meets a boundary inside the text.
QString ConvertPlainSegment(QStringView segment) {
    QString s;
    s.reserve(segment.size() + 4);
    s += u"  ";
    s += segment;
    s += u"  ";
    s = MarkLineBreaks(HtmlEncode(s));
    s = LinkEmailAddresses(s);
    s = LinkWebAddresses(s, QStringLiteral("http://"));
    s = LinkWebAddresses(s, QStringLiteral("https://"));
    s = LinkWebAddresses(s, QStringLiteral("ftp://"));
    return s;
}

QString RemoveHtmlMarkers(const QString& text) {
    const QString withoutOpen = shell::ReplaceTextNoCase(text, QStringLiteral("<html>"), QString());
    return shell::ReplaceTextNoCase(withoutOpen, QStringLiteral("</html>"), QString());
}

struct DotTag {
    QString marker;   // the text that starts a tag, matched in any letter case
    qsizetype length; // characters of a whole tag
    qsizetype height; // index of the three height digits within the tag
    qsizetype width;  // index of the three width digits within the tag
    QString image;    // the spacer graphic in images/
    QString error;    // the log line for a malformed tag
};

// The value of three decimal digits at index within tag, or -1.
int ThreeDigits(const QString& tag, qsizetype index) {
    int value = 0;
    for (qsizetype i = index; i < index + 3; ++i) {
        const QChar c = tag[i];
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

QString ReplaceDotTags(QString page, bool oneLevelDown, const std::optional<QString>& scriptServedBaseUrl,
                       const DotTag& kind) {
    const QString realPrefix =
        scriptServedBaseUrl ? *scriptServedBaseUrl : (oneLevelDown ? QStringLiteral("../") : QString());
    // An address that itself holds a tag would be found again in every image
    // made from it: the images take a stand-in, and the address goes in last.
    const bool standIn = realPrefix.contains(kind.marker, Qt::CaseInsensitive);
    const QString prefix = standIn ? AbsentMark(page) : realPrefix;
    qsizetype at = page.indexOf(kind.marker, 0, Qt::CaseInsensitive);
    const auto done = [&](QString result) {
        return standIn ? shell::ReplaceText(result, prefix, realPrefix) : result;
    };
    while (at >= 0) {
        if (page.size() - at < kind.length) {
            shell::WriteLog(kind.error, shell::LogLevel::ErrorsOnly);
            return done(page);
        }
        const QString tag = page.mid(at, kind.length);
        const int height = ThreeDigits(tag, kind.height);
        const int width = height < 0 ? -1 : ThreeDigits(tag, kind.width);
        if (height < 0 || width < 0) {
            shell::WriteLog(kind.error, shell::LogLevel::ErrorsOnly);
            return done(page);
        }
        const QString image = QStringLiteral("<IMG SRC=\"") + prefix + QStringLiteral("images/") +
                              kind.image + QStringLiteral("\" Height=\"") + QString::number(height) +
                              QStringLiteral("\" Width=\"") + QString::number(width) +
                              QStringLiteral("\" alt=\"\">");
        // Every copy of this very tag goes in one step; the image now stands
        // where the tag was, so the search goes on after it.
        page = shell::ReplaceText(page, tag, image);
        at = page.indexOf(kind.marker, at + image.size(), Qt::CaseInsensitive);
    }
    return done(page);
}

} // namespace

// Whether text holds a UTF-16 surrogate, paired or not; written to run
// without a branch per character, as it looks at every value of every page.
bool HasSurrogate(QStringView text) {
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    __m128i any = _mm_setzero_si128();
    for (; i + 8 <= size; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        any = _mm_or_si128(any, _mm_cmpeq_epi16(_mm_and_si128(eight, mask), surrogate));
    }
    if (_mm_movemask_epi8(any) != 0)
        return true;
#endif
    for (; i < size; ++i) {
        if ((units[i] & 0xF800) == 0xD800)
            return true;
    }
    return false;
}

QString AbsentMark(const QString& page) {
    QString mark(1, QChar(0xE000));
    while (page.contains(mark))
        mark += QChar(0xE000);
    return mark;
}

QString HtmlEncode(const QString& text) {
    // One pass; most catalog texts hold none of the four and are kept as they are.
    // The four are below every letter and digit but the first ten, so most
    // characters are past them with one comparison.
    const auto special = [](char16_t c) {
        return c <= u'>' && (c == u'&' || c == u'<' || c == u'>' || c == u'"');
    };
    const char16_t* units = QStringView(text).utf16();
    qsizetype first = 0;
    while (first < text.size() && !special(units[first]))
        ++first;
    if (first == text.size())
        return text;
    QString s;
    s.reserve(text.size() + 16);
    s.append(QStringView(text).first(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        switch (units[i]) {
        case u'&':
            s += u"&amp;";
            break;
        case u'<':
            s += u"&lt;";
            break;
        case u'>':
            s += u"&gt;";
            break;
        case u'"':
            s += u"&quot;";
            break;
        default:
            s += QChar(units[i]);
        }
    }
    return s;
}

QString TextToHtml(const QString& text) {
    if (text.isEmpty())
        return QString();
    QString result;
    result.reserve(text.size() + text.size() / 4 + 16);
    qsizetype plainFrom = 0;
    // Most texts hold no "<" at all, and so no raw part.
    qsizetype open = text.contains(u'<') ? text.indexOf(kHtmlOpen, 0, Qt::CaseInsensitive) : -1;
    const bool hasRawPart = open >= 0;
    while (open >= 0) {
        const qsizetype close = text.indexOf(kHtmlClose, open + kHtmlOpen.size(), Qt::CaseInsensitive);
        if (close < 0)
            return RemoveHtmlMarkers(text);
        const qsizetype rawEnd = close + kHtmlClose.size();
        result += kCrLf;
        result += TrimBlanks(ConvertPlainSegment(QStringView(text).mid(plainFrom, open - plainFrom)));
        result += kCrLf;
        result += TrimBlanks(text.mid(open, rawEnd - open));
        shell::PumpEvents();
        plainFrom = rawEnd;
        open = text.indexOf(kHtmlOpen, plainFrom, Qt::CaseInsensitive);
    }
    result += kCrLf;
    result += TrimBlanks(ConvertPlainSegment(QStringView(text).mid(plainFrom)));
    // Converted plain text has its "<" escaped, so only raw parts can hold markers.
    return hasRawPart ? RemoveHtmlMarkers(result) : result;
}

QString ReplaceClearDotTags(const QString& page, bool oneLevelDown,
                            const std::optional<QString>& scriptServedBaseUrl) {
    static const DotTag kClearDot{
        QStringLiteral("<!-- Clear Dot"),
        28,
        16,
        21,
        QStringLiteral("stml_cleardot.gif"),
        QStringLiteral("Error in template clear dot tag, please check your template files..."),
    };
    return ReplaceDotTags(page, oneLevelDown, scriptServedBaseUrl, kClearDot);
}

QString ReplaceGreyDotTags(const QString& page, bool oneLevelDown,
                           const std::optional<QString>& scriptServedBaseUrl) {
    static const DotTag kGreyDot{
        QStringLiteral("<!-- Grey Dot"),
        27,
        15,
        20,
        QStringLiteral("stml_greydot.gif"),
        QStringLiteral("Error in template grey dot tag, please check your template files..."),
    };
    return ReplaceDotTags(page, oneLevelDown, scriptServedBaseUrl, kGreyDot);
}

} // namespace storemill::generate
