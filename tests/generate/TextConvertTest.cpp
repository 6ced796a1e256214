/*
 * Checks HtmlEncode, TextToHtml and the replacement of clear and grey dot tags by spacer images.
 * TextToHtml is covered for line breaks, e-mail and web links and raw HTML parts. Text cases are
 * tables run through RunTextCases, which converts each input from UTF-8 and labels it with
 * SCOPED_TRACE, so a failing row is named by its case. The dot tag tests share a fixture that sets
 * logging to errors only and reads the log file back. Each test can then require an empty log
 * after good tags, or a single error line after a malformed one.
 */
#include "support/TestSupport.h"

#include "generate/TextConvert.h"
#include "shell/AppState.h"
#include "shell/Settings.h"

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::generate;

namespace {

// One row of a text table: a label for the failure trace, the input as UTF-8 and the exact
// expected HTML.
struct TextCase {
    const char* name;
    const char* text;
    const char* html;
};

void RunTextCases(std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are compared as std::string, so a failure prints the full texts, CR LF
        // included.
        EXPECT_EQ(TextToHtml(QString::fromUtf8(c.text)).toStdString(), std::string(c.html));
    }
}

// The ampersand must be encoded before the other characters; done after them, it would turn the
// &lt; made for < into &amp;lt;. An entity already in the input is encoded once more, as &amp;
// becoming &amp;amp; shows. A null string stays empty.
TEST(HtmlEncode, AmpersandFirstSoEntitiesAreNotDoubled) {
    EXPECT_EQ(HtmlEncode(QStringLiteral("a & <b> \"c\" &amp;")),
              QStringLiteral("a &amp; &lt;b&gt; &quot;c&quot; &amp;amp;"));
    EXPECT_EQ(HtmlEncode(QString()), QString());
}

// The expectations show the rules: a non-empty result starts with CR LF, surrounding blanks are
// trimmed, and <BR> goes before each CR LF and each lone LF while the break itself is kept as
// written.
TEST(TextToHtml, EscapingLinesAndBlanks) {
    // In "a\nb\rc\r\r\nd", the lone LF gets a <BR> and the lone CR gets none. In CR CR LF, only
    // the final CR LF pair gets one, giving "a<BR>\nb\rc\r<BR>\r\nd" after the leading CR LF.
    RunTextCases({
        {"empty", "", ""},
        {"special characters", "Fish & Chips <b>", "\r\nFish &amp; Chips &lt;b&gt;"},
        {"two lines", "first line\r\nsecond line", "\r\nfirst line<BR>\r\nsecond line"},
        {"blank line", "a\r\n\r\nb", "\r\na<BR>\r\n<BR>\r\nb"},
        {"line feeds alone, a CR alone and a CR before a CR LF", "a\nb\rc\r\r\nd",
         "\r\na<BR>\nb\rc\r<BR>\r\nd"},
        {"surrounding blanks trimmed", "   padded  ", "\r\npadded"},
        {"only blanks", "   ", "\r\n"},
        {"non-ASCII letters kept", "Crème brûlée – 5 €", "\r\nCrème brûlée – 5 €"},
    });
}

// An @ is linked only with a non-blank character on each side and something other than a lone full
// stop after it. Sentence marks stay outside the link: a trailing full stop, a comma or brackets,
// or a leading hyphen. An @ that fails these tests is passed over and the search goes on, so a
// later address in the same text is still found.
TEST(TextToHtml, EmailLinks) {
    RunTextCases({
        {"full stop stays outside", "Write to sales@shop.com.",
         "\r\nWrite to <a href=\"mailto:sales@shop.com\">sales@shop.com</a>."},
        {"parentheses", "(me@a.org)", "\r\n(<a href=\"mailto:me@a.org\">me@a.org</a>)"},
        {"leading hyphen and trailing comma", "-me@a.org, thanks",
         "\r\n-<a href=\"mailto:me@a.org\">me@a.org</a>, thanks"},
        {"start of a line and before a break", "x\r\nme@a.org\r\ny",
         "\r\nx<BR>\r\n<a href=\"mailto:me@a.org\">me@a.org</a><BR>\r\ny"},
        {"two addresses", "a@b.com or c@d.com",
         "\r\n<a href=\"mailto:a@b.com\">a@b.com</a> or <a href=\"mailto:c@d.com\">c@d.com</a>"},
        {"blank on either side", "a @ b", "\r\na @ b"},
        {"nothing after", "word@ next", "\r\nword@ next"},
        {"at the end of the text", "end@", "\r\nend@"},
        {"nothing before", "@home today", "\r\n@home today"},
        {"only a full stop after", "me@. ok", "\r\nme@. ok"},
        {"skipped @ does not hide the next address", "@x me@a.org",
         "\r\n@x <a href=\"mailto:me@a.org\">me@a.org</a>"},
    });
}

