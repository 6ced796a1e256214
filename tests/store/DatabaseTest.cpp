/*
 * Tests Database against a temporary SQLite file. The fixture creates a "things" table holding one
 * field of each FieldType. The tests read values back through Row's typed accessors by field name
 * in any case. They check that DatabaseError carries SQLite's code, message and statement, and
 * that Transaction discards interrupted writes, including nested ones. They also check that
 * adding, re-defaulting, renaming and dropping columns keeps rows and counters, and that
 * compaction and read-only opening behave. Each test starts from its own file in its own
 * QTemporaryDir, so no test depends on another's data.
 */
#include "CatalogFixtures.h"
#include "support/TestSupport.h"

#include "store/Database.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace storemill;
using namespace storemill::store;

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath(QStringLiteral("t.smc"));
        db.Open(path, Database::Mode::Create);
        // Eight fields in this order. ReadOnlyLookWritesNothing expects exactly 8 columns, and
        // SchemaChangesForUpgrades expects this order with added columns appended.
        db.CreateTable({QStringLiteral("things"),
                        {{QStringLiteral("Counter"), FieldType::Long, {}, 0, true},
                         {QStringLiteral("Name"), FieldType::Text},
                         {QStringLiteral("Flag"), FieldType::Boolean, false},
                         {QStringLiteral("Small"), FieldType::Integer},
                         {QStringLiteral("Big"), FieldType::Long},
                         {QStringLiteral("Amount"), FieldType::Double},
                         {QStringLiteral("Notes"), FieldType::Memo},
                         {QStringLiteral("Photo"), FieldType::LongBinary}}});
    }

    // count(*) always yields one row, so front() is safe here. The value is read through the alias
    // "n".
    int Count(const QString& table = QStringLiteral("things")) {
        return static_cast<int>(db.Query(QStringLiteral("SELECT count(*) AS n FROM ") + QuoteName(table))
                                    .front()
                                    .Int(QStringLiteral("n")));
    }

    QTemporaryDir dir;
    QString path;
    Database db;
};

// Each case writes one field and reads it back through every accessor. The cases show the
// conversions: true reads as -1, 2.5 rounds to 2 and 3.5 to 4, "12 boxes" yields 12 from its
// leading number, "True" gives flag true but integer 0, and Null reads as empty, 0 and false.
TEST_F(DatabaseTest, ValuesReadBackByFieldNameWithoutRegardToCase) {
    struct Case {
        const char* field;
        QVariant stored;
        QString text;
        qint64 integer;
        double number;
        bool flag;
        bool isNull;
    };
    const Case cases[] = {
        {"Flag", true, QStringLiteral("-1"), -1, -1.0, true, false},
        {"Flag", false, QStringLiteral("0"), 0, 0.0, false, false},
        {"Flag", QVariant(), QString(), 0, 0.0, false, true},
        {"Small", 7, QStringLiteral("7"), 7, 7.0, true, false},
        {"Big", QVariant(), QString(), 0, 0.0, false, true},
        {"Amount", 2.5, QStringLiteral("2.5"), 2, 2.5, true, false}, // halves go to the even neighbour
        {"Amount", 3.5, QStringLiteral("3.5"), 4, 3.5, true, false},
        {"Amount", -5.0, QStringLiteral("-5"), -5, -5.0, true, false},
        {"Name", QStringLiteral("12 boxes"), QStringLiteral("12 boxes"), 12, 12.0, false, false},
        {"Name", QStringLiteral("True"), QStringLiteral("True"), 0, 0.0, true, false},
        {"Name", QString(), QString(), 0, 0.0, false, false}, // an empty text is not Null
        {"Notes", QVariant(), QString(), 0, 0.0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.stored.toString().toStdString());
        const QString field = QString::fromLatin1(c.field);
        // InsertRow returns the new row's counter, which selects exactly that row again.
        const qint64 id = db.InsertRow(QStringLiteral("things"), Row{{field, c.stored}});
        const Row row = db.Query(QStringLiteral("SELECT * FROM things WHERE counter = ?"), {id}).front();
        // The same row is read under the stored, upper-case and lower-case spellings of the name.
        for (const QString& name : {field, field.toUpper(), field.toLower()}) {
            EXPECT_EQ(row.Text(name), c.text);
            EXPECT_EQ(row.Int(name), c.integer);
            EXPECT_DOUBLE_EQ(row.Double(name), c.number);
            EXPECT_EQ(row.Bool(name), c.flag);
            EXPECT_EQ(row.IsNull(name), c.isNull);
        }
    }
    // A misspelled field name throws instead of reading as Null.
    EXPECT_THROW(db.Query(QStringLiteral("SELECT * FROM things")).front().Value(QStringLiteral("Nmae")),
                 DatabaseError);
}

