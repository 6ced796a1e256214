#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

// Remote directory listings: reading a full listing of the current remote
// directory into the table of remote files that the publish engine compares
// and deletes against. Both the UNIX long layout and the DOS layout with
// "<DIR>" markers are understood.
namespace storemill::publish {

// A single read of a listing returns at most this many characters.
inline constexpr int kListingReadLimit = 512;

// Where a listing comes from: the FTP connection, or text in tests.
class ListingSource {
public:
    virtual ~ListingSource() = default;
    // Starts a full listing of the current remote directory. False on failure,
    // with ErrorCode() telling why.
    virtual bool OpenListing() = 0;
    // The next read: one line with its line end, at most kListingReadLimit
    // characters (a longer line takes several reads). Empty once the listing is over.
    virtual QString ReadListing() = 0;
    virtual void CloseListing() = 0;
    // 0 or one of the codes 22001..22053 for the last operation.
    virtual int ErrorCode() const = 0;
};

// Turns the bytes of a listing, in whatever pieces the network delivers them,
// into reads: a line is complete at its line feed, decoded as UTF-8 only then
// (so a character split between pieces survives), and handed out in reads of
// at most kListingReadLimit characters.
class ListingBuffer {
public:
    void Append(const char* data, qsizetype size);
    // The transfer ended: a last line without a line feed becomes a read too.
    void Finish();
    // The next read; empty when none is left.
    QString NextRead();
    void Clear();

private:
    void AddLine(const QByteArray& bytes);

    QByteArray m_partial;
    std::deque<QString> m_reads;
};

// One file of a remote directory, texts as the listing shows them.
struct RemoteFile {
    QString name;
    QString dateText;
    QString sizeText;
};

// The line a read contributes: cut at its first carriage return, or at its
// first line feed when it holds no carriage return.
QString CutListingRead(const QString& read);
// Whether a cut line is kept. Dropped: a first line (noneKeptYet) beginning
// with "total " in any case; empty lines; lines ending in "." (the "." and ".."
// entries, and names ending in a dot); lines beginning with "l" or "L" (links).
bool KeepListingLine(const QString& line, bool noneKeptYet);
// A subdirectory line holds "<DIR>" in any case or begins with a lower-case "d".
bool IsSubdirectoryLine(const QString& line);

struct ParsedListing {
    std::vector<RemoteFile> files; // in listing order
    int subdirectoryCount = 0;
    QStringList skippedLines; // file lines without a readable date or name, in order
};

// Reads kept lines into remote files. Lines before the first one that begins
// with an MM-DD-YY date are UNIX lines: the name is everything after the first
// 12-character date column and its separator (names with blanks, leading ones
// included, or with dates in them survive), the size is the word before that column. From that line on, lines
// are DOS lines read by column: date and time in characters 1-17, size in 30-39, name from 40. A file line
// without a readable date or name is left out and listed as skipped.
ParsedListing ParseListingLines(const QStringList& keptLines);

struct RemoteListing {
    std::vector<RemoteFile> files; // the remote file table; its size is the remote file count
    int fileLineCount = 0;         // kept lines counted as files while reading
    int subdirectoryCount = 0;
    bool failed = false;
    // On failure: "Error getting remote file information: " + number + " : " +
    // description + " for " + item name, already logged at "errors only"; the
    // caller adds it to the run's error list.
    QString errorText;
};

// Reads a full listing from the source into the remote file table. The kept
// lines go to the scratch file AppDir + "~dirlist.tmp"; the previous scratch
// file is first moved to "dirlist.txt" (an older one is deleted). Every step is
// written to the activity log. Never reads past the end of a line: a line it
// cannot read, or one longer than a read, is skipped with a log line.
RemoteListing RetrieveRemoteListing(ListingSource& source, const QString& itemName);

} // namespace storemill::publish
