/*
 * Keeps a profile file as its list of lines, so setting one value rewrites only that line and
 * leaves comments, blank lines and order as they were. The constructor splits the file into lines
 * and notes its line ending. Lookups find a section header with FindSection, bound the section at
 * the next header with SectionEnd, and scan its key lines with FindKey. Value and Contains only
 * read; SetValue edits the lines in memory, and nothing reaches disk until Save joins them with
 * the noted ending.
 */
#include "Profile.h"

#include <QFile>
#include <QSaveFile>

namespace storemill::shell {

namespace {

// The section name of a "[name]" line, or a null string for any other line.
QString SectionName(const QString& line) {
    // A line whose trimmed text starts with "[" but has no "]" is not a header; text after the "]"
    // is ignored, so "[ Main ] ;x" names "Main".
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return QString();
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return QString();
    return t.mid(1, close - 1).trimmed();
}

// Comment lines, headers and lines without "=" hold no key; only the first "=" splits, so "a=b=c"
// gives key "a" and value "b=c".
bool SplitKeyLine(const QString& line, QString* key, QString* value) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'['))
        return false;
    const qsizetype eq = t.indexOf(u'=');
    if (eq < 0)
        return false;
    *key = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    return true;
}

// One pair is stripped only when both ends hold the same quote mark: 'x' gives x, a mixed pair
// stays, and a single quote character is kept as it is.
QString Unquote(const QString& value) {
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

ProfileFile::ProfileFile(QString path) : m_path(std::move(path)) {
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(file.readAll());
    // One "\r\n" anywhere makes the whole file count as CRLF, so Save writes every line back with
    // that ending.
    if (text.contains(u"\r\n"))
        m_eol = QStringLiteral("\r\n");
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines = text.split(u'\n');
    // A final line break leaves one empty piece that is not a line of its own.
    if (!m_lines.isEmpty() && m_lines.back().isEmpty())
        m_lines.removeLast();
}

// When a section appears twice, the first header wins; the later copy is never read or written.
qsizetype ProfileFile::FindSection(const QString& section) const {
    const QString wanted = section.trimmed();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString name = SectionName(m_lines[i]);
        if (!name.isNull() && name.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Returns the index of the next header, or the line count for the last section; blank and comment
// lines stay inside the section.
qsizetype ProfileFile::SectionEnd(qsizetype headerLine) const {
    qsizetype i = headerLine + 1;
    while (i < m_lines.size() && SectionName(m_lines[i]).isNull())
        ++i;
    return i;
}

// Only the section's own lines are searched; with duplicate keys the first one is found.
qsizetype ProfileFile::FindKey(qsizetype headerLine, const QString& key) const {
    const QString wanted = key.trimmed();
    const qsizetype end = SectionEnd(headerLine);
    for (qsizetype i = headerLine + 1; i < end; ++i) {
        QString k, v;
        if (SplitKeyLine(m_lines[i], &k, &v) && k.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ProfileFile::Value(const QString& section, const QString& key, const QString& fallback) const {
    const qsizetype header = FindSection(section);
    const qsizetype line = header < 0 ? -1 : FindKey(header, key);
    // The fallback is cut to the same limit, so callers never get more than 255 characters either
    // way.
    if (line < 0)
        return fallback.left(kProfileValueLimit);
    QString k, v;
    SplitKeyLine(m_lines[line], &k, &v);
    return Unquote(v).left(kProfileValueLimit);
}

bool ProfileFile::Contains(const QString& section, const QString& key) const {
    const qsizetype header = FindSection(section);
    return header >= 0 && FindKey(header, key) >= 0;
}

void ProfileFile::SetValue(const QString& section, const QString& key, const QString& value) {
    // The value is stored as given, untrimmed and unquoted; only reading trims and unquotes.
    const QString line = key.trimmed() + u'=' + value;
    qsizetype header = FindSection(section);
    if (header < 0) {
        // A new section gets one blank line before it unless the file is empty or already ends in
        // a blank line.
        if (!m_lines.isEmpty() && !m_lines.back().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + section.trimmed() + u']');
        m_lines.append(line);
        return;
    }
    const qsizetype existing = FindKey(header, key);
    if (existing >= 0) {
        m_lines[existing] = line;
        return;
    }
    // New keys go after the section's last non-blank line.
    qsizetype insertAt = SectionEnd(header);
    // Backing over trailing blanks keeps the gap before the next header below the new key; for a
    // header followed by "a=1" and a blank line, the key goes two lines after the header.
    while (insertAt > header + 1 && m_lines[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, line);
}

bool ProfileFile::Save() const {
    // QSaveFile writes to a temporary file and commit replaces the target, so a failed write
    // leaves the old file in place.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const QString& line : m_lines)
        text += line + m_eol;
    file.write(text.toUtf8());
    return file.commit();
}

QString ReadProfileValue(const QString& file, const QString& section, const QString& key,
                         const QString& fallback) {
    return ProfileFile(file).Value(section, key, fallback);
}

bool WriteProfileValue(const QString& file, const QString& section, const QString& key, const QString& value) {
    ProfileFile profile(file);
    profile.SetValue(section, key, value);
    return profile.Save();
}

} // namespace storemill::shell
