/*
 * Tests how a remote directory listing is read: `ParseListingLines` turns UNIX and DOS lines into
 * file entries, `CutListingRead` and `KeepListingLine` trim reads and drop totals, dot entries and
 * links, and `ListingBuffer` hands out reads of at most 512 characters. `ChunkedSource` stands in
 * for the network by filling a `ListingBuffer` in pieces when the listing is opened, so
 * `RetrieveRemoteListing` drains it through `ReadListing` and then closes it. The
 * `RetrieveListing` fixture gives each test a temporary home, where the scratch file
 * `~dirlist.tmp` and its backup `dirlist.txt` are written. The local `LogMessages` reads the
 * application's log file so tests can check what was logged and in what order.
 */
#include "publish/RemoteListing.h"
#include "publish/FtpErrors.h"
#include "shell/AppState.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace storemill::publish {
namespace {

// A listing held in memory and handed over in pieces of a given size, as the
// network delivers them.
class ChunkedSource final : public ListingSource {
public:
    // A `chunk` of 0 delivers the whole listing as one piece; a nonzero `openError` makes
    // `OpenListing` fail and report that code.
    explicit ChunkedSource(QByteArray bytes, qsizetype chunk = 0, int openError = 0)
        : m_bytes(std::move(bytes)), m_chunk(chunk), m_openError(openError) {}

    // Every piece is appended and the buffer finished before the first read, so later
    // `ReadListing` calls only drain lines that are already buffered.
    bool OpenListing() override {
        // On failure nothing is buffered and `m_error` takes the code, which `ErrorCode` reports
        // afterwards.
        if (m_openError != 0) {
            m_error = m_openError;
            return false;
        }
        // Pieces are `chunk` bytes each, with the last one cut short by `std::min`: 13 bytes with
        // chunk 5 arrive as 5, 5 and 3. With chunk 0 the step is the whole size, so the loop
        // appends once; an empty listing appends nothing.
        const qsizetype step = m_chunk > 0 ? m_chunk : std::max<qsizetype>(1, m_bytes.size());
        for (qsizetype at = 0; at < m_bytes.size(); at += step)
            m_buffer.Append(m_bytes.constData() + at, std::min(step, m_bytes.size() - at));
        // `Finish` releases a final line that has no line end, such as the last line of
        // `kUnixListing`, which would otherwise stay held in the buffer.
        m_buffer.Finish();
        return true;
    }
    // Once the buffer is drained this gives an empty string, as the buffer test below shows.
    QString ReadListing() override { return m_buffer.NextRead(); }
    // `closed` is counted so tests can check that the listing is closed once after a successful
    // open and not at all after a failed one.
    void CloseListing() override {
        m_buffer.Clear();
        ++closed;
    }
    int ErrorCode() const override { return m_error; }

