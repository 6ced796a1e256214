#pragma once

#include <QString>

namespace storemill::shell {

// Replaces every non-overlapping occurrence of find from left to right; the
// search resumes after each inserted replacement, so a replacement containing
// find does not loop. find must not be empty.
QString ReplaceText(const QString& text, const QString& find, const QString& replacement);
// The same, with find matched without regard to letter case.
QString ReplaceTextNoCase(const QString& text, const QString& find, const QString& replacement);

// The text with every character removed that is neither a digit nor ".".
QString KeepDigitsAndDots(const QString& text);

// The leading number of a text, as number boxes and stored texts are read:
// blanks are skipped, an optional sign, digits, an optional fraction and
// exponent; a text without a leading number counts as 0.
double LeadingNumber(const QString& text);

// Rounds to the nearest whole number, halves to the even neighbour.
long long RoundHalfEven(double value);

// Converts a stored text to true/false: "True"/"False" in any case, or a
// number (non-zero is true). Anything else gives fallback.
bool TextToBool(const QString& text, bool fallback = false);
// "True" or "False", as the settings and profile files store them.
QString BoolToText(bool value);

// True when the text holds none of ' \ / " > < |: the characters that may
// not reach the pages' tags and the order scripts' texts.
bool CheckSpecialCharacters(const QString& text);

// Compares two texts without regard to letter case.
bool EqualsNoCase(const QString& a, const QString& b);

} // namespace storemill::shell
