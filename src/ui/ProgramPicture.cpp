/*
 * Draws the program's shop-front picture with QPainter onto a transparent square pixmap, and
 * gathers renderings at several sizes into the window icon. Every shape is placed on a fixed
 * 64-unit grid, and one scale maps that grid to the requested size, so 32 pixels gives a factor of
 * 0.5.
 */
#include "ProgramPicture.h"

#include <QLinearGradient>
#include <QPainter>

namespace storemill::ui {

QPixmap ProgramPicture(int size) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 64 × 64 grid.
    p.scale(size / 64.0, size / 64.0);

    // Rounded tile.
    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(0x2f, 0x6f, 0xb3));
    tile.setColorAt(1, QColor(0x1d, 0x46, 0x7a));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 11, 11);

    // Shop wall.
    p.setBrush(QColor(0xe9, 0xd8, 0xb4));
    p.drawRect(QRectF(12, 24, 40, 30));
    // The awning's shadow on the wall.
    p.setBrush(QColor(0xc9, 0xb2, 0x86));
    p.drawRect(QRectF(12, 25, 40, 5.5));

    // Striped awning with a scalloped edge.
    const QColor red(0xd9, 0x3b, 0x30);
    const QColor white(0xff, 0xff, 0xff);
    // Five stripes share the awning's 44 units at 8.8 each, spanning x 10 to 54. Even stripes are
    // red, so both ends are red, and each stripe's circle centred on y 25 makes one scallop.
    constexpr qreal kStripe = 44.0 / 5;
    for (int i = 0; i < 5; ++i) {
        const qreal left = 10 + i * kStripe;
        p.setBrush(i % 2 == 0 ? red : white);
        p.drawRect(QRectF(left, 14, kStripe, 11));
        p.drawEllipse(QRectF(left, 25 - kStripe / 2, kStripe, kStripe));
    }
    p.setBrush(red);
    p.drawRoundedRect(QRectF(10, 11, 44, 4), 2, 2);

    // Door and window.
    p.setBrush(QColor(0x1d, 0x46, 0x7a));
    p.drawRect(QRectF(17, 36, 10, 18));
    p.setBrush(QColor(0x9f, 0xd3, 0xf2));
    p.drawRect(QRectF(32, 35, 15, 11));
    p.setPen(QPen(QColor(0x1d, 0x46, 0x7a), 1.5));
    p.drawLine(QPointF(39.5, 35), QPointF(39.5, 46));
    return picture;
}

QIcon ProgramIcon() {
    // Each size is drawn separately, so QIcon can hand out the pixmap nearest the size asked for.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(ProgramPicture(size));
    return icon;
}

} // namespace storemill::ui
