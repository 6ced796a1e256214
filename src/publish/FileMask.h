#pragma once

#include <QString>
#include <QStringList>

// The wildcard patterns that keep files of a session item from being sent and
// pick the script files the publisher may delete.
namespace storemill::publish {

// True when the whole name matches the mask, letter case counting: "*" any run
// of characters, "?" one character, "#" one digit, "[abc]" or "[a-z]" one
// character of the list, "[!abc]" one character not in it. Inside brackets the
// other wildcards stand for themselves. A mask with an unclosed "[" matches nothing.
bool MatchesMask(const QString& name, const QString& mask);

// The masks of an item's exclude text: every piece between commas, the last
// one included; an empty text gives none.
QStringList SplitExcludeMasks(const QString& text);

} // namespace storemill::publish
