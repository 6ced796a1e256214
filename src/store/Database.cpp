/*
 * Wraps SQLite for the catalog. Database owns one connection, registers two collations and a
 * digest function when it opens, prepares statements, and keeps up to 16 reset ones for reuse,
 * keyed by their SQL text. Cursor and ColumnCursor step a prepared statement and hand it back
 * through Release when destroyed. Cursor copies each row into a Row whose column list rows share,
 * while ColumnCursor reads columns in place. Values go in through BindValue or SqlLiteral, with
 * true stored as -1, and come out through the Text/Int/Double/Bool value rules. Transaction nests
 * through named savepoints counted on the database, and every failure is thrown as DatabaseError
 * with SQLite's extended code.
 */
#include "Database.h"

#include "shell/Text.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace storemill::store {

namespace {

// A plain error of this layer (bad field name, wrong parameter count).
constexpr int kLayerError = SQLITE_ERROR;

// How long a statement waits for a lock another program holds on the file.
constexpr int kBusyTimeoutMs = 5000;

// The declared names are chosen so that TypeOfDeclaration reads each back as the same type:
// SMALLINT gives Integer, INTEGER gives Long, VARCHAR(n) gives Text, TEXT gives Memo. A Text field
// of size 0 is declared VARCHAR(50). The return after the switch covers a value outside the enum.
QString ColumnDeclaration(const FieldDef& field) {
    switch (field.type) {
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Integer:
        return QStringLiteral("SMALLINT");
    case FieldType::Long:
        return QStringLiteral("INTEGER");
    case FieldType::Double:
        return QStringLiteral("DOUBLE");
    case FieldType::Text:
        return QStringLiteral("VARCHAR(%1)").arg(field.size > 0 ? field.size : 50);
    case FieldType::LongBinary:
        return QStringLiteral("BLOB");
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

// The order of the tests matters. SMALLINT is tested before the general INT test, which would
// otherwise make it Long, and BOOL before everything else. Examples: "BIGINT" gives Long,
// "NVARCHAR(20)" gives Text, and an empty declaration gives LongBinary. A name matching none of
// them, such as "DATE", gives nullopt.
std::optional<FieldType> TypeOfDeclaration(const QString& declared) {
    const QString d = declared.trimmed().toUpper();
    if (d.startsWith(u"BOOL"))
        return FieldType::Boolean;
    if (d.startsWith(u"SMALLINT"))
        return FieldType::Integer;
    if (d.contains(u"INT"))
        return FieldType::Long;
    if (d.contains(u"DOUB") || d.contains(u"REAL") || d.contains(u"FLOA"))
        return FieldType::Double;
    if (d.contains(u"CHAR"))
        return FieldType::Text;
    if (d.contains(u"TEXT") || d.contains(u"CLOB"))
        return FieldType::Memo;
    if (d.isEmpty() || d.contains(u"BLOB"))
        return FieldType::LongBinary;
    return std::nullopt;
}

// Parameters are numbered from 1. True is bound as -1, the same value SqlLiteral writes. Every
// integer type is widened to 64 bits, and char types are bound as numbers, not text.
// SQLITE_TRANSIENT makes SQLite copy blobs and texts, which is needed because the local
// QByteArrays end at return. Any other type is bound as the UTF-8 of its toString.
void BindValue(sqlite3_stmt* stmt, int index, const QVariant& value) {
    if (IsNullValue(value)) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, value.toBool() ? -1 : 0);
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        sqlite3_bind_int64(stmt, index, value.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(stmt, index, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob64(stmt, index, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                            SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text64(stmt, index, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
        return;
    }
    }
}

// The value follows the type stored in this row, not the declared column type. Text goes through
// TextFromBytes, so Latin-1 bytes are decoded too, and NULL gives an invalid QVariant, which
// IsNullValue counts as null. The byte count is taken after the text or blob pointer, the order
// SQLite needs for the size to match that pointer.
QVariant ColumnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return QVariant(TextFromBytes(QByteArrayView(text, sqlite3_column_bytes(stmt, column))));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    default:
        return QVariant();
    }
}

// Only A to Z are folded. The result is taken as unsigned, so bytes from 0x80 up sort after ASCII
// rather than as negative numbers: 'B' gives 98, a UTF-8 lead byte 0xC3 gives 195.
int FoldAToZ(char c) {
    return static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// NOCASE (letters A to Z folded, everything else byte by byte) on the text
// as the layer reads it.
int CompareNames(void*, int lengthA, const void* a, int lengthB, const void* b) {
    // Both texts are decoded as TextFromBytes reads them and encoded again as UTF-8, so a Latin-1
    // byte and its UTF-8 form compare equal. Example: "apple" against "APPLES" agrees on the five
    // common bytes after folding, and the shorter text sorts first, giving -1.
    const QByteArray keyA = TextFromBytes(QByteArrayView(static_cast<const char*>(a), lengthA)).toUtf8();
    const QByteArray keyB = TextFromBytes(QByteArrayView(static_cast<const char*>(b), lengthB)).toUtf8();
    const qsizetype common = std::min(keyA.size(), keyB.size());
    for (qsizetype i = 0; i < common; ++i) {
        const int difference = FoldAToZ(keyA[i]) - FoldAToZ(keyB[i]);
        if (difference != 0)
            return difference;
    }
    return keyA.size() < keyB.size() ? -1 : (keyA.size() > keyB.size() ? 1 : 0);
}

// Not empty, and ASCII without NUL: text that reads the same as UTF-8 and as Latin-1.
bool PlainAscii(QByteArrayView bytes) {
    // Empty input answers false, so callers take their general path for it, which yields an empty
    // string.
    return !bytes.isEmpty() && std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return c != 0 && (static_cast<unsigned char>(c) & 0x80) == 0;
    });
}

// TextFromBytes(bytes) in buffer, whose room is kept from one call to the
// next: a sort compares the same few dozen texts hundreds of times.
QStringView TextInto(QByteArrayView bytes, QString& buffer) {
    if (PlainAscii(bytes)) {
        // resize(0) keeps the buffer's capacity, so ASCII texts reuse its memory. The view
        // returned points into buffer and is valid until the next call with the same buffer.
        buffer.resize(0);
        buffer.append(QLatin1StringView(bytes));
    } else {
        buffer = TextFromBytes(bytes);
    }
    return buffer;
}

// The language's order of the texts as the layer reads them.
int CompareAlphabetically(void* collator, int lengthA, const void* a, int lengthB, const void* b) {
    // Two buffers are needed because both views must stay valid during one compare. thread_local
    // gives each thread that runs a sort its own pair.
    thread_local QString textA;
    thread_local QString textB;
    return static_cast<const QCollator*>(collator)->compare(
        TextInto(QByteArrayView(static_cast<const char*>(a), lengthA), textA),
        TextInto(QByteArrayView(static_cast<const char*>(b), lengthB), textB));
}

QCollator* NewAlphabeticalCollator() {
    QLocale locale;
    // A system without a language (the C locale) would sort by code point,
    // accented letters after Z; Unicode's root order, which English uses as
    // it is, keeps them with their letter.
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English);
    // The collator belongs to the connection: SQLite deletes it through the destroy callback given
    // when it is registered in Open.
    return new QCollator(locale);
}

