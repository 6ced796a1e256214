/*
 * Checks the log viewer helpers on files in a QTemporaryDir. LogChoices lists a folder's day logs
 * as "name - long date", and LogFileOfChoice and LogWindowCaption take such an entry apart again.
 * LogViewText builds the shown text: a CR LF, the log without its last line end, and a "****"/"End
 * of log..." trailer. For logs above 60000 bytes, a notice and only the final 60000 bytes are
 * shown.
 */
#include "support/TestSupport.h"

#include "shell/LogView.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace storemill;
using namespace storemill::shell;
using storemill::test::WriteFileText;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Writes a tiny file and then stamps its modification time, which is where the listed date comes
// from.
void Touch(const QString& path, const QDateTime& modified) {
    WriteFileText(path, "x\r\n");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Only day logs are listed, by name (month, day, year), each with its date.
TEST(LogView, ChooserListsDayLogsByName) {
    QTemporaryDir dir;
    const QDateTime friday(QDate(2026, 12, 11), QTime(19, 54));
    for (const char* name : {"cat12112026.log", "cat01052027.log", "cat12042026.log", "cat2026.log",
                             "catalog.log", "cat12112026.txt", "dog12112026.log"})
        Touch(dir.filePath(QString::fromLatin1(name)), friday);
    QDir(dir.path()).mkdir(QStringLiteral("cat01012026.log")); // a directory is no log

    const QString date = LongDate(QDate(2026, 12, 11));
    // Every entry shows the date of 12/11/2026, the modification time, not the date in its name.
    // Order is by name as text, so January 2027 comes before December 2026.
    EXPECT_EQ(LogChoices(dir.path()), (QStringList{QStringLiteral("cat01052027.log - ") + date,
                                                   QStringLiteral("cat12042026.log - ") + date,
                                                   QStringLiteral("cat12112026.log - ") + date}));
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(LogChoices(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(LogView, LongDateNamesTheWeekdayAndMonth) {
    const QString date = LongDate(QDate(2026, 12, 11));
    EXPECT_TRUE(date.contains(QStringLiteral("2026"))) << date.toStdString();
    // The system's form; without a configured locale the familiar English one.
    if (QLocale::system().language() == QLocale::C || QLocale::system().name() == u"en_US") {
        EXPECT_EQ(date, QStringLiteral("Friday, December 11, 2026"));
    }
}

TEST(LogView, ChoiceNamesItsFileAndCaption) {
    const QString choice = QStringLiteral("cat12112026.log - Friday, December 11, 2026");
    EXPECT_EQ(LogFileOfChoice(choice), QStringLiteral("cat12112026.log"));
    // The caption is the fixed prefix followed by the choice with its file name cut off, so the "
    // - " stays after the colon.
    EXPECT_EQ(LogWindowCaption(choice), QStringLiteral("Storemill log for:  - Friday, December 11, 2026"));
}

TEST(LogView, ShortLogIsShownWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cat12112026.log"));
    WriteFileText(path, "12/11/2026 19:54 - First.\r\n12/11/2026 19:55 - Second.\r\n");
    // The shown text starts with CR LF, and the file's last CR LF is dropped before the trailer.
    // An empty file still gets the trailer; a missing file gets the no-data text instead.
    EXPECT_EQ(LogViewText(path), kCrLf + QStringLiteral("12/11/2026 19:54 - First.") + kCrLf +
                                     QStringLiteral("12/11/2026 19:55 - Second.") + kCrLf +
                                     QStringLiteral("****") + kCrLf + QStringLiteral("End of log..."));
    WriteFileText(path, "");
    EXPECT_EQ(LogViewText(path), kCrLf + QStringLiteral("****") + kCrLf + QStringLiteral("End of log..."));
    EXPECT_EQ(LogViewText(dir.filePath(QStringLiteral("cat01012026.log"))),
              QStringLiteral("No Log Data To Display..."));
}

// Of a long log only the last 60000 bytes are read, under the notice; the
// first line may be cut. A log of exactly 60000 bytes is shown whole.
TEST(LogView, LongLogShowsItsLastBytesOnly) {
    struct Case {
        qsizetype size;
        bool cut;
    };
    // The sizes bracket the limit: 60000 is shown whole, and 60001 is already cut by one byte.
    for (const Case c : {Case{100000, true}, Case{60000, false}, Case{60001, true}}) {
        SCOPED_TRACE(c.size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cat12112026.log"));
        QByteArray bytes;
        // Numbered lines are added until the size is reached. Truncating to size-2 and adding CR
        // LF then makes the file end on a line end at exactly that size.
        for (int n = 0; bytes.size() < c.size; ++n)
            bytes += "12/11/2026 19:54 - Line " + QByteArray::number(n) + " of a long run.\r\n";
        bytes.truncate(c.size - 2);
        bytes += "\r\n";
        ASSERT_EQ(bytes.size(), c.size);
        WriteFileText(path, bytes);

        const QString shown = LogViewText(path);
        const QString notice =
            QStringLiteral("*****") + kCrLf +
            QStringLiteral("To view previous of log entries, please use an external editor...") + kCrLf;
        const QString trailer = kCrLf + QStringLiteral("****") + kCrLf + QStringLiteral("End of log...");
        ASSERT_TRUE(shown.endsWith(trailer));
        // The expected text is the last 60000 bytes when cut, without its final CR LF. Latin-1
        // decoding is enough because the lines are ASCII.
        const QByteArray expectedTail = c.cut ? bytes.right(60000) : bytes;
        QString lines = QString::fromLatin1(expectedTail);
        lines.chop(2);
        EXPECT_EQ(shown, (c.cut ? notice : QString()) + kCrLf + lines + trailer);
    }
}

// A cut through a character of more than one byte does not show a broken character.
TEST(LogView, CutInsideACharacterSkipsToTheNextOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cat12112026.log"));
    // Traced: 10 + 2 + 59999 bytes make 60011, so the last 60000 start at offset 11, the second
    // byte of "é". The viewer must skip that stray byte, so the text after the CR LF is exactly
    // the 59999 b's.
    QByteArray bytes = QByteArray(10, 'a') + "\xc3\xa9"; // "é" in UTF-8
    bytes += QByteArray(60000 - 1, 'b');                 // the last 60000 bytes start inside "é"
    WriteFileText(path, bytes);
    const QString shown = LogViewText(path);
    EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter));
    EXPECT_TRUE(shown.contains(kCrLf + QString(60000 - 1, u'b') + kCrLf + QStringLiteral("****")));
}

} // namespace
