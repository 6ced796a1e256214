/*
 * Tests the catalog upgrade chain against a catalog file of every older version. A Python script
 * makes these files once per suite in a temporary directory. Each test copies one of them into a
 * temporary home's shop folder, which is also set as the app's catalog path. It then opens the
 * file the way start-up does, or runs a single step with UpgradeCatalog. Afterwards it reads the
 * file back through separate read-only connections and checks its schema, row values, backups,
 * upgrade log lines and prompter messages. SetUpTestSuite must have filled the fixture directory
 * before any UseFixture call.
 */
#include "CatalogFixtures.h"

#include "store/Backup.h"
#include "store/CatalogDocument.h"
#include "store/Database.h"
#include "store/PreferenceFields.h"
#include "store/Queries.h"
#include "store/Schema.h"
#include "store/Upgrade.h"

#include "shell/AppState.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <memory>

using namespace storemill;
using namespace storemill::store;

namespace {

// The catalogs of every older version, written by tests/store/make_old_catalogs.py
// once for the whole suite.
QTemporaryDir* g_fixtures = nullptr;

// Every table of a file with its fields (lower case) and their types.
using Schema = QMap<QString, QMap<QString, FieldType>>;

// Collects every user table listed in sqlite_master, skipping SQLite's own sqlite_ tables. Table
// and field names are lower-cased, so two files compare equal however they capitalise names. QMap
// keeps keys sorted, so keys() comparisons do not depend on the order tables or fields were
// created in.
Schema SchemaOf(const QString& path) {
    Database db(path, Database::Mode::ReadOnly);
    Schema schema;
    for (const Row& table : db.Query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"))) {
        const QString name = table.Text(QStringLiteral("name"));
        // operator[] creates the table's entry before any field is added, so a table with no
        // fields still shows up in keys().
        QMap<QString, FieldType>& fields = schema[name.toLower()];
        for (const QString& column : db.ColumnNames(name))
            fields.insert(column.toLower(), db.ColumnType(name, column).value_or(FieldType::LongBinary));
    }
    return schema;
}

// Reads the preferences row through its own read-only connection, so it shows what was written to
// the file rather than what an open document holds; value() assumes the query returns a row.
Row PreferencesRow(const QString& path) {
    Database db(path, Database::Mode::ReadOnly);
    return db.QueryFirst(PreferencesRows()).value();
}

class UpgradeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory is created before the script runs so that its path can be passed as the
        // script's output argument; deleting it in TearDownTestSuite removes the fixtures.
        g_fixtures = new QTemporaryDir;
        const test::ProgramRun run = test::RunProgram(
            QStringLiteral("python3"),
            {QStringLiteral(STOREMILL_SOURCE_DIR "/tests/store/make_old_catalogs.py"), g_fixtures->path()},
            QProcessEnvironment::systemEnvironment(), 120);
        // A non-zero exit status fails setup and prints the script's standard error.
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
    }
    static void TearDownTestSuite() {
        delete g_fixtures;
        g_fixtures = nullptr;
    }

    void SetUp() override {
        // Each test gets a freshly seeded home, and the app state is pointed at this test's
        // catalog so that code reading shell::App() sees the same file.
        home.Seed();
        QDir().mkpath(home.Path(QStringLiteral("shop")));
        path = home.Path(QStringLiteral("shop/store.smc"));
        shell::App().catalogPath = path;
    }

    // Puts the fixture catalog of version in place as the shop's catalog.
    void UseFixture(const QString& version) {
        // QFile::copy does not overwrite an existing file, so the previous copy has to be removed
        // first.
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(g_fixtures->filePath(QStringLiteral("catalog%1.smc").arg(version)), path));
        // The copy keeps the fixture's permissions, so owner write is added; the upgrade rewrites
        // the file in place.
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    }

    // Opens the catalog as start-up does, running the whole chain.
    std::unique_ptr<CatalogDocument> Open() {
        shell::Result<std::unique_ptr<CatalogDocument>> opened = CatalogDocument::Open(path);
        // EXPECT rather than ASSERT so the helper can still return; on failure it gives back null,
        // and callers stop with ASSERT_TRUE(doc).
        EXPECT_TRUE(opened.Ok()) << opened.ErrorText().toStdString();
        return opened.Ok() ? std::move(opened).Value() : nullptr;
    }

    QString Shop(const QString& name) const { return home.Path(QStringLiteral("shop/") + name); }
    QStringList UpgradeLogLines() const {
        // Keeps only the lines naming this catalog's path after "Updating ", which gives one line
        // per upgrade pass on this file.
        return test::ReadFileText(shell::App().logFilePath)
            .split(u'\n')
            .filter(QStringLiteral("Updating ") + path + QStringLiteral(" from version "));
    }

    test::TempHome home;
    QString path;
};

