#ifndef VELTRINO_HAVE_XCB

#include "overlay/x11_window_hints.h"

// Windows keeps a tool window off the taskbar and on every virtual desktop by itself.
void set_desktop_wide_hints(QWindow*)
{
}

#endif
