/*
 * Brings stored item photos within a size limit. It walks every item that has photo bytes, decodes
 * each photo, fits its size within limit, and writes the re-encoded bytes back through a document
 * change. The counters are gathered before any write. Each photo is then loaded, resized and
 * stored one item at a time, and afterRow is called after each item.
 */
#include "ResamplePhotos.h"

#include "store/CatalogDocument.h"

namespace storemill::editing {

int ResampleStoredPhotos(store::CatalogDocument& document, imaging::Size limit,
                         const std::function<void()>& afterRow) {
    // Collecting the counters first means the query has finished before the loop starts writing to
    // the same table.
    std::vector<qint64> counters;
    for (const store::Row& row :
         document.Db().Query(QStringLiteral("SELECT [Counter] FROM [products] WHERE LENGTH([Photo]) > 0")))
        counters.push_back(row.Int(QStringLiteral("Counter")));
    int resampled = 0;
    for (const qint64 counter : counters) {
        const QByteArray photo = document.PhotoOf(counter);
        const imaging::Result<imaging::Bitmap> bitmap = imaging::Decode(photo);
        if (bitmap) {
            const imaging::Size size{bitmap.Value().Width(), bitmap.Value().Height()};
            const imaging::Size fitted = imaging::FitWithin(size, limit);
            if (fitted != size) {
                const imaging::Result<imaging::Bitmap> smaller = imaging::Resize(bitmap.Value(), fitted);
                // A failed resize carries its error into bytes, so the single check below skips
                // both a failed resize and a failed encode.
                const imaging::Result<QByteArray> bytes = smaller
                                                              ? imaging::EncodeForStore(smaller.Value())
                                                              : imaging::Result<QByteArray>(smaller.Error());
                if (bytes) {
                    // The item's category, sub category and name label the event when the item can
                    // be read; otherwise the event carries only the counter.
                    const std::optional<store::ItemRow> item = document.Item(counter);
                    store::ChangeEvent event{store::ChangeKind::Changed, store::Entity::Item};
                    if (item) {
                        event.category = item->category;
                        event.subCategory = item->subCategory;
                        event.name = item->name;
                    }
                    event.id = counter;
                    document.Change(
                        [&](store::Database& db) {
                            // [Image Changed] is set to -1 so that the item's store images are
                            // marked for rewriting along with the new photo.
                            db.Execute(
                                QStringLiteral("UPDATE [products] SET [Photo] = ?, [Image Changed] = -1 "
                                               "WHERE [Counter] = ?"),
                                {bytes.Value(), counter});
                        },
                        {event});
                    ++resampled;
                }
            }
        }
        // This runs for every counter, including photos that failed to decode or already fit.
        if (afterRow)
            afterRow();
    }
    return resampled;
}

} // namespace storemill::editing
