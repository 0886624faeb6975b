#pragma once

#include <QByteArray>
#include <QStringList>

class StartupEnvironment;

// The platform to ask Qt for: on a Wayland session a window can neither place itself nor stay on
// top, so the overlay runs through XWayland ("xcb", with Wayland itself as the fallback). Empty
// when the user chose a platform (QT_QPA_PLATFORM, -platform) or the session is not Wayland.
QByteArray preferred_platform(const QStringList& arguments,
                              const QByteArray& qpa_platform,
                              const QByteArray& wayland_display,
                              const QByteArray& session_type);

// Prefers QT_QPA_PLATFORM from the above; call before the application object exists.
void choose_platform(int argc, char** argv, StartupEnvironment& environment);
