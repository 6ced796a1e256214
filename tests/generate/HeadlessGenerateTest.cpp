// The real program, without a display: "storemill CATALOG generate".

#include "GenerateFixture.h"

#include <QTemporaryDir>

using namespace storemill;

namespace {

using test::ProgramRun;
using test::RunStoremill;

// A catalog file made through the store layer, with the default template set.
QString MakeShop(const QString& dir, const QByteArray& photo) {
    const QString path = dir + QStringLiteral("/shop.smc");
    store::WriteEmptyCatalog(path);
    store::Database db(path);
    db.UpdateRows(QString::fromLatin1(store::kPreferencesTable),
                  store::Row{{QStringLiteral("Preferences Set"), true},
                             {QStringLiteral("HTML File"), dir + QStringLiteral("/store/index.html")},
                             {QStringLiteral("Store Name"), QStringLiteral("Headless Shop")},
                             {QStringLiteral("Order Enabled"), true},
                             {QStringLiteral("Server Type"), QStringLiteral("UNIX")},
                             {QStringLiteral("Server Script Name"), QStringLiteral("stmill.cgi")},
                             {QStringLiteral("Server URL To Catalog CGI"), QStringLiteral("http://shop.example/cgi-bin/")}},
                  QStringLiteral("1 = 1"));
    db.InsertRow(QString::fromLatin1(store::kCategoriesTable), store::Row{{QStringLiteral("Category"), QStringLiteral("Tea")}});
    db.InsertRow(QString::fromLatin1(store::kSubCategoriesTable),
                 store::Row{{QStringLiteral("Category"), QStringLiteral("Tea")},
                            {QStringLiteral("Sub Category"), QStringLiteral("Green")}});
    db.InsertRow(QString::fromLatin1(store::kProductsTable),
                 store::Row{{QStringLiteral("Category"), QStringLiteral("Tea")},
                            {QStringLiteral("Sub Category"), QStringLiteral("Green")},
                            {QStringLiteral("Product Name"), QStringLiteral("Sencha")},
                            {QStringLiteral("Price"), 7.5},
                            {QStringLiteral("Photo"), photo},
                            {QStringLiteral("Image Changed"), true}});
    db.InsertRow(QString::fromLatin1(store::kProductsTable),
                 store::Row{{QStringLiteral("Category"), QStringLiteral("Tea")},
                            {QStringLiteral("Sub Category"), QStringLiteral("Green")},
                            {QStringLiteral("Product Name"), QStringLiteral("Matcha")},
                            {QStringLiteral("Price"), 19.0}});
    return path;
}

TEST(HeadlessGenerate, BuildsTheWholeStoreAndExitsWithZero) {
    QTemporaryDir dir;
    const QString catalog = MakeShop(dir.path(), test::StoredPhoto(640, 480));
    const ProgramRun run = RunStoremill({catalog, QStringLiteral("generate")}, dir.filePath(QStringLiteral("home")));
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("0 errors"))) << run.err.toStdString();
    const QString store = dir.filePath(QStringLiteral("store/"));
    for (const char* name : {"index.html", "cat1.html", "subcat1.html", "items/item1.html", "items/item2.html",
                             "initialorderform.html", "orderform.html", "images/item1.jpg", "images/sm-item1.jpg",
                             "images/stmill.gif", "images/addcart.gif", "cgi-bin/stmill.cgi"})
        EXPECT_TRUE(QFileInfo::exists(store + QString::fromLatin1(name))) << name;
    const QString front = QString::fromUtf8(test::ReadBytes(store + QStringLiteral("index.html")));
    EXPECT_TRUE(front.contains(QStringLiteral("<A HREF=\"cat1.html\">")));
    EXPECT_TRUE(front.startsWith(QStringLiteral("<!-- ******")));

    // Nothing changed: nothing is written again.
    const ProgramRun again = RunStoremill({catalog, QStringLiteral("generate")}, dir.filePath(QStringLiteral("home")));
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains(QStringLiteral(": 0 pages written, 5 up to date, 0 images made, 0 errors.")))
        << again.err.toStdString();
}

TEST(HeadlessGenerate, ReportsABadPhotoGoesOnAndExitsWithOne) {
    QTemporaryDir dir;
    const QString catalog = MakeShop(dir.path(), QByteArray("no picture at all"));
    const ProgramRun run = RunStoremill({catalog, QStringLiteral("generate")}, dir.filePath(QStringLiteral("home")));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Storemill HTML Generation error: 20007"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("[answered Yes]"))) << run.err.toStdString();
    // The run went on after the category: the store front is there.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("store/index.html"))));
}

TEST(HeadlessGenerate, RefusesUnconfirmedPreferences) {
    QTemporaryDir dir;
    const QString catalog = MakeShop(dir.path(), QByteArray());
    store::Database(catalog).Execute(QStringLiteral("UPDATE [preferences] SET [Preferences Set] = 0"));
    const ProgramRun run = RunStoremill({catalog, QStringLiteral("generate")}, dir.filePath(QStringLiteral("home")));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Preferences Setup Required"))) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("store"))));
}

TEST(HeadlessGenerate, RefusesAStoreFrontNamedLikeACategoryPageAndExitsWithOne) {
    QTemporaryDir dir;
    const QString catalog = MakeShop(dir.path(), QByteArray());
    store::Database(catalog).Execute(QStringLiteral("UPDATE [preferences] SET [HTML File] = ?"),
                                     {dir.filePath(QStringLiteral("store/cat1.html"))});
    const ProgramRun run =
        RunStoremill({catalog, QStringLiteral("generate")}, dir.filePath(QStringLiteral("home")));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("may not be named cat1.html"))) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("store"))));
}

} // namespace