TEST(TextToHtml, WebLinks) {
    RunTextCases({
        {"in parentheses", "(see http://shop.com/a)",
         "\r\n(see <a href=\"http://shop.com/a\" Target=\"_blank\">http://shop.com/a</a>)"},
        {"end of sentence", "Visit https://x.org!",
         "\r\nVisit <a href=\"https://x.org\" Target=\"_blank\">https://x.org</a>!"},
        {"ftp and a break", "ftp://f.org/p\r\nnext",
         "\r\n<a href=\"ftp://f.org/p\" Target=\"_blank\">ftp://f.org/p</a><BR>\r\nnext"},
        {"escaped query", "http://a.com/?x=1&y=2",
         "\r\n<a href=\"http://a.com/?x=1&amp;y=2\" Target=\"_blank\">http://a.com/?x=1&amp;y=2</a>"},
        // The first occurrence must be written in lower case; once one is
        // found, later ones are taken in any letter case.
        {"only upper case", "HTTP://a.com", "\r\nHTTP://a.com"},
        {"upper case after lower case", "http://a.com HTTP://b.com",
         "\r\n<a href=\"http://a.com\" Target=\"_blank\">http://a.com</a> "
         "<a href=\"HTTP://b.com\" Target=\"_blank\">HTTP://b.com</a>"},
        {"upper case before lower case", "HTTP://b.com http://a.com",
         "\r\nHTTP://b.com <a href=\"http://a.com\" Target=\"_blank\">http://a.com</a>"},
        {"mixed case after lower case", "https://a.com and hTtPs://b.com",
         "\r\n<a href=\"https://a.com\" Target=\"_blank\">https://a.com</a> and "
         "<a href=\"hTtPs://b.com\" Target=\"_blank\">hTtPs://b.com</a>"},
        {"e-mail and web in one text", "Mail me@a.org or see http://a.org.",
         "\r\nMail <a href=\"mailto:me@a.org\">me@a.org</a> or see "
         "<a href=\"http://a.org\" Target=\"_blank\">http://a.org</a>."},
    });
}

// An address never turns up inside another link, and a link holds the
// address alone, without the marks of the sentence around it.
TEST(TextToHtml, EachAddressIsLinkedOnceAndAlone) {
    // A web address is linked whole even when it holds an @ or another scheme, so no second link
    // starts inside it. A closing bracket stays in the address only when the address opened it, as
    // in Tea_(drink). Quotes, tabs and a bracket followed by a full stop all end an address as
    // blanks do.
    RunTextCases({
        {"@ in a web address", "See https://host/@ann/post now",
         "\r\nSee <a href=\"https://host/@ann/post\" Target=\"_blank\">https://host/@ann/post</a> now"},
        {"e-mail address in a query string", "http://a.com/?to=bob@ex.com",
         "\r\n<a href=\"http://a.com/?to=bob@ex.com\" Target=\"_blank\">http://a.com/?to=bob@ex.com</a>"},
        {"web address in a query string", "http://a.com/?u=https://b.com/x&v=ftp://c.org",
         "\r\n<a href=\"http://a.com/?u=https://b.com/x&amp;v=ftp://c.org\" Target=\"_blank\">"
         "http://a.com/?u=https://b.com/x&amp;v=ftp://c.org</a>"},
        {"same scheme twice in one address", "http://a.com/?u=http://b.com and http://c.com",
         "\r\n<a href=\"http://a.com/?u=http://b.com\" Target=\"_blank\">http://a.com/?u=http://b.com</a> "
         "and "
         "<a href=\"http://c.com\" Target=\"_blank\">http://c.com</a>"},
        {"e-mail address in quotes", "Write \"bob@example.com\" today",
         "\r\nWrite &quot;<a href=\"mailto:bob@example.com\">bob@example.com</a>&quot; today"},
        {"web address in quotes", "\"http://x.com/a\"",
         "\r\n&quot;<a href=\"http://x.com/a\" Target=\"_blank\">http://x.com/a</a>&quot;"},
        {"bracket and full stop after an e-mail address", "(mail hello@example.com).",
         "\r\n(mail <a href=\"mailto:hello@example.com\">hello@example.com</a>)."},
        {"bracket and full stop after a web address", "(at http://example.com/x).",
         "\r\n(at <a href=\"http://example.com/x\" Target=\"_blank\">http://example.com/x</a>)."},
        {"bracket that belongs to the address", "(see http://w.org/Tea_(drink))",
         "\r\n(see <a href=\"http://w.org/Tea_(drink)\" Target=\"_blank\">http://w.org/Tea_(drink)</a>)"},
        {"quote and full stop", "Say \"bob@example.com\".",
         "\r\nSay &quot;<a href=\"mailto:bob@example.com\">bob@example.com</a>&quot;."},
        {"tabs around an e-mail address", "Mail\tme@a.org\tor call",
         "\r\nMail\t<a href=\"mailto:me@a.org\">me@a.org</a>\tor call"},
        {"tab after a web address", "http://a.com/p\tnext",
         "\r\n<a href=\"http://a.com/p\" Target=\"_blank\">http://a.com/p</a>\tnext"},
    });
}

