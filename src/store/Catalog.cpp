#include "Catalog.h"

#include "Queries.h"
#include "Schema.h"
#include "TemplateSet.h"
#include "Upgrade.h"

#include "shell/AppState.h"
#include "shell/Log.h"
#include "shell/Prompter.h"
#include "shell/Settings.h"
#include "shell/Startup.h"
#include "shell/Version.h"

#include <QFile>
#include <QFileInfo>

namespace storemill::store {

namespace {

const QString kUnableTitle = QStringLiteral("Unable to open catalog");

[[noreturn]] void Refuse(const QString& text) {
    shell::ShowMessage(text, kUnableTitle, shell::Icon::Warning);
    throw shell::ProgramExit{1};
}

QString UnableToOpen(const QString& path) {
    return QStringLiteral("Unable to open the catalog ") + path + u'.';
}

[[noreturn]] void RefuseNotCatalog(const QString& path, const QString& reason) {
    Refuse(UnableToOpen(path) + QStringLiteral(" The file is not a Storemill catalog or it is damaged (") +
           reason + QStringLiteral(")."));
}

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

// Makes a write-protected catalog writable again, telling the log.
void ResetReadOnlyAttribute(const QString& path) {
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    if (permissions & QFileDevice::WriteOwner)
        return;
    shell::WriteLog(QStringLiteral("Resetting read only attribute on database file ") + path + u'.',
                    shell::LogLevel::Terse);
    if (!QFile::setPermissions(path, permissions | QFileDevice::WriteOwner | QFileDevice::WriteUser))
        Refuse(UnableToOpen(path) +
               QStringLiteral(" The file is read-only and its read-only attribute could not be reset."));
    shell::WriteLog(QStringLiteral("Attributes reset successfully, continuing to load database."),
                    shell::LogLevel::Terse);
}

void OpenCatalogFile(const QString& path) {
    CatalogSession& session = Session();
    session.database = std::make_unique<Database>(path, Database::Mode::ReadWrite);
    session.preferences = std::make_unique<Preferences>(*session.database);
    session.catalogVersion = session.preferences->Text(QStringLiteral("Version")).trimmed();
    ReloadCategories();
    session.themeDirectory =
        ChooseThemeDirectory(session.preferences->Value(QStringLiteral("Images Path To Theme Dir")));
    session.pageExtension = PageExtension(session.preferences->Value(QStringLiteral("HTML File")));
    SetItemSortOrder(shell::Settings().orderBy);
}

} // namespace

CatalogSession& Session() {
    static CatalogSession session;
    return session;
}

bool CatalogIsOpen() {
    return Session().database && Session().database->IsOpen();
}

Database& CatalogDatabase() {
    if (!CatalogIsOpen())
        throw DatabaseError(1, QStringLiteral("no catalog is open"));
    return *Session().database;
}

Preferences& CatalogPreferences() {
    if (!CatalogIsOpen() || !Session().preferences)
        throw DatabaseError(1, QStringLiteral("no catalog is open"));
    return *Session().preferences;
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
    if (info.size() == 0) {
        check.reason = QStringLiteral("the file is empty");
        return check;
    }
    const FileHeader header = ReadHeader(path, info.size());
    if (!header.database) {
        check.reason = QStringLiteral("file is not a database");
        return check;
    }
    if (header.truncated) {
        check.reason = QStringLiteral("the file is incomplete");
        return check;
    }
    try {
        // A WAL-mode file would get side files even from a read-only look.
        Database db(path, header.wal ? Database::Mode::Immutable : Database::Mode::ReadOnly);
        const RecordSet integrity = db.Query(QStringLiteral("PRAGMA quick_check"));
        if (integrity.empty() || integrity.front().Text(QStringLiteral("quick_check")) != u"ok") {
            check.reason = QStringLiteral("database disk image is malformed");
            return check;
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
            if (column.Text(QStringLiteral("name")).compare(u"version", Qt::CaseInsensitive) == 0) {
                hasVersion = true;
                // A row added to an empty table will take the field's default.
                version = UnquoteLiteral(column.Text(QStringLiteral("dflt_value")));
            }
        }
        if (hasVersion) {
            if (auto row = db.QueryFirst(PreferencesRows()))
                version = row->Text(QStringLiteral("Version")).trimmed();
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
        check.reason = error.Message();
    }
    return check;
}

void LoadCatalog() {
    CloseCatalog();
    const QString path = shell::App().catalogPath;
    int lastUpgradedFrom = -1;
    for (;;) {
        // Everything is checked on a read-only look first, so that a file this
        // program must refuse is left exactly as it was.
        const CatalogCheck check = CheckCatalogFile(path);
        if (check.status == CatalogCheck::Status::Missing)
            Refuse(UnableToOpen(path) + QStringLiteral(" The file does not exist."));
        if (check.status == CatalogCheck::Status::NotCatalog)
            RefuseNotCatalog(path, check.reason);
        const int version = check.version.toInt();
        if (version > shell::kVersionCode)
            Refuse(QStringLiteral("Unable to open the catalog ") + path +
                   QStringLiteral(
                       ". This catalog was created with a newer version of Storemill. Please obtain the "
                       "newest version of Storemill to open this file."));
        ResetReadOnlyAttribute(path);
        if (version == shell::kVersionCode)
            break;
        // An upgrade pass that did not move the version on would loop for ever.
        if (version <= lastUpgradedFrom)
            RefuseNotCatalog(path, QStringLiteral("its version %1 could not be upgraded").arg(check.version));
        lastUpgradedFrom = version;
        Session().catalogVersion = check.version;
        UpgradeCatalog();
    }

    try {
        OpenCatalogFile(path);
    } catch (const DatabaseError& error) {
        CloseCatalog();
        RefuseNotCatalog(path, error.Message());
    } catch (...) {
        CloseCatalog();
        throw;
    }
}

void CloseCatalog() {
    CatalogSession& session = Session();
    session.preferences.reset();
    session.database.reset();
    session = CatalogSession{};
}

void ReloadCategories() {
    Session().categories = CatalogDatabase().Query(
        CategoryList(CatalogPreferences().Bool(QStringLiteral("Preferences Sort Cats Alphabetically"))));
}

void SetItemSortOrder(int sortOrder) {
    CatalogSession& session = Session();
    session.sortOrder = sortOrder >= 1 && sortOrder <= 4 ? sortOrder : 0;
    session.sortField = ItemSortField(sortOrder);
}

} // namespace storemill::store
