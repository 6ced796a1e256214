#include "Catalog.h"

#include "IntactCatalogs.h"
#include "PreferenceFields.h"
#include "Queries.h"
#include "Schema.h"

#include "shell/Version.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <filesystem>

namespace storemill::store {

namespace {

// What the 100-byte header of an SQLite file tells before SQLite reads it.
struct FileHeader {
    bool database = false; // the SQLite magic is there
    bool wal = false;      // the file is in WAL mode
    bool truncated = false;
};

quint32 BigEndian(const QByteArray& bytes, int offset, int size) {
    quint32 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | static_cast<quint8>(bytes[offset + i]);
    return value;
}

FileHeader ReadHeader(const QString& path, qint64 fileSize) {
    FileHeader header;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return header;
    const QByteArray bytes = file.read(100);
    if (bytes.size() < 100 || !bytes.startsWith(QByteArray("SQLite format 3\0", 16)))
        return header;
    header.database = true;
    header.wal = static_cast<quint8>(bytes[18]) == 2 || static_cast<quint8>(bytes[19]) == 2;
    quint32 pageSize = BigEndian(bytes, 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = BigEndian(bytes, 28, 4);
    // The page count in the header holds only while the change counter and
    // the "valid for" number agree; a file shorter than it has lost its end.
    const bool countValid = pages != 0 && BigEndian(bytes, 24, 4) == BigEndian(bytes, 92, 4);
    header.truncated = countValid && static_cast<qint64>(pages) * pageSize > fileSize;
    return header;
}

// The version an SQL default literal such as '150' stands for.
QString UnquoteLiteral(const QString& literal) {
    QString text = literal.trimmed();
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        text = text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return text;
}

bool IsVersionText(const QString& text) {
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (const QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// The tables every catalog has had from its first version on.
const char* const kBaseTables[] = {kCategoriesTable,       kSubCategoriesTable,  kProductsTable,
                                   kOptionsAvailableTable, kOptionsProductTable, kPreferencesTable};

// A write cut short (the program killed, the power lost) leaves a hot journal
// beside the file, and only a connection that may write plays it back: until
// then every read-only look fails. Playing it back restores the file as it was
// at its last commit, which is all any reader would see of it anyway, so it is
// done even for a file that is then refused; a write-protected file is made
// writable for that moment only. Answers whether there was a journal.
bool RollBackHotJournal(const QString& path) {
    if (QFileInfo(path + QStringLiteral("-journal")).size() <= 0)
        return false;
    // The mode bits themselves: Qt's permissions mix in what this user may
    // do, and writing those back could lift the protection for good.
    namespace fs = std::filesystem;
    const fs::path file(QFile::encodeName(path).toStdString());
    std::error_code error;
    const fs::perms mode = fs::status(file, error).permissions();
    const bool writeProtected = !error && (mode & fs::perms::owner_write) == fs::perms::none;
    if (writeProtected)
        fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, error);
    const auto restore = qScopeGuard([&] {
        if (writeProtected)
            fs::permissions(file, mode, fs::perm_options::replace, error);
    });
    // Opening reads the schema, under the lock at which SQLite plays a hot
    // journal back; a journal some running program still owns is left alone.
    Database db(path, Database::Mode::ReadWrite);
    return true;
}

} // namespace

bool ReadableWithoutSideFiles(const QString& path) {
    const FileHeader header = ReadHeader(path, QFileInfo(path).size());
    return header.database && !header.wal && !header.truncated &&
           !QFileInfo::exists(path + QStringLiteral("-journal"));
}

CatalogCheck CheckCatalogFile(const QString& path) {
    CatalogCheck check;
    const QFileInfo info(path);
    if (!info.exists()) {
        check.status = CatalogCheck::Status::Missing;
        return check;
    }
    check.status = CatalogCheck::Status::NotCatalog;
    if (!info.isFile()) {
        check.reason = QStringLiteral("it is not a file");
        return check;
    }
    if (!info.isReadable()) {
        check.status = CatalogCheck::Status::AccessDenied;
        return check;
    }
    if (info.size() == 0) {
        check.reason = QStringLiteral("the file is empty");
        return check;
    }
    FileHeader header = ReadHeader(path, info.size());
    if (!header.database) {
        check.reason = QStringLiteral("file is not a database");
        return check;
    }
    try {
        // A crashed write may have left the file shorter than its header says
        // until the journal has been played back.
        if (RollBackHotJournal(path))
            header = ReadHeader(path, QFileInfo(path).size());
        if (header.truncated) {
            check.reason = QStringLiteral("the file is incomplete");
            return check;
        }
        // A WAL-mode file would get side files even from a read-only look.
        Database db(path, header.wal ? Database::Mode::Immutable : Database::Mode::ReadOnly);
        if (!KnownIntact(path)) {
            const RecordSet integrity = db.Query(QStringLiteral("PRAGMA quick_check"));
            if (integrity.empty() || integrity.front().Text(QStringLiteral("quick_check")) != u"ok") {
                check.reason = QStringLiteral("database disk image is malformed");
                return check;
            }
        }
        for (const char* table : kBaseTables) {
            if (!db.HasTable(QString::fromUtf8(table))) {
                check.reason = QStringLiteral("it has no table [%1]").arg(QString::fromUtf8(table));
                return check;
            }
        }
        QString version;
        bool hasVersion = false;
        for (const Row& column : db.Query(QStringLiteral("SELECT name, dflt_value FROM pragma_table_info(?)"),
                                          {QString::fromUtf8(kPreferencesTable)})) {
            if (column.Text(QStringLiteral("name")).compare(PrefName(Pref::Version), Qt::CaseInsensitive) ==
                0) {
                hasVersion = true;
                // A row added to an empty table will take the field's default.
                version = UnquoteLiteral(column.Text(QStringLiteral("dflt_value")));
            }
        }
        if (hasVersion) {
            if (auto row = db.QueryFirst(PreferencesRows())) {
                version = row->Text(PrefName(Pref::Version)).trimmed();
                if (row->Has(PrefName(Pref::ImagesPathToThemeDir)))
                    check.themePreference = row->Value(PrefName(Pref::ImagesPathToThemeDir));
            }
        }
        if (!hasVersion || !IsVersionText(version)) {
            check.reason = QStringLiteral("its version can not be read");
            return check;
        }
        if (version.toInt() == shell::kVersionCode) {
            for (const TableDef& table : CatalogTables()) {
                if (!db.HasTable(table.name)) {
                    check.reason = QStringLiteral("it has no table [%1]").arg(table.name);
                    return check;
                }
            }
        }
        check.version = version;
        check.status = CatalogCheck::Status::Catalog;
    } catch (const DatabaseError& error) {
        check = FailedCheck(error);
    }
    return check;
}

CatalogCheck FailedCheck(const DatabaseError& error) {
    CatalogCheck check;
    check.status = error.IsBusy()           ? CatalogCheck::Status::InUse
                   : error.IsAccessDenied() ? CatalogCheck::Status::AccessDenied
                                            : CatalogCheck::Status::NotCatalog;
    check.reason = error.Message();
    return check;
}

shell::Failure CatalogRefusal(const QString& path, const CatalogCheck& check) {
    QString why;
    switch (check.status) {
    case CatalogCheck::Status::Missing:
        why = QStringLiteral("The file does not exist.");
        break;
    case CatalogCheck::Status::InUse:
        why = QStringLiteral("The file is in use by another program; close that program and try again.");
        break;
    case CatalogCheck::Status::AccessDenied:
        why = QStringLiteral("The file can not be opened: permission denied.");
        break;
    case CatalogCheck::Status::Catalog:
    case CatalogCheck::Status::NotCatalog:
        why = QStringLiteral("The file is not a Storemill catalog or it is damaged (") + check.reason +
              QStringLiteral(").");
        break;
    }
    return CatalogRefusal(path, why);
}

shell::Failure CatalogRefusal(const QString& path, const QString& why) {
    return shell::Failure{QStringLiteral("Unable to open the catalog ") + path + QStringLiteral(". ") + why,
                          QStringLiteral("Unable to open catalog"), shell::Icon::Warning};
}

} // namespace storemill::store
