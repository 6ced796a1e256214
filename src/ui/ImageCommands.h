#pragma once

// The Item > "&Image" commands (also the image's right-click menu). Each
// saves the current item first and acts on its photo; what they change
// reaches the window through the catalog's change events.
namespace storemill::ui {

class MainWindow;

// "Import Image...": asks before replacing a photo, then reads the chosen file.
void ImportImageCommand(MainWindow& window);
// "Export Image...": writes the photo as a JPEG at the item's "Image Quality".
void ExportImageCommand(MainWindow& window);
// "Delete Image": asks, then removes the photo.
void DeleteImageCommand(MainWindow& window);
// "Select TWAIN Source...": chooses the scanner or camera to scan from.
void SelectScanSourceCommand(MainWindow& window);
// "Aquire From Scanner or Digital Camera..." and the toolbar's " Scan Item Image ".
void AcquireImageCommand(MainWindow& window);
// "Edit Image": hands the photo to the external editor and takes it back.
void EditImageCommand(MainWindow& window);

} // namespace storemill::ui
