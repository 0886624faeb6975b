#pragma once

class QWindow;

// Keeps clicks on an input-transparent X11 window going to what lies below it once a window
// manager has framed it: each time the window is mapped, its empty input shape is set again, so
// that the window manager, which watches the shape from the moment it takes a window on, gives
// its frame the same empty shape. Call once the window has a native handle; calling again for the
// same window adds nothing. Does nothing on other platforms.
void keep_frame_click_through(QWindow* window);
