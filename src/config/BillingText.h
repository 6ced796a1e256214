#pragma once

#include "shell/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The position-shift scramble of billing texts that arrive from the secure
// order service. The order scripts carry the same schedule (ShiftText in
// stmill_order_lib.pl); both are checked against tests/data/shifttext_vectors.txt.
// It only disguises text: card data is protected by encryption instead.
namespace storemill::config {

// The shift of the character at a 1-based position (positions past the
// schedule's own entries share the first position's amount).
int ShiftAmount(qsizetype position);

// Scrambles (scramble true: each code plus its position's shift) or
// unscrambles (minus) a text of 8-bit codes. Nothing when a shifted code
// leaves 0..255, which means the text is not what the direction expects.
std::optional<QByteArray> ShiftText(bool scramble, const QByteArray& text);

// The same for a text whose characters are the 8-bit codes (U+0000..U+00FF),
// as pasted scrambled text arrives; nothing also when a character lies
// outside that range.
std::optional<QString> ShiftText(bool scramble, const QString& text);

} // namespace storemill::config

namespace storemill::config {

// What the decryption dialog shows for pasted billing text: the unscrambled
// trimmed text, or why it cannot be unscrambled.
shell::Result<QString> UnscrambleBillingText(const QString& pasted);

} // namespace storemill::config
