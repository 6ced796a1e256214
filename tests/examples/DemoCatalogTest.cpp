/*
 * Checks the demo catalog built once per test run by the examples_make_demo fixture. The schema is
 * compared with the program's empty default catalog, and the row counts with the JSON source the
 * demo came from. The catalog must also hold each kind of entry a store can show. Generating tests
 * run the program on a DemoCopy, a private copy whose HTML File preference points into the copy's
 * own directory, so the shared demo is only ever read. RelativeReferences pulls local links out of
 * the generated pages, both for the broken-link check and for the walk from the front page.
 */
#include "support/TestSupport.h"

#include "imaging/Imaging.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace storemill;

namespace {

// Resolves a path against the source tree, where the demo's JSON source lives.
QString SourcePath(const QString& relative) {
    return QDir(QStringLiteral(STOREMILL_SOURCE_DIR)).filePath(relative);
}

// The demo the examples_make_demo fixture made: demo.smc, and its program directory home/.
QString DemoPath(const QString& relative) {
    return QDir(QStringLiteral(STOREMILL_TEST_DEMO_DIR)).filePath(relative);
}

// Reads column n of the first result row, so each query passed in must alias its count as n.
qint64 Count(store::Database& db, const QString& sql) {
    return db.Query(sql).at(0).Int(QStringLiteral("n"));
}

// The demo catalog, made once for the test run by the script the build uses.
// The tests only read it; those that generate work on a copy.
class DemoCatalog : public ::testing::Test {
protected:
    // Every test here reads the fixture's catalog, so a missing file stops the test at once rather
    // than failing each query.
    void SetUp() override {
        ASSERT_TRUE(QFileInfo::exists(CatalogPath())) << "the examples_make_demo fixture makes it";
    }

    static QString Home() { return DemoPath(QStringLiteral("home")); }
    static QString CatalogPath() { return DemoPath(QStringLiteral("demo.smc")); }
    static QString StoreDir() { return QDir(Home()).filePath(QStringLiteral("demo-store")); }

