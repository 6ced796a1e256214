#include "RemoteListing.h"

#include "FtpErrors.h"
#include "RemoteDate.h"
#include "shell/AppState.h"
#include "shell/Log.h"

#include <QFile>

namespace storemill::publish {

using shell::LogLevel;
using shell::WriteLog;

namespace {

constexpr qsizetype kUnixDateWidth = 12;
constexpr qsizetype kDosDateTimeWidth = 17;
constexpr qsizetype kDosSizeStart = 29; // character 30
constexpr qsizetype kDosSizeWidth = 10; // to character 39
constexpr qsizetype kDosNameStart = 39; // character 40

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// A line of the UNIX long layout:
// "-rw-r--r--   1 owner group     5120 Jan 31 10:42 my page.htm".
std::optional<RemoteFile> ParseUnixLine(const QString& line) {
    // The date column is the first one that stands on its own (a blank or the
    // start of the line before it, its separator after it); the name is all
    // that follows the separator. Looking from the start, not from the end,
    // keeps a name whole that begins with blanks or holds a date of its own.
    for (qsizetype at = 0; at + kUnixDateWidth + 1 < line.size(); ++at) {
        if ((at > 0 && !IsBlank(line[at - 1])) || !IsBlank(line[at + kUnixDateWidth]) ||
            !IsUnixDateColumn(QStringView(line).mid(at, kUnixDateWidth)))
            continue;
        RemoteFile file;
        file.name = line.mid(at + kUnixDateWidth + 1);
        file.dateText = line.mid(at, kUnixDateWidth);
        const QString rest = line.left(at).trimmed();
        const qsizetype lastBlank = std::max(rest.lastIndexOf(u' '), rest.lastIndexOf(u'\t'));
        file.sizeText = rest.mid(lastBlank + 1);
        return file;
    }
    return std::nullopt;
}

// A line of the DOS layout, read by column:
// "01-31-26  10:42AM                 5120 index.htm".
std::optional<RemoteFile> ParseDosLine(const QString& line) {
    RemoteFile file;
    file.dateText = line.left(kDosDateTimeWidth);
    file.sizeText = line.mid(kDosSizeStart, kDosSizeWidth).trimmed();
    file.name = line.mid(kDosNameStart);
    if (!IsDosDateTime(file.dateText) || file.name.isEmpty())
        return std::nullopt;
    return file;
}

} // namespace

void ListingBuffer::Append(const char* data, qsizetype size) {
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != '\n')
            continue;
        m_partial.append(data + start, i + 1 - start);
        AddLine(m_partial);
        m_partial.clear();
        start = i + 1;
    }
    m_partial.append(data + start, size - start);
}

void ListingBuffer::Finish() {
    if (!m_partial.isEmpty())
        AddLine(m_partial);
    m_partial.clear();
}

QString ListingBuffer::NextRead() {
    if (m_reads.empty())
        return QString();
    QString read = std::move(m_reads.front());
    m_reads.pop_front();
    return read;
}

void ListingBuffer::Clear() {
    m_partial.clear();
    m_reads.clear();
}

void ListingBuffer::AddLine(const QByteArray& bytes) {
    const QString line = QString::fromUtf8(bytes);
    for (qsizetype at = 0; at < line.size(); at += kListingReadLimit)
        m_reads.push_back(line.mid(at, kListingReadLimit));
}

QString CutListingRead(const QString& read) {
    qsizetype end = read.indexOf(u'\r');
    if (end < 0)
        end = read.indexOf(u'\n');
    return end < 0 ? read : read.left(end);
}

bool KeepListingLine(const QString& line, bool noneKeptYet) {
    if (noneKeptYet && line.startsWith(u"total ", Qt::CaseInsensitive))
        return false;
    if (line.isEmpty() || line.endsWith(u'.'))
        return false;
    return !line.startsWith(u'l', Qt::CaseInsensitive);
}

bool IsSubdirectoryLine(const QString& line) {
    // A case-blind search is slow over every line of a listing: "<DIR>" is
    // looked for only in lines with a '<' at all.
    return line.startsWith(u'd') || (line.contains(u'<') && line.contains(u"<DIR>", Qt::CaseInsensitive));
}

