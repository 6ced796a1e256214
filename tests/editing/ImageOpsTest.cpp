/*
 * Tests the image helpers: the size and pixel texts, the check on a chosen image editor, the
 * resizing applied on import, storing and deleting an item's photo, and where the store's image
 * files go. The store tests open a catalog holding one item, Green in Tea, with no sub category
 * and both flags clear. They change preferences through the document and read the item back after
 * each call to see which flags were set.
 */
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "editing/ImageOps.h"

#include "store/Database.h"
#include "store/PreferenceFields.h"
#include "store/Schema.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace storemill;
using store::Pref;

// Up to 1000 bytes the count is written in bytes with a thousands separator. Above that it is
// divided by 1000 and written in KB with two decimals, so 1500 gives 1.50 KB and 1234567 gives
// 1,234.57 KB. Every text starts with seven blanks.
TEST(ImageOpsTest, WritesFileSizesAndPixels) {
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "       0 bytes"},    {999, "       999 bytes"}, {1000, "       1,000 bytes"},
        {1001, "       1.00 KB"}, {1500, "       1.50 KB"},  {1234567, "       1,234.57 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editing::ImageFileSizeText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    EXPECT_EQ(editing::PixelsText(640), QStringLiteral("       640 pixels"));
}

// A file that exists and carries the owner's execute bit passes, and so does a path of only
// blanks. A plain text file, a missing path and a folder are refused.
TEST(ImageOpsTest, OnlyExistingProgramsServeAsTheImageEditor) {
    test::TempHome home;
    const QString program = home.Path(QStringLiteral("paint"));
    const QString text = home.Path(QStringLiteral("notes.txt"));
    test::WriteFileText(program, "#!/bin/sh\n");
    test::WriteFileText(text, "notes");
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    EXPECT_TRUE(editing::IsUsableImageEditor(program));
    EXPECT_TRUE(editing::IsUsableImageEditor(QStringLiteral("   ")));
    EXPECT_FALSE(editing::IsUsableImageEditor(text));
    EXPECT_FALSE(editing::IsUsableImageEditor(home.Path(QStringLiteral("missing"))));
    EXPECT_FALSE(editing::IsUsableImageEditor(home.Path()));
}

class ImageOpsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home.Seed();
        const QString path = m_home.Path(QStringLiteral("shop.smc"));
        store::WriteEmptyCatalog(path);
        {
            store::Database db(path);
            db.Execute(QStringLiteral("INSERT INTO [Categories] ([Category]) VALUES ('Tea')"));
            db.Execute(QStringLiteral("INSERT INTO [Products] ([Product Name], [Category], [changed], "
                                      "[Image Changed]) VALUES ('Green', 'Tea', 0, 0)"));
        }
        ASSERT_TRUE(m_catalog.Open(path));
        m_item = Reread();
    }
    store::ItemRow Reread() { return m_catalog.Document().ItemsOf(QStringLiteral("Tea"), QString()).at(0); }
    // All the pairs are set in one ChangePreferences call; preferences not named keep whatever
    // values were set earlier.
    void SetPrefs(std::initializer_list<std::pair<Pref, QVariant>> values) {
        m_catalog.Document().ChangePreferences([&](store::Preferences& prefs) {
            for (const auto& [field, value] : values)
                prefs.Set(field, value);
        });
    }
    imaging::Bitmap Picture(int width, int height) {
        return imaging::FromPixels(width, height, 3, QByteArray(width * height * 3, '\x80')).Value();
    }
    // Writes straight to the table and then re-reads m_item, so the next call starts from an item
    // with both flags clear.
    void ClearFlags() {
        m_catalog.Document().Db().Execute(
            QStringLiteral("UPDATE [Products] SET [changed] = 0, [Image Changed] = 0"));
        m_item = Reread();
    }

    test::TempHome m_home;
    test::OpenedCatalog m_catalog;
    store::ItemRow m_item;
};

