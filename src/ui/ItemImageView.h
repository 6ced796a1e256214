#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

namespace storemill::ui {

// Encoded image bytes (any format the imaging component reads; a GIF's first
// frame) as a picture to display; null when they do not decode.
QImage DecodeImage(const QByteArray& bytes);

// How a picture is fitted into its display (the user setting PaintSizeMode).
enum class PaintSizeMode { ActualSize = 0, StretchToFit = 1, FitSides = 2, AspectFit = 3 };

// Shows an item's stored photo in one of the four paint modes. Empty shows
// nothing but the frame's background.
class ItemImageView final : public QWidget {
    Q_OBJECT
public:
    explicit ItemImageView(QWidget* parent = nullptr);

    // Decodes a stored photo; empty bytes or bytes that do not decode clear
    // the display. Answers whether a picture is shown.
    bool ShowPhoto(const QByteArray& photo);
    void Clear();
    bool HasImage() const { return !m_image.isNull(); }
    QSize ImageSize() const { return m_image.size(); }

    void SetPaintSizeMode(PaintSizeMode mode);
    PaintSizeMode Mode() const { return m_mode; }

    // Where the picture is drawn inside a display of the given size.
    static QRect TargetRect(QSize image, QSize display, PaintSizeMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    PaintSizeMode m_mode = PaintSizeMode::FitSides;
};

} // namespace storemill::ui
