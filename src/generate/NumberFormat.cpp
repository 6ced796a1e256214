#include "NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace storemill::generate {

namespace {

// A finite value as sign, significant digits and the power of ten of the
// first digit: 1234.5 is "123450000000000" with exponent 3.
struct Decimal {
    bool negative = false;
    std::string digits; // without leading zeros; "0" for zero
    int exponent = 0;
};

Decimal ToDecimal(double value) {
    Decimal d;
    if (!std::isfinite(value) || value == 0.0) {
        d.digits = "0";
        return d;
    }
    d.negative = value < 0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    const std::string text(buffer);
    const size_t e = text.find('e');
    d.digits = text.substr(0, 1) + text.substr(2, e - 2);
    d.exponent = std::stoi(text.substr(e + 1));
    return d;
}

// The digits of the whole part and of the fraction (exactly `decimals`
// places, halves rounded up) of a decimal.
void Split(const Decimal& d, int decimals, std::string& whole, std::string& fraction) {
    // All digits as one integer scaled by 10^decimals: position of the point
    // after `exponent + 1` digits.
    std::string digits = d.digits;
    const int pointAfter = d.exponent + 1; // digits before the decimal point
    std::string scaled;                    // whole * 10^decimals, as digits
    const int keep = pointAfter + decimals;
    if (keep <= 0) {
        // Every digit lies below the last kept place: only a round-up can remain.
        const bool up = keep == 0 && digits[0] >= '5';
        scaled = up ? "1" : "0";
    } else {
        if (static_cast<int>(digits.size()) < keep)
            digits.append(static_cast<size_t>(keep) - digits.size(), '0');
        scaled = digits.substr(0, static_cast<size_t>(keep));
        const bool up = static_cast<int>(digits.size()) > keep && digits[static_cast<size_t>(keep)] >= '5';
        if (up) {
            int i = static_cast<int>(scaled.size()) - 1;
            while (i >= 0 && scaled[static_cast<size_t>(i)] == '9')
                scaled[static_cast<size_t>(i--)] = '0';
            if (i < 0)
                scaled.insert(scaled.begin(), '1');
            else
                ++scaled[static_cast<size_t>(i)];
        }
    }
    if (static_cast<int>(scaled.size()) <= decimals)
        scaled.insert(0, static_cast<size_t>(decimals) - scaled.size() + 1, '0');
    whole = scaled.substr(0, scaled.size() - static_cast<size_t>(decimals));
    fraction = scaled.substr(scaled.size() - static_cast<size_t>(decimals));
    const size_t firstNonZero = whole.find_first_not_of('0');
    whole = firstNonZero == std::string::npos ? "0" : whole.substr(firstNonZero);
}

bool AllZero(const std::string& s) {
    return s.find_first_not_of('0') == std::string::npos;
}

} // namespace

QString FormatMoney(double value) {
    // Most amounts are whole cents give or take the binary representation's
    // error; only amounts near half a cent need the decimal digits.
    const double cents = value * 100.0;
    if (std::isfinite(cents) && std::fabs(cents) < 1e9) {
        const double nearest = std::nearbyint(cents);
        if (std::fabs(cents - nearest) < 1e-4) {
            // Written into a buffer, as every price of a big store is.
            const long long whole = static_cast<long long>(std::fabs(nearest));
            char digits[24];
            const int count =
                static_cast<int>(std::to_chars(digits, digits + sizeof digits, whole / 100).ptr - digits);
            char text[48];
            char* out = text;
            if (nearest < 0)
                *out++ = '-';
            for (int i = 0; i < count; ++i) {
                if (i > 0 && (count - i) % 3 == 0)
                    *out++ = ',';
                *out++ = digits[i];
            }
            const int fraction = static_cast<int>(whole % 100);
            *out++ = '.';
            *out++ = static_cast<char>('0' + fraction / 10);
            *out++ = static_cast<char>('0' + fraction % 10);
            return QString::fromLatin1(text, out - text);
        }
    }
    const Decimal d = ToDecimal(value);
    std::string whole;
    std::string fraction;
    Split(d, 2, whole, fraction);
    std::string grouped;
    grouped.reserve(whole.size() + whole.size() / 3 + 4);
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += ',';
        grouped += whole[i];
    }
    const bool negative = d.negative && !(whole == "0" && AllZero(fraction));
    return QString::fromLatin1((negative ? "-" : "") + grouped + "." + fraction);
}

namespace {

// Amounts are mostly whole or have a few decimals. When the value is exactly
// such a number (and small enough that its 15 significant digits are these),
// it is written straight away; the result is the same as the general way.
std::optional<QString> PlainNumberOfFewDecimals(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 1e10)
        return std::nullopt;
    long long scale = 1;
    for (int places = 0; places <= 4; ++places, scale *= 10) {
        const double rounded = std::nearbyint(value * static_cast<double>(scale));
        if (rounded / static_cast<double>(scale) != value)
            continue;
        const long long n = static_cast<long long>(rounded);
        const unsigned long long magnitude = static_cast<unsigned long long>(n < 0 ? -n : n);
        unsigned long long fraction = magnitude % static_cast<unsigned long long>(scale);
        int digits = places;
        while (digits > 0 && fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        // Written into a buffer: prices and weights are formatted by the
        // hundred thousand in a big store.
        char text[40];
        char* out = text;
        if (n < 0)
            *out++ = '-';
        out = std::to_chars(out, text + sizeof text, magnitude / static_cast<unsigned long long>(scale)).ptr;
        if (digits > 0) {
            *out++ = '.';
            for (int place = digits - 1; place >= 0; --place) {
                out[place] = static_cast<char>('0' + fraction % 10);
                fraction /= 10;
            }
            out += digits;
        }
        return QString::fromLatin1(text, out - text);
    }
    return std::nullopt;
}

} // namespace

QString PlainNumber(double value) {
    if (std::optional<QString> quick = PlainNumberOfFewDecimals(value))
        return *quick;
    const Decimal d = ToDecimal(value);
    // Enough places for the smallest significant digit, then trailing zeros go.
    const int decimals = std::max(0, static_cast<int>(d.digits.size()) - 1 - d.exponent);
    std::string whole;
    std::string fraction;
    Split(d, decimals, whole, fraction);
    const size_t lastNonZero = fraction.find_last_not_of('0');
    fraction = lastNonZero == std::string::npos ? std::string() : fraction.substr(0, lastNonZero + 1);
    const bool negative = d.negative && !(whole == "0" && fraction.empty());
    std::string text = (negative ? "-" : "") + whole;
    if (!fraction.empty())
        text += "." + fraction;
    return QString::fromLatin1(text);
}

} // namespace storemill::generate