TEST_F(DatabaseTest, BytesAndLongTextsRoundTrip) {
    // 17 bytes including NULs and 0xFF, so any truncation at a NUL or text decoding would change
    // the result.
    const QByteArray photo("\x00\xff\x10 image\x00bytes", 17);
    // 5000 characters plus non-ASCII letters and both quote marks, which must survive unescaped.
    const QString notes = QString(5000, u'x') + QStringLiteral(" ünïcødé \" ' ");
    const qint64 id = db.InsertRow(QStringLiteral("things"),
                                   Row{{QStringLiteral("Photo"), photo}, {QStringLiteral("Notes"), notes}});
    // QueryFirst takes the statement and its bound values together; the test assumes the row is
    // found.
    const Row row = *db.QueryFirst({QStringLiteral("SELECT * FROM things WHERE counter = ?"), {id}});
    EXPECT_EQ(row.Bytes(QStringLiteral("photo")), photo);
    EXPECT_EQ(row.Text(QStringLiteral("NOTES")), notes);
}

TEST_F(DatabaseTest, ErrorsCarrySqliteCodeAndMessage) {
    try {
        db.Query(QStringLiteral("SELECT * FROM [no such table]"));
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Code(), SQLITE_ERROR);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("no such table"))) << e.what();
        EXPECT_TRUE(e.Statement().contains(QStringLiteral("[no such table]")));
    }
    // A second statement in one text is never run.
    EXPECT_THROW(db.Execute(QStringLiteral("INSERT INTO things (Name) VALUES ('a'); DELETE FROM things")),
                 DatabaseError);
    // Zero rows shows that the INSERT before the semicolon did not run either.
    EXPECT_EQ(Count(), 0);
    // A placeholder with no bound value throws instead of being filled with Null.
    EXPECT_THROW(db.Execute(QStringLiteral("INSERT INTO things (Name) VALUES (?)"), {}), DatabaseError);

    QTemporaryDir other;
    const QString text = other.filePath(QStringLiteral("notes.smc"));
    // A plain text file with a catalog name must fail to open with SQLITE_NOTADB rather than being
    // read as empty.
    test::WriteFileText(text, "These are my notes, not a database at all.\n");
    try {
        Database notes(text, Database::Mode::ReadOnly);
        FAIL() << "a text file opened as a database";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.Code(), SQLITE_NOTADB);
    }
}