// digest(value, ...): each value's type and bytes folded into 64 bits.
quint64 MixDigest(quint64 a, quint64 b) {
    // The two inputs, each XORed with a fixed constant, are multiplied into a 128-bit product
    // whose low and high halves are XORed. unsigned __int128 is a GCC and Clang extension, and
    // __extension__ keeps pedantic builds from warning about it.
    __extension__ typedef unsigned __int128 Wide;
    const Wide product = static_cast<Wide>(a ^ 0xa0761d6478bd642full) * (b ^ 0xe7037ed1a0b428dbull);
    return static_cast<quint64>(product) ^ static_cast<quint64>(product >> 64);
}

quint64 DigestBytes(const unsigned char* bytes, int size, quint64 h) {
    // The length is mixed in first, so texts that differ only in trailing zero bytes still differ:
    // "ab" and "ab\0" pad to the same tail but have sizes 2 and 3. Words are read with memcpy, so
    // no alignment is needed. They are read in the machine's byte order, so digests are the same
    // only between machines of one byte order.
    h = MixDigest(h, static_cast<quint64>(size));
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        h = MixDigest(h, word);
    }
    quint64 tail = 0;
    if (size > i)
        std::memcpy(&tail, bytes + i, static_cast<size_t>(size - i));
    // The last 0 to 7 bytes are padded with zeros and mixed, so an empty input also moves the
    // digest.
    return MixDigest(h ^ 0x8ebc6af09c88c6e3ull, tail);
}

void DigestFunction(sqlite3_context* context, int count, sqlite3_value** values) {
    quint64 h = 0x589965cc75374cc3ull;
    for (int i = 0; i < count; ++i) {
        // The type is read before any value accessor, which could convert the value in place.
        const int type = sqlite3_value_type(values[i]);
        h = MixDigest(h, static_cast<quint64>(type));
        switch (type) {
        case SQLITE_INTEGER:
            h = MixDigest(h, static_cast<quint64>(sqlite3_value_int64(values[i])));
            break;
        case SQLITE_FLOAT: {
            const double number = sqlite3_value_double(values[i]);
            quint64 bits;
            std::memcpy(&bits, &number, 8);
            h = MixDigest(h, bits);
            break;
        }
        case SQLITE_TEXT:
            h = DigestBytes(sqlite3_value_text(values[i]), sqlite3_value_bytes(values[i]), h);
            break;
        case SQLITE_BLOB:
            h = DigestBytes(static_cast<const unsigned char*>(sqlite3_value_blob(values[i])),
                            sqlite3_value_bytes(values[i]), h);
            break;
        default:
            break;
        }
    }
    sqlite3_result_int64(context, static_cast<sqlite3_int64>(h));
}

