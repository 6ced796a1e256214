#pragma once

#include "imaging/Imaging.h"
#include "shell/Result.h"
#include "store/CatalogDocument.h"

#include <QString>

// The Image commands' work on the catalog: an item's photo stored, replaced
// or removed, and what the commands and the Image Properties window derive
// from the preferences.
namespace storemill::editing {

// The size an imported, scanned or edited picture is given: with
// "Preferences resample imported images" on, only its longer side is held to
// its limit (FitWithin); otherwise it keeps its size.
imaging::Size ResampledImportSize(imaging::Size size, const store::Preferences& prefs);

// Encodes bitmap as a JPEG at the quality factor "Image Store Quality" and
// stores it as item's photo in one change, marking the image changed and,
// when the item had no photo before, the item changed. A picture that cannot
// be encoded comes back as a failure with nothing written; a catalog that
// cannot take the change throws.
shell::Status StorePhoto(store::CatalogDocument& document, const store::ItemRow& item,
                         const imaging::Bitmap& bitmap);

// Removes item's photo, marking the item and its image changed.
void DeletePhoto(store::CatalogDocument& document, const store::ItemRow& item);

// A file size as the Image Properties window writes it: seven blanks, then
// above 1000 bytes the size in KB with two decimals ("1.50 KB"), else in
// bytes ("999 bytes"); thousands separated by ",".
QString ImageFileSizeText(qint64 bytes);
// Seven blanks, the number and " pixels".
QString PixelsText(int pixels);

// The item page image and thumbnail that generation writes for an item.
struct StoreImageFiles {
    QString image;
    QString thumbnail;
};
// In the images/ folder of the store directory (the folder of "HTML File"),
// or of appDir's html/ folder while "HTML File" is not set.
StoreImageFiles StoreImageFilesOf(const store::Preferences& prefs, const QString& appDir, qint64 counter);

// The file an item's picture is handed to the external editor in.
QString ImageWorkFile(const QString& appDir, qint64 counter);

// Whether path names a program the external editor can be started from: a
// blank path is accepted (no editor); anything else must be an existing,
// executable file.
bool IsUsableImageEditor(const QString& path);

} // namespace storemill::editing
