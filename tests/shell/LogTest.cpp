/*
 * Checks the activity log through its public calls. It covers which messages reach the day file
 * under each logging-level setting, the line form and its UTF-8 bytes, how a LogSession holds one
 * descriptor across writes and moves to a new day's path, how a failed write is reported once per
 * file, and which dated files PruneLogs removes. Each test first builds a test::TempHome, so that
 * App().logFilePath, Settings() and LogDirectory() point into a scratch home. The tests then
 * change those globals directly between calls. DescriptorsOn reads /proc/self/fd, so the
 * descriptor checks need a Linux-style procfs.
 */
#include "support/TestSupport.h"

#include "shell/AppState.h"
#include "shell/Log.h"
#include "shell/Settings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::shell;
using storemill::test::ReadFileText;

namespace {

// How many descriptors of this process are open on the file.
int DescriptorsOn(const QString& path) {
    // canonicalFilePath resolves links and is empty for a file that does not exist, so a missing
    // log counts zero descriptors.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    int count = 0;
    // Each entry in /proc/self/fd is a link to what that descriptor has open. With QDir::Files
    // alone, links to pipes, sockets or devices would not be listed; QDir::System adds them.
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        count += QFileInfo(fds.filePath(fd)).symLinkTarget() == target ? 1 : 0;
    return count;
}

// Each row pairs a setting with the levels expected in the file. With "Terse", E and T are written
// but V is not. "VERBOSE" shows the setting is read without regard to case. With the unknown
// "Loud" nothing reaches the file, yet every WriteLog still returns true.
TEST(Log, SettingDecidesWhatIsWritten) {
    struct Case {
        const char* setting;
        bool errors, terse, verbose;
    };
    const Case cases[] = {
        {"Errors Only", true, false, false},
        {"Terse", true, true, false},
        {"VERBOSE", true, true, true},
        {"Loud", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // A fresh home per case, so each case reads a file holding only its own lines.
        test::TempHome home;
        Settings().loggingLevel = QString::fromUtf8(c.setting);
        QStringList mirrored;
        // The lambda captures a list that dies at the end of the iteration, which is why the
        // mirror is cleared again before the loop goes on.
        SetLogMirror([&](const QString& line) { mirrored << line; });
        EXPECT_TRUE(WriteLog(QStringLiteral("E"), LogLevel::ErrorsOnly));
        EXPECT_TRUE(WriteLog(QStringLiteral("T"), LogLevel::Terse));
        EXPECT_TRUE(WriteLog(QStringLiteral("V"), LogLevel::Verbose));
        SetLogMirror({});
        // The publish window sees every message, whatever the setting.
        EXPECT_EQ(mirrored, (QStringList{QStringLiteral("E"), QStringLiteral("T"), QStringLiteral("V")}));
        // Matching " - X\r\n", with the separator and the line end, keeps a bare letter from
        // matching inside the time stamp.
        const QString text = ReadFileText(App().logFilePath);
        EXPECT_EQ(text.contains(QStringLiteral(" - E\r\n")), c.errors);
        EXPECT_EQ(text.contains(QStringLiteral(" - T\r\n")), c.terse);
        EXPECT_EQ(text.contains(QStringLiteral(" - V\r\n")), c.verbose);
    }
}

TEST(Log, LineFormatAndFileNotHeldOpen) {
    test::TempHome home;
    ASSERT_TRUE(WriteLog(QStringLiteral("Completed AutoRun event."), LogLevel::Terse));
    const QString text = ReadFileText(App().logFilePath);
    // The pattern takes the stamp as two blank-free fields with an optional AM/PM, then " - ", the
    // message and CR LF. Anchoring with ^ and $ also proves the file holds exactly this one line.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\S+ \\S+( [AP]M)? - Completed AutoRun event\\.\\r\\n$"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    // Day files start with "cat", the prefix IsLogFileName and PruneLogs look for below.
    EXPECT_TRUE(QFileInfo(App().logFilePath).fileName().startsWith(QStringLiteral("cat")));

    // No descriptor of this process points at the log once WriteLog has returned.
    EXPECT_EQ(DescriptorsOn(App().logFilePath), 0);
}

TEST(Log, LinesAreWrittenInUtf8AsTheirWholeText) {
    // Text beyond ASCII, a pair, and halves of pairs at the ends of lines:
    // each line is the UTF-8 of "stamp - message" CR LF as one text.
    test::TempHome home;
    // The second and third messages end and begin with unpaired surrogate halves, and the fourth
    // is empty, which gives a line of just "stamp - ". The halves stay apart because a CR LF and a
    // stamp lie between them.
    const QStringList messages = {QStringLiteral("caf\u00e9 \u20ac \U0001F600"),
                                  QStringLiteral("open ") + QChar(0xD83D),
                                  QChar(0xDE00) + QStringLiteral(" close"), QString()};
    ASSERT_TRUE(WriteLogLines(messages, LogLevel::ErrorsOnly));
    // A lone high half at the very end of the file, written through WriteLog rather than
    // WriteLogLines.
    ASSERT_TRUE(WriteLog(QStringLiteral("last ") + QChar(0xD83D), LogLevel::ErrorsOnly));
    QFile file(App().logFilePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The stamp is cut from the first line, through " - ". The expected text reuses it for all
    // five lines, so the check counts on every line carrying the same stamp.
    const QByteArray stamp = bytes.left(bytes.indexOf(" - ") + 3);
    QString expected;
    for (const QString& message : messages + QStringList{QStringLiteral("last ") + QChar(0xD83D)})
        expected += QString::fromUtf8(stamp) + message + QStringLiteral("\r\n");
    // The expected bytes come from converting the whole expected text with toUtf8, so each line
    // must be encoded the same way as one string.
    EXPECT_EQ(bytes, expected.toUtf8());
}

TEST(Log, SessionKeepsOneDescriptorAndClosesAtItsEnd) {
    test::TempHome home;
    const QString firstDay = App().logFilePath;
    {
        // While a LogSession lives, the file stays open. The nested session shares that
        // descriptor, so ending it leaves the count at one.
        LogSession run;
        {
            LogSession inner; // a run inside a run shares the file
            ASSERT_TRUE(WriteLog(QStringLiteral("one"), LogLevel::ErrorsOnly));
        }
        EXPECT_EQ(DescriptorsOn(firstDay), 1);
        ASSERT_TRUE(WriteLog(QStringLiteral("two"), LogLevel::ErrorsOnly));
        EXPECT_EQ(DescriptorsOn(firstDay), 1);
        // Every line is in the file as soon as it is written, for the log window.
        EXPECT_TRUE(ReadFileText(firstDay).contains(QStringLiteral(" - two\r\n")));

        // A new day's file takes over from the old one.
        App().logFilePath = LogDirectory() + LogFileName(QDate(2026, 1, 2));
        ASSERT_TRUE(WriteLog(QStringLiteral("three"), LogLevel::ErrorsOnly));
        EXPECT_EQ(DescriptorsOn(firstDay), 0);
        EXPECT_EQ(DescriptorsOn(App().logFilePath), 1);
    }
    // Once the outer session ends, no descriptor is left on the second day's file either.
    EXPECT_EQ(DescriptorsOn(App().logFilePath), 0);
    // SkipEmptyParts drops the empty piece after the last CR LF. So the first file holds exactly
    // "one" and "two", and "three" went only to the new file.
    const QStringList lines = ReadFileText(firstDay).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" - one")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" - two")));
    EXPECT_TRUE(ReadFileText(App().logFilePath).endsWith(QStringLiteral(" - three\r\n")));
}

