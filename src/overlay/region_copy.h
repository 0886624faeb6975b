#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>

// Draws `image` (covering the painted widget from its top left) only where `region` needs it,
// one rectangle at a time. Drawn whole through the region's clip, a picture taller than about
// 95 rows is blended in slices on Qt's GUI thread pool, which wakes the pool's threads on
// every repaint of a window that tall. At a fractional pixel ratio a rectangle's source would
// fall between pixels, so the picture is drawn whole there.
void draw_image_in(QPainter& painter, const QImage& image, const QRegion& region);
