#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The catalog database: one SQLite file per catalog, reached only through
// this layer. Every outside value travels as a bound parameter; table and
// field names are written by the program itself.
//
// Errors: every failing SQLite call throws DatabaseError carrying SQLite's
// result code and message (and the statement when there is one). Nothing in
// this layer reports failure through a return value.
namespace storemill::store {

// A failed database operation: SQLite's extended result code and message.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int code, const QString& message, const QString& statement = QString());
    // SQLite's extended result code (SQLITE_NOTADB, SQLITE_CORRUPT, ...); 1 for
    // errors of this layer itself, such as an unknown field name.
    int Code() const { return m_code; }
    // Another connection held a lock on the file for longer than a statement waits.
    bool IsBusy() const;
    // The file may not be read or written by this user.
    bool IsAccessDenied() const;
    // The message without the statement, fit to show to the user.
    QString Message() const { return m_message; }
    // The statement that failed, when there was one.
    QString Statement() const { return m_statement; }

private:
    int m_code;
    QString m_message;
    QString m_statement;
};

// Field types by the catalog's type codes; each maps onto one SQLite column
// declaration (see ColumnDeclaration in Database.cpp).
enum class FieldType {
    Boolean = 1,     // true -1, false 0
    Integer = 3,     // 16-bit
    Long = 4,        // 32-bit
    Double = 7,      // 64-bit floating point
    Text = 10,       // short text, 50 characters unless a size is given
    LongBinary = 11, // byte stream (the item photo)
    Memo = 12,       // long text
};

// One column of a table definition.
struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    QVariant defaultValue; // invalid: the column has no default
    int size = 0;          // declared width of a text field; 0 means 50
    bool counter = false;  // INTEGER PRIMARY KEY AUTOINCREMENT: assigned, never reused
};

struct TableDef {
    QString name;
    std::vector<FieldDef> fields;
};

// True when a value counts as Null (an invalid or null QVariant).
bool IsNullValue(const QVariant& value);
// The rules by which Row reads a stored value as a whole number, number,
// flag or text.
qint64 IntValue(const QVariant& value);
double DoubleValue(const QVariant& value);
bool BoolValue(const QVariant& value);
QString TextValue(const QVariant& value);

// One row of a record set, or a set of field values to write. Fields are found
// by name without regard to case; Null reads as false, 0 or empty text.
class Row {
public:
    Row();
    // Field values in order, for writing: Row{{"Category", name}, {"Disabled", false}}.
    Row(std::initializer_list<std::pair<QString, QVariant>> fields);

    // The stored value; an unknown field name throws DatabaseError.
    const QVariant& Value(const QString& name) const;
    QString Text(const QString& name) const;
    // Whole numbers; a double is rounded half to even, a text read by its leading number.
    qint64 Int(const QString& name) const;
    double Double(const QString& name) const;
    // Non-zero numbers and the texts "True"/"-1" are true.
    bool Bool(const QString& name) const;
    QByteArray Bytes(const QString& name) const;
    bool IsNull(const QString& name) const;
    bool Has(const QString& name) const;

    // Sets a field, adding it when the row does not have one of that name.
    void Set(const QString& name, const QVariant& value);

    int Size() const { return static_cast<int>(m_values.size()); }
    // The field names in column order, as the table writes them.
    QStringList Names() const;
    const QVariant& At(int index) const { return m_values.at(static_cast<size_t>(index)); }

private:
    friend class Cursor;
    struct Columns {
        QStringList names;
        QHash<QString, int> index; // lower-case name -> position
    };
    int IndexOf(const QString& name) const;

    std::shared_ptr<Columns> m_columns;
    std::vector<QVariant> m_values;
};

using RecordSet = std::vector<Row>;

// A statement and its bound values; the query shapes of Queries.h build these.
struct SqlQuery {
    QString sql;
    QVariantList params;
};

class Database;

// A forward-only cursor over a select, for reading large sets row by row.
class Cursor {
public:
    Cursor(Database& db, const SqlQuery& query);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Moves to the next row; false after the last one.
    bool Next();
    // The row Next() moved to.
    const Row& Current() const { return m_row; }

private:
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    Row m_row;
    QString m_sql;
};

// A forward-only cursor that reads the current row's columns by position,
// each only when asked and by the same rules as Row, for scanning many rows
// without making a Row of each.
class ColumnCursor {
public:
    ColumnCursor(Database& db, const SqlQuery& query);
    ~ColumnCursor();
    ColumnCursor(const ColumnCursor&) = delete;
    ColumnCursor& operator=(const ColumnCursor&) = delete;
    bool Next();

    // The column names in order, as the statement gives them.
    QStringList Names() const;
    bool IsNull(int column) const;
    bool IsText(int column) const;
    qint64 Int(int column) const;
    double Double(int column) const;
    bool Bool(int column) const;
    QString Text(int column) const;
    // The bytes of a text as stored, valid until the next move; empty for a
    // null. Two columns holding the same bytes hold the same text.
    QByteArrayView StoredText(int column) const;
    QVariant Value(int column) const;

private:
    Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    QString m_sql;
};

// One open database file. Not copyable; closes itself when destroyed.
class Database {
public:
    enum class Mode {
        ReadOnly,  // nothing is ever written, not even a journal
        ReadWrite, // the file must exist
        Create,    // read-write, creating the file when missing
        // Read-only without locks and without the side files a WAL-mode file
        // would get: for a look at a file nothing else is writing.
        Immutable,
    };