// Every older catalog comes through the whole chain with the tables and
// fields of a new catalog, a backup per pass and one log line per step.
TEST_F(UpgradeTest, EveryOldVersionEndsWithTheSchemaOfANewCatalog) {
    // A catalog made new in the same folder supplies the schema every upgraded file must end with.
    const QString fresh = test::MakeCatalog(Shop(QStringLiteral("fresh.smc")));
    const Schema expected = SchemaOf(fresh);
    const QStringList versions = UpgradeStartVersions();
    // versions[first] is where each iteration starts the chain, so with 22 versions every starting
    // point is tried once.
    ASSERT_EQ(versions.size(), 22);
    for (qsizetype first = 0; first < versions.size(); ++first) {
        const QString version = versions[first];
        SCOPED_TRACE(version.toStdString());
        // Backups and the log left by the previous iteration are removed, so the checks below
        // count only this run.
        for (const QString& v : versions)
            QFile::remove(UpgradeBackupPath(path, v));
        QFile::remove(shell::App().logFilePath);
        UseFixture(version);
        test::ScriptedPrompter prompter;
        {
            std::unique_ptr<CatalogDocument> doc = Open();
            ASSERT_TRUE(doc);
            EXPECT_EQ(doc->Version(), QStringLiteral("150"));
        }
        const Schema upgraded = SchemaOf(path);
        EXPECT_EQ(upgraded.keys(), expected.keys());
        for (auto table = expected.cbegin(); table != expected.cend(); ++table) {
            SCOPED_TRACE(table.key().toStdString());
            const QMap<QString, FieldType> fields = upgraded.value(table.key());
            EXPECT_EQ(fields.keys(), table.value().keys());
            for (auto field = table.value().cbegin(); field != table.value().cend(); ++field)
                EXPECT_EQ(fields.value(field.key()), field.value()) << field.key().toStdString();
        }
        // A backup of the file before each pass, and only those.
        for (qsizetype i = 0; i < versions.size(); ++i)
            EXPECT_EQ(QFile::exists(UpgradeBackupPath(path, versions[i])), i >= first)
                << versions[i].toStdString();
        // Starting at first = 5, for example, gives 22 - 5 = 17 log lines.
        EXPECT_EQ(UpgradeLogLines().size(), versions.size() - first);
        // The information messages only for the steps to 070, 080 and 081.
        QStringList notices;
        for (const shell::Message& message : prompter.Messages()) {
            EXPECT_EQ(message.title, QStringLiteral("Old Database Format Detected"));
            EXPECT_EQ(message.icon, shell::Icon::Information);
            notices << message.text;
        }
        const QStringList allNotices = {QStringLiteral("Your database will now be updated to version 0.70"),
                                        QStringLiteral("Your database will now be updated to version 0.80"),
                                        QStringLiteral("Your database will now be updated to version 0.81")};
        // The notices belong to the first three steps of the list. For example, first = 1 expects
        // the 0.80 and 0.81 notices, and any first of 3 or more gives mid(3), which is empty.
        EXPECT_EQ(notices, allNotices.mid(std::min<qsizetype>(first, 3)));
    }
}

