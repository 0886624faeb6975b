#pragma once

// Kept free of Qt on Windows, so the Win32 half builds on its own.
#ifndef _WIN32
#include <QByteArray>
#include <QString>
#endif

// Registers the running executable to start at logon (enable) or removes that registration.
// Only the packaged build does anything; every failure is ignored.
// Windows: the value "Veltrino" under HKCU\Software\Microsoft\Windows\CurrentVersion\Run.
// Elsewhere: the desktop entry Veltrino.desktop in $XDG_CONFIG_HOME/autostart.
void update_autostart_registry(bool enable);

#ifndef _WIN32
// $XDG_CONFIG_HOME when it is an absolute path, else <home>/.config.
QString autostart_config_home(const QString& xdg_config_home, const QString& home);

// The Exec line (without the trailing newline) that starts exe_path with no arguments.
QString autostart_exec_line(const QString& exe_path);

// The whole desktop entry written for exe_path.
QByteArray autostart_entry_contents(const QString& exe_path);

// Writes or removes <config_home>/autostart/Veltrino.desktop; nothing when not packaged.
void update_autostart_entry(bool enable, bool packaged, const QString& exe_path, const QString& config_home);
#endif