// After every failing case, only the single "kept" row may remain.
TEST_F(DatabaseTest, InterruptedMultiRowWriteLeavesTheOldState) {
    db.InsertRow(QStringLiteral("things"), Row{{QStringLiteral("Name"), QStringLiteral("kept")}});
    // The database itself refuses one row half-way through.
    db.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON things WHEN NEW.Name = 'boom' "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    struct Case {
        const char* name;
        std::function<void()> write;
    };
    // Each name is inserted separately, so only the enclosing Transaction can undo the earlier
    // inserts.
    const auto addRows = [this](const QStringList& names) {
        for (const QString& name : names)
            db.InsertRow(QStringLiteral("things"), Row{{QStringLiteral("Name"), name}});
    };
    const Case cases[] = {
        {"exception in the program",
         [&] {
             // t is destroyed without Commit while the exception unwinds. That must undo both
             // inserts and also the UpdateRows, whose empty condition would otherwise rename
             // "kept".
             Transaction t(db);
             addRows({QStringLiteral("a"), QStringLiteral("b")});
             db.UpdateRows(QStringLiteral("things"), Row{{QStringLiteral("Name"), QStringLiteral("changed")}},
                           {});
             throw std::runtime_error("interrupted");
         }},
        {"row refused by the database",
         [&] {
             Transaction t(db);
             // "a" is already inserted when "boom" is refused, so Commit is never reached and "a"
             // must go as well.
             addRows({QStringLiteral("a"), QStringLiteral("boom"), QStringLiteral("c")});
             t.Commit();
         }},
        {"inner part committed, outer interrupted",
         [&] {
             Transaction outer(db);
             {
                 // The inner Commit does not persist on its own. When the outer transaction is
                 // abandoned, "a" disappears too.
                 Transaction inner(db);
                 addRows({QStringLiteral("a")});
                 inner.Commit();
             }
             addRows({QStringLiteral("boom")});
             outer.Commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_ANY_THROW(c.write());
        const RecordSet rows = db.Query(QStringLiteral("SELECT Name FROM things"));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Text(QStringLiteral("Name")), QStringLiteral("kept"));
    }
    {
        // A committed transaction does persist: a second connection on the same file sees "kept",
        // "a" and "b", which makes 3 rows.
        Transaction t(db);
        addRows({QStringLiteral("a"), QStringLiteral("b")});
        t.Commit();
    }
    Database other(path);
    EXPECT_EQ(other.Query(QStringLiteral("SELECT * FROM things")).size(), 3u);
}