TEST_F(ImageOpsStoreTest, ResamplingHoldsOnlyTheLongerSideToItsLimit) {
    // prefs refers to the document's preferences, so each SetPrefs below is seen through it. 1600
    // by 1200 scales to 640 by 480. With the height limit at 200 and the width limit still 640,
    // 500 by 300 stays as it is, because only its longer side, the width, is held to a limit. With
    // resampling off, nothing changes.
    const store::Preferences& prefs = m_catalog.Document().Prefs();
    SetPrefs({{Pref::PreferencesImportImagesMaxWidth, 640}, {Pref::PreferencesImportImagesMaxHeight, 480}});
    EXPECT_EQ(editing::ResampledImportSize({1600, 1200}, prefs), (imaging::Size{640, 480}));
    SetPrefs({{Pref::PreferencesImportImagesMaxHeight, 200}});
    EXPECT_EQ(editing::ResampledImportSize({500, 300}, prefs), (imaging::Size{500, 300}));
    SetPrefs({{Pref::PreferencesResampleImportedImages, false}});
    EXPECT_EQ(editing::ResampledImportSize({1600, 1200}, prefs), (imaging::Size{1600, 1200}));
}

// A first photo marks the item changed; a replacement marks only its image.
TEST_F(ImageOpsStoreTest, StoringAPhotoMarksTheItemOnlyWhenItHadNone) {
    ASSERT_TRUE(editing::StorePhoto(m_catalog.Document(), m_item, Picture(40, 30)).Ok());
    store::ItemRow stored = Reread();
    EXPECT_TRUE(stored.changed);
    EXPECT_TRUE(stored.imageChanged);
    const QByteArray first = m_catalog.Document().PhotoOf(m_item.counter);
    EXPECT_TRUE(first.startsWith("\xFF\xD8"));

    // After the flags are cleared, a replacement photo sets only imageChanged, and it decodes back
    // at the 20 by 10 size it was given.
    ClearFlags();
    ASSERT_TRUE(editing::StorePhoto(m_catalog.Document(), m_item, Picture(20, 10)).Ok());
    stored = Reread();
    EXPECT_FALSE(stored.changed);
    EXPECT_TRUE(stored.imageChanged);
    const imaging::Bitmap back = imaging::Decode(m_catalog.Document().PhotoOf(m_item.counter)).Value();
    EXPECT_EQ(back.Width(), 20);
    EXPECT_EQ(back.Height(), 10);

    // Deleting the photo leaves a size of 0 and sets both flags again.
    ClearFlags();
    editing::DeletePhoto(m_catalog.Document(), m_item);
    stored = Reread();
    EXPECT_EQ(stored.photoSize, 0);
    EXPECT_TRUE(stored.changed);
    EXPECT_TRUE(stored.imageChanged);
}

// A better store quality gives a larger stored photo.
TEST_F(ImageOpsStoreTest, StoredPhotoFollowsTheStoreQuality) {
    const QByteArray pixels = [] {
        QByteArray bytes(64 * 64 * 3, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 37) % 251);
        return bytes;
    }();
    const imaging::Bitmap picture = imaging::FromPixels(64, 64, 3, pixels).Value();
    // Each pass stores the same picture under a different factor, and the photo stored with factor
    // 2 must be more than twice the size of the one stored with factor 200.
    qint64 sizes[2] = {};
    const int factors[2] = {2, 200};
    for (int i = 0; i < 2; ++i) {
        SetPrefs({{Pref::ImageStoreQuality, factors[i]}});
        ASSERT_TRUE(editing::StorePhoto(m_catalog.Document(), m_item, picture).Ok());
        sizes[i] = m_catalog.Document().PhotoOf(m_item.counter).size();
    }
    EXPECT_GT(sizes[0], sizes[1] * 2);
}

TEST_F(ImageOpsStoreTest, GeneratedFilesLieInTheStoreImagesFolder) {
    // The image and the thumbnail go in an images folder beside the HTML file, named item and
    // sm-item plus the counter. With no HTML file set, they go under html/images in the given
    // application folder.
    SetPrefs({{Pref::HTMLFile, m_home.Path(QStringLiteral("web/index.htm"))}});
    editing::StoreImageFiles files =
        editing::StoreImageFilesOf(m_catalog.Document().Prefs(), QStringLiteral("/app/"), 7);
    EXPECT_EQ(files.image, m_home.Path(QStringLiteral("web/images/item7.jpg")));
    EXPECT_EQ(files.thumbnail, m_home.Path(QStringLiteral("web/images/sm-item7.jpg")));
    SetPrefs({{Pref::HTMLFile, QVariant()}});
    files = editing::StoreImageFilesOf(m_catalog.Document().Prefs(), QStringLiteral("/app/"), 7);
    EXPECT_EQ(files.image, QStringLiteral("/app/html/images/item7.jpg"));
    EXPECT_EQ(files.thumbnail, QStringLiteral("/app/html/images/sm-item7.jpg"));
}
