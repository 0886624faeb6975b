/*
 * Paints each rectangle of a region from the same place in an image.
 */
#include "overlay/region_copy.h"

#include <cmath>

void draw_image_in(QPainter& painter, const QImage& image, const QRegion& region)
{
    const qreal ratio = image.devicePixelRatio();
    if (ratio != std::floor(ratio)) {
        painter.drawImage(QPointF(0, 0), image);
        return;
    }
    // Source rectangles count image pixels: at ratio 2, a 30-wide rectangle at x 10 reads 60
    // pixels from x 20.
    for (const QRect& rect : region)
        painter.drawImage(
            QPointF(rect.topLeft()), image, QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio));
}
