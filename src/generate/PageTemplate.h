#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// A page skeleton prepared once per run and filled once per page.
//
// Filling means: replace the skeleton's tags in a fixed order, each tag at
// every occurrence in the text as it stands after the tags before it (so a
// value may itself carry a later tag, such as "%%page%%" inside a navigation
// bar), and then replace the clear-dot and grey-dot spacer tags of the whole
// page. FillReference does exactly that with one pass over the page per tag;
// Fill gives the same text without copying the page for every tag: the
// skeleton is split at its tags once, and a page is assembled from the
// pieces and the values in one go. Where a value could interfere with a tag
// of the skeleton in a way the split cannot follow (a tag formed across the
// edge of a value, a spacer tag inside a value, a malformed spacer tag), Fill
// falls back to the reference form, so the two always agree.
namespace storemill::generate {

// Where the spacer images of a page are found.
struct DotContext {
    bool oneLevelDown = false;                  // pages in items/
    std::optional<QString> scriptServedBaseUrl; // absolute image addresses
    bool operator==(const DotContext&) const = default;
};

class PageTemplate {
public:
    PageTemplate() = default;
    // text: the whole skeleton text (banner included); tags: the tags in the
    // order they are replaced. Tags must not be empty.
    PageTemplate(QString text, QStringList tags);

    // values[i] replaces tags[i]; a missing value leaves that tag in the page.
    QString Fill(const std::vector<std::optional<QString>>& values, const DotContext& dots) const;
    // The same page in UTF-8, put together from pieces kept in UTF-8.
    QByteArray FillUtf8(const std::vector<std::optional<QString>>& values, const DotContext& dots) const;
    QString FillReference(const std::vector<std::optional<QString>>& values, const DotContext& dots) const;

    const QString& Text() const { return m_text; }
    // False when the skeleton itself rules out the one-pass form (tags that
    // overlap or contain one another); Fill then always takes the reference form.
    bool Prepared() const { return m_prepared; }

private:
    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0;
        int tag = -1; // -1: text of the skeleton; else the index of the tag standing here
    };
    struct DotPieces {
        DotContext context;
        std::vector<QString> pieces;  // the literal pieces with their spacer tags replaced
        std::vector<QByteArray> utf8; // the same in UTF-8
        bool surrogates = false;      // some piece holds a surrogate
    };
    struct Searches; // what looks for the tags at the edges of values, made once
    struct Assembly; // a page as pieces of skeleton and values, in order

    // The dot-processed pieces of the last context asked for; pages are
    // filled from several threads at once, so the cache is shared under a
    // lock and copying a template leaves it behind.
    struct DotCache {
        DotCache() = default;
        DotCache(const DotCache&) {}
        DotCache& operator=(const DotCache&) { return *this; }
        std::mutex lock;
        std::shared_ptr<const DotPieces> pieces;
    };

    void Prepare();
    std::shared_ptr<const DotPieces> DotProcessedPieces(const DotContext& dots) const;
    // False when the page must be made by the reference form.
    // narrow: also keep the ASCII values' bytes, for a page in UTF-8.
    bool Assemble(const std::vector<std::optional<QString>>& values, const DotContext& dots, bool narrow,
                  Assembly& assembly) const;
    static QString Joined(const Assembly& assembly, const DotContext& dots);

    QString m_text;
    QStringList m_tags;
    std::vector<Piece> m_pieces;
    bool m_prepared = false;
    bool m_dotsInPieces = false; // every spacer tag of the skeleton lies whole and valid within one piece
    std::shared_ptr<const Searches> m_searches;
    std::vector<char> m_tagOpenings; // of each tag: '<' when it opens with "<!", '%' with "%%", else 0
    mutable DotCache m_dotCache;
};

} // namespace storemill::generate
