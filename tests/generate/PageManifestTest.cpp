// The page manifest: which pages a run may leave unbuilt, and that whatever
// happens to the store or the manifest between runs, the store a run leaves is
// the one a run that compares every page would leave.

#include "GenerateFixture.h"

#include "generate/PageManifest.h"

#include <QTemporaryDir>

#include <filesystem>
#include <functional>

using namespace storemill;
using generate::RunResult;

namespace {

class ManifestStore : public test::GenerateTest {
protected:
    void SetUp() override {
        GenerateTest::SetUp();
        // Ordering on, so that options and names show in the order forms.
        SetOrderingWithCookies();
        kitchen = AddCategory(QStringLiteral("Kitchen"));
        AddCategory(QStringLiteral("Garden"));
        cups = AddSubCategory(QStringLiteral("Kitchen"), QStringLiteral("Cups"));
        mug = AddItem(QStringLiteral("Kitchen"), QStringLiteral("Cups"), QStringLiteral("Mug"),
                      {{QStringLiteral("Price"), 4.95}});
        jug = AddItem(QStringLiteral("Kitchen"), QStringLiteral("Cups"), QStringLiteral("Jug"),
                      {{QStringLiteral("Price"), 12.0}});
        AddOption(jug, QStringLiteral("Size"), QStringLiteral("Large"), 2.0);
        hose = AddItem(QStringLiteral("Garden"), QVariant(), QStringLiteral("Hose"),
                       {{QStringLiteral("Price"), 10.0}});
    }

    QString ManifestFile() const {
        const QDir dir(shell::App().appDir + QStringLiteral("manifests"));
        const QStringList files = dir.entryList({QStringLiteral("*.manifest")}, QDir::Files);
        return files.size() == 1 ? dir.filePath(files.front()) : QString();
    }