// A lone LF counts as a line break for every rule that looks at breaks, including the ends of
// addresses, and stays LF after its <BR>.
TEST(TextToHtml, LineFeedBreaksLikeCarriageReturnLineFeed) {
    RunTextCases({
        {"line feeds only", "first\nsecond\n\nthird", "\r\nfirst<BR>\nsecond<BR>\n<BR>\nthird"},
        {"mixed breaks", "a\r\nb\nc", "\r\na<BR>\r\nb<BR>\nc"},
        {"addresses at line feeds", "x\nme@a.org\nhttp://a.com\ny",
         "\r\nx<BR>\n<a href=\"mailto:me@a.org\">me@a.org</a><BR>\n"
         "<a href=\"http://a.com\" Target=\"_blank\">http://a.com</a><BR>\ny"},
    });
}

// Text between <HTML> and </HTML>, in any letter case, goes through untouched, while the plain
// parts around it are trimmed and converted. The result is a CR LF and the first plain part, then
// each raw part and each plain part after it, every one preceded by CR LF. For
// "<HTML>1</HTML>-<HTML>2</HTML>" that gives CR LF, CR LF 1, CR LF -, CR LF 2, CR LF. If any
// opening marker is never closed, all markers are removed and nothing else is converted, so an
// ampersand stays bare.
TEST(TextToHtml, RawHtmlParts) {
    RunTextCases({
        {"raw part in the middle", "Price <HTML><b>low</b></HTML> now", "\r\nPrice\r\n<b>low</b>\r\nnow"},
        {"markers in any case, plain parts converted", "a&b <Html><i>x</i></hTML> c@d.org",
         "\r\na&amp;b\r\n<i>x</i>\r\n<a href=\"mailto:c@d.org\">c@d.org</a>"},
        {"raw part alone keeps the empty parts around it", "<html>x</html>", "\r\n\r\nx\r\n"},
        {"two raw parts", "<HTML>1</HTML>-<HTML>2</HTML>", "\r\n\r\n1\r\n-\r\n2\r\n"},
        {"never closed", "<HTML><b>open & shut", "<b>open & shut"},
        {"a later part never closed", "<HTML>a</HTML> b & <html>c", "a b & c"},
        {"closing marker alone is just removed after conversion", "a </HTML> b", "\r\na &lt;/HTML&gt; b"},
    });
}

