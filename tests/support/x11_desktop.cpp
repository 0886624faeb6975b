/*
 * Runs the helper programs of a desktop session as child processes. The window manager counts as
 * started only after it has announced itself and has managed a trial window, whereas the tray and
 * the compositor count as started once their process runs. The destructor ends the window manager
 * last, after the programs that work beside it.
 */
#include "support/x11_desktop.h"

#include "support/x11_properties.h"

#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace {

// Asks the process to end and kills it if it is still there after 5 seconds, so this can block for
// about 10 seconds.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Checks the condition about every 50 ms. The time the condition itself takes counts too, and a
// timeout of 0 never checks it.
bool wait_for(const std::function<bool()>& condition, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeout_ms) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

X11Desktop::~X11Desktop()
{
    stop(compositor_);
    stop(tray_);
    stop(window_manager_);
}

bool X11Desktop::start_window_manager()
{
    window_manager_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!window_manager_.waitForStarted(10000)
        || !wait_for([] { return !x11_windows(0, "_NET_SUPPORTING_WM_CHECK").isEmpty(); }, 10000))
        return false;
    // Announced is not yet ready: a window mapped in the first moments can stay unmanaged, and so
    // unmapped, for good (measured: 5 of 12 runs). Probe windows until one gets managed.
    for (int attempt = 0; attempt < 10; ++attempt) {
        QProcess probe;
        probe.start(QStringLiteral("xmessage"), {QStringLiteral("window manager probe")});
        // Each probe has one second to reach the client list; one that stays unmanaged is stopped
        // and a new window is tried.
        const bool managed = probe.waitForStarted(10000)
                             && wait_for([] { return !x11_windows(0, "_NET_CLIENT_LIST").isEmpty(); }, 1000);
        stop(probe);
        // Waits for the probe to leave the list, or a test could find it among the managed
        // windows.
        if (managed)
            return wait_for([] { return x11_windows(0, "_NET_CLIENT_LIST").isEmpty(); }, 10000);
    }
    return false;
}

bool X11Desktop::start_tray()
{
    tray_.start(QStringLiteral("trayer"),
                {QStringLiteral("--edge"),
                 QStringLiteral("bottom"),
                 QStringLiteral("--align"),
                 QStringLiteral("right"),
                 QStringLiteral("--widthtype"),
                 QStringLiteral("request"),
                 QStringLiteral("--height"),
                 QStringLiteral("32"),
                 QStringLiteral("--SetPartialStrut"),
                 QStringLiteral("true"),
                 QStringLiteral("--SetDockType"),
                 QStringLiteral("true")});
    return tray_.waitForStarted(10000);
}

bool X11Desktop::start_compositor()
{
    compositor_.start(QStringLiteral("xcompmgr"), {});
    return compositor_.waitForStarted(10000);
}