TEST(Log, UnwritableLogIsReported) {
    test::TempHome home;
    // A path whose folder does not exist, so the write fails.
    App().logFilePath = home.Path(QStringLiteral("no-such-dir/cat01012026.log"));
    EXPECT_FALSE(WriteLog(QStringLiteral("lost"), LogLevel::ErrorsOnly));
    // A message the setting keeps out is not a failure.
    Settings().loggingLevel = QStringLiteral("Errors Only");
    // The level filter decides first: a message the setting keeps out returns true even though the
    // path cannot be written.
    EXPECT_TRUE(WriteLog(QStringLiteral("quiet"), LogLevel::Verbose));
}

// A log that can not be written is shown once for its file, through the
// Prompter with a display and on standard error without one; every line is
// still tried, and the program goes on.
TEST(Log, AnUnwritableLogIsShownOnceAndTheProgramGoesOn) {
    test::TempHome home;
    const struct {
        const char* name;
        QString path;
        QString reason;
    } cases[] = {
        {"folder missing", home.Path(QStringLiteral("gone/cat01012026.log")),
         QStringLiteral("No such file or directory")},
        {"disk full", QStringLiteral("/dev/full"), QStringLiteral("No space left on device")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new prompter for each case. Expecting one message again for the second path shows the
        // once rule is per file, not once per run.
        test::ScriptedPrompter prompter;
        App().logFilePath = c.path;
        // Each of the three writes fails and returns false, but only the first one brings up a
        // message.
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(WriteLog(QStringLiteral("line %1").arg(i), LogLevel::ErrorsOnly));
        ASSERT_EQ(prompter.Messages().size(), 1u);
        const Message& shown = prompter.Messages().front();
        EXPECT_EQ(shown.title, QStringLiteral("Activity Log"));
        EXPECT_EQ(shown.icon, Icon::Warning);
        // The reason in parentheses is the C library's error text for the failure: ENOENT for the
        // missing folder, ENOSPC for the full device.
        EXPECT_EQ(shown.text.toStdString(), (QStringLiteral("Storemill can not write to its activity log ") +
                                             c.path + QStringLiteral(" (") + c.reason +
                                             QStringLiteral("). The program goes on without logging."))
                                                .toStdString());
    }

    // Without a display the unattended prompter says it on standard error.
    App().logFilePath = home.Path(QStringLiteral("also-gone/cat01012026.log"));
    ::testing::internal::CaptureStderr();
    // A path not used above, so its warning is due again; two failed writes must print it just
    // once.
    WriteLog(QStringLiteral("first"), LogLevel::ErrorsOnly);
    WriteLog(QStringLiteral("second"), LogLevel::ErrorsOnly);
    const QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_EQ(err.count(QStringLiteral("Activity Log: Storemill can not write to its activity log ")), 1)
        << err.toStdString();
}

TEST(Log, PruneDeletesOnlyOldDatedLogs) {
    test::TempHome home;
    // With today 12/11/2026 and 7 days: cat12032026 (8 days old) and CAT01012020.LOG go, the
    // latter because case is ignored. cat12042026 (exactly 7 days) stays. cat2026, catalog, month
    // 13 and .txt are not dated log names, so they stay.
    const QStringList names = {QStringLiteral("cat12032026.log"), QStringLiteral("cat12042026.log"),
                               QStringLiteral("cat12112026.log"), QStringLiteral("CAT01012020.LOG"),
                               QStringLiteral("cat2026.log"),     QStringLiteral("catalog.log"),
                               QStringLiteral("cat13452020.log"), QStringLiteral("cat01012020.txt")};
    for (const QString& n : names)
        test::WriteFileText(LogDirectory() + n, "x");
    const QDate today(2026, 12, 11);

    // With pruning switched off, PruneLogs deletes nothing, whatever the ages.
    Settings().autoPruneLog = false;
    PruneLogs(today);
    EXPECT_EQ(QDir(LogDirectory()).entryList(QDir::Files).size(), names.size());

    Settings().autoPruneLog = true;
    // A file exactly this many days old is kept; one day older is deleted.
    Settings().autoPruneLogDays = 7;
    PruneLogs(today);
    QStringList left = QDir(LogDirectory()).entryList(QDir::Files);
    left.sort();
    QStringList expected = {QStringLiteral("cat12042026.log"), QStringLiteral("cat12112026.log"),
                            QStringLiteral("cat2026.log"),     QStringLiteral("catalog.log"),
                            QStringLiteral("cat13452020.log"), QStringLiteral("cat01012020.txt")};
    expected.sort();
    EXPECT_EQ(left, expected);
}

TEST(Log, FileNamesAndLevels) {
    // The name is "cat" plus month, day and four-digit year, then ".log". The check ignores case,
    // needs all eight digits and allows nothing before "cat". ParseLogLevel ignores case and gives
    // an empty optional for unknown text.
    EXPECT_EQ(LogFileName(QDate(2026, 12, 11)), QStringLiteral("cat12112026.log"));
    EXPECT_TRUE(IsLogFileName(QStringLiteral("Cat12112026.LOG")));
    EXPECT_FALSE(IsLogFileName(QStringLiteral("cat1211202.log")));
    EXPECT_FALSE(IsLogFileName(QStringLiteral("xcat12112026.log")));
    EXPECT_EQ(ParseLogLevel(QStringLiteral("errors only")), LogLevel::ErrorsOnly);
    EXPECT_EQ(ParseLogLevel(QStringLiteral("Terse")), LogLevel::Terse);
    EXPECT_FALSE(ParseLogLevel(QStringLiteral("chatty")).has_value());
}

} // namespace