TEST_F(DatabaseTest, SchemaChangesForUpgrades) {
    const QString t = QStringLiteral("things");
    db.InsertRow(t, Row{{QStringLiteral("Name"), QStringLiteral("old")}});

    // An added field is Null in the rows already there; later rows take its default.
    db.AddColumn(t, {QStringLiteral("Label As New"), FieldType::Boolean, true});
    // This row gets the new default true, which reads back as -1, while the older row holds Null.
    db.InsertRow(t, Row{{QStringLiteral("Name"), QStringLiteral("new")}});
    RecordSet rows = db.Query(QStringLiteral("SELECT * FROM things ORDER BY counter"));
    EXPECT_TRUE(rows[0].IsNull(QStringLiteral("label as new")));
    EXPECT_EQ(rows[1].Int(QStringLiteral("label as new")), -1);
    // Counters run old=1, new=2 and gone=3. Row 3 is deleted, so the next insert must get 4, not
    // 3, after the rebuild.
    const qint64 gone = db.InsertRow(t, Row{{QStringLiteral("Name"), QStringLiteral("gone")}});
    db.Execute(QStringLiteral("DELETE FROM things WHERE counter = ?"), {gone});

    // Changing a default rebuilds the table: rows, counters, collation and the
    // counter sequence all survive.
    db.SetColumnDefault(t, QStringLiteral("NAME"), QStringLiteral("it's \"new\""));
    const qint64 next = db.InsertRow(t, Row());
    EXPECT_EQ(next, gone + 1) << "the counter of a deleted row is never handed out again";
    rows = db.Query(QStringLiteral("SELECT * FROM things ORDER BY counter"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Int(QStringLiteral("Counter")), 1);
    EXPECT_EQ(rows[2].Text(QStringLiteral("Name")), QStringLiteral("it's \"new\""));
    // 'OLD' matches the stored "old", which shows the field's case-blind collation survived the
    // rebuild.
    EXPECT_EQ(db.Query(QStringLiteral("SELECT * FROM things WHERE Name = 'OLD'")).size(), 1u);
    // An empty QVariant removes the default, so a row inserted with no values gets Null in Name.
    db.SetColumnDefault(t, QStringLiteral("Name"), QVariant());
    EXPECT_TRUE(db.Query(QStringLiteral("SELECT * FROM things WHERE counter = ?"), {db.InsertRow(t, Row())})
                    .front()
                    .IsNull(QStringLiteral("Name")));

    // Columns are found case-blind ("amount", "notes"), while ColumnNames reports the stored
    // spellings.
    db.RenameColumn(t, QStringLiteral("amount"), QStringLiteral("Old Amount"));
    db.DropColumn(t, QStringLiteral("notes"));
    EXPECT_EQ(db.ColumnNames(t),
              (QStringList{QStringLiteral("Counter"), QStringLiteral("Name"), QStringLiteral("Flag"),
                           QStringLiteral("Small"), QStringLiteral("Big"), QStringLiteral("Old Amount"),
                           QStringLiteral("Photo"), QStringLiteral("Label As New")}));
    // "flag" collides with the existing "Flag" despite the different case.
    EXPECT_THROW(db.AddColumn(t, {QStringLiteral("flag"), FieldType::Boolean}), DatabaseError);
}

TEST_F(DatabaseTest, ColumnTypesKeepTheirTypeCodes) {
    const FieldType types[] = {FieldType::Boolean,   FieldType::Integer, FieldType::Long,
                               FieldType::Double,    FieldType::Text,    FieldType::Memo,
                               FieldType::LongBinary};
    for (const FieldType type : types) {
        // The name carries the enum's integer value, so each of the seven columns is distinct.
        const QString name = QStringLiteral("Field %1").arg(static_cast<int>(type));
        db.AddColumn(QStringLiteral("things"), {name, type});
        // Table and field are looked up case-blind, and each type added is reported back
        // unchanged.
        EXPECT_EQ(db.ColumnType(QStringLiteral("THINGS"), name.toUpper()), type) << name.toStdString();
    }
    EXPECT_EQ(db.ColumnType(QStringLiteral("things"), QStringLiteral("Counter")), FieldType::Long);
    // An unknown field or table yields an empty optional rather than an error.
    EXPECT_FALSE(db.ColumnType(QStringLiteral("things"), QStringLiteral("missing")).has_value());
    EXPECT_FALSE(db.ColumnType(QStringLiteral("missing"), QStringLiteral("Name")).has_value());
}

TEST_F(DatabaseTest, CompactIntoWritesAReadableCopy) {
    // 50 rows of about 2000 characters each. Deleting 45 of them leaves free pages that a
    // compacted copy should not carry, so the copy is smaller.
    for (int i = 0; i < 50; ++i)
        db.InsertRow(QStringLiteral("things"), Row{{QStringLiteral("Notes"), QString(2000, u'n')}});
    db.Execute(QStringLiteral("DELETE FROM things WHERE counter > 5"));
    const QString copy = dir.filePath(QStringLiteral("compact.smc"));
    db.CompactInto(copy);
    EXPECT_LT(QFileInfo(copy).size(), QFileInfo(path).size());
    Database compacted(copy, Database::Mode::ReadOnly);
    EXPECT_EQ(compacted.Query(QStringLiteral("SELECT * FROM things")).size(), 5u);
    // The destination is never overwritten.
    EXPECT_THROW(db.CompactInto(copy), DatabaseError);
}

TEST_F(DatabaseTest, ReadOnlyLookWritesNothing) {
    // The write connection is closed before the bytes are captured, so the comparison sees only
    // the read-only connection's effect.
    db.Close();
    const QByteArray before = test::FileBytes(path);
    {
        Database look(path, Database::Mode::ReadOnly);
        EXPECT_EQ(look.ColumnNames(QStringLiteral("things")).size(), 8);
        EXPECT_THROW(look.Execute(QStringLiteral("DELETE FROM things")), DatabaseError);
        // Neither a failed write nor plain reading may create files next to the catalog, as
        // test::HasSideFiles checks.
        EXPECT_FALSE(test::HasSideFiles(path));
    }
    EXPECT_EQ(test::FileBytes(path), before);
    EXPECT_FALSE(test::HasSideFiles(path));
}

} // namespace