    // A file that fails to open only records a failure and parses as an empty object, so the
    // counts derived from it come out zero.
    static QJsonObject Source() {
        QFile file(SourcePath(QStringLiteral("examples/demo/catalog.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

// A copy of the demo in a program directory of its own, with its store there
// too: generating writes to the catalog and the store.
class DemoCopy {
public:
    DemoCopy() {
        EXPECT_TRUE(QFile::copy(DemoPath(QStringLiteral("demo.smc")), Catalog()));
        // The 1 = 1 condition rewrites every preferences row. This moves generated output out of
        // the shared demo's store and into this copy's own directory.
        store::Database(Catalog()).UpdateRows(
            QString::fromLatin1(store::kPreferencesTable),
            store::Row{
                {QStringLiteral("HTML File"), QDir(StoreDir()).filePath(QStringLiteral("index.html"))}},
            QStringLiteral("1 = 1"));
    }
    QString Path(const QString& relative) const { return m_dir.filePath(relative); }
    QString Home() const { return Path(QStringLiteral("home")); }
    QString Catalog() const { return Path(QStringLiteral("demo.smc")); }
    QString StoreDir() const { return QDir(Home()).filePath(QStringLiteral("demo-store")); }

private:
    // Removed with everything in it when the DemoCopy is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(DemoCatalog, HoldsTheSourceDataInTheProgramsSchema) {
    store::Database db(CatalogPath(), store::Database::Mode::Immutable);
    store::Database empty(QStringLiteral(STOREMILL_RESOURCE_DIR "/default.dat"),
                          store::Database::Mode::Immutable);
    // Every catalog table must have exactly the columns of the program's empty default catalog, in
    // the same order.
    for (const store::TableDef& table : store::CatalogTables()) {
        SCOPED_TRACE(table.name.toStdString());
        EXPECT_EQ(db.ColumnNames(table.name), empty.ColumnNames(table.name));
    }
    const store::Row prefs = db.Query(QStringLiteral("select * from [preferences]")).at(0);
    EXPECT_EQ(prefs.Text(QStringLiteral("Version")), QStringLiteral("150"));
    EXPECT_TRUE(prefs.Bool(QStringLiteral("Preferences Set")));
    EXPECT_TRUE(prefs.Bool(QStringLiteral("Order Enabled")));
    EXPECT_TRUE(prefs.Bool(QStringLiteral("Order Use Cookies")));
    EXPECT_EQ(prefs.Text(QStringLiteral("HTML File")),
              QDir(StoreDir()).filePath(QStringLiteral("index.html")));
    // The colour is kept as an integer with red in the lowest byte: 0x1F + 256 × 0x5F + 65536 ×
    // 0x8B = 31 + 24320 + 9109504 = 9133855.
    EXPECT_EQ(prefs.Int(QStringLiteral("Color Link")), 0x1F + 256 * 0x5F + 65536 * 0x8B) << "#1F5F8B";

    // Everything the source names is in the catalog.
    qint64 categories = 0, subCategories = 0, items = 0, optionRows = 0, photos = 0;
    QSet<QString> optionNames;
    // Counts items listed directly under a category as well as those under its sub categories.
    // Option names are lowercased so the set holds one entry per name regardless of case. Each
    // value in an option's array is one options-product row.
    auto countItems = [&](const QJsonArray& list) {
        for (const QJsonValue& v : list) {
            const QJsonObject item = v.toObject();
            ++items;
            photos += item.contains(QStringLiteral("photo")) ? 1 : 0;
            const QJsonObject options = item.value(QStringLiteral("options")).toObject();
            for (auto it = options.begin(); it != options.end(); ++it) {
                optionNames.insert(it.key().toLower());
                optionRows += it.value().toArray().size();
            }
        }
    };
    for (const QJsonValue& c : Source().value(QStringLiteral("categories")).toArray()) {
        ++categories;
        for (const QJsonValue& s : c.toObject().value(QStringLiteral("sub categories")).toArray()) {
            ++subCategories;
            countItems(s.toObject().value(QStringLiteral("items")).toArray());
        }
        countItems(c.toObject().value(QStringLiteral("items")).toArray());
    }
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) as n from [categories]")), categories);
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) as n from [sub categories]")), subCategories);
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) as n from [products]")), items);
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) as n from [options - product]")), optionRows);
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) as n from [options - available]")),
              optionNames.size());
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) as n from [products] where [photo] is not null")),
              photos);
    EXPECT_EQ(Count(db, QStringLiteral("select count(*) as n from [shipping configuration]")),
              Source().value(QStringLiteral("shipping")).toArray().size());

    // Every item is new to generation, and every photograph is stored bytes the
    // imaging layer decodes.
    for (const store::Row& item : db.Query(QStringLiteral("select * from [products]"))) {
        SCOPED_TRACE(item.Text(QStringLiteral("Product Name")).toStdString());
        const QByteArray photo = item.Bytes(QStringLiteral("Photo"));
        // Every item is flagged changed, and Image Changed is set exactly for the items that carry
        // a photo.
        EXPECT_TRUE(item.Bool(QStringLiteral("changed")));
        EXPECT_EQ(item.Bool(QStringLiteral("Image Changed")), !photo.isEmpty());
        if (!photo.isEmpty()) {
            const imaging::Result<imaging::Bitmap> bitmap = imaging::Decode(photo);
            ASSERT_TRUE(bitmap.Ok()) << bitmap.ErrorText().toStdString();
            // Every demo photo is stored at 640x480, which is the size the generated picture
            // limits below are measured against.
            EXPECT_EQ(bitmap.Value().Width(), 640);
            EXPECT_EQ(bitmap.Value().Height(), 480);
        }
    }
}

