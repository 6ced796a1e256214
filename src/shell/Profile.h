#pragma once

#include <QString>
#include <QStringList>

// Profile files ("ini" files: the settings file, template.ini, server
// configuration files) with the Windows profile semantics: sections and keys
// match without regard to case, values are trimmed and lose one pair of
// enclosing quotes, at most 255 characters are read, and writing a value keeps
// every other line of the file as it was.
namespace storemill::shell {

inline constexpr qsizetype kProfileValueLimit = 255;

class ProfileFile {
public:
    // Reads the file; a missing or unreadable file gives an empty profile.
    explicit ProfileFile(QString path);

    // The stored value, or fallback when the section or key is missing.
    QString Value(const QString& section, const QString& key, const QString& fallback = QString()) const;
    bool Contains(const QString& section, const QString& key) const;
    // Sets a value, creating the section or key as needed.
    void SetValue(const QString& section, const QString& key, const QString& value);
    // Writes the file atomically; false when it could not be written.
    bool Save() const;

    const QString& Path() const { return m_path; }

private:
    qsizetype FindSection(const QString& section) const;
    qsizetype SectionEnd(qsizetype headerLine) const;
    qsizetype FindKey(qsizetype headerLine, const QString& key) const;

    QString m_path;
    QStringList m_lines;
    QString m_eol = QStringLiteral("\n");
};

// One-shot forms, as the rest of the program calls them.
QString ReadProfileValue(const QString& file, const QString& section, const QString& key,
                         const QString& fallback);
// Failures are not reported to the user; the result says whether the file was written.
bool WriteProfileValue(const QString& file, const QString& section, const QString& key, const QString& value);

} // namespace storemill::shell