// A "060" catalog opens after 22 steps with its items, options, weights and
// preferences, and with the row values the steps write.
TEST_F(UpgradeTest, A060CatalogKeepsItsDataAndGetsTheRowValuesOfTheSteps) {
    // Starting from the 060 fixture runs the whole chain, so every step's row writes and field
    // conversions apply to the data checked below.
    UseFixture(QStringLiteral("060"));
    test::ScriptedPrompter prompter;
    std::unique_ptr<CatalogDocument> doc = Open();
    ASSERT_TRUE(doc);
    EXPECT_EQ(test::CategoryNames(*doc), (QStringList{QStringLiteral("Bags"), QStringLiteral("Shoes")}));
    const std::vector<CategoryRow> categories = doc->Categories();
    // Label As New came with 097: the rows that were there hold Null, read as not new.
    for (const CategoryRow& category : categories)
        EXPECT_FALSE(category.labelAsNew);
    // The fixture's disabled flag on the first category survives all the steps.
    EXPECT_TRUE(categories.front().disabled);

    struct Item {
        const char* name;
        double weight;
        double price;
    };
    const Item items[] = {{"Hiking Boot", 2.5, 89.5},
                          {"Beach Sandal", 0.75, 19.0},
                          {"Shoe Polish", 0.125, 4.25},
                          {"Travel Bag", 12.0, 120.0},
                          {"Empty Box", 0.0, 1.0}};
    // Item counters 1 to 5 match items[counter - 1], so counter 3 is "Shoe Polish" with weight
    // 0.125.
    for (qint64 counter = 1; counter <= 5; ++counter) {
        const std::optional<ItemRow> item = doc->Item(counter);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->name, QString::fromUtf8(items[counter - 1].name));
        EXPECT_DOUBLE_EQ(item->weight, items[counter - 1].weight);
        EXPECT_DOUBLE_EQ(item->price, items[counter - 1].price);
        // The step to 091 wrote these into every item.
        EXPECT_EQ(item->imagePlacement, QStringLiteral("Right"));
        EXPECT_EQ(item->imageQuality, 75);
        EXPECT_FALSE(item->labelAsNew);
        // Every item keeps the photo bytes it had in the fixture.
        EXPECT_EQ(doc->PhotoOf(counter), QByteArray::fromHex("FFD8FFE0"));
    }
    EXPECT_EQ(doc->ItemsOf(QStringLiteral("Shoes"), QStringLiteral("Boots")).size(), 1u);
    EXPECT_EQ(doc->OptionsOfItem(1).size(), 2u);
    // back() is the last option of item 1, the one whose price difference is 2.5.
    EXPECT_DOUBLE_EQ(doc->OptionsOfItem(1).back().priceDifference, 2.5);
    // The step to 080 wrote the fifteen standard order form rows.
    // "Pre Order Form Field" came with 099 and is Null in them: they belong to the final form.
    EXPECT_EQ(doc->OrderFormFields(OrderForm::Final).size(), 15u);
    EXPECT_TRUE(doc->OrderFormFields(OrderForm::Initial).empty());

    const Preferences& prefs = doc->Prefs();
    struct Expect {
        Pref field;
        QVariant value; // invalid: Null
    };
    const QString thanks = QStringLiteral(
        "Thank your for ordering from our catalog, your order has been received and will be processed soon.");
    const Expect expected[] = {
        // Kept from the 060 catalog, renamed fields included.
        {Pref::StoreName, QStringLiteral("Old Shop")},
        {Pref::HTMLFile, QStringLiteral("/srv/shop/index.htm")},
        {Pref::ImagesAddToCartLarge, QStringLiteral("retcat.gif")},
        {Pref::ImagesProductNew, QStringLiteral("retsub.gif")},
        {Pref::ImagesGoTop, QStringLiteral("photo.gif")},
        {Pref::PreferencesNumberOfColumns, 3},
        {Pref::PreferencesItemImageMaxWidth, 320},
        {Pref::OrderShippingCalculationMethod, QStringLiteral("weight")},
        {Pref::OrderSalesTaxPercentage, 6.25},
        // Written by the steps.
        {Pref::PreferencesSet, false},
        {Pref::PublishDeleteUnreferenced, false},
        {Pref::PublishUpdateChanged, true},
        {Pref::OrderSalesTaxRelatedField, QStringLiteral("State")},
        {Pref::PublishTolerance, 5},
        {Pref::InternationalCurrencySymbol, QStringLiteral("$")},
        {Pref::ServerForceCGIUpdate, true},
        {Pref::ImageStoreQuality, 64},
        {Pref::PreferencesSortCatsAlphabetically, true},
        {Pref::PreferencesSortSubCatsAlphabetically, true},
        {Pref::PreferencesForceItemPageUpdate, true},
        {Pref::InternationalWeightUnits, QStringLiteral("Lbs")},
        {Pref::PreferencesPerlPath, QStringLiteral("/usr/bin/perl")},
        {Pref::PreferencesSendmailPath, QStringLiteral("/usr/lib/sendmail")},
        {Pref::ServerNTPathToCatalog, QStringLiteral("c:\\")},
        {Pref::ServerNTPathToCGI, QStringLiteral("c:\\")},
        {Pref::PreferencesSearchFormStatement, QStringLiteral("Search Our Site:")},
        {Pref::OrderInitialFormStatement, QStringLiteral("")},
        {Pref::OrderUsePaymentProcessor, false},
        {Pref::OrderFormSubmitThankYou, thanks},
        {Pref::PreferencesSearchFormOrientationVertical, false},
        {Pref::OrderProcessorLoginName, QStringLiteral("testing")},
        {Pref::OrderTrivexSecureRedirect, QStringLiteral("")},
        {Pref::UseTrivexSecureServer, false},
        {Pref::AuthorizeNetVersion, QStringLiteral("2.5")},
        {Pref::TextDescriptionSize, QStringLiteral("2")},
        {Pref::TextLabelSize, QStringLiteral("2")},
        {Pref::OrderAcceptVisa, true},
        {Pref::OrderAcceptChecks, false},
        {Pref::OrderTrivexEncrypt, true},
        {Pref::OrderUseCookies, true},
        {Pref::InternationalItemText, QStringLiteral("Item")},
        {Pref::InternationalReturnToFrontPageText, QStringLiteral("Return To FrontPage")},
        {Pref::InternationalPurchaseNowText, QStringLiteral("Purchase Now")},
        {Pref::InternationalNewQuantity, QStringLiteral("New Quantity")},
        {Pref::InternationalDeleteItemsHeader, QStringLiteral("Delete Items")},
        {Pref::InternationalSubmitDeletion, QStringLiteral("Submit Deletion")},
        {Pref::OrderCartsDays, 10},
        {Pref::AuthorizeNetOptional, QStringLiteral("")},
        {Pref::PreferencesImageEditor, QStringLiteral("")},
        {Pref::OrderTaxAfterShipping, false},
        {Pref::Version, QStringLiteral("150")},
        // Added by a step that does not write it: Null.
        {Pref::PreferencesDisplaySearchForm, QVariant()},
        {Pref::PreferencesAutoLabelAsNew, QVariant()},
        {Pref::ColorBackground, QVariant()},
        {Pref::PublishTimeZoneOffset, QVariant()},
    };
    // Each expected value is checked according to its QVariant type: invalid means the field must
    // be Null, and bools and strings must also be non-Null.
    for (const Expect& e : expected) {
        SCOPED_TRACE(PrefName(e.field).toStdString());
        if (!e.value.isValid()) {
            EXPECT_TRUE(prefs.IsNull(e.field));
        } else if (e.value.typeId() == QMetaType::Bool) {
            EXPECT_FALSE(prefs.IsNull(e.field));
            EXPECT_EQ(prefs.Bool(e.field), e.value.toBool());
            // A boolean is also read through Int. True must come back as -1 and false as 0, so the
            // stored integer form is checked as well as the bool.
            EXPECT_EQ(prefs.Int(e.field), e.value.toBool() ? -1 : 0);
        } else if (e.value.typeId() == QMetaType::QString) {
            EXPECT_FALSE(prefs.IsNull(e.field));
            EXPECT_EQ(prefs.Text(e.field), e.value.toString());
        } else {
            // Ints and doubles alike are compared as doubles, so 3 and 6.25 both go through
            // prefs.Double.
            EXPECT_DOUBLE_EQ(prefs.Double(e.field), e.value.toDouble());
        }
    }
    // The converted fields are doubles now, and the fields they went through are gone.
    Database look(path, Database::Mode::ReadOnly);
    EXPECT_EQ(look.ColumnType(QStringLiteral("products"), QStringLiteral("Weight")), FieldType::Double);
    EXPECT_EQ(look.ColumnType(QStringLiteral("preferences"), PrefName(Pref::PublishTimeZoneOffset)),
              FieldType::Double);
    EXPECT_EQ(look.ColumnType(QStringLiteral("preferences"), PrefName(Pref::OrderSalesTaxPercentage)),
              FieldType::Double);
    for (const QString& gone : {RetiredPrefName(RetiredPref::OldPTZO), QStringLiteral("Old Weight")})
        EXPECT_FALSE(look.ColumnType(QStringLiteral("preferences"), gone) ||
                     look.ColumnType(QStringLiteral("products"), gone));
}