TEST_F(DemoCatalog, ShowsEveryKindOfCatalogEntry) {
    store::Database db(CatalogPath(), store::Database::Mode::Immutable);
    // True flags are stored as -1 here, which is why disabled and label-as-new compare against -1.
    const struct {
        const char* what;
        const char* sql;
    } cases[] = {
        {"a sub category without items",
         "select count(*) as n from [sub categories] s where not exists (select 1 from [products] p "
         "where p.[category] = s.[category] and p.[sub category] = s.[sub category])"},
        {"a category without sub categories",
         "select count(*) as n from [categories] c where not exists (select 1 from [sub categories] s "
         "where s.[category] = c.[category])"},
        {"a disabled item", "select count(*) as n from [products] where [disabled] = -1"},
        {"an item labelled new", "select count(*) as n from [products] where [label as new] = -1"},
        {"a sub category labelled new",
         "select count(*) as n from [sub categories] where [label as new] = -1"},
        {"an item without a photograph", "select count(*) as n from [products] where [photo] is null"},
        {"an option value that costs more",
         "select count(*) as n from [options - product] where [price difference] > 0"},
        {"an item with two options",
         "select count(*) as n from (select [product id] from [options - product] group by [product id] "
         "having count(distinct [option]) >= 2)"},
        {"a description with an e-mail address",
         "select count(*) as n from [products] where [description] like '%@%.%'"},
        {"a description with a web address",
         "select count(*) as n from [products] where [description] like '%https://%'"},
        {"a text with lines",
         "select count(*) as n from [products] where instr([description], char(13, 10)) > 0"},
        {"a name with an ampersand",
         "select count(*) as n from [sub categories] where [sub category] like '%&%'"},
        {"a name with non-ASCII letters",
         "select count(*) as n from [products] where [product name] like '%û%'"},
    };
    // Each kind must match at least one row; the message names the kind that is missing.
    for (const auto& c : cases)
        EXPECT_GT(Count(db, QString::fromUtf8(c.sql)), 0) << c.what;
}

