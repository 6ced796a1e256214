/*
 * Small text helpers shared by the shell and the store: case-sensitive and case-insensitive
 * replacement, digit filtering, reading the number a text starts with, rounding, and the
 * "True"/"False" form stored in settings and profiles. Both replace functions go through one
 * scanner that differs only in how letter case is compared.
 */
#include "Text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace storemill::shell {

namespace {

// Scans left to right and copies the text between hits unchanged; an empty find returns the text
// as it is, since an empty match would be found at every position and the loop would never end.
QString Replace(const QString& text, const QString& find, const QString& replacement, Qt::CaseSensitivity cs) {
    if (find.isEmpty())
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype hit = text.indexOf(find, 0, cs); hit >= 0; hit = text.indexOf(find, from, cs)) {
        result += QStringView(text).mid(from, hit - from);
        result += replacement;
        // Resuming after the matched text, not the replacement, keeps hits from overlapping:
        // replacing "aa" in "aaa" gives one hit at 0 and leaves the last "a".
        from = hit + find.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

} // namespace

QString ReplaceText(const QString& text, const QString& find, const QString& replacement) {
    return Replace(text, find, replacement, Qt::CaseSensitive);
}

QString ReplaceTextNoCase(const QString& text, const QString& find, const QString& replacement) {
    return Replace(text, find, replacement, Qt::CaseInsensitive);
}

QString KeepDigitsAndDots(const QString& text) {
    QString result;
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'.')
            result += c;
    }
    return result;
}

double LeadingNumber(const QString& text) {
    const std::string s = text.trimmed().toStdString();
    // strtod also accepts hexadecimal, "inf" and "nan"; a stored number never
    // uses those, so only a plain decimal prefix is taken.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const size_t digitsStart = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
    }
    // No digits at all, or a lone ".", is not a number: "-x" and ".e5" give 0, while "-.5" gives
    // -0.5.
    if (i == digitsStart || (i == digitsStart + 1 && s[digitsStart] == '.'))
        return 0.0;
    // The exponent is only taken when a digit follows its sign, so "1e" and "2e+" stop before the
    // "e": "12.5e3x" gives 12500, "12.5ex" gives 12.5.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                ++j;
            i = j;
        }
    }
    const double value = std::strtod(s.substr(0, i).c_str(), nullptr);
    // An exponent too large for a double, such as "1e999", gives 0 instead of infinity.
    return std::isfinite(value) ? value : 0.0;
}

// nearbyint rounds by the current floating-point rounding mode, which by default takes halves to
// the even neighbour: 2.5 gives 2 and 3.5 gives 4.
long long RoundHalfEven(double value) { return static_cast<long long>(std::nearbyint(value)); }

bool CheckSpecialCharacters(const QString& text) {
    for (const QChar c : text) {
        if (QStringView(u"'\\/\"><|").contains(c))
            return false;
    }
    return true;
}

bool TextToBool(const QString& text, bool fallback) {
    const QString t = text.trimmed();
    if (t.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double number = t.toDouble(&ok);
    return ok ? number != 0.0 : fallback;
}

QString BoolToText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

bool EqualsNoCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace storemill::shell