struct ColumnInfo {
    QString name;
    QString type;
    bool notNull = false;
    QString defaultSql; // as stored in the schema; empty for none
    int pk = 0;
};

} // namespace

// what() includes the statement when one is given, while Message and Statement keep the two apart.
DatabaseError::DatabaseError(int code, const QString& message, const QString& statement)
    : std::runtime_error(
          (statement.isEmpty() ? message : message + QStringLiteral(" (in: ") + statement + u')')
              .toStdString()),
      m_code(code), m_message(message), m_statement(statement) {}

bool DatabaseError::IsBusy() const {
    // Extended codes keep the primary code in their low byte, so an extended busy code such as
    // SQLITE_BUSY_SNAPSHOT masks to SQLITE_BUSY.
    const int primary = m_code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool DatabaseError::IsAccessDenied() const {
    // A hot journal met by a read-only connection is no question of rights.
    const int primary = m_code & 0xff;
    // Any other read-only code counts, including the plain SQLITE_READONLY that Open throws for a
    // write-protected file.
    return primary == SQLITE_PERM || primary == SQLITE_AUTH ||
           (primary == SQLITE_READONLY && m_code != SQLITE_READONLY_ROLLBACK);
}

QString TextFromBytes(QByteArrayView bytes) {
    // Most catalog texts are plain ASCII, which reads the same in every one
    // of the ways below.
    if (PlainAscii(bytes))
        return QString::fromLatin1(bytes);
    // Invalid UTF-8 is read as Latin-1, so a lone 0xE9 byte becomes 'é'. A leading byte order mark
    // is dropped, and NUL characters are removed from the result.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.contains(QChar(0)))
        text.remove(QChar(0));
    return text;
}

bool IsNullValue(const QVariant& value) {
    // A QVariant counts as null when it is invalid or its own isNull says so.
    return !value.isValid() || value.isNull();
}

QString QuoteName(const QString& name) {
    // Embedded double quotes are doubled: a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// Writes a value into SQL text where a parameter cannot be used, as in a column's DEFAULT. Doubles
// keep 17 significant digits so they read back exactly, for example 0.1 becomes
// 0.10000000000000001. Text quotes are doubled: O'Neil becomes 'O''Neil'. Blobs become X'...' in
// hex, and types outside the listed ones, chars included, are written as quoted text.
QString SqlLiteral(const QVariant& value) {
    if (IsNullValue(value))
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex()) + u'\'';
    default: {
        QString text = value.toString();
        text.replace(u'\'', QStringLiteral("''"));
        return u'\'' + text + u'\'';
    }
    }
}

QString ColumnDefinition(const FieldDef& field) {
    // A counter ignores its type and default. AUTOINCREMENT makes SQLite keep the highest counter
    // in sqlite_sequence, which SetColumnDefault carries over a rebuild.
    if (field.counter)
        return QuoteName(field.name) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
    // Example: a Text field "Name" of size 30 with default "x" becomes "Name" VARCHAR(30) DEFAULT
    // 'x' COLLATE NOCASE.
    QString sql = QuoteName(field.name) + u' ' + ColumnDeclaration(field);
    if (!IsNullValue(field.defaultValue))
        sql += QStringLiteral(" DEFAULT ") + SqlLiteral(field.defaultValue);
    // Names are looked up and sorted the way the merchant typed them, without regard to case.
    if (field.type == FieldType::Text || field.type == FieldType::Memo)
        sql += QStringLiteral(" COLLATE NOCASE");
    return sql;
}

// ---------------------------------------------------------------------------
// Row

Row::Row() : m_columns(std::make_shared<Columns>()) {}

// A later pair whose name matches an earlier one without regard to case overwrites its value
// through Set.
Row::Row(std::initializer_list<std::pair<QString, QVariant>> fields) : Row() {
    for (const auto& [name, value] : fields)
        Set(name, value);
}

int Row::IndexOf(const QString& name) const {
    // Most rows have a few columns: comparing in place beats lower-casing the
    // name for the hash. The preferences row, with hundreds, uses the hash.
    const QStringList& names = m_columns->names;
    // Both paths match without regard to case. The hash path relies on the index keys having been
    // stored lowercased, as Set and the Cursor constructor do.
    if (names.size() <= 32) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
        return -1;
    }
    return m_columns->index.value(name.toLower(), -1);
}

// Every typed getter goes through here, so a missing field throws instead of giving a default.
const QVariant& Row::Value(const QString& name) const {
    const int i = IndexOf(name);
    if (i < 0)
        throw DatabaseError(kLayerError, QStringLiteral("There is no field named \"%1\".").arg(name));
    return m_values[static_cast<size_t>(i)];
}

QString Row::Text(const QString& name) const {
    return TextValue(Value(name));
}

qint64 Row::Int(const QString& name) const {
    return IntValue(Value(name));
}

double Row::Double(const QString& name) const {
    return DoubleValue(Value(name));
}

bool Row::Bool(const QString& name) const {
    return BoolValue(Value(name));
}

