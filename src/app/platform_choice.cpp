/*
 * Works out a Qt platform from the arguments and the environment and hands it to
 * StartupEnvironment, where an empty answer changes nothing.
 */
#include "app/platform_choice.h"

#include "app/startup_environment.h"

QByteArray preferred_platform(const QStringList& arguments,
                              const QByteArray& qpa_platform,
                              const QByteArray& wayland_display,
                              const QByteArray& session_type)
{
    if (!qpa_platform.isEmpty())
        return {};
    for (const QString& argument : arguments) {
        // Qt takes the option with one dash or two.
        if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform"))
            return {};
    }
    // Either sign is enough: with WAYLAND_DISPLAY empty, a session type of "wayland" still gives
    // "xcb;wayland".
    if (wayland_display.isEmpty() && session_type != "wayland")
        return {};
    return "xcb;wayland";
}

void choose_platform(int argc, char** argv, StartupEnvironment& environment)
{
    QStringList arguments;
    // Starts at 1 because argv[0] is by convention the program's own name.
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    environment.prefer(
        "QT_QPA_PLATFORM",
        preferred_platform(
            arguments, qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE")));
}
