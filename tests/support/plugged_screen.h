#pragma once

#include <QRect>

class QScreen;

// Plugs a display into the running platform (offscreen or not) through Qt's platform interface,
// with the given geometry and work area. Returns its screen, or null when Qt did not add one.
QScreen* plug_screen(const QRect& geometry, const QRect& available_geometry);

// Gives a display that plug_screen added a new geometry and work area, as the platform reports a
// change of resolution or of the panels docked on it.
void change_plugged_screen(QScreen* screen, const QRect& geometry, const QRect& available_geometry);

// Unplugs a display that plug_screen added; Qt deletes the screen.
void unplug_screen(QScreen* screen);