QString TextValue(const QVariant& v) {
    // Null reads as an empty string; the same rule gives 0, 0.0 and false in the readers below.
    return IsNullValue(v) ? QString() : v.toString();
}

qint64 IntValue(const QVariant& v) {
    if (IsNullValue(v))
        return 0;
    // A double is rounded half to even, so 2.5 gives 2 and 3.5 gives 4. A string goes through
    // shell::LeadingNumber and the same rounding.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return shell::RoundHalfEven(v.toDouble());
    case QMetaType::QString:
        return shell::RoundHalfEven(shell::LeadingNumber(v.toString()));
    default:
        return v.toLongLong();
    }
}

double DoubleValue(const QVariant& v) {
    if (IsNullValue(v))
        return 0.0;
    if (v.typeId() == QMetaType::QString)
        return shell::LeadingNumber(v.toString());
    return v.toDouble();
}

bool BoolValue(const QVariant& v) {
    if (IsNullValue(v))
        return false;
    switch (v.typeId()) {
    case QMetaType::QString:
        // Strings go to shell::TextToBool with false as its second argument. For numbers any
        // non-zero value is true, so the stored -1 and a 1 both read true.
        return shell::TextToBool(v.toString(), false);
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble() != 0.0;
    default:
        return v.toLongLong() != 0;
    }
}

QByteArray Row::Bytes(const QString& name) const {
    const QVariant& v = Value(name);
    return IsNullValue(v) ? QByteArray() : v.toByteArray();
}

bool Row::IsNull(const QString& name) const {
    return IsNullValue(Value(name));
}

bool Row::Has(const QString& name) const {
    return IndexOf(name) >= 0;
}

void Row::Set(const QString& name, const QVariant& value) {
    // An existing name, matched without regard to case, is overwritten in place and keeps its
    // first spelling.
    const int i = IndexOf(name);
    if (i >= 0) {
        m_values[static_cast<size_t>(i)] = value;
        return;
    }
    // Rows of one record set share their column list; a row that grows gets its own.
    if (m_columns.use_count() > 1)
        m_columns = std::make_shared<Columns>(*m_columns);
    m_columns->index.insert(name.toLower(), m_columns->names.size());
    m_columns->names.append(name);
    m_values.push_back(value);
}

QStringList Row::Names() const {
    return m_columns->names;
}

// ---------------------------------------------------------------------------
// Cursor

Cursor::Cursor(Database& db, const SqlQuery& query) : m_db(db), m_sql(query.sql) {
    // The column names are read once per statement, and every row this cursor yields shares the
    // one list.
    m_stmt = db.Prepare(query.sql, query.params);
    auto columns = std::make_shared<Row::Columns>();
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, i));
        columns->names.append(name);
        // The first of two same-named columns wins, as a lookup by name would find it.
        if (!columns->index.contains(name.toLower()))
            columns->index.insert(name.toLower(), i);
    }
    m_row.m_columns = std::move(columns);
}

Cursor::~Cursor() {
    // The statement is handed back rather than finalized, so the next query with the same SQL text
    // can skip preparing.
    m_db.Release(m_stmt, m_sql);
}

ColumnCursor::ColumnCursor(Database& db, const SqlQuery& query) : m_db(db), m_sql(query.sql) {
    m_stmt = db.Prepare(query.sql, query.params);
}

ColumnCursor::~ColumnCursor() {
    m_db.Release(m_stmt, m_sql);
}

bool ColumnCursor::Next() {
    // Fail throws, so the return below is reached only for SQLITE_ROW.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE)
        return false;
    if (rc != SQLITE_ROW)
        m_db.Fail(rc, m_sql);
    return true;
}

QStringList ColumnCursor::Names() const {
    QStringList names;
    for (int i = 0; i < sqlite3_column_count(m_stmt); ++i)
        names << QString::fromUtf8(sqlite3_column_name(m_stmt, i));
    return names;
}

bool ColumnCursor::IsNull(int column) const {
    // SQLite types each value, so the answer is for the current row only.
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

bool ColumnCursor::IsText(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_TEXT;
}

// Each reader takes the common stored type straight from the statement and
// leaves any other to the rules for values.
qint64 ColumnCursor::Int(int column) const {
    if (sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER)
        return sqlite3_column_int64(m_stmt, column);
    return IntValue(Value(column));
}

double ColumnCursor::Double(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, column);
    case SQLITE_INTEGER:
        // An integer is converted directly, for example 3 gives 3.0, with no QVariant built.
        return static_cast<double>(sqlite3_column_int64(m_stmt, column));
    default:
        return DoubleValue(Value(column));
    }
}

bool ColumnCursor::Bool(int column) const {
    if (sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER)
        return sqlite3_column_int64(m_stmt, column) != 0;
    return BoolValue(Value(column));
}

QString ColumnCursor::Text(int column) const {
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return QString();
    case SQLITE_TEXT:
        // Decoded the same way as ColumnValue, so both cursors give the same string for the same
        // stored bytes.
        return TextFromBytes(StoredText(column));
    default:
        return TextValue(Value(column));
    }
}

