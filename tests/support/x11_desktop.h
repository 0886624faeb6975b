#pragma once

#include <QProcess>

// The programs of a desktop session that X11 tests need, run on the test's display and ended
// with the object: a window manager (openbox), a system tray (trayer) and a compositor (xcompmgr).
class X11Desktop
{
public:
    X11Desktop() = default;
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    // True once the window manager has announced itself on the root window.
    bool start_window_manager();
    // Starts the tray at the bottom of the screen, keeping its strip out of the work area as a
    // panel does; whether Qt sees it is for the test to wait for.
    bool start_tray();
    // Starts the compositor that makes translucent windows translucent.
    bool start_compositor();

private:
    QProcess window_manager_;
    QProcess tray_;
    QProcess compositor_;
};
