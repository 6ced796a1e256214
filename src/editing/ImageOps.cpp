/*
 * Turns pictures into stored item photos and builds the paths and texts the Image commands show.
 * StorePhoto and DeletePhoto each write one UPDATE of the item's row inside a single
 * document.Change call and announce it with ItemChangedEvent. The other functions only read
 * preferences or format numbers and touch no rows.
 */
#include "ImageOps.h"

#include "ItemFields.h"

#include "shell/Paths.h"
#include "store/PreferenceFields.h"

#include <QFileInfo>
#include <QLocale>
#include <QVariantList>

namespace storemill::editing {

namespace {

using store::Pref;

// Sizes are written with "," between thousands and "." before decimals,
// whatever the machine's language.
const QLocale& SizeLocale() {
    // Built once on first use; a fixed English (United States) locale keeps the grouping and
    // decimal marks from following the system language.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Seven blanks that lead every size and pixel text.
const QString kIndent = QStringLiteral("       ");

} // namespace

imaging::Size ResampledImportSize(imaging::Size size, const store::Preferences& prefs) {
    if (!prefs.Bool(Pref::PreferencesResampleImportedImages))
        return size;
    // Both limits go to FitWithin together; the preference values are narrowed to int first.
    return imaging::FitWithin(size, {static_cast<int>(prefs.Int(Pref::PreferencesImportImagesMaxWidth)),
                                     static_cast<int>(prefs.Int(Pref::PreferencesImportImagesMaxHeight))});
}

shell::Status StorePhoto(store::CatalogDocument& document, const store::ItemRow& item,
                         const imaging::Bitmap& bitmap) {
    const int quality = static_cast<int>(document.Prefs().Int(Pref::ImageStoreQuality));
    // Encoding happens before the change, so a picture that fails to encode returns with the row
    // untouched.
    shell::Result<QByteArray> bytes = imaging::EncodeJpeg(bitmap, quality);
    if (!bytes)
        return shell::Failure{bytes.ErrorText()};
    // The changed flag is raised when the item had no photo (photoSize 0) and otherwise keeps its
    // current value; Image Changed is always set to true.
    const bool hadPhoto = item.photoSize > 0;
    document.Change(
        [&](store::Database& db) {
            db.Execute(QStringLiteral("UPDATE [Products] SET [Photo] = ?, [Image Changed] = ?, "
                                      "[changed] = ? WHERE [Counter] = ?"),
                       {bytes.Value(), true, !hadPhoto || item.changed, item.counter});
        },
        {ItemChangedEvent(item)});
    return std::monostate{};
}

void DeletePhoto(store::CatalogDocument& document, const store::ItemRow& item) {
    document.Change(
        [&](store::Database& db) {
            db.Execute(QStringLiteral("UPDATE [Products] SET [Photo] = NULL, [Image Changed] = ?, "
                                      "[changed] = ? WHERE [Counter] = ?"),
                       {true, true, item.counter});
        },
        {ItemChangedEvent(item)});
}

QString ImageFileSizeText(qint64 bytes) {
    // The test is bytes above 1000: 1500 gives "1.50 KB", while exactly 1000 gives "1,000 bytes".
    if (bytes / 1000.0 > 1.0)
        return kIndent + SizeLocale().toString(bytes / 1000.0, 'f', 2) + QStringLiteral(" KB");
    return kIndent + SizeLocale().toString(bytes) + QStringLiteral(" bytes");
}

QString PixelsText(int pixels) {
    return kIndent + QString::number(pixels) + QStringLiteral(" pixels");
}

StoreImageFiles StoreImageFilesOf(const store::Preferences& prefs, const QString& appDir, qint64 counter) {
    // The null test comes first, so a null "HTML File" is never read as text; null or empty falls
    // back to appDir's html/images/.
    const QString images =
        prefs.IsNull(Pref::HTMLFile) || prefs.Text(Pref::HTMLFile).isEmpty()
            ? shell::AddPathSeparator(appDir) + QStringLiteral("html/images/")
            : shell::AddPathSeparator(shell::GetDirectoryPart(prefs.Text(Pref::HTMLFile))) +
                  QStringLiteral("images/");
    const QString number = QString::number(counter);
    // For counter 42 these are images/item42.jpg and images/sm-item42.jpg in the chosen folder.
    return {images + QStringLiteral("item") + number + QStringLiteral(".jpg"),
            images + QStringLiteral("sm-item") + number + QStringLiteral(".jpg")};
}

QString ImageWorkFile(const QString& appDir, qint64 counter) {
    // For counter 42 the work file is "~item42.jpg" directly in appDir.
    return shell::AddPathSeparator(appDir) + QStringLiteral("~item") + QString::number(counter) +
           QStringLiteral(".jpg");
}

bool IsUsableImageEditor(const QString& path) {
    const QString trimmed = path.trimmed();
    // A blank path means no editor is set, and it is accepted.
    if (trimmed.isEmpty())
        return true;
    const QFileInfo info(trimmed);
    return info.isFile() && info.isExecutable();
}

} // namespace storemill::editing
