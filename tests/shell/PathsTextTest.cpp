/*
 * Table tests for the shell's path and text helpers and for WaitSeconds. They cover path splitting
 * in the server form (backslash) and the local form (slash), trailing separators, FileExists with
 * optional folder creation, left-to-right replacement, number reading as number boxes do,
 * half-to-even rounding, text to bool, and a wait that crosses midnight with an injected clock.
 * Only the FileExists test touches the disk, inside a QTemporaryDir.
 */
#include "shell/Events.h"
#include "shell/Paths.h"
#include "shell/Text.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storemill::shell;

namespace {

// One row per path: the input, the form to split it in, and the expected directory, file and
// extension.
struct SplitCase {
    const char* path;
    PathForm form;
    const char* directory;
    const char* file;
    const char* extension;
};

TEST(Paths, SplitsServerAndLocalPaths) {
    // Notable rows: blanks around the path are trimmed. "C:\" gives the directory "C:" with no
    // trailing separator. The extension is whatever follows the last dot anywhere in the path, so
    // "C:\x.y\z" gives "y\z". In the local form "/a.smc" has the empty directory, not "/".
    const SplitCase cases[] = {
        {"C:\\a\\b.smc", PathForm::Server, "C:\\a", "b.smc", "smc"},
        {"  C:\\a\\b.smc  ", PathForm::Server, "C:\\a", "b.smc", "smc"},
        {"C:\\", PathForm::Server, "C:", "", ""},
        {"x.smc", PathForm::Server, "", "x.smc", "smc"},
        {"\\only", PathForm::Server, "", "only", ""},
        // A forward slash alone splits nothing in the server form: the first character is dropped.
        {"a/b.txt", PathForm::Server, "", "/b.txt", "txt"},
        {"C:\\x.y\\z", PathForm::Server, "C:\\x.y", "z", "y\\z"},
        {"a.b.smc", PathForm::Server, "", "a.b.smc", "smc"},
        {"/home/shop/a.smc", PathForm::Local, "/home/shop", "a.smc", "smc"},
        {"/a.smc", PathForm::Local, "", "a.smc", "smc"},
        {"shop/", PathForm::Local, "shop", "", ""},
    };
    for (const SplitCase& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetDirectoryPart(path, c.form), QString::fromUtf8(c.directory));
        EXPECT_EQ(GetFilePart(path, c.form), QString::fromUtf8(c.file));
        // GetExtension takes no form, so both forms share one rule.
        EXPECT_EQ(GetExtension(path), QString::fromUtf8(c.extension));
    }
}

TEST(Paths, AddsTrailingSeparators) {
    // AddBackslash trims first. Blank or empty input gives an empty string, not a lone separator.
    EXPECT_EQ(AddBackslash(QStringLiteral("C:\\Shop")), QStringLiteral("C:\\Shop\\"));
    EXPECT_EQ(AddBackslash(QStringLiteral("  C:\\Shop  ")), QStringLiteral("C:\\Shop\\"));
    EXPECT_EQ(AddBackslash(QStringLiteral("   ")), QString());
    EXPECT_EQ(AddBackslash(QString()), QString());
    // Already ending in one: unchanged, blanks included.
    EXPECT_EQ(AddBackslash(QStringLiteral(" C:\\Shop\\")), QStringLiteral(" C:\\Shop\\"));
    // AddSlash adds a forward slash, as used for URLs. AddPathSeparator adds the local '/'.
    EXPECT_EQ(AddSlash(QStringLiteral("http://x.com")), QStringLiteral("http://x.com/"));
    EXPECT_EQ(AddPathSeparator(QStringLiteral("/tmp/a")), QStringLiteral("/tmp/a/"));
    // Either kind of slash counts as a separator, and empty text has none.
    EXPECT_TRUE(HasNoPathSeparator(QString()));
    EXPECT_TRUE(HasNoPathSeparator(QStringLiteral("addcart.gif")));
    EXPECT_FALSE(HasNoPathSeparator(QStringLiteral("a/b.gif")));
    EXPECT_FALSE(HasNoPathSeparator(QStringLiteral("a\\b.gif")));
}