// Every relative reference (href, src, background, action) of a page, without
// its query and fragment.
QStringList RelativeReferences(const QString& html) {
    // Only double-quoted attribute values are captured.
    static const QRegularExpression attribute(
        QStringLiteral(R"re((?:href|src|background|action)\s*=\s*"([^"]*)")re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:"));
    QStringList references;
    for (auto it = attribute.globalMatch(html); it.hasNext();) {
        QString ref = it.next().captured(1).trimmed();
        // Skips absolute URLs with any scheme (http:, mailto: and the like), fragment-only links
        // and values containing %%.
        if (ref.contains(scheme) || ref.startsWith(u'#') || ref.contains(QStringLiteral("%%")))
            continue;
        // Drops the fragment and then the query; for example items/item3.html?x=1#top becomes
        // items/item3.html.
        ref = ref.section(u'#', 0, 0).section(u'?', 0, 0);
        // A reference such as ?q=1 is empty once stripped and is not kept.
        if (!ref.isEmpty())
            references << ref;
    }
    return references;
}

TEST_F(DemoCatalog, GeneratesAStoreWhoseLinksAndImagesResolve) {
    const DemoCopy demo;
    // Generation runs as a separate process with the copy's directory as its home, and it writes
    // to both the copy's catalog and its store.
    const test::ProgramRun run =
        test::RunStoremill({demo.Catalog(), QStringLiteral("generate")}, demo.Home());
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    const QDir store(demo.StoreDir());
    // The pages the catalog calls for, and only those.
    store::Database db(demo.Catalog(), store::Database::Mode::Immutable);
    QSet<QString> expectedPages{QStringLiteral("index.html")};
    // Only enabled rows (disabled = 0) produce pages, and photos are only expected for enabled
    // items.
    for (const store::Row& c : db.Query(QStringLiteral("select * from [categories] where [disabled] = 0")))
        expectedPages << QStringLiteral("cat%1.html").arg(c.Int(QStringLiteral("Counter")));
    for (const store::Row& s :
         db.Query(QStringLiteral("select * from [sub categories] where [disabled] = 0")))
        expectedPages << QStringLiteral("subcat%1.html").arg(s.Int(QStringLiteral("Counter")));
    QStringList photos;
    for (const store::Row& i : db.Query(QStringLiteral("select * from [products] where [disabled] = 0"))) {
        const QString id = QString::number(i.Int(QStringLiteral("Counter")));
        expectedPages << QStringLiteral("items/item%1.html").arg(id);
        if (!i.IsNull(QStringLiteral("Photo")))
            photos << id;
    }
    // at(0) relies on the demo holding a disabled item, which ShowsEveryKindOfCatalogEntry also
    // requires.
    const QString disabled =
        QString::number(db.Query(QStringLiteral("select [counter] from [products] where [disabled] = -1"))
                            .at(0)
                            .Int(QStringLiteral("Counter")));
    EXPECT_FALSE(store.exists(QStringLiteral("items/item%1.html").arg(disabled))) << "disabled item";

    // Every relative reference of every page resolves to a file.
    QStringList broken;
    QSet<QString> pages;
    // Walks every .html file under the store, subdirectories included, recording each page's path
    // relative to the store.
    for (QDirIterator it(store.path(), {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString page = it.next();
        pages << store.relativeFilePath(page);
        const QDir here = QFileInfo(page).dir();
        for (const QString& ref : RelativeReferences(test::ReadFileText(page))) {
            // References resolve against the folder of the page that holds them. A root-relative
            // reference counts as broken, as does any path that is not an existing file.
            if (ref.startsWith(u'/') || !QFileInfo(here.filePath(ref)).isFile())
                broken << store.relativeFilePath(page) + QStringLiteral(" -> ") + ref;
        }
    }
    EXPECT_TRUE(broken.isEmpty()) << broken.join(u'\n').toStdString();
    for (const QString& page : expectedPages)
        EXPECT_TRUE(pages.contains(page)) << page.toStdString();

    // A shopper reaches every catalog page from the front page by following links.
    QSet<QString> reached;
    // Breadth-first walk from the front page. Paths are cleaned so that items/../cat1.html and
    // cat1.html count as one page. Links to non-HTML files or to files that do not exist are not
    // followed.
    QStringList queue{QStringLiteral("index.html")};
    while (!queue.isEmpty()) {
        const QString page = QDir::cleanPath(queue.takeFirst());
        if (reached.contains(page) || !page.endsWith(QStringLiteral(".html")) || !store.exists(page))
            continue;
        reached << page;
        // A top-level page's folder is ".", so its references are queued as they stand; other
        // references get their page's folder prefixed.
        const QString dir = QFileInfo(page).path();
        for (const QString& ref : RelativeReferences(test::ReadFileText(store.filePath(page))))
            queue << (dir == QStringLiteral(".") ? ref : dir + u'/' + ref);
    }
    for (const QString& page : expectedPages)
        EXPECT_TRUE(reached.contains(page)) << page.toStdString() << " is not linked";

    // Item pictures and thumbnails within the catalog's limits (360 and 110).
    for (const QString& id : photos) {
        const struct {
            QString file;
            int limit;
        } pictures[] = {{QStringLiteral("images/item%1.jpg").arg(id), 360},
                        {QStringLiteral("images/sm-item%1.jpg").arg(id), 110}};
        for (const auto& p : pictures) {
            const imaging::Result<imaging::Bitmap> bitmap = imaging::LoadFile(store.filePath(p.file));
            ASSERT_TRUE(bitmap.Ok()) << p.file.toStdString();
            // The larger side must equal the limit exactly, so a 640-wide photo comes out 360 wide
            // as a picture and 110 wide as a thumbnail.
            EXPECT_EQ(std::max(bitmap.Value().Width(), bitmap.Value().Height()), p.limit)
                << p.file.toStdString();
        }
    }
}

// With a display the autorun opens the main window, runs, and ends the program
// with the run's status: the merchant's scheduled job may run on a desktop too.
TEST_F(DemoCatalog, AutorunWithADisplayShowsTheWindowAndExits) {
    // The test needs a virtual X display, so it is skipped where xvfb-run is absent.
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/xvfb-run")))
        GTEST_SKIP() << "xvfb-run is not installed";
    const DemoCopy demo;
    QProcessEnvironment env = test::HeadlessEnvironment(demo.Home());
    const QString runtime = demo.Path(QStringLiteral("runtime"));
    // Gives the run a runtime directory of its own inside the copy, readable, writable and
    // searchable only by its owner.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // xvfb-run -a takes a free display number, so concurrent runs do not collide.
    const test::ProgramRun run = test::RunProgram(
        QStringLiteral("/usr/bin/xvfb-run"),
        {QStringLiteral("-a"), QStringLiteral(STOREMILL_BINARY), demo.Catalog(), QStringLiteral("generate")},
        env);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(demo.StoreDir()).filePath(QStringLiteral("index.html"))));
}

} // namespace
