/*
 * Fills a small floating tool window with the sizes of the current item's stored photo, the
 * photo's size in pixels and the sizes of the page image and thumbnail files written from it. The
 * owner creates the window once and calls Fill each time the item or the photo changes. The window
 * announces its closing through Closed so the owner can record where it stood. ImagePropertiesShot
 * builds one filled with fixed sample values for the screenshot tool.
 */
#include "ImagePropertiesWindow.h"

#include "ui_ImagePropertiesWindow.h"

#include "editing/ImageOps.h"

#include <QCloseEvent>

namespace storemill::ui {

ImagePropertiesWindow::ImagePropertiesWindow(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_ui(std::make_unique<Ui::ImagePropertiesWindow>()) {
    m_ui->setupUi(this);
    // Closing only hides the window, so the owner's pointer stays valid and the same window can be
    // shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

ImagePropertiesWindow::~ImagePropertiesWindow() = default;

void ImagePropertiesWindow::Fill(const ImageProperties& properties) {
    Ui::ImagePropertiesWindow& ui = *m_ui;
    // A photo counts only when an item is current and its stored size is above zero; with no
    // current item, storedBytes is not looked at.
    const bool hasImage = properties.itemCurrent && properties.storedBytes > 0;
    for (QWidget* widget :
         {static_cast<QWidget*>(ui.lblStoredSizeCaption), static_cast<QWidget*>(ui.lblStoredSize),
          static_cast<QWidget*>(ui.lblWidthCaption), static_cast<QWidget*>(ui.lblWidth),
          static_cast<QWidget*>(ui.lblHeightCaption), static_cast<QWidget*>(ui.lblHeight)})
        widget->setVisible(hasImage);
    // The note takes the place of the six size labels, so exactly one of the two groups is
    // visible.
    ui.lblStoredNote->setVisible(!hasImage);
    if (hasImage) {
        ui.lblStoredSize->setText(editing::ImageFileSizeText(properties.storedBytes));
        ui.lblWidth->setText(editing::PixelsText(properties.displayed.width()));
        ui.lblHeight->setText(editing::PixelsText(properties.displayed.height()));
    } else {
        // Covers the two cases without a photo: no item at all, or an item that has no photo.
        ui.lblStoredNote->setText(properties.itemCurrent ? QStringLiteral("No Image Defined")
                                                         : QStringLiteral("No Item Displayed"));
    }
    // The lines for the saved files are filled in every case, from whether each file was found,
    // whatever hasImage says.
    ui.lblSavedImage->setText(properties.savedImageBytes
                                  ? editing::ImageFileSizeText(*properties.savedImageBytes)
                                  : QStringLiteral("No Image Found"));
    ui.lblSavedThumbnail->setText(properties.savedThumbnailBytes
                                      ? editing::ImageFileSizeText(*properties.savedThumbnailBytes)
                                      : QStringLiteral("No Thumbnail Found"));
}

void ImagePropertiesWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    Q_EMIT Closed();
}

std::unique_ptr<QWidget> ImagePropertiesShot(QWidget* owner) {
    auto window = std::make_unique<ImagePropertiesWindow>(owner);
    // In field order: an item is current, 48213 stored bytes, a 640 by 480 picture, a 1500-byte
    // page image and no thumbnail.
    window->Fill({true, 48213, QSize(640, 480), 1500, std::nullopt});
    return window;
}

} // namespace storemill::ui