// The conversions of the steps to 100 and 140 carry the merchant's values.
TEST_F(UpgradeTest, TaxRateStatementTimeZoneAndWeightsComeThroughTheirConversions) {
    // Each case starts the chain at a different version. 099 and 132 carry the merchant's own
    // statement and login name, while 080 ends with what the steps write.
    struct Case {
        const char* version;
        QString initialStatement;
        QString loginName;
    };
    const Case cases[] = {
        {"099", QStringLiteral("Please tell us who you are."), QStringLiteral("merchant7")},
        {"132", QStringLiteral("Please tell us who you are."), QStringLiteral("merchant7")},
        {"080", QStringLiteral(""), QStringLiteral("testing")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        UseFixture(QString::fromLatin1(c.version));
        test::ScriptedPrompter prompter;
        std::unique_ptr<CatalogDocument> doc = Open();
        ASSERT_TRUE(doc);
        // Whatever the starting version, the tax rate, time zone offset and weights must come out
        // as the same doubles.
        EXPECT_DOUBLE_EQ(doc->Prefs().Double(Pref::OrderSalesTaxPercentage), 6.25);
        EXPECT_EQ(doc->Prefs().Text(Pref::OrderInitialFormStatement), c.initialStatement);
        EXPECT_EQ(doc->Prefs().Text(Pref::OrderProcessorLoginName), c.loginName);
        EXPECT_DOUBLE_EQ(doc->Prefs().Double(Pref::PublishTimeZoneOffset), -5.0);
        EXPECT_DOUBLE_EQ(doc->Item(1)->weight, 2.5);
        EXPECT_DOUBLE_EQ(doc->Item(3)->weight, 0.125);
        EXPECT_DOUBLE_EQ(doc->Item(4)->weight, 12.0);
    }
}

// One pass is one step: its backup, its log line spelt as the program has always spelt it, its notice.
TEST_F(UpgradeTest, EachCallMovesTheFileOnByOneStep) {
    // to is the version stored after one pass, logged is the target written in the log line, and
    // notice is the version text of the information message, or null when none is shown.
    struct Case {
        const char* from;
        const char* to;
        const char* logged;
        const char* notice;
    };
    const Case cases[] = {
        {"060", "070", "070", "0.70"}, {"099", "100", "1", nullptr}, {"140", "150", "150", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        const QString from = QString::fromLatin1(c.from);
        QFile::remove(shell::App().logFilePath);
        UseFixture(from);
        const QByteArray before = test::FileBytes(path);
        // A backup of that name from an earlier upgrade is replaced.
        test::WriteFileText(UpgradeBackupPath(path, from), "an older backup");
        test::ScriptedPrompter prompter;
        // UpgradeCatalog runs exactly one step from the given version, unlike
        // CatalogDocument::Open, which runs the whole chain.
        ASSERT_TRUE(UpgradeCatalog(path, from).Ok());
        EXPECT_EQ(PreferencesRow(path).Text(PrefName(Pref::Version)), QString::fromLatin1(c.to));
        // The backup sits beside the catalog and is named by the starting version plus
        // "store.bak"; from 060 it is shop/060store.bak.
        EXPECT_EQ(UpgradeBackupPath(path, from), Shop(from + QStringLiteral("store.bak")));
        EXPECT_EQ(test::FileBytes(UpgradeBackupPath(path, from)), before);
        const QStringList lines = UpgradeLogLines();
        ASSERT_EQ(lines.size(), 1);
        // trimmed() and endsWith() leave room for whatever the log writes before " - Updating ".
        EXPECT_TRUE(lines[0].trimmed().endsWith(
            QStringLiteral(" - Updating ") + path + QStringLiteral(" from version ") + from +
            QStringLiteral(" to verion ") + QString::fromLatin1(c.logged)))
            << lines[0].toStdString();
        if (c.notice) {
            ASSERT_EQ(prompter.Messages().size(), 1u);
            EXPECT_EQ(prompter.Messages()[0].text,
                      QStringLiteral("Your database will now be updated to version ") +
                          QString::fromLatin1(c.notice));
        } else {
            EXPECT_TRUE(prompter.Messages().empty());
        }
        // After the pass, no side files are left next to the catalog.
        EXPECT_FALSE(test::HasSideFiles(path));
    }
}

// A version no step starts from is refused, and the file is left untouched.
TEST_F(UpgradeTest, AVersionWithoutAStepIsRefusedUnchanged) {
    // None of these three version strings has a step starting from it, so the chain cannot begin.
    for (const char* version : {"065", "050", "145"}) {
        SCOPED_TRACE(version);
        UseFixture(QStringLiteral("060"));
        // The version is written into the 060 fixture, so everything except the stored version is
        // a valid old catalog.
        test::ExecuteOn(path, QStringLiteral("UPDATE preferences SET version = ?"),
                        {QString::fromLatin1(version)});
        const QByteArray before = test::FileBytes(path);
        test::ScriptedPrompter prompter;
        const shell::Result<std::unique_ptr<CatalogDocument>> opened = CatalogDocument::Open(path);
        ASSERT_FALSE(opened.Ok());
        EXPECT_EQ(opened.ErrorText(),
                  QStringLiteral("Unable to open the catalog ") + path +
                      QStringLiteral(". This catalog was created with an older version of Storemill (catalog "
                                     "version ") +
                      QString::fromLatin1(version) +
                      QStringLiteral(") and can not be upgraded by this version of Storemill."));
        // The refusal comes before any backup or notice: the file is byte for byte the same, no
        // backup exists for that version, and no message was shown.
        EXPECT_EQ(test::FileBytes(path), before);
        EXPECT_FALSE(QFile::exists(UpgradeBackupPath(path, QString::fromLatin1(version))));
        EXPECT_TRUE(prompter.Messages().empty());
    }
}

// A step that fails half-way is undone: the file is as its backup holds it,
// and the refusal says so instead of opening a half-upgraded catalog.
TEST_F(UpgradeTest, AStepThatFailsHalfWayLeavesTheFileAsItsBackupHoldsIt) {
    UseFixture(QStringLiteral("099"));
    // The step to 100 adds Text Label Size after it has already dropped and
    // added several fields; a field of that name already there makes it fail.
    test::ExecuteOn(path, QStringLiteral("ALTER TABLE preferences ADD COLUMN [Text Label Size] VARCHAR(50)"));
    // before is taken after the extra field is added, so the backup of the failed step must hold
    // that field too.
    const QByteArray before = test::FileBytes(path);
    const Schema schemaBefore = SchemaOf(path);
    test::ScriptedPrompter prompter;
    const shell::Result<std::unique_ptr<CatalogDocument>> opened = CatalogDocument::Open(path);
    ASSERT_FALSE(opened.Ok());
    const QString backup = Shop(QStringLiteral("099store.bak"));
    EXPECT_TRUE(opened.ErrorText().startsWith(
        QStringLiteral("Unable to open the catalog ") + path +
        QStringLiteral(". Upgrading it from version 099 to version 100 failed (")))
        << opened.ErrorText().toStdString();
    EXPECT_TRUE(opened.ErrorText().endsWith(
        QStringLiteral("The catalog was left as it was before this step; a copy of it as it was is in ") +
        backup + u'.'))
        << opened.ErrorText().toStdString();
    EXPECT_EQ(test::FileBytes(backup), before);
    // The schema and the row are both back to their pre-step state. The tax rate still reads as
    // the text "6.25", and the version is still 099.
    EXPECT_EQ(SchemaOf(path), schemaBefore);
    const Row row = PreferencesRow(path);
    EXPECT_EQ(row.Text(PrefName(Pref::Version)), QStringLiteral("099"));
    EXPECT_EQ(row.Text(PrefName(Pref::OrderSalesTaxPercentage)), QStringLiteral("6.25"));
    EXPECT_FALSE(test::HasSideFiles(path));
}

// A step to a version the file already has the fields of: the earlier passes
// stay done, and opening again later resumes where the chain stopped.
TEST_F(UpgradeTest, AfterAFailedStepTheEarlierPassesStayDone) {
    UseFixture(QStringLiteral("096"));
    // The added field makes a later step fail when it adds the same field; the passes before that
    // step are kept.
    test::ExecuteOn(path, QStringLiteral("ALTER TABLE preferences ADD COLUMN [Order Use Cookies] BOOLEAN"));
    {
        // The first prompter lives in its own block, so it is gone before the second one is made.
        test::ScriptedPrompter prompter;
        ASSERT_FALSE(CatalogDocument::Open(path).Ok());
    }
    // The stored version shows the chain got as far as 100 before it stopped.
    EXPECT_EQ(PreferencesRow(path).Text(PrefName(Pref::Version)), QStringLiteral("100"));
    // Once the clash is removed, a second open resumes from 100 and reaches 150.
    test::ExecuteOn(path, QStringLiteral("ALTER TABLE preferences DROP COLUMN [Order Use Cookies]"));
    test::ScriptedPrompter prompter;
    std::unique_ptr<CatalogDocument> doc = Open();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Version(), QStringLiteral("150"));
}

// A backup written by an older version is brought up to date when start-up
// opens it after a restore.
TEST_F(UpgradeTest, ARestoredOlderBackupIsUpgradedWhenItOpens) {
    UseFixture(QStringLiteral("132"));
    // The 132 fixture is put in the backup slot, and a new catalog is made at the working path.
    ASSERT_TRUE(QFile::rename(path, CatalogBackupPath(path)));
    test::MakeCatalog(path);
    const QByteArray working = test::FileBytes(path);
    test::ScriptedPrompter prompter;
    // After the restore, the old catalog is the working file and the new one's bytes are in the
    // backup slot, as the check on working below requires.
    ASSERT_TRUE(RestoreCatalogFiles(path).Ok());
    std::unique_ptr<CatalogDocument> doc = Open();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Version(), QStringLiteral("150"));
    EXPECT_DOUBLE_EQ(doc->Item(1)->weight, 2.5);
    EXPECT_EQ(test::FileBytes(CatalogBackupPath(path)), working);
    // Opening the restored file ran the chain from 132, which left its step backup.
    EXPECT_TRUE(QFile::exists(UpgradeBackupPath(path, QStringLiteral("132"))));
}

} // namespace
