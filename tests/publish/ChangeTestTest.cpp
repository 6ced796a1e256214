/*
 * Exercises the pieces that decide whether a local file must be sent again. These are reading the
 * date column of a UNIX or DOS listing against a reference time, recognising such columns, and
 * formatting dates and times for the log. They also cover comparing a remote stamp with the local
 * one under an hour offset and a minute tolerance, and the message texts for the numbered FTP
 * error codes. CompareWithRemote ties these together: sizes first, then dates, each step adding a
 * log line.
 */
#include "publish/ChangeTest.h"
#include "publish/FtpErrors.h"
#include "publish/RemoteDate.h"

#include <gtest/gtest.h>

namespace storemill::publish {
namespace {

// Builds a local-time QDateTime; seconds default to zero so most cases state minutes only.
QDateTime At(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

struct DateCase {
    const char* text;
    QDateTime now;
    // Only date and time are compared later, so the time spec of a parsed value does not matter.
    QDateTime expected; // invalid: not a date
};

TEST(RemoteDate, ReadsListingDates) {
    const QDateTime march = At(2026, 3, 15, 12, 0);
    // A shown time with no year takes the year that puts the date nearest the reference. For
    // example, a December stamp read early in January falls in the previous year, and a January
    // stamp read late on 31 December falls in the next. Feb 29 parses only when the chosen year is
    // a leap year. In DOS rows, 12AM becomes hour 0, 12PM stays 12, and hours 00 or 13, or a
    // missing AM/PM, are refused. The two-digit year 99 reads as 1999 and 26 as 2026.
    const DateCase cases[] = {
        // Recent UNIX files: the time is shown, the year is the one nearest to now.
        {"Jan 31 10:42", march, At(2026, 1, 31, 10, 42)},
        {"Jan 05 07:03", march, At(2026, 1, 5, 7, 3)},
        {"Feb  5  9:07", march, At(2026, 2, 5, 9, 7)},
        {"  mar 14 23:59  ", march, At(2026, 3, 14, 23, 59)},
        // Across the turn of the year: December seen in January is last December,
        // and a server already in the new year is not a year behind.
        {"Dec 20 10:00", At(2026, 1, 5, 9, 0), At(2025, 12, 20, 10, 0)},
        {"Jan 01 00:30", At(2025, 12, 31, 23, 0), At(2026, 1, 1, 0, 30)},
        {"Feb 29 10:00", At(2024, 3, 1, 8, 0), At(2024, 2, 29, 10, 0)},
        // Older UNIX files: the year, at midnight.
        {"Jan 31  2024", march, At(2024, 1, 31, 0, 0)},
        {"Feb 29  2024", march, At(2024, 2, 29, 0, 0)},
        // DOS: 12 o'clock belongs to the half it names.
        {"01-31-26  10:42AM", march, At(2026, 1, 31, 10, 42)},
        {"01-31-26  12:05AM", march, At(2026, 1, 31, 0, 5)},
        {"01-31-26  12:05PM", march, At(2026, 1, 31, 12, 5)},
        {"01-31-26  01:30pm", march, At(2026, 1, 31, 13, 30)},
        {"12-31-99  11:59PM", march, At(1999, 12, 31, 23, 59)},
        // Not dates.
        {"", march, {}},
        {"Foo 31 10:42", march, {}},
        {"Jan 32 10:42", march, {}},
        {"Feb 30  2024", march, {}},
        {"Feb 29  2025", march, {}},
        {"Jan 31 24:00", march, {}},
        {"Jan 31 10:60", march, {}},
        {"13-01-26  10:00AM", march, {}},
        {"01-31-26  00:05AM", march, {}},
        {"01-31-26  13:00PM", march, {}},
        {"01-31-26  10:42", march, {}},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<QDateTime> parsed = ParseRemoteDate(QString::fromUtf8(c.text), c.now);
        // An invalid expected value means the text must not parse at all.
        if (!c.expected.isValid()) {
            EXPECT_FALSE(parsed.has_value());
            continue;
        }
        // ASSERT stops this case before dereferencing an empty optional.
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->date(), c.expected.date());
        EXPECT_EQ(parsed->time(), c.expected.time());
    }
}

TEST(RemoteDate, RecognisesDateColumns) {
    // A UNIX column is exactly twelve characters: month, a two-character day that may be
    // space-padded, then a time or a year. Month names match without regard to case, including
    // letters that fold to ASCII, such as long s.
    for (const char* column :
         {"Jan 31 10:42", "Jan  5 10:42", "Jan 05  2024", "Sep 02  3:47", "dec 31 23:59", "sEP 02 03:47",
          // Letters that fold to a month's, as Qt's case-blind comparison takes them
          "\u017Fep 02 03:47"})
        EXPECT_TRUE(IsUnixDateColumn(QString::fromUtf8(column))) << column;
    // Trailing spaces, a one-digit day left-aligned, a dash, an unknown or accented month, and a
    // day past the month's end such as Apr 31 are refused.
    for (const char* column :
         {"Jan 31 10:42 ", "Jan 3  10:42", "Jan 31 1042 ", "Jan-31 10:42", "Jn  31 10:42", "Jan 31 10:4x",
          "Apr 31 10:42", "Jan 31 2024 ", "Jam 31 10:42", "J\u00e1n 31 10:42"})
        EXPECT_FALSE(IsUnixDateColumn(QString::fromUtf8(column))) << column;
    // DOS dates need dashes and a month from 01 to 12.
    EXPECT_TRUE(IsDosDate(QStringLiteral("12-31-99")));
    EXPECT_FALSE(IsDosDate(QStringLiteral("12/31/99")));
    EXPECT_FALSE(IsDosDate(QStringLiteral("00-31-99")));
}

TEST(RemoteDate, LogForms) {
    // Log dates read dd-MMM-yy with a two-digit year, so 2100 shows as 00. Times are HH:mm with
    // seconds cut, not rounded. Invalid values give an empty string.
    EXPECT_EQ(MediumDate(QDate(2026, 1, 31)), QStringLiteral("31-Jan-26"));
    EXPECT_EQ(MediumDate(QDate(2009, 9, 4)), QStringLiteral("04-Sep-09"));
    EXPECT_EQ(ShortTime(QTime(7, 5, 59)), QStringLiteral("07:05"));
    EXPECT_EQ(ShortTime(QTime(22, 42)), QStringLiteral("22:42"));
    EXPECT_EQ(MediumDate(QDate(1999, 12, 1)), QStringLiteral("01-Dec-99"));
    EXPECT_EQ(MediumDate(QDate(2100, 5, 9)), QStringLiteral("09-May-00"));
    EXPECT_EQ(MediumDate(QDate()), QString());
    EXPECT_EQ(ShortTime(QTime()), QString());
}

struct ToleranceCase {
    const char* what;
    QDateTime local;
    QDateTime remote;
    int offsetHours;
    int tolerance;
    bool current;
};

TEST(ChangeTest, DateTolerance) {
    const QDateTime local = At(2026, 1, 31, 10, 42);
    // The remote stamp is first moved back by the offset, then may be at most the tolerance in
    // minutes older than the local one; being later is always current. For example, with offset
    // -3, a remote stamp 3h06 before local maps to 6 minutes before, past a 5-minute tolerance.
    // Exactly the tolerance still counts as current, and a tolerance of 0 refuses even one minute
    // older.
    const ToleranceCase cases[] = {
        {"same zone, remote later", local, local.addSecs(3600), 0, 5, true},
        {"same zone, equal", local, local, 0, 5, true},
        {"same zone, within tolerance", local, local.addSecs(-4 * 60), 0, 5, true},
        {"same zone, at the tolerance", local, local.addSecs(-5 * 60), 0, 5, true},
        {"same zone, beyond the tolerance", local, local.addSecs(-6 * 60), 0, 5, false},
        {"same zone, no tolerance", local, local.addSecs(-60), 0, 0, false},
        {"server 3 hours earlier, stamped 3 hours before", local, local.addSecs(-3 * 3600), -3, 5, true},
        {"server 3 hours earlier, stamped 3h06 before", local, local.addSecs(-(3 * 3600 + 6 * 60)), -3, 5,
         false},
        {"server 2 hours later, stamped 2 hours after", local, local.addSecs(2 * 3600), 2, 5, true},
        {"server 2 hours later, stamped at local time", local, local, 2, 5, false},
        // Seconds are dropped before comparing: 10:42:59 against 10:37:00 is 5 minutes.
        {"seconds dropped", At(2026, 1, 31, 10, 42, 59), At(2026, 1, 31, 10, 37, 0), 0, 5, true},
    };
    for (const ToleranceCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RemoteDateWithinTolerance(c.local, c.remote, c.offsetHours, c.tolerance), c.current);
    }
    // The raw difference, remote minus local, in whole minutes: 3h06 earlier is -186.
    EXPECT_EQ(RemoteMinusLocalMinutes(local, local.addSecs(-(3 * 3600 + 6 * 60))), -186);
}

TEST(ChangeTest, ComparesSizesThenDatesWithTheirLogLines) {
    const QDateTime now = At(2026, 2, 10, 9, 0);
    const QDateTime local = At(2026, 1, 31, 10, 42, 30);
    const QString name = QStringLiteral("index.htm");

    // Remote copy made on a server 3 hours behind, right after the local change.
    RemoteComparison r = CompareWithRemote({name, QStringLiteral("Jan 31 07:42"), QStringLiteral("5120")},
                                           name, 5120, local, -3, 5, now);
    EXPECT_FALSE(r.send);
    EXPECT_EQ(
        r.verboseLines,
        QStringList({QStringLiteral("Local and remote file sizes match for index.htm size: 5120"),
                     QStringLiteral("File dates within tolerance for index.htm - local: 31-Jan-26 : 10:42 - "
                                    "remote: 31-Jan-26 : 07:42")}));
    // The reason text for a file left unsent because its date is within tolerance.
    EXPECT_EQ(QString::fromLatin1(kWithinToleranceReason),
              QStringLiteral("File date and times within tolerance"));

    // Same size, but older than the tolerance allows.
    r = CompareWithRemote({name, QStringLiteral("Jan 31 07:36"), QStringLiteral("5120")}, name, 5120, local,
                          -3, 5, now);
    EXPECT_TRUE(r.send);
    EXPECT_EQ(r.verboseLines.value(1),
              QStringLiteral("File dates not within tolerance for index.htm - local: "
                             "31-Jan-26 : 10:42 - remote: 31-Jan-26 : 07:36"));

    // A different size is sent without looking at the date.
    r = CompareWithRemote({name, QStringLiteral("Jan 31 23:59"), QStringLiteral("5121")}, name, 5120, local,
                          0, 5, now);
    EXPECT_TRUE(r.send);
    EXPECT_EQ(
        r.verboseLines,
        QStringList({QStringLiteral("Local and remote file sizes do not match for index.htm size: 5120")}));

    // A DOS row.
    r = CompareWithRemote({name, QStringLiteral("01-31-26  12:05PM"), QStringLiteral("5120")}, name, 5120,
                          local, 0, 5, now);
    EXPECT_FALSE(r.send);

    EXPECT_EQ(NotOnRemoteServerText(name),
              QStringLiteral("index.htm does not exist on remote server - sending file"));
}

TEST(FtpErrors, Texts) {
    // The numbered codes start at 22001. Every code from kFtpFirstError to kFtpLastError has a
    // text, and codes outside that range, including zero and negatives, give an empty string.
    EXPECT_EQ(FtpErrorText(22001), QStringLiteral("no free handles"));
    EXPECT_EQ(FtpErrorText(22024), QStringLiteral("remote server is not "));
    EXPECT_EQ(FtpErrorText(22039),
              QStringLiteral("cannot login to remote server please check login name and password"));
    EXPECT_EQ(FtpErrorText(22049), QStringLiteral("cannot access/create a file or directory on server"));
    EXPECT_EQ(FtpErrorText(22053), QStringLiteral("unable to restart file transfer"));
    for (int code = kFtpFirstError; code <= kFtpLastError; ++code)
        EXPECT_FALSE(FtpErrorText(code).isEmpty()) << code;
    for (int code : {0, 22000, 22054, -22001})
        EXPECT_TRUE(FtpErrorText(code).isEmpty()) << code;
}

} // namespace
} // namespace storemill::publish
