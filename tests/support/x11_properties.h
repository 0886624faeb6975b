#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// What panels, pagers and window managers see of X11 windows, read through xprop and xwininfo
// on the display the test runs under. Window 0 is the root window.

// The property's value as xprop prints it after its name (atoms and numbers joined by ", "),
// empty when the property is not set.
QString x11_property(quint64 window, const char* name);

// The windows of a window-list property such as _NET_CLIENT_LIST.
QList<quint64> x11_windows(quint64 window, const char* name);

// Whether the window is mapped and all its ancestors too, so it can be seen.
bool x11_is_viewable(quint64 window);

// Whether the window bypasses the window manager, as menus and tooltips do.
bool x11_is_override_redirect(quint64 window);

// The sizes of the pictures in the window's icon (_NET_WM_ICON), in the order stored.
QList<QSize> x11_icon_sizes(quint64 window);

// The window's rectangle on the screen, without a frame; invalid when the window is gone.
QRect x11_geometry(quint64 window);

// The work area of the current workspace that the window manager announces (_NET_WORKAREA):
// the screen less the space panels reserve. Invalid when no window manager announces one.
QRect x11_work_area();
