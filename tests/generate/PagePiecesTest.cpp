// The pieces pages are made of: number forms, the catalog URL path and the
// one-pass skeleton filling, which must always give the reference text.

#include "support/TestSupport.h"

#include "generate/GenerationRun.h"
#include "generate/NumberFormat.h"
#include "generate/PageTemplate.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace storemill;
using namespace storemill::generate;

namespace {

TEST(NumberFormat, MoneyHasThousandsAndTwoDecimalsWhateverTheLocale) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0.00"},
        {4.95, "4.95"},
        {1234.5, "1,234.50"},
        {2.5, "2.50"},
        {1000, "1,000.00"},
        {999.999, "1,000.00"},
        {1234567.891, "1,234,567.89"},
        {0.005, "0.01"},
        {1.005, "1.01"},
        {2.675, "2.68"},
        {-2.5, "-2.50"},
        {-0.001, "0.00"},
        {123456788.5, "123,456,788.50"},
        {1e15, "1,000,000,000,000,000.00"},
        {0.125, "0.13"},
    };
    // The value is streamed on failure, so a broken case names its input.
    for (const auto& c : cases)
        EXPECT_EQ(FormatMoney(c.value), QString::fromLatin1(c.text)) << c.value;
}

// PlainNumber rounds away binary noise, so 0.1 + 0.2 prints as 0.3. It never switches to an
// exponent, writing 1e-7 and 1e20 in full, and it drops trailing zeros. Unlike FormatMoney, it
// keeps the sign of a small negative value such as -0.0001.
TEST(NumberFormat, PlainNumbersHaveNoTrailingZerosAndNoExponent) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {0.5, "0.5"},
        {4.95, "4.95"},
        {10, "10"},
        {1234.5, "1234.5"},
        {1e-7, "0.0000001"},
        {1e20, "100000000000000000000"},
        {-2.25, "-2.25"},
        {0.1 + 0.2, "0.3"},
        {0.05, "0.05"},
        {3.0405, "3.0405"},
        {-0.0001, "-0.0001"},
        {12.34, "12.34"},
        {-7, "-7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainNumber(c.value), QString::fromLatin1(c.text)) << c.value;
}

// These are the tags in the order their values are passed to Fill. A tag found inside an earlier
// tag's value is still replaced, while one inside a later tag's value stays as text, so this list
// is also the order of replacement.
const QStringList kTags = {QStringLiteral("<!-- Head Data -->"), QStringLiteral("<!-- Body Data -->"),
                           QStringLiteral("<!-- Navigation Data -->"), QStringLiteral("%%page%%")};

// Fill and FillUtf8 must agree with FillReference on every case: values that hold tag text,
// nullopt values, and values whose edges could join with the skeleton into a new tag.
TEST(PageTemplate, TagsInsideValuesAndAroundThemFollowTheOrderOfReplacement) {
    test::TempHome home;
    // The skeleton holds each of the four tags once, between literal markers, with a clear spacer
    // tag at the end.
    const QString skeleton =
        QStringLiteral("<h><!-- Head Data --></h><!-- Body Data -->\n<!-- Navigation Data "
                       "-->|%%page%%|<!-- Clear Dot H010 W100 -->");
    const PageTemplate page(skeleton, kTags);
    // Prepared must hold, or this skeleton would not exercise the one-pass form.
    ASSERT_TRUE(page.Prepared());
    const struct {
        const char* name;
        // There is one value per entry of kTags, in the same order, and nullopt leaves that tag in
        // the text.
        std::vector<std::optional<QString>> values;
    } cases[] = {
        {"plain values",
         {QStringLiteral("T"), QStringLiteral("<BODY>"), QStringLiteral("N"), QStringLiteral("p.htm")}},
        {"a later tag inside a value",
         {QStringLiteral("T"), QStringLiteral("<BODY>"), QStringLiteral("<input value=\"%%page%%\">"),
          QStringLiteral("p.htm")}},
        {"an earlier tag inside a value stays",
         {QStringLiteral("T"), QStringLiteral("x<!-- Head Data -->y"), QStringLiteral("N"),
          QStringLiteral("p")}},
        {"a tag missing its value stays",
         {QStringLiteral("T"), std::nullopt, QStringLiteral("N"), std::nullopt}},
        {"a tag formed across a value's edge",
         {QStringLiteral("<!-- Body"), QStringLiteral("<!-- Navigation"), QStringLiteral("%%pa"),
          QStringLiteral("x")}},
        {"a spacer tag inside a value",
         {QStringLiteral("<!-- Grey Dot H001 W600 -->"), QStringLiteral("B"), QStringLiteral("N"),
          QStringLiteral("p")}},
        {"empty values", {QString(), QString(), QString(), QString()}},
    };
    for (const auto& c : cases) {
        for (const bool itemPage : {false, true}) {
            // Each case runs for both page kinds: a non-item page with a base address that goes
            // before images/ in spacer IMG tags, and an item page with no base.
            const DotContext dots{itemPage, itemPage ? std::nullopt
                                                     : std::optional<QString>(QStringLiteral("http://x/"))};
            // FillUtf8 must give exactly the UTF-8 bytes of the reference text, not just equal
            // text.
            EXPECT_EQ(page.Fill(c.values, dots), page.FillReference(c.values, dots)) << c.name;
            EXPECT_EQ(page.FillUtf8(c.values, dots), page.FillReference(c.values, dots).toUtf8()) << c.name;
        }
    }
    // Traced: the navigation value holds %%page%%, which comes later in kTags and so becomes
    // p.htm. The clear dot tag H010 W100 becomes an IMG with Height 10 and Width 100, leading zero
    // dropped. The default DotContext has no base, so the image path is the bare images/.
    EXPECT_EQ(page.Fill({QStringLiteral("T"), QStringLiteral("<BODY>"), QStringLiteral("<i v=\"%%page%%\">"),
                         QStringLiteral("p.htm")},
                        DotContext{}),
              QStringLiteral(
                  "<h>T</h><BODY>\n<i v=\"p.htm\">|p.htm|<IMG SRC=\"images/stml_cleardot.gif\" Height=\"10\" "
                  "Width=\"100\" alt=\"\">"));
}

