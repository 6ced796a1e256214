/*
 * Checks that resampling stored product photos scales oversized ones down to fit a width and
 * height limit while keeping proportions. It seeds a fresh catalog through a direct database
 * connection, then reopens it as a catalog document before resampling. Photo builds encoded test
 * images, and SizeOf reads their dimensions back.
 */
#include "support/OpenedCatalog.h"
#include "support/TestSupport.h"

#include "editing/ResamplePhotos.h"

#include "store/Database.h"
#include "store/Schema.h"

#include <gtest/gtest.h>

using namespace storemill;

namespace {

// Encodes a uniformly filled three-channel bitmap of the given size in the store's format, so each
// row starts from photo bytes the imaging layer can decode.
QByteArray Photo(int width, int height) {
    const QByteArray pixels(width * height * 3, '\x80');
    const imaging::Result<imaging::Bitmap> bitmap = imaging::FromPixels(width, height, 3, pixels);
    EXPECT_TRUE(bitmap.Ok());
    const imaging::Result<QByteArray> bytes = imaging::EncodeForStore(bitmap.Value());
    EXPECT_TRUE(bytes.Ok());
    return bytes.Value();
}

// Decodes stored bytes and returns their dimensions; undecodable bytes give a default Size instead
// of failing.
imaging::Size SizeOf(const QByteArray& photo) {
    const imaging::Result<imaging::Bitmap> bitmap = imaging::Decode(photo);
    return bitmap ? imaging::Size{bitmap.Value().Width(), bitmap.Value().Height()} : imaging::Size{};
}

} // namespace

// A wide photo is brought to the width limit, a tall one to the height
// limit, proportions kept; photos within the limits and items without one
// are left as they were, and only the resampled items are marked for new
// store images.
TEST(ResamplePhotos, BringsStoredPhotosWithinTheLimit) {
    // The database handle lives in its own scope so it is closed before the catalog document opens
    // the same file.
    test::TempHome home;
    home.Seed();
    const QString path = home.Path(QStringLiteral("shop.smc"));
    store::WriteEmptyCatalog(path);
    const QByteArray small = Photo(100, 80);
    {
        store::Database db(path);
        db.Execute(QStringLiteral(
                       "INSERT INTO [Products] ([Product Name], [Category], [Photo], [Image Changed]) "
                       "VALUES ('Wide', 'Tools', ?, 0), ('Tall', 'Tools', ?, 0), ('Small', 'Tools', ?, 0), "
                       "('None', 'Tools', NULL, 0), ('Broken', 'Tools', ?, 0)"),
                   {Photo(400, 100), Photo(90, 300), small, QByteArray("not a picture")});
    }
    test::OpenedCatalog catalog;
    ASSERT_TRUE(catalog.Open(path));
    store::CatalogDocument& document = catalog.Document();
    int rows = 0;
    // Counters 1 to 5 follow the insert order in the empty catalog. The callback fires for the
    // four rows holding photo bytes, the broken one included, but not for the NULL photo. Two
    // photos are resampled: 400x100 scales by 200/400 to 200x50, and 90x300 scales by 150/300 to
    // 45x150.
    EXPECT_EQ(editing::ResampleStoredPhotos(document, {200, 150}, [&] { ++rows; }), 2);
    EXPECT_EQ(rows, 4);

    const auto changed = [&](qint64 counter) {
        return document.Db()
            .Query(QStringLiteral("SELECT [Image Changed] FROM [Products] WHERE [Counter] = ?"), {counter})
            .at(0)
            .Bool(QStringLiteral("Image Changed"));
    };
    EXPECT_EQ(SizeOf(document.PhotoOf(1)), (imaging::Size{200, 50}));
    EXPECT_TRUE(changed(1));
    EXPECT_EQ(SizeOf(document.PhotoOf(2)), (imaging::Size{45, 150}));
    EXPECT_TRUE(changed(2));
    // Comparing bytes rather than size shows the small photo was not re-encoded.
    EXPECT_EQ(document.PhotoOf(3), small);
    EXPECT_FALSE(changed(3));
    // Undecodable bytes are kept untouched rather than cleared.
    EXPECT_EQ(document.PhotoOf(5), QByteArray("not a picture"));
}