ParsedListing ParseListingLines(const QStringList& keptLines) {
    ParsedListing result;
    bool dosLayout = false;
    for (const QString& line : keptLines) {
        if (!dosLayout && IsDosDate(QStringView(line).left(8)))
            dosLayout = true;
        if (IsSubdirectoryLine(line)) {
            ++result.subdirectoryCount;
            continue;
        }
        const std::optional<RemoteFile> file = dosLayout ? ParseDosLine(line) : ParseUnixLine(line);
        if (file)
            result.files.push_back(*file);
        else
            result.skippedLines << line;
    }
    return result;
}

RemoteListing RetrieveRemoteListing(ListingSource& source, const QString& itemName) {
    RemoteListing result;
    const QString appDir = shell::App().appDir;
    const QString scratchPath = appDir + QStringLiteral("~dirlist.tmp");
    const QString previousPath = appDir + QStringLiteral("dirlist.txt");
    QFile scratch(scratchPath);
    bool listingOpen = false;

    const auto fail = [&](int code) {
        if (listingOpen)
            source.CloseListing();
        scratch.close();
        result.failed = true;
        result.files.clear();
        result.errorText = QStringLiteral("Error getting remote file information: ") + QString::number(code) +
                           QStringLiteral(" : ") + FtpErrorText(code) + QStringLiteral(" for ") + itemName;
        WriteLog(result.errorText, LogLevel::ErrorsOnly);
        return result;
    };

    WriteLog(QStringLiteral("Checking for existing ~dirlist.tmp..."), LogLevel::Verbose);
    if (QFile::exists(scratchPath)) {
        WriteLog(QStringLiteral("~dirlist.tmp found, backing up and killing file..."), LogLevel::Verbose);
        if (QFile::exists(previousPath) && !QFile::remove(previousPath))
            return fail(kFtpCannotCreateLocalFile);
        if (!QFile::rename(scratchPath, previousPath))
            return fail(kFtpCannotCreateLocalFile);
    }

    WriteLog(QStringLiteral("Begining to retrieve file list..."), LogLevel::Verbose);
    if (!scratch.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(kFtpCannotCreateLocalFile);
    if (!source.OpenListing()) {
        const int code = source.ErrorCode();
        return fail(code >= kFtpFirstError && code <= kFtpLastError ? code : kFtpUnexpectedServerError);
    }
    listingOpen = true;

    QStringList kept;
    QStringList cutLines;
    bool continuing = false; // the read goes on with a line that did not fit the read before
    for (QString read = source.ReadListing(); !read.isEmpty(); read = source.ReadListing()) {
        // A line longer than a read would come back as a file with part of its
        // name, which the server does not know: such a line is skipped whole.
        const bool cut = read.size() >= kListingReadLimit && !read.contains(u'\n') && !read.contains(u'\r');
        if (cut || continuing) {
            if (!continuing)
                cutLines << read;
            continuing = cut;
            continue;
        }
        const QString line = CutListingRead(read);
        if (!KeepListingLine(line, kept.isEmpty()))
            continue;
        kept << line;
        const QByteArray bytes = (line + u'\n').toUtf8();
        if (scratch.write(bytes) != bytes.size())
            return fail(kFtpCannotWriteLocalFile);
        if (IsSubdirectoryLine(line))
            ++result.subdirectoryCount;
        else
            ++result.fileLineCount;
    }

    WriteLog(QStringLiteral("File list retrieved..."), LogLevel::Verbose);
    source.CloseListing();
    listingOpen = false;
    if (!scratch.flush())
        return fail(kFtpCannotWriteLocalFile);
    scratch.close();
    WriteLog(QStringLiteral("Number of remote files in directory: ") + QString::number(result.fileLineCount),
             LogLevel::Verbose);
    WriteLog(QStringLiteral("Number of remote sub directories: ") + QString::number(result.subdirectoryCount),
             LogLevel::Verbose);

    ParsedListing parsed = ParseListingLines(kept);
    // One line the listing cannot read costs that file's comparison (it is
    // sent, and never deleted), not the whole directory.
    for (const QString& line : cutLines + parsed.skippedLines)
        WriteLog(QStringLiteral("Remote file list line not understood, skipped: ") + line, LogLevel::Terse);
    result.files = std::move(parsed.files);
    return result;
}

} // namespace storemill::publish
