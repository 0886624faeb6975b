#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

// The overlay's rounded background as a picture, painted again only when its size, colour,
// corner radius or pixel ratio changes. Qt's raster engine splits a large antialiased fill over
// its thread pool, waking the pool's threads on every repaint; copying the cached picture is
// one plain blit on the GUI thread.
class BackgroundCache
{
public:
    // Transparent except for a rounded rectangle over the whole `size` (device-independent
    // pixels) in `color`, with both corner radii `radius`, antialiased.
    const QImage& image(QSize size, qreal device_pixel_ratio, const QColor& color, qreal radius);

private:
    QImage picture;
    QSize picture_size;
    qreal picture_ratio = 0;
    QColor picture_color;
    qreal picture_radius = 0;
};