    int closed = 0;

private:
    QByteArray m_bytes;
    qsizetype m_chunk;
    int m_openError;
    int m_error = 0;
    ListingBuffer m_buffer;
};

// Only log lines that hold " - " are kept, and only the text after it. Unlike the fixture helper
// of the same name, lines without the separator, including the empty piece after the final CR LF,
// are dropped.
QStringList LogMessages() {
    QStringList messages;
    for (const QString& line : test::ReadFileText(shell::App().logFilePath).split(QStringLiteral("\r\n"))) {
        const qsizetype dash = line.indexOf(QStringLiteral(" - "));
        if (dash >= 0)
            messages << line.mid(dash + 3);
    }
    return messages;
}

// Each case gives a raw line with the name, date text and size text expected from it, all kept as
// the line spells them.
struct UnixCase {
    const char* line;
    const char* name;
    const char* date;
    const char* size;
};

// The date is the first month, day and time-or-year run. The size is the field before it, and the
// name is everything after the single blank or tab that follows the date. So two blanks before
// "leading.htm" leave one in the name, and a second date-like run belongs to the name.
TEST(ListingParse, ReadsUnixLines) {
    const UnixCase cases[] = {
        // A name with a blank survives whole.
        {"-rw-r--r--   1 merchant www          5120 Jan 31 10:42 my page.htm", "my page.htm", "Jan 31 10:42",
         "5120"},
        // Zero-padded and blank-padded days, a year instead of a time.
        {"-rw-r--r--   1 merchant merchant     5120 Jan 05 10:42 index.htm", "index.htm", "Jan 05 10:42",
         "5120"},
        {"-rw-r--r--   1 owner group 17 Feb  5 09:07 a.htm", "a.htm", "Feb  5 09:07", "17"},
        {"-rw-r--r--   1 owner group 230 Mar 14  2019 old.htm", "old.htm", "Mar 14  2019", "230"},
        {"-rw-rw-rw-   1 owner group 7045120 Sep 02  3:47 music.mp3", "music.mp3", "Sep 02  3:47", "7045120"},
        // A tab before the name, and a name that itself holds a blank and a digit run.
        {"-rw-r--r-- 1 u g 99 Dec 24 18:00\tgift list 2025.htm", "gift list 2025.htm", "Dec 24 18:00", "99"},
        // Month names in any case.
        {"-rw-r--r-- 1 u g 1 JAN 31 10:42 upper.htm", "upper.htm", "JAN 31 10:42", "1"},
        // A date at the very start leaves the size empty rather than reading before the line.
        {"Jan 31 10:42 x", "x", "Jan 31 10:42", ""},
        // Names that begin with blanks or look like a date are the server's names all the same.
        {"-rw-r--r-- 1 u g 5120 Jan 31 10:42  leading.htm", " leading.htm", "Jan 31 10:42", "5120"},
        {"-rw-r--r-- 1 u g 5120 Jan 31 10:42   ", "  ", "Jan 31 10:42", "5120"},
        {"-rw-r--r-- 1 u g 5120 Jan 31 10:42 Feb 01 09:00 notes.htm", "Feb 01 09:00 notes.htm",
         "Jan 31 10:42", "5120"},
        {"-rw-r--r-- 1 u g 640 Mar 14  2019 Dec 24  2025", "Dec 24  2025", "Mar 14  2019", "640"},
        {"-rw-r--r-- 1 u g 77 Jan 31 10:42 01-31-26  10:42AM", "01-31-26  10:42AM", "Jan 31 10:42", "77"},
    };
    // Each line is parsed on its own, and must give exactly one file and no skipped line.
    for (const UnixCase& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedListing parsed = ParseListingLines({QString::fromUtf8(c.line)});
        ASSERT_TRUE(parsed.skippedLines.isEmpty());
        ASSERT_EQ(parsed.files.size(), 1u);
        EXPECT_EQ(parsed.files[0].name, QString::fromUtf8(c.name));
        EXPECT_EQ(parsed.files[0].dateText, QString::fromUtf8(c.date));
        EXPECT_EQ(parsed.files[0].sizeText, QString::fromUtf8(c.size));
    }
}

// In DOS lines, `<DIR>` in any case counts as a subdirectory instead of a file, and the name is
// read from its column, so blanks inside it are kept.
TEST(ListingParse, ReadsDosLinesByColumn) {
    const QStringList lines = {
        QStringLiteral("01-31-26  10:42AM       <DIR>          images"),
        QStringLiteral("01-31-26  10:42AM                 5120 index.htm"),
        QStringLiteral("02-01-26  12:05PM                  100 my page.htm"),
        QStringLiteral("02-01-26  12:05pm       <dir>          Carts"),
    };
    const ParsedListing parsed = ParseListingLines(lines);
    ASSERT_TRUE(parsed.skippedLines.isEmpty());
    EXPECT_EQ(parsed.subdirectoryCount, 2);
    ASSERT_EQ(parsed.files.size(), 2u);
    EXPECT_EQ(parsed.files[0].name, QStringLiteral("index.htm"));
    EXPECT_EQ(parsed.files[0].dateText, QStringLiteral("01-31-26  10:42AM"));
    EXPECT_EQ(parsed.files[0].sizeText, QStringLiteral("5120"));
    EXPECT_EQ(parsed.files[1].name, QStringLiteral("my page.htm"));
    EXPECT_EQ(parsed.files[1].sizeText, QStringLiteral("100"));
}

// The layout is chosen line by line until a DOS date appears, so a UNIX line before it still
// parses.
TEST(ListingParse, DosLayoutStartsAtTheFirstDosDate) {
    // Lines before the first DOS date are read the UNIX way.
    const ParsedListing parsed =
        ParseListingLines({QStringLiteral("-rw-r--r-- 1 u g 12 Jan 31 10:42 unix.htm"),
                           QStringLiteral("01-31-26  10:42AM                   34 dos.htm")});
    ASSERT_TRUE(parsed.skippedLines.isEmpty());
    ASSERT_EQ(parsed.files.size(), 2u);
    EXPECT_EQ(parsed.files[0].name, QStringLiteral("unix.htm"));
    EXPECT_EQ(parsed.files[1].name, QStringLiteral("dos.htm"));
    EXPECT_EQ(parsed.files[1].sizeText, QStringLiteral("34"));
}

// Each bad line sits between two good ones, so the test checks that exactly that line is skipped
// and that parsing resumes after it. The bad lines include impossible calendar dates (Feb 30
// 2024), hours past 23 and 13PM.
TEST(ListingParse, UnreadableLinesAreSkippedAndTheRestRead) {
    const char* lines[] = {
        "garbage",
        "x",
        "total 5",
        "-rw-r--r-- 1 u g 5120 Foo 31 10:42 bad-month.htm",
        "-rw-r--r-- 1 u g 5120 Jan 32 10:42 bad-day.htm",
        "-rw-r--r-- 1 u g 5120 Feb 30  2024 no-such-day.htm",
        "-rw-r--r-- 1 u g 5120 Jan 31 24:00 bad-hour.htm",
        "-rw-r--r-- 1 u g 5120 Jan 31 10:42",          // no name
        "-rw-r--r-- 1 u g 5120 Jan 31 10:42\t",        // nothing after the tab
        "-rw-r--r-- 1 u g 5120 no date\there.htm",     // a tab without a date before it
        "01-31-26  10:42AM        5120",               // DOS line ending before the name column
        "01-31-2026  10:42AM              5120 x.htm", // four-digit year shifts the columns
        "01-31-26  13:42PM                 5120 x.htm",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        // The lines around it are read as their layout says.
        const bool dos = QString::fromUtf8(line).startsWith(u"01-");
        const QStringList listing = {QStringLiteral("-rw-r--r-- 1 u g 1 Jan 31 10:42 fine.htm"),
                                     QString::fromUtf8(line),
                                     dos ? QStringLiteral("01-31-26  10:42AM                    2 after.htm")
                                         : QStringLiteral("-rw-r--r-- 1 u g 2 Jan 31 10:42 after.htm")};
        const ParsedListing parsed = ParseListingLines(listing);
        EXPECT_EQ(parsed.skippedLines, QStringList{QString::fromUtf8(line)});
        ASSERT_EQ(parsed.files.size(), 2u);
        EXPECT_EQ(parsed.files[0].name, QStringLiteral("fine.htm"));
        EXPECT_EQ(parsed.files[1].name, QStringLiteral("after.htm"));
        EXPECT_EQ(parsed.files[1].sizeText, QStringLiteral("2"));
    }
}

// `noneKeptYet` tells `KeepListingLine` whether no line has been kept yet; only then is a "total"
// line dropped.
struct KeepCase {
    const char* read;
    bool noneKeptYet;
    const char* kept; // nullptr: dropped
};

// Each raw read is first cut at its line end and then judged. Dropped lines are blank lines, names
// "." and "..", names ending in a dot, and links marked by "l" in either case.
TEST(ListingLines, CutAndKeepRules) {
    const KeepCase cases[] = {
        {"total 24\r\n", true, nullptr},
        {"TOTAL 24\n", true, nullptr},
        {"total 24\r\n", false, "total 24"}, // only a first line is a total line
        {"totally.htm", true, "totally.htm"},
        {"\r\n", true, nullptr},
        {"drwxr-xr-x 2 u g 4096 Jan 31 10:42 .\r\n", true, nullptr},
        {"drwxr-xr-x 2 u g 4096 Jan 31 10:42 ..\r\n", false, nullptr},
        {"-rw-r--r-- 1 u g 9 Jan 31 10:42 ends-in-dot.\r\n", false, nullptr},
        {"lrwxrwxrwx 1 u g 9 Jan 31 10:42 link -> target\r\n", false, nullptr},
        {"Lrwxrwxrwx 1 u g 9 Jan 31 10:42 LINK -> target\n", false, nullptr},
        {"first\rsecond\n", false, "first"}, // cut at the first CR
        {"first\nsecond", false, "first"},   // no CR: cut at the first LF
        {"no line end", false, "no line end"},
    };
    for (const KeepCase& c : cases) {
        SCOPED_TRACE(c.read);
        const QString line = CutListingRead(QString::fromUtf8(c.read));
        const bool kept = KeepListingLine(line, c.noneKeptYet);
        EXPECT_EQ(kept, c.kept != nullptr);
        if (c.kept) {
            EXPECT_EQ(line, QString::fromUtf8(c.kept));
        }
    }
}

// A UNIX line counts as a directory only when it begins with lower-case "d"; DOS lines are matched
// on `<dir>` in any case.
TEST(ListingLines, SubdirectoryRule) {
    EXPECT_TRUE(IsSubdirectoryLine(QStringLiteral("drwxr-xr-x 2 u g 4096 Jan 31 10:42 images")));
    EXPECT_TRUE(IsSubdirectoryLine(QStringLiteral("01-31-26  10:42AM       <dir>          images")));
    // Only a lower-case "d" marks a directory.
    EXPECT_FALSE(IsSubdirectoryLine(QStringLiteral("Drwxr-xr-x 2 u g 4096 Jan 31 10:42 images")));
    EXPECT_FALSE(IsSubdirectoryLine(QStringLiteral("-rw-r--r-- 1 u g 9 Jan 31 10:42 dir.htm")));
}

// 1100 'x' plus CR LF is 1102 characters, read as 512, 512 and then the remaining 76 with CR LF
// (1100 - 1024 = 76). "tail" has no line end, so it is held back until `Finish`.
TEST(ListingBuffer, ReadsAreLinesOfAtMost512Characters) {
    ListingBuffer buffer;
    const QByteArray longLine = QByteArray(1100, 'x') + "\r\n";
    buffer.Append(longLine.constData(), longLine.size());
    buffer.Append("tail", 4); // no line end: kept until the transfer ends
    EXPECT_EQ(buffer.NextRead().size(), 512);
    EXPECT_EQ(buffer.NextRead().size(), 512);
    EXPECT_EQ(buffer.NextRead(), QString(76, u'x') + QStringLiteral("\r\n"));
    EXPECT_TRUE(buffer.NextRead().isEmpty());
    buffer.Finish();
    EXPECT_EQ(buffer.NextRead(), QStringLiteral("tail"));
    EXPECT_TRUE(buffer.NextRead().isEmpty());
}

class RetrieveListing : public ::testing::Test {
protected:
    // `home` supplies the directory where `RetrieveRemoteListing` writes the scratch listing and
    // where the tests look for it.
    test::TempHome home;
};

// Of these lines, the total, ".", "..", the link and "trailing." are dropped and "images" counts
// as a subdirectory, which leaves three files. The last line has no line end and ends in the UTF-8
// bytes of "é".
const QByteArray kUnixListing =
    "total 24\r\n"
    "drwxr-xr-x   2 merchant merchant     4096 Jan 31 10:42 .\r\n"
    "drwxr-xr-x   5 merchant merchant     4096 Jan 31 10:42 ..\r\n"
    "drwxr-xr-x   2 merchant merchant     4096 Jan 31 10:42 images\r\n"
    "-rw-r--r--   1 merchant merchant     5120 Jan 31 10:42 my page.htm\r\n"
    "-rw-r--r--   1 merchant merchant      230 Feb  5  2024 old.htm\r\n"
    "lrwxrwxrwx   1 merchant merchant       11 Jan 31 10:42 shop -> my page.htm\r\n"
    "-rw-r--r--   1 merchant merchant       12 Jan 31 10:42 trailing.\r\n"
    "-rw-r--r--   1 merchant merchant      812 Mar 02 09:05 caf\xc3\xa9.htm";

// Pieces of 1 and 5 bytes split lines, CR LF pairs and the two bytes of "é".
TEST_F(RetrieveListing, KeepsFilesWhateverPiecesTheListingArrivesIn) {
    // Pieces of 1 and 5 bytes split lines, CR LF pairs and the two bytes of "é".
    for (const qsizetype chunk : {qsizetype(0), qsizetype(1), qsizetype(5)}) {
        SCOPED_TRACE(chunk);
        ChunkedSource source(kUnixListing, chunk);
        const RemoteListing listing = RetrieveRemoteListing(source, QStringLiteral("pages"));
        ASSERT_FALSE(listing.failed) << listing.errorText.toStdString();
        EXPECT_EQ(listing.subdirectoryCount, 1);
        // `fileLineCount` is 3: the kept non-directory lines, without the dropped link and
        // trailing-dot lines.
        EXPECT_EQ(listing.fileLineCount, 3);
        ASSERT_EQ(listing.files.size(), 3u);
        EXPECT_EQ(listing.files[0].name, QStringLiteral("my page.htm"));
        EXPECT_EQ(listing.files[0].dateText, QStringLiteral("Jan 31 10:42"));
        EXPECT_EQ(listing.files[0].sizeText, QStringLiteral("5120"));
        EXPECT_EQ(listing.files[1].name, QStringLiteral("old.htm"));
        EXPECT_EQ(listing.files[1].dateText, QStringLiteral("Feb  5  2024"));
        EXPECT_EQ(listing.files[2].name, QString::fromUtf8("caf\xc3\xa9.htm"));
        // Each loop pass uses a fresh source, so one close per retrieval is expected.
        EXPECT_EQ(source.closed, 1);
    }
    // The scratch file holds the kept lines of the latest listing.
    EXPECT_EQ(test::ReadFileText(home.Path() + QStringLiteral("~dirlist.tmp")),
              QString::fromUtf8("drwxr-xr-x   2 merchant merchant     4096 Jan 31 10:42 images\n"
                                "-rw-r--r--   1 merchant merchant     5120 Jan 31 10:42 my page.htm\n"
                                "-rw-r--r--   1 merchant merchant      230 Feb  5  2024 old.htm\n"
                                "-rw-r--r--   1 merchant merchant      812 Mar 02 09:05 caf\xc3\xa9.htm\n"));
}

// An existing `~dirlist.tmp` is moved to `dirlist.txt`, replacing the older backup, before the new
// kept lines are written with LF endings.
TEST_F(RetrieveListing, LogsEveryStepAndKeepsThePreviousListing) {
    const QString scratch = home.Path() + QStringLiteral("~dirlist.tmp");
    const QString previous = home.Path() + QStringLiteral("dirlist.txt");
    test::WriteFileText(previous, "an older listing\n");
    test::WriteFileText(scratch, "the last listing\n");

    ChunkedSource source("01-31-26  10:42AM       <DIR>          images\r\n"
                         "01-31-26  10:42AM                 5120 index.htm\r\n");
    const RemoteListing listing = RetrieveRemoteListing(source, QString());
    ASSERT_FALSE(listing.failed);
    ASSERT_EQ(listing.files.size(), 1u);
    EXPECT_EQ(listing.files[0].name, QStringLiteral("index.htm"));
    EXPECT_EQ(listing.files[0].dateText, QStringLiteral("01-31-26  10:42AM"));

    EXPECT_EQ(test::ReadFileText(previous), QStringLiteral("the last listing\n"));
    EXPECT_EQ(test::ReadFileText(scratch),
              QStringLiteral("01-31-26  10:42AM       <DIR>          images\n"
                             "01-31-26  10:42AM                 5120 index.htm\n"));
    // The log steps must appear in exactly this order, and the counts are logged after the list
    // has been retrieved.
    const QStringList expected = {
        QStringLiteral("Checking for existing ~dirlist.tmp..."),
        QStringLiteral("~dirlist.tmp found, backing up and killing file..."),
        QStringLiteral("Begining to retrieve file list..."),
        QStringLiteral("File list retrieved..."),
        QStringLiteral("Number of remote files in directory: 1"),
        QStringLiteral("Number of remote sub directories: 1"),
    };
    EXPECT_EQ(LogMessages(), expected);
}

// Both an empty transfer and one holding only a total and the dot entries must yield no files, no
// subdirectories and no failure.
TEST_F(RetrieveListing, EmptyDirectoryGivesNoFiles) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("total 0\r\n"
                                                             "drwxr-xr-x 2 u g 4096 Jan 31 10:42 .\r\n"
                                                             "drwxr-xr-x 5 u g 4096 Jan 31 10:42 ..\r\n")}) {
        ChunkedSource source(bytes);
        const RemoteListing listing = RetrieveRemoteListing(source, QString());
        EXPECT_FALSE(listing.failed);
        EXPECT_TRUE(listing.files.empty());
        EXPECT_EQ(listing.subdirectoryCount, 0);
    }
    const QStringList messages = LogMessages();
    EXPECT_TRUE(messages.contains(QStringLiteral("Number of remote files in directory: 0")));
    EXPECT_TRUE(messages.contains(QStringLiteral("Number of remote sub directories: 0")));
}