// Skeletons and values made of tag fragments, compared with the reference.
TEST(PageTemplate, RandomSkeletonsAlwaysGiveTheReferenceText) {
    test::TempHome home;
    // The pieces are tag fragments, so random joins can form whole tags across piece and value
    // edges. There are also near misses, such as a lower case spacer name and a letter O among the
    // digits, and lone surrogate halves that may meet a neighbour.
    const QStringList pieces = {
        QStringLiteral("<!-- "), QStringLiteral("Head Data -->"), QStringLiteral("<!-- Head Data -->"),
        QStringLiteral("Body Data -->"), QStringLiteral("<!-- Body Data -->"),
        QStringLiteral("<!-- Navigation Data -->"), QStringLiteral("%%"), QStringLiteral("page"),
        QStringLiteral("%%page%%"), QStringLiteral("<!-- Clear Dot H010 W100 -->"),
        QStringLiteral("<!-- grey dot H001 W6O0 -->"), QStringLiteral("<!-- Clear"),
        QStringLiteral(" Dot H002 W003 -->"), QStringLiteral("<p>"), QStringLiteral("text"),
        QStringLiteral("\r\n"), QStringLiteral("-->"), QStringLiteral("<!"),
        // UTF-8 of one, two and three bytes; halves of a pair and a whole one
        QStringLiteral("a\u00e9\u20ac"), QString(QChar(0xD83D)), QString(QChar(0xDE00)),
        QStringLiteral("\U0001F600")};
    // A fixed seed makes every run draw the same skeletons, so a failure can be repeated.
    std::mt19937 random(20260101);
    const auto text = [&](int maxPieces) {
        QString t;
        // n runs from 0 to maxPieces inclusive, so empty texts occur; with maxPieces 12 there are
        // 13 possible lengths.
        const int n = static_cast<int>(random() % static_cast<unsigned>(maxPieces + 1));
        for (int i = 0; i < n; ++i)
            t += pieces[static_cast<qsizetype>(random() % static_cast<unsigned>(pieces.size()))];
        return t;
    };
    int prepared = 0;
    for (int round = 0; round < 3000; ++round) {
        // Each skeleton has up to 12 pieces and uses the same tag list as the fixed test above.
        const PageTemplate page(text(12), kTags);
        // This counts the skeletons Prepared accepts; the final check needs more than a third of
        // the 3000 rounds to be accepted.
        prepared += page.Prepared() ? 1 : 0;
        // Every third round with long values, which are looked at eight
        // characters at a time.
        std::vector<std::optional<QString>> values;
        // About one value in five is nullopt and leaves its tag unreplaced. Every third round
        // draws values of up to 40 pieces instead of 3.
        for (qsizetype i = 0; i < kTags.size(); ++i)
            values.push_back(random() % 5 == 0 ? std::nullopt
                                               : std::optional<QString>(text(round % 3 == 0 ? 40 : 3)));
        // The item page flag is random, and no base address is given.
        const DotContext dots{random() % 2 == 0, std::nullopt};
        const QString reference = page.FillReference(values, dots);
        // ASSERT ends the test at the first mismatch and prints the skeleton that caused it.
        ASSERT_EQ(page.Fill(values, dots), reference) << "skeleton: " << page.Text().toStdString();
        ASSERT_EQ(page.FillUtf8(values, dots), reference.toUtf8())
            << "skeleton: " << page.Text().toStdString();
        // The same strings again, as the parts a listing's pages share come:
        // what was found in them is taken from the last page.
        ASSERT_EQ(page.FillUtf8(values, dots), reference.toUtf8())
            << "skeleton: " << page.Text().toStdString();
    }
    EXPECT_GT(prepared, 1000); // the one-pass form was really exercised
}

