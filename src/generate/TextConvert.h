#pragma once

#include <QString>

#include <optional>

// Turning the merchant's plain catalog texts into page HTML, and replacing the
// spacer markers of the page skeletons by image tags.
namespace storemill::generate {

// Escapes for HTML: "&" first, then "<", ">" and the double quote.
QString HtmlEncode(const QString& text);

// A catalog text as page HTML: every part outside "<HTML>" ... "</HTML>" is
// escaped, keeps its line breaks as "<BR>" and gets its e-mail and web
// addresses linked, each part on its own line (the result starts with CR LF);
// the wrapped parts pass through untouched and the markers are removed. An
// "<HTML>" never closed leaves the whole text as it is, markers removed. An
// empty text gives an empty result.
QString TextToHtml(const QString& text);

// Replaces every clear-dot tag ("<!-- Clear Dot H010 W100 -->") of a page by
// the spacer image with that height and width. oneLevelDown is true for pages
// in items/; scriptServedBaseUrl is the catalog base URL in script-served mode
// (absolute image addresses) and nothing otherwise. A malformed tag is logged
// at "errors only" and it and every later tag stay in the page.
QString ReplaceClearDotTags(const QString& page, bool oneLevelDown,
                            const std::optional<QString>& scriptServedBaseUrl);
// The same for grey-dot tags ("<!-- Grey Dot H001 W600 -->").
QString ReplaceGreyDotTags(const QString& page, bool oneLevelDown,
                           const std::optional<QString>& scriptServedBaseUrl);

// A text found nowhere in page, fit to stand in for another until the page is
// done: private-use characters, as many as it takes.
QString AbsentMark(const QString& page);

// Whether text holds a UTF-16 surrogate, paired or not.
bool HasSurrogate(QStringView text);

} // namespace storemill::generate