TEST_F(RetrieveListing, ALineThatCannotBeReadIsSkippedWithALogLine) {
    // This line is 32 + 600 = 632 characters, longer than one 512-character read, so it arrives as
    // a truncated first read followed by a tail.
    const QByteArray longLine = "-rw-r--r-- 1 u g 1 Jan 31 10:42 " + QByteArray(600, 'n');
    // "total 5" is not the first kept line, so the total rule does not drop it; it fails to parse
    // and is skipped instead.
    ChunkedSource source("-rw-r--r-- 1 u g 1 Jan 31 10:42 a.htm\r\n"
                         "total 5\r\n" +
                         longLine +
                         "\r\n"
                         "-rw-r--r-- 1 u g 7 Jan 31 10:42  blank first.htm\r\n");
    const RemoteListing listing = RetrieveRemoteListing(source, QStringLiteral("pages"));
    ASSERT_FALSE(listing.failed) << listing.errorText.toStdString();
    ASSERT_EQ(listing.files.size(), 2u);
    EXPECT_EQ(listing.files[0].name, QStringLiteral("a.htm"));
    // Neither the line longer than a read nor its tail becomes a file of a name the server does not have.
    EXPECT_EQ(listing.files[1].name, QStringLiteral(" blank first.htm"));
    EXPECT_EQ(listing.files[1].sizeText, QStringLiteral("7"));
    const QString skipped = QStringLiteral("Remote file list line not understood, skipped: ");
    const QStringList messages = LogMessages();
    EXPECT_TRUE(messages.contains(skipped + QStringLiteral("total 5")));
    // The skip message quotes only the first `kListingReadLimit` characters, the part that arrived
    // as one read.
    EXPECT_TRUE(messages.contains(skipped + QString::fromUtf8(longLine.left(kListingReadLimit))));
    // Exactly two lines are skipped: the tail of the long line yields neither a file nor a second
    // skip message.
    EXPECT_EQ(messages.filter(skipped).size(), 2);
}

// When opening fails, the error text joins the code and the item name. With an empty item name the
// text ends at "for ".
TEST_F(RetrieveListing, FailuresAreReportedAndLogged) {
    struct Case {
        QByteArray bytes;
        int openError;
        const char* itemName;
        const char* errorText;
    };
    const Case cases[] = {
        {"", kFtpCannotOpenDataConnection, "pages",
         "Error getting remote file information: 22040 : cannot open data connection for pages"},
        {"", kFtpCannotOpenDataConnection, "",
         "Error getting remote file information: 22040 : cannot open data connection for "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorText);
        ChunkedSource source(c.bytes, 0, c.openError);
        const RemoteListing listing = RetrieveRemoteListing(source, QString::fromUtf8(c.itemName));
        EXPECT_TRUE(listing.failed);
        EXPECT_TRUE(listing.files.empty());
        EXPECT_EQ(listing.errorText, QString::fromUtf8(c.errorText));
        EXPECT_TRUE(LogMessages().contains(QString::fromUtf8(c.errorText)));
        // A source whose open failed must not be closed; one that opened must be closed exactly
        // once.
        EXPECT_EQ(source.closed, c.openError == 0 ? 1 : 0);
    }
}

} // namespace
} // namespace storemill::publish