QByteArrayView ColumnCursor::StoredText(int column) const {
    // The view points into SQLite's memory and is valid only until the next step or another
    // conversion of this column. A null pointer gives an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

QVariant ColumnCursor::Value(int column) const {
    return ColumnValue(m_stmt, column);
}

bool Cursor::Next() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE)
        return false;
    if (rc != SQLITE_ROW)
        m_db.Fail(rc, m_sql);
    // The values are written into the same row on each step. Query keeps each row by copying it,
    // and the copies share the column list.
    const int count = sqlite3_column_count(m_stmt);
    m_row.m_values.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m_row.m_values[static_cast<size_t>(i)] = ColumnValue(m_stmt, i);
    return true;
}

// ---------------------------------------------------------------------------
// Database

Database::Database() = default;

Database::Database(const QString& path, Mode mode, Users users) {
    Open(path, mode, users);
}

Database::~Database() {
    Close();
}

void Database::Open(const QString& path, Mode mode, Users users) {
    // Closing first drops any earlier connection and its kept statements, so Open can be called
    // again on the same object.
    Close();
    int flags = 0;
    QByteArray file = path.toUtf8();
    switch (mode) {
    case Mode::ReadOnly:
        flags = SQLITE_OPEN_READONLY;
        break;
    case Mode::ReadWrite:
        flags = SQLITE_OPEN_READWRITE;
        break;
    case Mode::Create:
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case Mode::Immutable:
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        // An immutable open needs a file: URI, so the path is made absolute first. SQLite then
        // takes no locks and assumes the file does not change while it is open.
        file = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?immutable=1";
        break;
    }
    // A big catalog makes millions of calls; unlocked where that is safe.
    flags |= users == Users::OneThread ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(file.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // On failure SQLite may still hand back a connection that must be closed. A null one means
        // it could not allocate memory.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw DatabaseError(code, message);
    }
    m_db = db;
    m_path = path;
    // Extended codes are turned on so that DatabaseError carries them, for IsBusy and
    // IsAccessDenied to mask.
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);
    sqlite3_create_collation_v2(m_db, kNameMatchCollation, SQLITE_UTF8, nullptr, CompareNames, nullptr);
    sqlite3_create_collation_v2(m_db, kNameOrderCollation, SQLITE_UTF8, NewAlphabeticalCollator(),
                                CompareAlphabetically,
                                [](void* collator) { delete static_cast<QCollator*>(collator); });
    // -1 lets the digest function take any number of arguments. SQLITE_DETERMINISTIC lets SQLite
    // use it wherever an expression must give the same result for the same inputs.
    sqlite3_create_function_v2(m_db, kDigestFunction, -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               DigestFunction, nullptr, nullptr, nullptr);
    try {
        const bool writable = mode == Mode::ReadWrite || mode == Mode::Create;
        // A read-write open of a write-protected file does not fail by itself; SQLite opens it
        // read-only instead, so this check turns that into an error.
        if (writable && sqlite3_db_readonly(m_db, "main") == 1)
            throw DatabaseError(SQLITE_READONLY, QStringLiteral("the file is write-protected"));
        // Opening is lazy: reading the schema tells a database from any other file now.
        Query(QStringLiteral("PRAGMA schema_version"));
    } catch (...) {
        // Any failure after the connection was made closes it again, so the object is left closed
        // rather than half set up.
        Close();
        throw;
    }
}

