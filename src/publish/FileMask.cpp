/*
 * Matches file names against wildcard masks. Tokenize turns the mask into one token per position,
 * and MatchesMask then walks the name against the tokens. TokenMatches judges one character
 * against one token; "*" is handled only by the matcher's backtracking. SplitExcludeMasks cuts an
 * exclude text into masks.
 */
#include "FileMask.h"

#include <optional>
#include <vector>

namespace storemill::publish {

namespace {

// One position of a mask: a literal, "?", "#", "*" or a bracketed list.
struct MaskToken {
    // AnyRun is "*", AnyOne is "?", Digit is "#" and List is a bracketed set; any other character
    // is a Literal.
    enum class Kind { Literal, AnyOne, Digit, AnyRun, List } kind = Kind::Literal;
    QChar literal;
    bool negated = false;
    std::vector<std::pair<QChar, QChar>> ranges; // inclusive
};

// Returns nullopt only for a "[" with no closing "]".
std::optional<std::vector<MaskToken>> Tokenize(const QString& mask) {
    std::vector<MaskToken> tokens;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        MaskToken token;
        const QChar c = mask[i];
        if (c == u'*') {
            token.kind = MaskToken::Kind::AnyRun;
        } else if (c == u'?') {
            token.kind = MaskToken::Kind::AnyOne;
        } else if (c == u'#') {
            token.kind = MaskToken::Kind::Digit;
        } else if (c == u'[') {
            token.kind = MaskToken::Kind::List;
            qsizetype j = i + 1;
            // "!" means negation only directly after "[". Elsewhere in the list it is an ordinary
            // member.
            if (j < mask.size() && mask[j] == u'!') {
                token.negated = true;
                ++j;
            }
            bool closed = false;
            for (; j < mask.size(); ++j) {
                if (mask[j] == u']') {
                    closed = true;
                    break;
                }
                QChar low = mask[j];
                QChar high = low;
                // A "-" just before "]" is literal, so "[a-]" holds both 'a' and '-'.
                if (j + 2 < mask.size() && mask[j + 1] == u'-' && mask[j + 2] != u']') {
                    high = mask[j + 2];
                    j += 2;
                }
                // A reversed range such as "[z-a]" is treated as "[a-z]".
                if (high < low)
                    std::swap(low, high);
                token.ranges.emplace_back(low, high);
            }
            if (!closed)
                return std::nullopt;
            // Leaves i on the "]", so the outer ++i resumes after the list. An empty "[]" matches
            // no character, and "[!]" matches any.
            i = j;
        } else {
            token.literal = c;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

bool TokenMatches(const MaskToken& token, QChar c) {
    switch (token.kind) {
    case MaskToken::Kind::Literal:
        return c == token.literal;
    case MaskToken::Kind::AnyOne:
        return true;
    case MaskToken::Kind::Digit:
        return c >= u'0' && c <= u'9';
    case MaskToken::Kind::List: {
        bool inList = false;
        for (const auto& [low, high] : token.ranges) {
            if (c >= low && c <= high) {
                inList = true;
                break;
            }
        }
        return inList != token.negated;
    }
    // "*" never matches a single character here; MatchesMask consumes it itself.
    case MaskToken::Kind::AnyRun:
        break;
    }
    return false;
}

} // namespace

// An unusable mask matches nothing. An empty mask matches only an empty name.
bool MatchesMask(const QString& name, const QString& mask) {
    const std::optional<std::vector<MaskToken>> tokens = Tokenize(mask);
    if (!tokens)
        return false;
    // Greedy matching with one backtrack point per "*": linear for the usual
    // masks, never exponential.
    qsizetype n = 0;
    size_t t = 0;
    std::optional<size_t> starToken;
    qsizetype starName = 0;
    while (n < name.size()) {
        // Records the token after the star and the name position where the star's run began,
        // initially empty.
        if (t < tokens->size() && (*tokens)[t].kind == MaskToken::Kind::AnyRun) {
            starToken = t++;
            starName = n;
        } else if (t < tokens->size() && TokenMatches((*tokens)[t], name[n])) {
            ++t;
            ++n;
        } else if (starToken) {
            t = *starToken + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty remainder.
    while (t < tokens->size() && (*tokens)[t].kind == MaskToken::Kind::AnyRun)
        ++t;
    return t == tokens->size();
}

QStringList SplitExcludeMasks(const QString& text) {
    if (text.isEmpty())
        return {};
    // Empty pieces are kept and nothing is trimmed, so "a,,b" gives "a", "" and "b", and " *.bak"
    // keeps its space.
    return text.split(u',');
}

} // namespace storemill::publish
