/*
 * Scrambles and unscrambles 8-bit text by adding or subtracting a per-position shift from a fixed
 * schedule. Both ShiftText overloads walk the text with 1-based positions through Shifted, which
 * refuses any result outside 0..255. UnscrambleBillingText turns that refusal into a dialog
 * failure pointing at txtEncrypted.
 */
#include "BillingText.h"

#include <array>

namespace storemill::config {

namespace {

// Shift amounts of positions 1..12; position 13 and later move by the first.
constexpr std::array<int, 12> kShiftSchedule = {3, 7, 2, 5, 1, 6, 4, 8, 2, 9, 5, 1};

// A code pushed below 0 or above 255 gives nothing: e.g. code 250 with a shift of 9 would be 259.
std::optional<int> Shifted(bool scramble, int code, qsizetype position) {
    const int shifted = scramble ? code + ShiftAmount(position) : code - ShiftAmount(position);
    if (shifted < 0 || shifted > 255)
        return std::nullopt;
    return shifted;
}

} // namespace

// Positions below 1 also get the first entry, as do positions past the schedule.
int ShiftAmount(qsizetype position) {
    if (position >= 1 && position <= static_cast<qsizetype>(kShiftSchedule.size()))
        return kShiftSchedule[static_cast<size_t>(position - 1)];
    return kShiftSchedule[0];
}

std::optional<QByteArray> ShiftText(bool scramble, const QByteArray& text) {
    // Empty text gives an empty result, not nothing; one bad code anywhere makes the whole call
    // give nothing.
    QByteArray result(text.size(), '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto code = Shifted(scramble, static_cast<unsigned char>(text[i]), i + 1);
        if (!code)
            return std::nullopt;
        result[i] = static_cast<char>(*code);
    }
    return result;
}

std::optional<QString> ShiftText(bool scramble, const QString& text) {
    QString result(text.size(), QChar());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Units above 0xFF, surrogate halves included, cannot be 8-bit codes.
        if (unit > 0xFF)
            return std::nullopt;
        const auto code = Shifted(scramble, unit, i + 1);
        if (!code)
            return std::nullopt;
        result[i] = QChar(static_cast<char16_t>(*code));
    }
    return result;
}

} // namespace storemill::config

namespace storemill::config {

shell::Result<QString> UnscrambleBillingText(const QString& pasted) {
    // Trimming first makes positions count from the first non-space character; an all-blank paste
    // unscrambles to an empty string.
    const std::optional<QString> plain = ShiftText(false, pasted.trimmed());
    if (!plain)
        return shell::Failure{
            QStringLiteral("This text cannot be decrypted: it is not scrambled billing "
                           "information. Copy the scrambled part of the order e-mail exactly as "
                           "it arrived, and paste it again."),
            QStringLiteral("Decrypt Information"), shell::Icon::Warning, -1, QStringLiteral("txtEncrypted")};
    return *plain;
}

} // namespace storemill::config