void Database::Close() {
    if (!m_db)
        return;
    {
        const std::lock_guard lock(m_idleLock);
        // Kept statements are finalized before the connection closes. sqlite3_close_v2 would
        // otherwise keep the connection alive until they were.
        for (sqlite3_stmt* stmt : std::as_const(m_idleStatements))
            sqlite3_finalize(stmt);
        m_idleStatements.clear();
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_path.clear();
    // Savepoints end with the connection, so the count starts over.
    m_savepointDepth = 0;
}

bool Database::InTransaction() const {
    // Autocommit is off inside a BEGIN or inside any savepoint this class opened.
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void Database::RequireOpen() const {
    if (!m_db)
        throw DatabaseError(SQLITE_MISUSE, QStringLiteral("no database is open"));
}

void Database::Fail(int code, const QString& sql) const {
    // Prefers the connection's extended code and message, and falls back to SQLite's text for the
    // bare code when no connection is open. It throws in every case.
    const int extended = m_db ? sqlite3_extended_errcode(m_db) : code;
    const QString message =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
    throw DatabaseError(extended != 0 ? extended : code, message, sql);
}

sqlite3_stmt* Database::Prepare(const QString& sql, const QVariantList& params) {
    RequireOpen();
    sqlite3_stmt* stmt = nullptr;
    {
        const std::lock_guard lock(m_idleLock);
        // take removes the kept statement, so two cursors running the same SQL at once never share
        // a statement.
        stmt = m_idleStatements.take(sql);
    }
    if (!stmt) {
        const QByteArray text = sql.toUtf8();
        const char* tail = nullptr;
        const int rc =
            sqlite3_prepare_v2(m_db, text.constData(), static_cast<int>(text.size()), &stmt, &tail);
        if (rc != SQLITE_OK)
            Fail(rc, sql);
        if (!stmt)
            throw DatabaseError(kLayerError, QStringLiteral("empty statement"));
        // One statement per call: a second one hidden in the text is never run.
        if (tail && !QByteArray(tail).trimmed().isEmpty()) {
            sqlite3_finalize(stmt);
            throw DatabaseError(kLayerError, QStringLiteral("more than one statement in \"%1\"").arg(sql));
        }
    }
    // A count mismatch finalizes the statement instead of handing it back to the cache.
    if (sqlite3_bind_parameter_count(stmt) != params.size()) {
        sqlite3_finalize(stmt);
        throw DatabaseError(SQLITE_RANGE, QStringLiteral("%1 values given for the %2 parameters of \"%3\"")
                                              .arg(params.size())
                                              .arg(sqlite3_bind_parameter_count(stmt))
                                              .arg(sql));
    }
    for (int i = 0; i < params.size(); ++i)
        BindValue(stmt, i + 1, params[i]);
    return stmt;
}

void Database::Release(sqlite3_stmt* stmt, const QString& sql) {
    // A statement kept is reset (it holds no lock then) and loses its values.
    constexpr qsizetype kKept = 16;
    if (!stmt)
        return;
    // Resetting ends a half-stepped statement, so it holds no read lock while it waits. When the
    // connection is gone, or the reset or clear reports an error, the statement is finalized
    // instead.
    if (m_db && sqlite3_reset(stmt) == SQLITE_OK && sqlite3_clear_bindings(stmt) == SQLITE_OK) {
        const std::lock_guard lock(m_idleLock);
        // At most 16 statements are kept, one per SQL text. A second statement with the same text,
        // such as one from a nested cursor, is finalized.
        if (m_idleStatements.size() < kKept && !m_idleStatements.contains(sql)) {
            m_idleStatements.insert(sql, stmt);
            return;
        }
    }
    sqlite3_finalize(stmt);
}

RecordSet Database::Query(const SqlQuery& query) {
    RecordSet rows;
    Cursor cursor(*this, query);
    while (cursor.Next())
        rows.push_back(cursor.Current());
    return rows;
}

RecordSet Database::Query(const QString& sql, const QVariantList& params) {
    return Query(SqlQuery{sql, params});
}

std::optional<Row> Database::QueryFirst(const SqlQuery& query) {
    // Only the first row is read. The cursor's destructor resets the statement, so no read lock
    // outlasts the call.
    Cursor cursor(*this, query);
    if (cursor.Next())
        return cursor.Current();
    return std::nullopt;
}

int Database::Execute(const QString& sql, const QVariantList& params) {
    // The statement may come from the cache, but it is finalized rather than handed back, so
    // Execute never adds to the cache.
    sqlite3_stmt* stmt = Prepare(sql, params);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        // The error is built before finalize, which could change the connection's message.
        const DatabaseError error(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)),
                                  sql);
        sqlite3_finalize(stmt);
        throw error;
    }
    sqlite3_finalize(stmt);
    // SQLite's count for the last INSERT, UPDATE or DELETE. A statement of another kind leaves the
    // count of the last such statement.
    return sqlite3_changes(m_db);
}

qint64 Database::InsertRow(const QString& table, const Row& values) {
    QString sql = QStringLiteral("INSERT INTO ") + QuoteName(table);
    QVariantList params;
    // An empty row inserts all defaults. Otherwise each name becomes a quoted column with one ?
    // mark, for example Category="Tools" gives INSERT INTO "t" ("Category") VALUES (?).
    if (values.Size() == 0) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        const QStringList fields = values.Names();
        QStringList names;
        QStringList marks;
        for (int i = 0; i < values.Size(); ++i) {
            names << QuoteName(fields.at(i));
            marks << QStringLiteral("?");
            params << values.At(i);
        }
        sql +=
            QStringLiteral(" (") + names.join(u',') + QStringLiteral(") VALUES (") + marks.join(u',') + u')';
    }
    Execute(sql, params);
    // For a table with a counter this is the new row's counter.
    return sqlite3_last_insert_rowid(m_db);
}

int Database::UpdateRows(const QString& table, const Row& values, const QString& where,
                         const QVariantList& params) {
    // Nothing to set: no statement runs, and 0 rows are reported.
    if (values.Size() == 0)
        return 0;
    QStringList sets;
    QVariantList all;
    const QStringList names = values.Names();
    for (int i = 0; i < values.Size(); ++i) {
        sets << QuoteName(names.at(i)) + QStringLiteral(" = ?");
        all << values.At(i);
    }
    // The SET values come first, so the ? marks in where are numbered after them. Example: Price
    // with where "[Counter] = ?" and params {7} binds (price, 7).
    all << params;
    QString sql = QStringLiteral("UPDATE ") + QuoteName(table) + QStringLiteral(" SET ") + sets.join(u',');
    // An empty where updates every row of the table.
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return Execute(sql, all);
}

