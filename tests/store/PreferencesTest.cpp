/*
 * Tests Preferences, which reads and edits the preferences row of a catalog made by
 * test::MakeCatalog. Fields are looked up by name without regard to case, and a Null field reads
 * as false, 0 or empty text. Changes are only allowed between BeginEdit and Update or CancelEdit;
 * Update writes every Set in one statement. A cancelled or refused edit leaves the stored row as
 * it was. A missing row is created with defaults when Preferences is constructed.
 */
#include "CatalogFixtures.h"

#include "store/Database.h"
#include "store/Preferences.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace storemill;
using namespace storemill::store;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { path = test::MakeCatalog(dir.filePath(QStringLiteral("p.smc"))); }

    QTemporaryDir dir;
    QString path;
};

TEST_F(PreferencesTest, FieldsAreFoundWithoutCaseAndNullReadsAsEmpty) {
    Database db(path);
    Preferences prefs(db);
    // Three spellings of one field, all reading the catalog's value of 300. The real name has two
    // blanks after "image".
    for (const char* name : {"Preferences item image  max width", "PREFERENCES ITEM IMAGE  MAX WIDTH",
                             "preferences item image  max width"})
        EXPECT_EQ(prefs.Int(QString::fromLatin1(name)), 300) << name;
    // The field name has two blanks after "image"; one blank names no field.
    EXPECT_FALSE(prefs.Has(QStringLiteral("Preferences item image max width")));
    // An unknown field throws on reading, while Has reports it as absent without throwing.
    EXPECT_THROW(prefs.Int(QStringLiteral("Preferences item image max width")), DatabaseError);

    // A catalog upgraded from an older version holds Null in fields added since.
    const char* const fields[] = {"Preferences Display Search Form", "Order Sales Tax Percentage",
                                  "Preferences number of columns", "Store Name",
                                  "Preferences Welcome Message"};
    // Nulling the fields through an edit imitates an upgraded catalog. Each accessor must then
    // return its empty value.
    prefs.BeginEdit();
    for (const char* field : fields)
        prefs.Set(QString::fromLatin1(field), QVariant());
    prefs.Update();
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        const QString name = QString::fromLatin1(field);
        EXPECT_TRUE(prefs.IsNull(name));
        EXPECT_FALSE(prefs.Bool(name));
        EXPECT_EQ(prefs.Int(name), 0);
        EXPECT_EQ(prefs.Double(name), 0.0);
        EXPECT_EQ(prefs.Text(name), QString());
    }
}

TEST_F(PreferencesTest, AnEditIsWrittenInOneStatementAndSurvivesReopening) {
    {
        Database db(path);
        // Counts the UPDATE statements that reach the row.
        db.Execute(QStringLiteral("CREATE TABLE updates (n INTEGER)"));
        db.Execute(QStringLiteral("CREATE TRIGGER count_updates AFTER UPDATE ON preferences BEGIN "
                                  "INSERT INTO updates VALUES (1); END"));
        Preferences prefs(db);
        prefs.BeginEdit();
        // Quotes and an SQL fragment must be stored verbatim. HasTable("products") at the end
        // confirms the text was bound, not pasted into the statement.
        prefs.Set(QStringLiteral("store name"),
                  QStringLiteral("Bob's \"Best\" Shop'; DROP TABLE products; --"));
        prefs.Set(QStringLiteral("Preferences Set"), true);
        prefs.Set(QStringLiteral("Order Sales Tax Percentage"), 6.25);
        prefs.Set(QStringLiteral("Preferences number of columns"), 3);
        // While the edit is open the record reads the edited values; the file does not have them yet.
        EXPECT_EQ(prefs.Int(QStringLiteral("Preferences number of columns")), 3);
        // Record() still holds the stored 2 while Int already reads the edited 3.
        EXPECT_EQ(prefs.Record().Int(QStringLiteral("Preferences number of columns")), 2);
        prefs.Update();
        EXPECT_FALSE(prefs.Editing());
        EXPECT_EQ(db.Query(QStringLiteral("SELECT * FROM updates")).size(), 1u);
    }
    Database db(path, Database::Mode::ReadOnly);
    const Row row = *db.QueryFirst({QStringLiteral("SELECT * FROM preferences"), {}});
    EXPECT_EQ(row.Text(QStringLiteral("Store Name")),
              QStringLiteral("Bob's \"Best\" Shop'; DROP TABLE products; --"));
    // true is stored as -1, as it is for other boolean fields.
    EXPECT_EQ(row.Int(QStringLiteral("Preferences Set")), -1);
    EXPECT_DOUBLE_EQ(row.Double(QStringLiteral("Order Sales Tax Percentage")), 6.25);
    EXPECT_EQ(row.Int(QStringLiteral("Preferences number of columns")), 3);
    EXPECT_TRUE(db.HasTable(QStringLiteral("products")));
}

TEST_F(PreferencesTest, FailedOrCancelledEditsChangeNothing) {
    Database db(path);
    Preferences prefs(db);
    // Set without BeginEdit is a usage error, so it throws std::logic_error, not DatabaseError.
    EXPECT_THROW(prefs.Set(QStringLiteral("Store Name"), QStringLiteral("x")), std::logic_error);
    prefs.BeginEdit();
    EXPECT_THROW(prefs.Set(QStringLiteral("No Such Preference"), 1), DatabaseError);

    prefs.Set(QStringLiteral("Store Name"), QStringLiteral("cancelled"));
    prefs.CancelEdit();
    // After CancelEdit, the catalog's empty store name reads back unchanged.
    EXPECT_EQ(prefs.Text(QStringLiteral("Store Name")), QString());

    // The database refuses the write half-way: the stored row stays as it was
    // and the edit stays open for another try.
    db.Execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON preferences BEGIN "
                              "SELECT RAISE(ABORT, 'disk full'); END"));
    prefs.BeginEdit();
    prefs.Set(QStringLiteral("Store Name"), QStringLiteral("refused"));
    // Update throws, but the edit stays open. Both the in-memory record and the file keep the
    // empty name, so Update can be tried again.
    EXPECT_THROW(prefs.Update(), DatabaseError);
    EXPECT_TRUE(prefs.Editing());
    EXPECT_EQ(prefs.Record().Text(QStringLiteral("Store Name")), QString());
    EXPECT_EQ(db.QueryFirst({QStringLiteral("SELECT [Store Name] AS n FROM preferences"), {}})
                  ->Text(QStringLiteral("n")),
              QString());
}

TEST_F(PreferencesTest, AnEmptyTableGetsOneRowOfDefaults) {
    Database db(path);
    // With the table emptied, constructing Preferences must insert a single row of defaults.
    db.Execute(QStringLiteral("DELETE FROM preferences"));
    Preferences prefs(db);
    EXPECT_EQ(prefs.Text(QStringLiteral("version")), QStringLiteral("150"));
    EXPECT_TRUE(prefs.Bool(QStringLiteral("Server Force CGI Update")));
    EXPECT_EQ(db.Query(QStringLiteral("SELECT * FROM preferences")).size(), 1u);
    // A second Preferences finds the existing row and adds no other.
    Preferences again(db);
    EXPECT_EQ(db.Query(QStringLiteral("SELECT * FROM preferences")).size(), 1u);
}

} // namespace