// Builds three thousand lines, each holding one e-mail and one web address. Every address must be
// linked, each full stop after a web address stays outside its link, and the final line's CR LF
// keeps its <BR> like the others.
TEST(TextToHtml, LongTextWithManyAddresses) {
    QString text;
    std::string expected = "\r\n";
    for (int i = 0; i < 3000; ++i) {
        const std::string n = std::to_string(i);
        text += QString::fromStdString("Item " + n + " mail u" + n + "@x.org or http://x.org/" + n + ".\r\n");
        expected += "Item " + n + " mail <a href=\"mailto:u" + n + "@x.org\">u" + n + "@x.org</a> or " +
                    "<a href=\"http://x.org/" + n + "\" Target=\"_blank\">http://x.org/" + n +
                    "</a>.<BR>\r\n";
    }
    EXPECT_EQ(TextToHtml(text).toStdString(), expected);
}

// Gives each test its own TempHome for its whole run and reads back the log file named by the app
// state.
class DotTags : public ::testing::Test {
protected:
    // With errors-only logging, a good run writes nothing, so the tests can expect an empty log.
    void SetUp() override { shell::Settings().loggingLevel = QStringLiteral("Errors Only"); }
    QString Log() const { return test::ReadFileText(shell::App().logFilePath); }
    test::TempHome m_home;
};

// An empty base means images are addressed relative to the page, with ../ added for pages one
// level down.
const std::optional<QString> kNotScriptServed;

