#pragma once

#include "support/temp_settings_dir.h"

#include <QList>
#include <QProcess>
#include <QString>

// The real program started as a user starts it, on the test's X display and session bus, with
// its settings (APPDATA) and its autostart folder (XDG_CONFIG_HOME) inside `dir` and an empty
// working directory. The program is the build's own, or the one VELTRINO_E2E_BINARY names (the
// installed package's, in tools/package_check.sh). Ended with SIGTERM when the object goes.
class UserProgram
{
public:
    explicit UserProgram(const TempSettingsDir& dir);
    ~UserProgram();
    UserProgram(const UserProgram&) = delete;
    UserProgram& operator=(const UserProgram&) = delete;

    static QString binary();
    // VELTRINO_E2E_PACKAGED=1: the program under test is the packaged build.
    static bool packaged();

    bool start(const QStringList& arguments = {});
    QProcess& process();
    qint64 pid() const;
    // SIGTERM, then the exit status; -1 when it did not end in time or crashed.
    int terminate();
    // Waits for the program to end by itself; its status, -1 when it did not in time or crashed.
    int wait_for_exit(int timeout_ms);

    // The overlays: the program's utility windows that the window manager manages and shows.
    QList<quint64> overlay_windows() const;
    // The program's other managed windows (the settings dialog).
    QList<quint64> dialog_windows() const;
    // The tray icon: the program's shown window inside the tray's strip; 0 when there is none.
    quint64 tray_icon_window() const;
    // The program's shown windows that bypass the window manager: an open menu.
    QList<quint64> popup_windows() const;

    QString autostart_entry_path() const;

private:
    QList<quint64> all_windows() const;

    const TempSettingsDir& dir_;
    QString config_home_;
    QString working_dir_;
    QProcess process_;
};