TEST(Paths, FileExistsFindsAndCreatesDirectories) {
    QTemporaryDir tmp;
    const QString root = tmp.path();
    // Empty or blank paths are false. A folder path with its trailing slash counts as existing.
    EXPECT_FALSE(FileExists(false, QString()));
    EXPECT_FALSE(FileExists(false, QStringLiteral("   ")));
    EXPECT_TRUE(FileExists(false, root + u'/'));

    const QString nested = root + QStringLiteral("/A/B/");
    EXPECT_FALSE(FileExists(false, nested));
    EXPECT_FALSE(QDir(root + QStringLiteral("/A")).exists()) << "the check alone must not create anything";
    // With the first argument true, the missing folders A and B are both created and the call then
    // reports true.
    EXPECT_TRUE(FileExists(true, nested));
    EXPECT_TRUE(QDir(nested).exists());

    const QString file = root + QStringLiteral("/A/B/x.smc");
    EXPECT_FALSE(FileExists(false, file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(FileExists(false, file));
    // Blanks around a file path are trimmed before the check.
    EXPECT_TRUE(FileExists(false, QStringLiteral("  ") + file + QStringLiteral("  ")));
    // A file in the way of a directory to create: false, nothing thrown.
    EXPECT_FALSE(FileExists(true, file + QStringLiteral("/sub/y.smc")));
}

// Each match is replaced once and the scan goes on after the inserted text. So replacing "a" with
// "aa" in "aaa" stops at six a's instead of looping.
TEST(Text, ReplacesLeftToRightWithoutLooping) {
    struct Case {
        const char *text, *find, *replacement, *expected;
        bool noCase;
    };
    // In the case-blind rows "<HTML>" matches "<html>" and is removed, while "</html>" is not a
    // match because of its slash. In "ABab" both pairs match.
    const Case cases[] = {
        {"a b c", " ", "_", "a_b_c", false},
        {"aaa", "a", "aa", "aaaaaa", false},
        {"", "x", "y", "", false},
        {"x", "x", "", "", false},
        {"Fish & Chips & Co", "&", "&amp;", "Fish &amp; Chips &amp; Co", false},
        {"<HTML>a</html>", "<html>", "", "<HTML>a</html>", false},
        {"<HTML>a</html>", "<html>", "", "a</html>", true},
        {"ABab", "ab", "-", "--", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text), find = QString::fromUtf8(c.find),
                      replacement = QString::fromUtf8(c.replacement);
        const QString result =
            c.noCase ? ReplaceTextNoCase(text, find, replacement) : ReplaceText(text, find, replacement);
        EXPECT_EQ(result, QString::fromUtf8(c.expected));
    }
}

TEST(Text, ReadsNumbersAsNumberBoxesDo) {
    // Signs and all other characters are dropped, so "-1.5 h" keeps only "1.5".
    EXPECT_EQ(KeepDigitsAndDots(QStringLiteral("-1.5 h")), QStringLiteral("1.5"));
    EXPECT_EQ(KeepDigitsAndDots(QString()), QString());

    // LeadingNumber reads the longest number at the start, with sign, dot and exponent, after
    // trimming. "1e" stops before the bare exponent and gives 1. "0x10" stops at the x and gives
    // 0. "inf" gives 0 instead of infinity.
    const std::pair<const char*, double> numbers[] = {
        {"7", 7}, {" 7.6 ", 7.6}, {"-3", -3}, {"12abc", 12}, {"abc", 0}, {"", 0},
        {".5", 0.5}, {".", 0}, {"1e3", 1000}, {"1e", 1}, {"+2", 2}, {"inf", 0}, {"0x10", 0},
    };
    for (const auto& [text, value] : numbers)
        EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromUtf8(text)), value) << text;

    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, and -2.5 gives -2, not -3.
    EXPECT_EQ(RoundHalfEven(7.6), 8);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);

    // Text is trimmed and matched without regard to case, and "-1" counts as true. The second
    // argument is what unrecognised text gives, so "maybe" with true gives true.
    EXPECT_TRUE(TextToBool(QStringLiteral("True")));
    EXPECT_TRUE(TextToBool(QStringLiteral(" true ")));
    EXPECT_TRUE(TextToBool(QStringLiteral("-1")));
    EXPECT_FALSE(TextToBool(QStringLiteral("False"), true));
    EXPECT_FALSE(TextToBool(QStringLiteral("0"), true));
    EXPECT_TRUE(TextToBool(QStringLiteral("maybe"), true));
}

TEST(Events, WaitSecondsSurvivesMidnight) {
    // Started at 23:59:59 for 3 seconds: returns once the clock reads 00:00:02.
    double clock = 86399.0;
    int pumps = 0;
    // Traced: the clock starts at 86399.0 and each reading adds 0.25, wrapping to 0 at 86400.
    // Elapsed time counts across the wrap, so the reading 2.0 is the first one 3 seconds on. The
    // clock has by then moved to 2.25, and the pump callback ran while waiting.
    WaitSeconds(
        3.0,
        [&] {
            const double now = clock;
            clock += 0.25;
            if (clock >= 86400.0)
                clock -= 86400.0;
            return now;
        },
        [&] { ++pumps; });
    EXPECT_DOUBLE_EQ(clock, 2.25); // the reading that satisfied the wait was 2.0
    EXPECT_GT(pumps, 0);
}

} // namespace
