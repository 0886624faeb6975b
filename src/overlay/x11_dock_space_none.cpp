#ifndef VELTRINO_HAVE_XCB

#include "overlay/x11_dock_space.h"

// Windows gives every screen its own available area, task bars on that screen already left out.
std::optional<DockSpace> read_dock_space()
{
    return std::nullopt;
}

DockSpaceWatch::DockSpaceWatch(std::function<void()> changed)
    : on_change(std::move(changed))
{
}

DockSpaceWatch::~DockSpaceWatch() = default;

bool DockSpaceWatch::nativeEventFilter(const QByteArray&, void*, qintptr*)
{
    return false;
}

#endif
