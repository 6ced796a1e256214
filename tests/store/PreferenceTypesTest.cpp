/*
 * Seeds a temporary home and writes an empty catalog into it. It overwrites three preference
 * fields with the words 'True' and 'False' and with NULL. Then it opens the catalog as a document
 * and runs ConvertPreferenceTypes. The test checks the progress callbacks and the stored types of
 * those fields afterwards.
 */
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "store/Database.h"
#include "store/PreferenceTypes.h"
#include "store/Schema.h"

#include <gtest/gtest.h>

using namespace storemill;
using store::Pref;
using store::PrefName;

// True/false fields that another tool wrote as words are stored as -1 and 0;
// Null fields stay Null; each field visited is reported.
TEST(PreferenceTypes, StoresValuesInTheirFieldsTypes) {
    test::TempHome home;
    home.Seed();
    const QString path = home.Path(QStringLiteral("shop.smc"));
    store::WriteEmptyCatalog(path);
    {
        // This connection is scoped so it is closed before OpenedCatalog opens the same file.
        store::Database db(path);
        db.Execute(QStringLiteral("UPDATE [preferences] SET [%1] = 'True', [%2] = 'False', [%3] = NULL")
                       .arg(PrefName(Pref::OrderEnabled), PrefName(Pref::OrderUseCookies),
                            PrefName(Pref::MarginTop)));
    }
    test::OpenedCatalog catalog;
    ASSERT_TRUE(catalog.Open(path));
    store::CatalogDocument& document = catalog.Document();
    int last = 0;
    int total = 0;
    // Progress must count up by exactly one from 1. The final count must equal the total, which
    // must equal the number of fields in the preferences record.
    store::ConvertPreferenceTypes(document, [&](int done, int of) {
        EXPECT_EQ(done, last + 1);
        last = done;
        total = of;
    });
    EXPECT_EQ(last, total);
    EXPECT_EQ(total, document.Prefs().Record().Size());

    store::Database db(path, store::Database::Mode::ReadOnly);
    const store::Row row =
        db.Query(
              QStringLiteral("SELECT typeof([%1]) AS a, [%1] AS b, [%2] AS c, [%3] AS d FROM [preferences]")
                  .arg(PrefName(Pref::OrderEnabled), PrefName(Pref::OrderUseCookies),
                       PrefName(Pref::MarginTop)))
            .at(0);
    // typeof shows that 'True' now has integer storage, not text that merely converts to -1.
    EXPECT_EQ(row.Text(QStringLiteral("a")), QStringLiteral("integer"));
    EXPECT_EQ(row.Int(QStringLiteral("b")), -1);
    EXPECT_EQ(row.Value(QStringLiteral("c")).toLongLong(), 0);
    // The Null field is left as Null rather than being turned into 0.
    EXPECT_TRUE(row.IsNull(QStringLiteral("d")));
}
