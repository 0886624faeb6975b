#pragma once

#include <QRect>

class QScreen;

// Plugs a display into the running platform (offscreen or not) through Qt's platform interface,
// with the given geometry and work area. Returns its screen, or null when Qt did not add one.
QScreen* plug_screen(const QRect& geometry, const QRect& available_geometry);

// Unplugs a display that plug_screen added; Qt deletes the screen.
void unplug_screen(QScreen* screen);