    Database();
    // Opens the file at once (see Open).
    // Who uses the connection: a window's catalog is read by its window and
    // by the run working for it, so the library locks around every call; a
    // connection that one thread alone uses can do without.
    enum class Users { Threads, OneThread };
    explicit Database(const QString& path, Mode mode = Mode::ReadWrite, Users users = Users::Threads);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file, closing any file open before. Throws DatabaseError when
    // it cannot be opened, or when ReadWrite finds it write-protected.
    void Open(const QString& path, Mode mode = Mode::ReadWrite, Users users = Users::Threads);
    // Closes the file; does nothing when none is open.
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    QString Path() const { return m_path; }

    // Runs a select and answers all its rows in order.
    RecordSet Query(const SqlQuery& query);
    RecordSet Query(const QString& sql, const QVariantList& params = {});
    // The first row of a select, if any.
    std::optional<Row> QueryFirst(const SqlQuery& query);
    // Runs a statement that returns no rows; answers the number of rows changed.
    int Execute(const QString& sql, const QVariantList& params = {});
    int Execute(const SqlQuery& query) { return Execute(query.sql, query.params); }

    // Adds a row with the given fields (the others take their defaults);
    // answers its rowid, which is the Counter of the catalog tables.
    qint64 InsertRow(const QString& table, const Row& values);
    // Sets the given fields in every row matching where (program-written SQL
    // with ? placeholders for params); answers the number of rows changed.
    int UpdateRows(const QString& table, const Row& values, const QString& where,
                   const QVariantList& params = {});

    // Schema, for creating catalogs and upgrading old ones.
    bool HasTable(const QString& table);
    // The table's field names in column order; empty when there is no such table.
    QStringList ColumnNames(const QString& table);
    void CreateTable(const TableDef& table);
    // Adds a field; rows already there hold Null in it, later rows take the default.
    void AddColumn(const QString& table, const FieldDef& field);
    void RenameColumn(const QString& table, const QString& from, const QString& to);
    void DropColumn(const QString& table, const QString& column);
    // Changes the default that rows added later take (invalid value: no default).
    // Rebuilds the table; data, counters and the counter sequence are kept.
    void SetColumnDefault(const QString& table, const QString& column, const QVariant& value);
    // The field's type, or nothing when the table or field does not exist.
    std::optional<FieldType> ColumnType(const QString& table, const QString& column);

    // Writes a compacted copy of the whole database to destination, which
    // must not exist yet (VACUUM INTO).
    void CompactInto(const QString& destination);

    // The SQLite handle, for the rare call this layer does not wrap.
    sqlite3* Handle() const { return m_db; }
    // True while a transaction of this connection is open: another connection
    // would not see what it has written so far.
    bool InTransaction() const;

private:
    friend class Cursor;
    friend class ColumnCursor;
    friend class Transaction;
    // A statement for sql with params bound: one given back earlier when
    // there is one, else a new one. Release gives a statement back once its
    // reader is done with it.
    sqlite3_stmt* Prepare(const QString& sql, const QVariantList& params);
    void Release(sqlite3_stmt* stmt, const QString& sql);
    [[noreturn]] void Fail(int code, const QString& sql = QString()) const;
    void RequireOpen() const;

    sqlite3* m_db = nullptr;
    QString m_path;
    int m_savepointDepth = 0;
    // Statements given back, by their text, to be bound and run again: a
    // big catalog's listings read with the same few statements thousands
    // of times.
    QHash<QString, sqlite3_stmt*> m_idleStatements;
    std::mutex m_idleLock; // the connection may be shared between threads
};

// A transaction on one database: commits on Commit(), otherwise rolls back
// when it goes out of scope (also when an exception passes through). Nests:
// an inner transaction is a savepoint of the outer one.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();

private:
    Database& m_db;
    QString m_name;
    bool m_done = false;
};

// Text from stored bytes: UTF-8 when they are valid UTF-8, else Latin-1 (older
// catalogs and template sets, and tools that write them so); NUL characters
// are dropped, as no name or page has a use for them.
QString TextFromBytes(QByteArrayView bytes);

// The collation under which queries match names: NOCASE on the text as
// TextFromBytes reads it, so a name stored in Latin-1 matches the same name
// stored in UTF-8. Every connection of this layer has it; the schema never
// names it, so any SQLite tool still reads the file.
inline constexpr char kNameMatchCollation[] = "STOREMILL_NAME";
// The collation of the alphabetical orders: the language's (QCollator for
// the default locale when the connection opens), so accented initials sort
// with their letter. Every connection has it; the schema never names it.
inline constexpr char kNameOrderCollation[] = "STOREMILL_ALPHA";
// The SQL function digest(value, ...) of every connection: a 64-bit number
// made from its arguments, their types included (a null, 0 and '0' differ),
// the same on every run and machine. It lets a query tell whether rows
// changed without carrying them out of SQLite.
inline constexpr char kDigestFunction[] = "STOREMILL_DIGEST";

// "name" quoted as an SQL identifier (any character allowed).
QString QuoteName(const QString& name);
// The value as an SQL literal, for column defaults, which cannot be bound.
QString SqlLiteral(const QVariant& value);
// The column definition a field is created with.
QString ColumnDefinition(const FieldDef& field);

// Writes a compacted copy of the database file source to destination.
void CompactDatabase(const QString& source, const QString& destination);

} // namespace storemill::store
