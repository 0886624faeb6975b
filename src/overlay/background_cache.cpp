/*
 * Compares the arguments with those of the last picture and, on a mismatch, paints and remembers
 * anew. The returned reference is to the one cached picture, which the next mismatch replaces.
 */
#include "overlay/background_cache.h"

#include <QPainter>

#include <QtMath>

const QImage& BackgroundCache::image(QSize size, qreal device_pixel_ratio, const QColor& color, qreal radius)
{
    if (!picture.isNull() && size == picture_size && device_pixel_ratio == picture_ratio && color == picture_color
        && radius == picture_radius)
        return picture;

    // Rounded up so that no edge is cut off: 101 wide at ratio 1.5 takes 152 pixels.
    picture = QImage(qCeil(size.width() * device_pixel_ratio),
                     qCeil(size.height() * device_pixel_ratio),
                     QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(device_pixel_ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(color);
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
    }
    picture_size = size;
    picture_ratio = device_pixel_ratio;
    picture_color = color;
    picture_radius = radius;
    return picture;
}