// The tag is recognised by its start in any letter case and read at fixed positions. The height
// digits sit at offsets 16 to 18 and the width digits at 21 to 23, in 28 characters, with nothing
// else checked. That is why "<!-- Clear DotXX123YY456ZZZZ" gives height 123 and width 456. Leading
// zeros are dropped, so H010 gives 10.
TEST_F(DotTags, ReplacedByTheSpacerImage) {
    struct Case {
        const char* name;
        const char* page;
        bool oneLevelDown;
        std::optional<QString> base;
        const char* expected;
    };
    const Case cases[] = {
        {"store directory", "<TD><!-- Clear Dot H010 W100 --></TD>", false, kNotScriptServed,
         "<TD><IMG SRC=\"images/stml_cleardot.gif\" Height=\"10\" Width=\"100\" alt=\"\"></TD>"},
        {"item page, tag ending the page", "<!-- Clear Dot H010 W100 -->", true, kNotScriptServed,
         "<IMG SRC=\"../images/stml_cleardot.gif\" Height=\"10\" Width=\"100\" alt=\"\">"},
        {"script-served", "<!-- Clear Dot H010 W100 -->x", true, QStringLiteral("http://s.example/shop/"),
         "<IMG SRC=\"http://s.example/shop/images/stml_cleardot.gif\" Height=\"10\" Width=\"100\" "
         "alt=\"\">x"},
        {"zeros and any letter case", "<!-- clear DOT h000 w007 -->", false, kNotScriptServed,
         "<IMG SRC=\"images/stml_cleardot.gif\" Height=\"0\" Width=\"7\" alt=\"\">"},
        {"other characters not examined", "<!-- Clear DotXX123YY456ZZZZ", false, kNotScriptServed,
         "<IMG SRC=\"images/stml_cleardot.gif\" Height=\"123\" Width=\"456\" alt=\"\">"},
        {"two different tags and a repeat",
         "a<!-- Clear Dot H001 W002 -->b<!-- Clear Dot H003 W004 -->c<!-- Clear Dot H001 W002 -->", false,
         kNotScriptServed,
         "a<IMG SRC=\"images/stml_cleardot.gif\" Height=\"1\" Width=\"2\" alt=\"\">b"
         "<IMG SRC=\"images/stml_cleardot.gif\" Height=\"3\" Width=\"4\" alt=\"\">c"
         "<IMG SRC=\"images/stml_cleardot.gif\" Height=\"1\" Width=\"2\" alt=\"\">"},
        {"no tag", "<p>plain</p>", false, kNotScriptServed, "<p>plain</p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // When a base address is given, it goes in front of images/ in place of any ../, and every
        // image gets an empty alt.
        EXPECT_EQ(ReplaceClearDotTags(QString::fromUtf8(c.page), c.oneLevelDown, c.base).toStdString(),
                  std::string(c.expected));
    }
    // None of these well-formed tags may log anything.
    EXPECT_EQ(Log(), QString());
}

TEST_F(DotTags, AnAddressHoldingATagIsNeverSearchedAgain) {
    // Three copies of one tag and a script-served address that holds that
    // very tag: each copy becomes one image with the address as it is.
    const QString tag = QStringLiteral("<!-- Clear Dot H001 W002 -->");
    // The base holds a copy of the very tag being replaced.
    const QString base = QStringLiteral("http://shop.example/") + tag + u'/';
    const QString image = QStringLiteral("<IMG SRC=\"") + base +
                          QStringLiteral("images/stml_cleardot.gif\" Height=\"1\" Width=\"2\" alt=\"\">");
    // Three tags must give exactly three images, each holding the base unchanged, so text written
    // in is not searched again for tags.
    EXPECT_EQ(ReplaceClearDotTags(tag + u'a' + tag + u'b' + tag, false, base),
              image + u'a' + image + u'b' + image);
    const QString grey = QStringLiteral("<!-- Grey Dot H003 W004 -->");
    // The same holds for grey dot tags whose base is the grey tag itself.
    EXPECT_EQ(ReplaceGreyDotTags(grey + grey, false, grey),
              QString(QStringLiteral("<IMG SRC=\"") + grey +
                      QStringLiteral("images/stml_greydot.gif\" Height=\"3\" Width=\"4\" alt=\"\">"))
                  .repeated(2));
    EXPECT_EQ(Log(), QString());
}

// The grey replacer leaves clear dot tags alone and uses the grey spacer image, reading height and
// width in the same way.
TEST_F(DotTags, GreyDotTagsHaveTheirOwnPositions) {
    EXPECT_EQ(ReplaceGreyDotTags(QStringLiteral("<!-- Grey Dot H001 W600 --><!-- Clear Dot H010 W100 -->"),
                                 true, kNotScriptServed),
              QStringLiteral("<IMG SRC=\"../images/stml_greydot.gif\" Height=\"1\" Width=\"600\" alt=\"\">"
                             "<!-- Clear Dot H010 W100 -->"));
    EXPECT_EQ(Log(), QString());
}

// A tag with a non-digit where a digit belongs, or cut off before its 28 characters, stays as
// written, and so does every tag after it; tags before it have already become images. One error
// line is logged for the page.
TEST_F(DotTags, MalformedTagIsLoggedAndStaysWithEveryLaterTag) {
    struct Case {
        const char* name;
        bool grey;
        const char* page;
        const char* expected;
    };
    const Case cases[] = {
        {"letter O in the width", false, "x<!-- Clear Dot H010 W1O0 -->", "x<!-- Clear Dot H010 W1O0 -->"},
        {"letter in the height", false, "<!-- Clear Dot Hl10 W100 -->", "<!-- Clear Dot Hl10 W100 -->"},
        {"good tag before, later tags stay", false,
         "<!-- Clear Dot H001 W001 --><!-- Clear Dot H0x1 W001 --><!-- Clear Dot H002 W002 -->",
         "<IMG SRC=\"images/stml_cleardot.gif\" Height=\"1\" Width=\"1\" alt=\"\">"
         "<!-- Clear Dot H0x1 W001 --><!-- Clear Dot H002 W002 -->"},
        {"cut short at the end of the page", false, "<p><!-- Clear Dot H010 W1", "<p><!-- Clear Dot H010 W1"},
        {"grey tag cut short", true, "<!-- Grey Dot H001 W6", "<!-- Grey Dot H001 W6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new TempHome per case starts the log empty. The logging level is set again after it,
        // as SetUp does for the fixture's home.
        test::TempHome home;
        shell::Settings().loggingLevel = QStringLiteral("Errors Only");
        const QString page = QString::fromUtf8(c.page);
        const QString result = c.grey ? ReplaceGreyDotTags(page, false, kNotScriptServed)
                                      : ReplaceClearDotTags(page, false, kNotScriptServed);
        EXPECT_EQ(result.toStdString(), std::string(c.expected));
        const QString line = c.grey ? QStringLiteral(" - Error in template grey dot tag, please check your "
                                                     "template files...\r\n")
                                    : QStringLiteral(" - Error in template clear dot tag, please check your "
                                                     "template files...\r\n");
        EXPECT_TRUE(Log().endsWith(line)) << Log().toStdString();
        // Exactly one line is logged even when later tags are left behind, as in the third case,
        // where two tags stay.
        EXPECT_EQ(Log().count(QStringLiteral("\r\n")), 1);
    }
}

} // namespace