// Runs check in a child process with five seconds and 1 GiB to finish in, so
// that a replacement that never ends fails the test instead of hanging it.
bool EndsInTime(const std::function<bool()>& check) {
    // fork runs check in a copy of this process, so an endless loop or a runaway allocation
    // affects only the child.
    const pid_t child = fork();
    if (child == 0) {
        // The child's address space is capped at 1 GiB, so unbounded growth fails an allocation
        // instead of exhausting the machine.
        const rlimit memory{1u << 30, 1u << 30};
        setrlimit(RLIMIT_AS, &memory);
        // After five seconds SIGALRM, whose default action ends the process, stops a child that is
        // still running.
        alarm(5);
        // _exit hands back the result as the exit status without running exit handlers or flushing
        // stdio buffers copied from the parent, so the parent's output is not written twice.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Only a normal exit with status 0 counts; a child ended by SIGALRM, an abort or any other
    // signal makes WIFEXITED false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each base address itself holds spacer tag text, so a spacer turned into an IMG carries that text
// in its SRC. That text must never be replaced again, or the replacement would repeat without end.
TEST(PageTemplate, SpacerImagesAreNeverTakenForTagsAgain) {
    test::TempHome home;
    const QString clear = QStringLiteral("<!-- Clear Dot H010 W100 -->");
    const QString grey = QStringLiteral("<!-- Grey Dot H001 W600 -->");
    // Skeletons and pages spelled in letters: c and g are the two tags, p is
    // "%%page%%" (whose value is the clear tag), C and G their images.
    const struct {
        const char* name;
        QString base; // the script-served store address
        const char* skeleton;
        const char* page;
    } cases[] = {
        {"three copies of a tag the address holds", QStringLiteral("http://h/") + clear + u'/', "cacbc",
         "CaCbC"},
        {"a grey tag in the address, both kinds in the page", QStringLiteral("http://h/") + grey + u'/',
         "gcgpc", "GCGCC"},
        {"another clear tag in the address", QStringLiteral("http://h/<!-- clear dot H002 W003 -->/"), "ccp",
         "CCC"},
    };
    // Traced: in gcgpc each c and g becomes its image, and p takes the clear tag as its value,
    // which becomes a C too, giving GCGCC. The tag text in the base stays untouched inside every
    // SRC.
    for (const auto& c : cases) {
        const auto spell = [&](const char* letters) {
            QString text;
            for (const char* l = letters; *l; ++l) {
                // Only C and G reach this text; their Height and Width follow the tags' H and W
                // digits with leading zeros dropped.
                const QString gif =
                    *l == 'C' ? QStringLiteral("cleardot.gif\" Height=\"10\" Width=\"100\" alt=\"\">")
                              : QStringLiteral("greydot.gif\" Height=\"1\" Width=\"600\" alt=\"\">");
                switch (*l) {
                case 'c':
                    text += clear;
                    break;
                case 'g':
                    text += grey;
                    break;
                case 'p':
                    text += QStringLiteral("%%page%%");
                    break;
                case 'C':
                case 'G':
                    text += QStringLiteral("<IMG SRC=\"") + c.base + QStringLiteral("images/stml_") + gif;
                    break;
                default:
                    text += QLatin1Char(*l);
                }
            }
            return text;
        };
        // The skeleton has the page tag as its only tag, and that tag's value is the clear spacer
        // tag.
        const PageTemplate page(spell(c.skeleton), {QStringLiteral("%%page%%")});
        // This is a non-item page, with the case's base before images/.
        const DotContext dots{false, c.base};
        const QString expected = spell(c.page);
        // Both fill forms run in the child, so a loop in either fails the case instead of hanging
        // the test.
        EXPECT_TRUE(EndsInTime([&] {
            const std::vector<std::optional<QString>> values = {clear};
            return page.Fill(values, dots) == expected && page.FillReference(values, dots) == expected;
        })) << c.name;
    }
}

} // namespace
