#include "RemoteDate.h"

#include <QLocale>

#include <array>
#include <cstdlib>
#include <cstring>

namespace storemill::publish {

namespace {

constexpr std::array<const char*, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                 "jul", "aug", "sep", "oct", "nov", "dec"};
// Days per month, February with its leap day: a year-less date may be February 29.
constexpr std::array<int, 12> kMaxDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The value of the digits of text, or -1 when any character is not a digit.
int Digits(QStringView text) {
    if (text.isEmpty())
        return -1;
    int value = 0;
    for (QChar c : text) {
        if (!IsDigit(c))
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// 1..12 for an English month abbreviation in any case, else 0.
int MonthNumber(QStringView text) {
    if (text.size() != 3)
        return 0;
    // ASCII letters are lowered by hand, as every line of a listing has its
    // month looked up; other text takes the full case folding.
    char lower[3];
    bool ascii = true;
    for (int i = 0; i < 3; ++i) {
        const char16_t c = text[i].unicode();
        ascii = ascii && c < 0x80;
        lower[i] = static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
    }
    if (ascii) {
        for (std::size_t i = 0; i < kMonths.size(); ++i) {
            if (std::memcmp(lower, kMonths[i], 3) == 0)
                return static_cast<int>(i) + 1;
        }
        return 0;
    }
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (text.compare(QLatin1StringView(kMonths[i]), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

struct UnixDate {
    int month = 0;
    int day = 0;
    int year = 0; // 0: no year shown, the time is
    int hour = 0;
    int minute = 0;
};

// "h:mm" or "hh:mm".
bool ReadClock(QStringView text, int& hour, int& minute) {
    const qsizetype colon = text.indexOf(u':');
    if (colon < 1 || colon > 2 || text.size() - colon != 3)
        return false;
    hour = Digits(text.left(colon));
    minute = Digits(text.mid(colon + 1));
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

// The words of text between spaces; false when there are not exactly three.
bool ThreeWords(QStringView text, std::array<QStringView, 3>& words) {
    int count = 0;
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] == u' ') {
            ++at;
            continue;
        }
        qsizetype end = at;
        while (end < text.size() && text[end] != u' ')
            ++end;
        if (count == 3)
            return false;
        words[static_cast<size_t>(count++)] = text.sliced(at, end - at);
        at = end;
    }
    return count == 3;
}

// Month, day and a time or a year, separated by spaces, with blanks of any
// kind around them.
std::optional<UnixDate> ReadUnixDate(QStringView text) {
    std::array<QStringView, 3> words;
    if (!ThreeWords(text.trimmed(), words))
        return std::nullopt;
    UnixDate d;
    d.month = MonthNumber(words[0]);
    d.day = words[1].size() <= 2 ? Digits(words[1]) : -1;
    if (d.month == 0 || d.day < 1 || d.day > kMaxDays[static_cast<std::size_t>(d.month - 1)])
        return std::nullopt;
    if (words[2].contains(u':')) {
        if (!ReadClock(words[2], d.hour, d.minute))
            return std::nullopt;
        return d;
    }
    if (words[2].size() != 4)
        return std::nullopt;
    d.year = Digits(words[2]);
    if (d.year < 1000 || !QDate(d.year, d.month, d.day).isValid())
        return std::nullopt;
    return d;
}

struct DosDateTime {
    int month = 0;
    int day = 0;
    int year = 0; // two digits
    int hour = 0; // 0..23
    int minute = 0;
};

std::optional<DosDateTime> ReadDosDate(QStringView text) {
    if (text.size() != 8 || text[2] != u'-' || text[5] != u'-')
        return std::nullopt;
    DosDateTime d;
    d.month = Digits(text.mid(0, 2));
    d.day = Digits(text.mid(3, 2));
    d.year = Digits(text.mid(6, 2));
    if (d.month < 1 || d.month > 12 || d.year < 0 || d.day < 1 ||
        d.day > kMaxDays[static_cast<std::size_t>(d.month - 1)])
        return std::nullopt;
    return d;
}

std::optional<DosDateTime> ReadDosDateTime(QStringView text) {
    if (text.size() != 17 || text[8] != u' ' || text[9] != u' ' || text[12] != u':')
        return std::nullopt;
    std::optional<DosDateTime> d = ReadDosDate(text.left(8));
    if (!d)
        return std::nullopt;
    const int hour = Digits(text.mid(10, 2));
    d->minute = Digits(text.mid(13, 2));
    const QStringView half = text.mid(15, 2);
    const bool am = half.compare(u"AM", Qt::CaseInsensitive) == 0;
    const bool pm = half.compare(u"PM", Qt::CaseInsensitive) == 0;
    if (hour < 1 || hour > 12 || d->minute < 0 || d->minute > 59 || (!am && !pm))
        return std::nullopt;
    // 12 o'clock belongs to the half it names: 12:05AM is just after midnight.
    d->hour = (hour % 12) + (pm ? 12 : 0);
    return d;
}

QDateTime WallClock(const QDate& date, int hour, int minute) {
    return QDateTime(date, QTime(hour, minute), Qt::UTC);
}

QDateTime WallClockOf(const QDateTime& when) {
    return QDateTime(when.date(), when.time(), Qt::UTC);
}

} // namespace

bool IsUnixDateColumn(QStringView text) {
    if (text.size() != 12 || text[3] != u' ' || text[6] != u' ' || MonthNumber(text.left(3)) == 0)
        return false;
    // Day: two digits, or one right-aligned.
    if (!IsDigit(text[5]) || !(IsDigit(text[4]) || text[4] == u' '))
        return false;
    // Then "hh:mm", " h:mm" or " yyyy".
    const QStringView last = text.mid(7);
    const bool clock = (IsDigit(last[0]) || last[0] == u' ') && IsDigit(last[1]) && last[2] == u':' &&
                       IsDigit(last[3]) && IsDigit(last[4]);
    const bool year = last[0] == u' ' && Digits(last.mid(1)) >= 0;
    return (clock || year) && ReadUnixDate(text).has_value();
}

bool IsDosDate(QStringView text) {
    return ReadDosDate(text).has_value();
}

bool IsDosDateTime(QStringView text) {
    return ReadDosDateTime(text).has_value();
}

std::optional<QDateTime> ParseRemoteDate(const QString& text, const QDateTime& now) {
    const QStringView trimmed = QStringView(text).trimmed();
    const QDateTime reference = WallClockOf(now);
    const int thisYear = reference.date().year();

    if (const std::optional<DosDateTime> dos = ReadDosDateTime(trimmed)) {
        int year = (thisYear / 100) * 100 + dos->year;
        if (year > thisYear + 20)
            year -= 100;
        else if (year <= thisYear - 80)
            year += 100;
        const QDate date(year, dos->month, dos->day);
        if (!date.isValid())
            return std::nullopt;
        return WallClock(date, dos->hour, dos->minute);
    }

    const std::optional<UnixDate> unix = ReadUnixDate(trimmed);
    if (!unix)
        return std::nullopt;
    if (unix->year != 0)
        return WallClock(QDate(unix->year, unix->month, unix->day), 0, 0);

    // Servers leave the year out for files of the last months only, so the
    // nearest candidate is the right one, also across the turn of the year.
    std::optional<QDateTime> best;
    qint64 bestDistance = 0;
    for (int year = thisYear - 1; year <= thisYear + 1; ++year) {
        const QDate date(year, unix->month, unix->day);
        if (!date.isValid())
            continue;
        const QDateTime candidate = WallClock(date, unix->hour, unix->minute);
        const qint64 distance = std::llabs(candidate.secsTo(reference));
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

// Both are written out by hand: a publish logs them for every file it checks,
// and parsing a format for each costs more than the rest of the line.
QString MediumDate(const QDate& date) {
    static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year < 0)
        return QLocale::c().toString(date, QStringLiteral("dd-MMM-yy"));
    // "dd-Mmm-yy", written by hand: a publish writes two for every file it compares.
    const char* name = kMonths[static_cast<size_t>(month - 1)];
    const int yy = year % 100;
    const char16_t text[9] = {
        char16_t(u'0' + day / 10), char16_t(u'0' + day % 10), u'-', char16_t(name[0]),
        char16_t(name[1]),         char16_t(name[2]),         u'-', char16_t(u'0' + yy / 10),
        char16_t(u'0' + yy % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 9);
}

QString ShortTime(const QTime& time) {
    if (!time.isValid())
        return QString();
    const int hour = time.hour();
    const int minute = time.minute();
    const char16_t text[5] = {char16_t(u'0' + hour / 10), char16_t(u'0' + hour % 10), u':',
                              char16_t(u'0' + minute / 10), char16_t(u'0' + minute % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 5);
}

} // namespace storemill::publish
