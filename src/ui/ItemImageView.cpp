/*
 * Decodes an item's stored photo into a QImage and paints it inside a widget in one of four fit
 * modes. ShowPhoto and Clear replace the held image and schedule a repaint. paintEvent asks the
 * static TargetRect where to draw, so the placement arithmetic can be checked without a widget.
 * The held image stays null whenever any step of decoding fails.
 */
#include "ItemImageView.h"

#include "imaging/Imaging.h"

#include <QPainter>

namespace storemill::ui {

QImage DecodeImage(const QByteArray& photo) {
    if (photo.isEmpty())
        return {};
    // Decoding goes through the imaging component and then to packed RGB bytes, three per pixel.
    const imaging::Result<imaging::Bitmap> bitmap = imaging::Decode(photo);
    if (!bitmap)
        return {};
    const imaging::Result<QByteArray> pixels = imaging::Rgb24Pixels(bitmap.Value());
    if (!pixels)
        return {};
    const int width = bitmap.Value().Width();
    const int height = bitmap.Value().Height();
    const QByteArray& bytes = pixels.Value();
    // A buffer shorter than width times height times 3 is refused; for example, a 640 by 480
    // picture needs 921,600 bytes before any pixel is read.
    if (width <= 0 || height <= 0 || bytes.size() < qsizetype(width) * height * 3)
        return {};
    // The copy owns its pixels; the buffer above goes away with this call.
    return QImage(reinterpret_cast<const uchar*>(bytes.constData()), width, height, width * 3,
                  QImage::Format_RGB888)
        .copy();
}

ItemImageView::ItemImageView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("imgItem"));
    setAccessibleName(QStringLiteral("Item image"));
    setMinimumSize(16, 16);
    // With the custom policy, a right-click emits customContextMenuRequested, which MainWindow
    // turns into the Image menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

bool ItemImageView::ShowPhoto(const QByteArray& photo) {
    m_image = DecodeImage(photo);
    update();
    // The answer follows the decode; a failed decode also leaves the display empty.
    return !m_image.isNull();
}

void ItemImageView::Clear() {
    m_image = QImage();
    update();
}

void ItemImageView::SetPaintSizeMode(PaintSizeMode mode) {
    m_mode = mode;
    update();
}

QRect ItemImageView::TargetRect(QSize image, QSize display, PaintSizeMode mode) {
    // An empty picture or a display of zero size gives an empty rectangle, so nothing is drawn.
    if (image.isEmpty() || display.isEmpty())
        return {};
    QSize size = image;
    switch (mode) {
    case PaintSizeMode::ActualSize:
        // Actual size sits at the top-left corner and is cut off by the widget when it is larger.
        return QRect(QPoint(0, 0), image);
    case PaintSizeMode::StretchToFit:
        // Stretch fills the display and ignores the aspect ratio.
        return QRect(QPoint(0, 0), display);
    case PaintSizeMode::FitSides:
        // FitSides scales up or down until the picture meets the nearer pair of sides: 640 by 480
        // in a 320 by 320 display gives 320 by 240.
        size = image.scaled(display, Qt::KeepAspectRatio);
        break;
    case PaintSizeMode::AspectFit:
        // Only pictures larger than the display shrink; smaller ones keep their size.
        if (image.width() > display.width() || image.height() > display.height())
            size = image.scaled(display, Qt::KeepAspectRatio);
        break;
    }
    // Centred by halving with integers: 320 by 240 in 320 by 320 starts at (0, 40); a 100 by 50
    // picture under AspectFit starts at (110, 135).
    return QRect(QPoint((display.width() - size.width()) / 2, (display.height() - size.height()) / 2), size);
}

void ItemImageView::paintEvent(QPaintEvent*) {
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The rectangle is worked out on every paint, so resizing the widget fits the picture again.
    painter.drawImage(TargetRect(m_image.size(), size(), m_mode), m_image);
}

} // namespace storemill::ui
