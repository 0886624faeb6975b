#pragma once

class QWindow;

// Asks an X11 window manager to keep `window` off taskbars and pagers and to show it on every
// workspace (skip-taskbar, skip-pager and sticky states, all desktops): as properties while the
// window is not mapped, which window managers read when they take a window on, and as requests,
// which they take for a window they manage. Does nothing on other platforms.
void set_desktop_wide_hints(QWindow* window);