bool Database::HasTable(const QString& table) {
    // Matches the table name without regard to case.
    return QueryFirst({QStringLiteral(
                           "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                       {table}})
        .has_value();
}

QStringList Database::ColumnNames(const QString& table) {
    QStringList names;
    for (const Row& row : Query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
        names << row.Text(QStringLiteral("name"));
    return names;
}

void Database::CreateTable(const TableDef& table) {
    QStringList columns;
    for (const FieldDef& field : table.fields)
        columns << ColumnDefinition(field);
    Execute(QStringLiteral("CREATE TABLE ") + QuoteName(table.name) + QStringLiteral(" (") +
            columns.join(u',') + u')');
}

void Database::AddColumn(const QString& table, const FieldDef& field) {
    // SQLite cannot add a primary key column with ALTER TABLE, so a counter field is refused
    // before anything is written.
    if (field.counter)
        throw DatabaseError(kLayerError,
                            QStringLiteral("a counter field cannot be added to an existing table"));
    // The new column and clearing its default from the existing rows happen in one savepoint, so a
    // failure leaves the table as it was.
    Transaction transaction(*this);
    Execute(QStringLiteral("ALTER TABLE ") + QuoteName(table) + QStringLiteral(" ADD COLUMN ") +
            ColumnDefinition(field));
    // SQLite would show the default in the rows already there; a field added
    // later holds Null in them, and readers take Null as false, 0 or empty.
    if (!IsNullValue(field.defaultValue))
        Execute(QStringLiteral("UPDATE ") + QuoteName(table) + QStringLiteral(" SET ") +
                QuoteName(field.name) + QStringLiteral(" = NULL"));
    transaction.Commit();
}

void Database::RenameColumn(const QString& table, const QString& from, const QString& to) {
    Execute(QStringLiteral("ALTER TABLE ") + QuoteName(table) + QStringLiteral(" RENAME COLUMN ") +
            QuoteName(from) + QStringLiteral(" TO ") + QuoteName(to));
}

void Database::DropColumn(const QString& table, const QString& column) {
    Execute(QStringLiteral("ALTER TABLE ") + QuoteName(table) + QStringLiteral(" DROP COLUMN ") +
            QuoteName(column));
}

void Database::SetColumnDefault(const QString& table, const QString& column, const QVariant& value) {
    // SQLite cannot alter a column; the table is built anew with the changed
    // definition and its rows copied, all inside one transaction.
    std::vector<ColumnInfo> columns;
    for (const Row& row :
         Query(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"),
               {table})) {
        ColumnInfo info;
        info.name = row.Text(QStringLiteral("name"));
        info.type = row.Text(QStringLiteral("type"));
        info.notNull = row.Bool(QStringLiteral("notnull"));
        info.defaultSql = row.Text(QStringLiteral("dflt_value"));
        info.pk = static_cast<int>(row.Int(QStringLiteral("pk")));
        columns.push_back(info);
    }
    if (columns.empty())
        throw DatabaseError(kLayerError, QStringLiteral("no such table: %1").arg(table));
    bool found = false;
    for (ColumnInfo& info : columns) {
        if (info.name.compare(column, Qt::CaseInsensitive) == 0) {
            // A null value removes the default; any other value is written as SQL text, since the
            // definition cannot take parameters.
            info.defaultSql = IsNullValue(value) ? QString() : SqlLiteral(value);
            found = true;
        }
    }
    if (!found)
        throw DatabaseError(kLayerError, QStringLiteral("no such column: %1").arg(column));

    // The name as stored. sqlite3_table_column_metadata and the index and sequence lookups below
    // match the exact spelling, while the caller's name may differ in case. The list is not empty
    // here, because the table was found above.
    const QString realName =
        Query(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
            {table})
            .front()
            .Text(QStringLiteral("name"));
    QStringList definitions;
    QStringList names;
    bool autoIncrement = false;
    for (const ColumnInfo& info : columns) {
        const QByteArray tableUtf8 = realName.toUtf8();
        const QByteArray columnUtf8 = info.name.toUtf8();
        const char* collation = nullptr;
        int autoinc = 0;
        if (sqlite3_table_column_metadata(m_db, "main", tableUtf8.constData(), columnUtf8.constData(),
                                          nullptr, &collation, nullptr, nullptr, &autoinc) != SQLITE_OK)
            Fail(SQLITE_ERROR);
        const QString collationName = collation ? QString::fromUtf8(collation) : QString();
        // The declared type is copied as written, so ColumnType reads the same type after the
        // rebuild.
        QString sql = QuoteName(info.name) + u' ' + info.type;
        if (info.pk > 0)
            sql += QStringLiteral(" PRIMARY KEY");
        if (autoinc) {
            sql += QStringLiteral(" AUTOINCREMENT");
            autoIncrement = true;
        }
        if (info.notNull)
            sql += QStringLiteral(" NOT NULL");
        if (!info.defaultSql.isEmpty())
            sql += QStringLiteral(" DEFAULT ") + info.defaultSql;
        // BINARY is SQLite's default collation and is left out. NOCASE and the registered
        // collations are kept.
        if (!collationName.isEmpty() && collationName.compare(u"BINARY", Qt::CaseInsensitive) != 0)
            sql += QStringLiteral(" COLLATE ") + collationName;
        definitions << sql;
        names << QuoteName(info.name);
    }

    Transaction transaction(*this);
    std::optional<qint64> sequence;
    // The sequence is read before DROP TABLE, which removes the table's sqlite_sequence row.
    if (autoIncrement) {
        if (auto row =
                QueryFirst({QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {realName}}))
            sequence = row->Int(QStringLiteral("seq"));
    }
    QStringList indexes;
    // Index definitions are saved because dropping the table drops them. Indexes SQLite made for
    // constraints have no SQL and come back with the new table's constraints.
    for (const Row& row :
         Query(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                              "AND sql IS NOT NULL"),
               {realName}))
        indexes << row.Text(QStringLiteral("sql"));

    const QString scratch = QStringLiteral("storemill rebuild of ") + realName;
    Execute(QStringLiteral("CREATE TABLE ") + QuoteName(scratch) + QStringLiteral(" (") +
            definitions.join(u',') + u')');
    Execute(QStringLiteral("INSERT INTO ") + QuoteName(scratch) + QStringLiteral(" (") + names.join(u',') +
            QStringLiteral(") SELECT ") + names.join(u',') + QStringLiteral(" FROM ") + QuoteName(realName));
    // All of these steps run in one savepoint: any failure rolls back to the original table with
    // its rows and indexes.
    Execute(QStringLiteral("DROP TABLE ") + QuoteName(realName));
    Execute(QStringLiteral("ALTER TABLE ") + QuoteName(scratch) + QStringLiteral(" RENAME TO ") +
            QuoteName(realName));
    for (const QString& index : indexes)
        Execute(index);
    if (sequence) {
        // Counters are never handed out twice, also not after the rebuild.
        Execute(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ? OR name = ?"),
                {realName, scratch});
        Execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                {realName, *sequence});
    }
    transaction.Commit();
}

std::optional<FieldType> Database::ColumnType(const QString& table, const QString& column) {
    // nullopt both for a missing column and for a declaration TypeOfDeclaration cannot read.
    for (const Row& row : Query(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table})) {
        if (row.Text(QStringLiteral("name")).compare(column, Qt::CaseInsensitive) == 0)
            return TypeOfDeclaration(row.Text(QStringLiteral("type")));
    }
    return std::nullopt;
}

void Database::CompactInto(const QString& destination) {
    // VACUUM INTO writes a compacted copy and leaves the source unchanged. SQLite refuses when the
    // destination exists and is not empty, and it cannot run inside a transaction.
    Execute(QStringLiteral("VACUUM INTO ?"), {QFileInfo(destination).absoluteFilePath()});
}

void CompactDatabase(const QString& source, const QString& destination) {
    // The source is opened read-only and closed again when db leaves scope.
    Database db(source, Database::Mode::ReadOnly);
    db.CompactInto(destination);
}

// ---------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Database& db) : m_db(db) {
    // Names carry the nesting depth, so the outer Transaction uses storemill_1 and one inside it
    // storemill_2. A SAVEPOINT outside any transaction starts one, and releasing that outermost
    // savepoint commits it.
    m_name = QStringLiteral("storemill_%1").arg(db.m_savepointDepth + 1);
    db.Execute(QStringLiteral("SAVEPOINT ") + QuoteName(m_name));
    // The depth grows only once SAVEPOINT has run, so a constructor that throws leaves the count
    // as it was.
    ++db.m_savepointDepth;
}

Transaction::~Transaction() {
    // After Close the savepoints are gone, and Close has already set the depth to 0.
    if (m_done || !m_db.IsOpen())
        return;
    // Lowered before the statements, so the count stays right even when they throw.
    --m_db.m_savepointDepth;
    try {
        // ROLLBACK TO undoes the work but leaves the savepoint open, and RELEASE then removes it.
        m_db.Execute(QStringLiteral("ROLLBACK TO ") + QuoteName(m_name));
        m_db.Execute(QStringLiteral("RELEASE ") + QuoteName(m_name));
    } catch (const DatabaseError&) {
        // SQLite has already rolled the transaction back by itself (out of
        // memory, disk full, I/O error): there is nothing left to undo.
    }
}

void Transaction::Commit() {
    if (m_done)
        return;
    // When RELEASE throws, m_done stays false and the destructor rolls back. Inside an outer
    // Transaction this only folds the work into the outer savepoint, and it is written to the file
    // when the outermost one is released.
    m_db.Execute(QStringLiteral("RELEASE ") + QuoteName(m_name));
    m_done = true;
    --m_db.m_savepointDepth;
}

} // namespace storemill::store