    // Replaces a page's bytes by others of the same length and puts its
    // modification time back, as a careless tool might.
    void TamperKeepingSizeAndTime(const QString& relative) {
        const std::string path = QFile::encodeName(Store(relative)).toStdString();
        const auto time = std::filesystem::last_write_time(path);
        QByteArray bytes = test::ReadBytes(Store(relative));
        ASSERT_GT(bytes.size(), 10);
        bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'x' ? 'y' : 'x';
        QFile file(Store(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        std::filesystem::last_write_time(path, time);
    }

    qint64 kitchen = 0, cups = 0, mug = 0, jug = 0, hose = 0;
};

TEST_F(ManifestStore, ANoChangeRunBuildsNoItemPageAgain) {
    const RunResult first = Generate();
    ASSERT_TRUE(first.Succeeded());
    EXPECT_EQ(first.pagesFromManifest, 0);
    ASSERT_FALSE(ManifestFile().isEmpty());

    const RunResult second = Generate();
    ASSERT_TRUE(second.Succeeded());
    EXPECT_EQ(second.pagesWritten, 0);
    EXPECT_EQ(second.pagesUpToDate, 7); // front, 2 categories, 1 sub category, 3 items
    EXPECT_EQ(second.pagesFromManifest, 3);
    // The log reads as it always has.
    const QString log = test::ReadFileText(shell::App().logFilePath);
    EXPECT_EQ(log.count(QStringLiteral("Item page ") + Store(QStringLiteral("items/item%1.htm").arg(mug)) +
                        QStringLiteral(" is up-to-date...")),
              1);
}

TEST_F(ManifestStore, WhateverChangedTheStoreIsTheOneAFullComparisonMakes) {
    struct Case {
        const char* what;
        std::function<void()> change;
        int written;      // pages the run after the change writes
        int fromManifest; // item pages it leaves unbuilt
    };
    const auto itemPage = [](qint64 item) { return QStringLiteral("items/item%1.htm").arg(item); };
    const Case cases[] = {
        {"an edited price", [&] { SetItem(jug, QStringLiteral("Price"), 13.5); }, 2, 2},
        {"an edited option",
         [&] { Db().Execute(QStringLiteral("UPDATE [options - product] SET [Price Difference] = 3"), {}); },
         1, 2},
        {"a renamed sub category",
         [&] {
             Db().UpdateRows(QString::fromLatin1(store::kSubCategoriesTable),
                             store::Row{{QStringLiteral("Sub Category"), QStringLiteral("Mugs")}},
                             QStringLiteral("[Counter] = ?"), {cups});
             SetItem(mug, QStringLiteral("Sub Category"), QStringLiteral("Mugs"));
             SetItem(jug, QStringLiteral("Sub Category"), QStringLiteral("Mugs"));
         },
         4, 1}, // the category, sub category and both its item pages
        {"an item page changed outside the program", [&] { TamperKeepingSizeAndTime(itemPage(mug)); }, 1, 2},
        {"a category page changed outside the program",
         [&] { TamperKeepingSizeAndTime(QStringLiteral("cat%1.htm").arg(kitchen)); }, 1, 3},
        {"an item page deleted", [&] { QFile::remove(Store(itemPage(hose))); }, 1, 2},
        {"a changed item skeleton",
         [&] {
             QFile file(themeDir + QStringLiteral("item.dat"));
             ASSERT_TRUE(file.open(QIODevice::Append));
             file.write("<!-- new -->\r\n");
         },
         3, 0},
        {"a changed preference",
         [&] {
             SetPrefs({{"Store Name", QStringLiteral("Kitchen & Garden")}});
         },
         7, 0},
        // From here on the mug is no longer listed.
        {"a disabled item", [&] { SetItem(mug, QStringLiteral("Disabled"), true); }, 1, 2},
        {"a renamed item that moves up its listing",
         [&] { SetItem(jug, QStringLiteral("Product Name"), QStringLiteral("A jug")); }, 2, 1},
        {"a new photograph",
         [&] {
             SetItem(hose, QStringLiteral("Photo"), test::StoredPhoto(40, 30));
             SetItem(hose, QStringLiteral("Image Changed"), true);
         },
         2, 1}, // the item page and its listing, which show the new picture
        {"a photograph whose size changed",
         [&] {
             SetItem(hose, QStringLiteral("Photo"), test::StoredPhoto(40, 30));
             SetItem(hose, QStringLiteral("Image Changed"), true);
             ASSERT_TRUE(Generate().Succeeded());
             SetItem(hose, QStringLiteral("Photo"), test::StoredPhoto(30, 40));
             SetItem(hose, QStringLiteral("Image Changed"), true);
         },
         2, 1},
        {"a missing manifest", [&] { QFile::remove(ManifestFile()); }, 0, 0},
        {"a garbled manifest",
         [&] {
             QFile file(ManifestFile());
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             QByteArray bytes = file.readAll();
             bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == '1' ? '2' : '1';
             file.seek(0);
             file.write(bytes);
         },
         0, 0},
        {"a cut-off manifest",
         [&] {
             QFile file(ManifestFile());
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.resize(file.size() / 2);
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(storeDir).removeRecursively();
        QDir(shell::App().appDir + QStringLiteral("manifests")).removeRecursively();
        ASSERT_TRUE(Generate().Succeeded());
        ASSERT_FALSE(ManifestFile().isEmpty());

        c.change();
        const RunResult changed = Generate();
        ASSERT_TRUE(changed.Succeeded());
        EXPECT_EQ(changed.pagesWritten, c.written);
        EXPECT_EQ(changed.pagesFromManifest, c.fromManifest);
        const QByteArray itemList = test::ReadBytes(Store(QStringLiteral("cgi-bin/stmill_items.txt")));

        // A run that compares every page finds nothing to put right, and
        // makes the same item list for the order scripts.
        QDir(shell::App().appDir + QStringLiteral("manifests")).removeRecursively();
        const RunResult check = Generate();
        ASSERT_TRUE(check.Succeeded());
        EXPECT_EQ(check.pagesWritten, 0);
        EXPECT_EQ(check.pagesFromManifest, 0);
        EXPECT_EQ(test::ReadBytes(Store(QStringLiteral("cgi-bin/stmill_items.txt"))), itemList);
    }
}

// The table itself: pages removed and recorded again, many pages, and files
// that must not be taken (a page listed twice, more lines than counted).
TEST(PageManifestTable, KeepsEveryPageThroughRemovalsSavesAndReloads) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString store = dir.path() + QStringLiteral("/store/");
    ASSERT_TRUE(QDir().mkpath(store + QStringLiteral("items")));
    const QString manifestPath = dir.path() + QStringLiteral("/m.manifest");
    const auto page = [&](int n) { return store + QStringLiteral("items/item%1.html").arg(n); };
    constexpr int kPages = 3000; // enough to grow the table several times
    {
        generate::PageManifest manifest;
        manifest.Load(manifestPath, store);
        for (int n = 0; n < kPages; ++n) {
            test::WriteFileText(page(n), QByteArray::number(n));
            manifest.Record(page(n), 100 + n, 0);
        }
        // A page whose file went is dropped; written again, it is recorded anew.
        QFile::remove(page(7));
        manifest.Record(page(7), 107, 0);
        EXPECT_FALSE(manifest.Vouches(page(7), 107));
        test::WriteFileText(page(7), "again");
        manifest.Record(page(7), 7007, 0);
        QFile::remove(page(8));
        manifest.Record(page(8), 108, 0);
        EXPECT_EQ(manifest.Size(), kPages - 1);
        manifest.Save(true);
    }
    generate::PageManifest manifest;
    manifest.Load(manifestPath, store);
    manifest.CheckFiles();
    EXPECT_EQ(manifest.Size(), kPages - 1);
    EXPECT_TRUE(manifest.Vouches(page(7), 7007));
    EXPECT_FALSE(manifest.Vouches(page(8), 108));
    for (int n : {0, 1, 9, 1234, kPages - 1})
        EXPECT_TRUE(manifest.Vouches(page(n), 100 + n)) << n;
    EXPECT_FALSE(manifest.Vouches(page(1), 999)); // other inputs

    // Damaged files leave the manifest empty.
    const QByteArray good = test::ReadBytes(manifestPath);
    const qsizetype firstLine = good.indexOf('\n') + 1;
    const QByteArray line = good.mid(firstLine, good.indexOf('\n', firstLine) + 1 - firstLine);
    const qsizetype endLine = good.lastIndexOf("\nend ") + 1;
    for (const QByteArray& damaged :
         {QByteArray(good).insert(firstLine, line), QByteArray(good).insert(endLine, line)}) {
        test::WriteFileText(manifestPath, damaged);
        generate::PageManifest reloaded;
        reloaded.Load(manifestPath, store);
        EXPECT_EQ(reloaded.Size(), 0);
        EXPECT_FALSE(reloaded.Vouches(page(0), 100));
    }
}

TEST(InputDigest, ValuesKeepTheirBoundariesAndTypes) {
    using generate::InputDigest;
    const auto of = [](std::initializer_list<QVariant> values) {
        InputDigest digest;
        for (const QVariant& v : values)
            digest.Add(v);
        return digest.Value();
    };
    EXPECT_EQ(of({QStringLiteral("ab"), QStringLiteral("c")}),
              of({QStringLiteral("ab"), QStringLiteral("c")}));
    EXPECT_NE(of({QStringLiteral("ab"), QStringLiteral("c")}),
              of({QStringLiteral("a"), QStringLiteral("bc")}));
    EXPECT_NE(of({QVariant()}), of({QStringLiteral("")}));
    EXPECT_NE(of({QVariant(0)}), of({QStringLiteral("0")}));
    EXPECT_NE(of({QVariant(4.95)}), of({QVariant(4.950000001)}));
}

} // namespace
