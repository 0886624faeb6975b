#pragma once

class QWindow;

// Asks an X11 window manager to keep `window` off taskbars and pagers and to show it on every
// workspace (skip-taskbar, skip-pager and sticky states, all desktops). Meant for a native
// window just created and not yet mapped, which is when window managers read these; a mapped
// window is asked through the root window instead. Does nothing on other platforms.
void set_desktop_wide_hints(QWindow* window);
