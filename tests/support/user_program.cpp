/*
 * Runs the program under test as a child process and finds its windows from outside, by asking the
 * X server. start() prepares the environment and launches the child; the window queries then
 * filter by its process id, so they have a meaning only while it runs. Overlays and dialogs are
 * looked up in the window manager's client list, the tray icon and popups in an xdotool search
 * over the program's windows.
 */
#include "support/user_program.h"

#include "support/x11_properties.h"

#include <QDir>
#include <QRect>

#include <csignal>

namespace {

// Splits the process's viewable managed windows in two: those whose type contains _UTILITY when
// `utility` is true, the others when it is false.
QList<quint64> managed_windows_of(qint64 pid, bool utility)
{
    QList<quint64> found;
    for (const quint64 client : x11_windows(0, "_NET_CLIENT_LIST")) {
        // Compared as text, so an unset _NET_WM_PID, which reads as empty, matches no process.
        if (x11_property(client, "_NET_WM_PID") != QString::number(pid))
            continue;
        const bool is_utility = x11_property(client, "_NET_WM_WINDOW_TYPE").contains(QLatin1String("_UTILITY"));
        if (is_utility == utility && x11_is_viewable(client))
            found.append(client);
    }
    return found;
}

} // namespace

UserProgram::UserProgram(const TempSettingsDir& dir)
    : dir_(dir)
    , config_home_(QDir(dir.root()).filePath(QStringLiteral("config")))
    , working_dir_(QDir(dir.root()).filePath(QStringLiteral("work")))
{
    QDir().mkpath(config_home_);
    QDir().mkpath(working_dir_);
}

UserProgram::~UserProgram()
{
    // QProcess kills a child that still runs when it is destroyed; SIGTERM first gives the program
    // the chance to shut down by itself.
    if (process_.state() != QProcess::NotRunning)
        terminate();
}

QString UserProgram::binary()
{
    const QString chosen = qEnvironmentVariable("VELTRINO_E2E_BINARY");
    return chosen.isEmpty() ? QStringLiteral(VELTRINO_BINARY) : chosen;
}

bool UserProgram::packaged()
{
    return qEnvironmentVariable("VELTRINO_E2E_PACKAGED") == QLatin1String("1");
}

bool UserProgram::start(const QStringList& arguments)
{
    // Copies the test's own environment, so the display and session bus carry over; the inserts
    // replace single variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("APPDATA"), dir_.root());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_home_);
    // Its accessibility tree is how the test reads the overlay's text and finds the controls.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // The window queries speak X11, so the program must not pick another platform.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(working_dir_);
    process_.start(binary(), arguments);
    return process_.waitForStarted(10000);
}

QProcess& UserProgram::process()
{
    return process_;
}

qint64 UserProgram::pid() const
{
    return process_.processId();
}

int UserProgram::terminate()
{
    // This check must come before the signal: processId() is 0 once the child has ended, and
    // kill(0, ...) would signal the test's own process group.
    if (process_.state() == QProcess::NotRunning)
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    return wait_for_exit(20000);
}

int UserProgram::wait_for_exit(int timeout_ms)
{
    // waitForFinished() also returns false for a process that has already ended, so the state is
    // asked first.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeout_ms))
        return -1;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QList<quint64> UserProgram::overlay_windows() const
{
    return managed_windows_of(pid(), true);
}

QList<quint64> UserProgram::dialog_windows() const
{
    return managed_windows_of(pid(), false);
}

quint64 UserProgram::tray_icon_window() const
{
    QRect strip;
    // The loop does not stop at the first dock: with several, the last one listed gives the strip.
    for (const quint64 client : x11_windows(0, "_NET_CLIENT_LIST")) {
        if (x11_property(client, "_NET_WM_WINDOW_TYPE").contains(QLatin1String("_DOCK")))
            strip = x11_geometry(client);
    }
    if (!strip.isValid())
        return 0;
    for (const quint64 window : all_windows()) {
        // The whole window must lie inside: a 32-pixel strip can hold a 24-pixel icon, but not a
        // dialog that merely overlaps it.
        if (x11_is_viewable(window) && strip.contains(x11_geometry(window)))
            return window;
    }
    return 0;
}

QList<quint64> UserProgram::popup_windows() const
{
    QList<quint64> popups;
    for (const quint64 window : all_windows()) {
        if (x11_is_viewable(window) && x11_is_override_redirect(window))
            popups.append(window);
    }
    return popups;
}

QList<quint64> UserProgram::all_windows() const
{
    QProcess search;
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"),
                  QStringLiteral("--all"),
                  QStringLiteral("--pid"),
                  QString::number(pid()),
                  QStringLiteral("--name"),
                  QString()});
    search.waitForFinished(10000);
    QList<quint64> windows;
    for (const QByteArray& line : search.readAllStandardOutput().split('\n')) {
        // The output ends with a line break, so the last piece is empty; it converts to 0 and is
        // dropped.
        if (const quint64 window = line.trimmed().toULongLong(); window != 0)
            windows.append(window);
    }
    return windows;
}

QString UserProgram::autostart_entry_path() const
{
    return QDir(config_home_).filePath(QStringLiteral("autostart/Veltrino.desktop"));
}
