/*
 * Paints the program icon with QPainter on a 64-unit grid scaled to the requested size. It gathers
 * several sizes into one QIcon, so each size is drawn directly rather than scaled from another.
 */
#include "ui/app/appicon.h"

#include <QPainter>
#include <QPainterPath>

QImage paintAppIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // E.g. size 16 gives a scale of 0.25, so the 52-unit body becomes 13 pixels wide.
    p.scale(size / 64.0, size / 64.0);  // drawn on a 64-unit grid

    const QColor ink(0x2e, 0x1f, 0x4a);
    p.setPen(QPen(ink, 2));
    p.setBrush(QColor(0x5b, 0x3f, 0x8c));
    // The body is drawn first, then the screen inset inside it, so the screen covers the body's
    // fill.
    p.drawRoundedRect(QRectF(6, 10, 52, 44), 9, 9);
    p.setPen(QPen(ink, 1.5));
    p.setBrush(QColor(0xd8, 0xe4, 0xc8));
    p.drawRoundedRect(QRectF(16, 16, 32, 24), 2, 2);

    const QColor petalEdge(0x7a, 0x4f, 0x9e);
    // The petals are drawn before the bud, so the bud lies over them where all three meet at (32,
    // 37).
    QPainterPath bud;
    bud.moveTo(32, 19);
    bud.cubicTo(26, 25, 26, 32, 32, 37);
    bud.cubicTo(38, 32, 38, 25, 32, 19);
    QPainterPath left;
    left.moveTo(32, 37);
    left.cubicTo(28, 34, 23, 31, 21, 27);
    left.cubicTo(27, 27, 30, 30, 32, 37);
    QPainterPath right;
    right.moveTo(32, 37);
    right.cubicTo(36, 34, 41, 31, 43, 27);
    right.cubicTo(37, 27, 34, 30, 32, 37);
    p.setPen(QPen(petalEdge, 1));
    p.setBrush(QColor(0xe6, 0xd6, 0xf0));
    p.drawPath(left);
    p.drawPath(right);
    p.setPen(QPen(petalEdge, 1.2));
    p.setBrush(QColor(0xf4, 0xf0, 0xf8));
    p.drawPath(bud);

    // The small dots below the screen have no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd8, 0xe4, 0xc8));
    p.drawEllipse(QPointF(15, 47), 3.5, 3.5);
    p.setBrush(QColor(0xe6, 0xa3, 0xc8));
    p.drawEllipse(QPointF(50, 45), 3, 3);
    p.drawEllipse(QPointF(44, 49), 3, 3);
    return image;
}

QIcon appIcon()
{
    QIcon icon;
    // Each addPixmap adds a drawing at its own size, so the icon holds seven.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(QPixmap::fromImage(paintAppIcon(size)));
    return icon;
}
