#pragma once

#include "overlay/dock_struts.h"

#include <QAbstractNativeEventFilter>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// What the docks of the X11 desktop keep free: the struts of the windows on _NET_CLIENT_LIST
// (_NET_WM_STRUT_PARTIAL, else _NET_WM_STRUT) and _NET_WORKAREA. From then on the docks' property
// changes reach DockSpaceWatch. nullopt when the program does not run on X11.
std::optional<DockSpace> read_dock_space();

// Calls `changed` when a window appears on or leaves the desktop's client list, the work area
// changes or a dock's struts change. Qt already receives the root window's property changes, so
// watching them costs no wake-up of its own; of other windows only docks are watched.
class DockSpaceWatch final : public QAbstractNativeEventFilter
{
public:
    explicit DockSpaceWatch(std::function<void()> changed);
    ~DockSpaceWatch() override;
    DockSpaceWatch(const DockSpaceWatch&) = delete;
    DockSpaceWatch& operator=(const DockSpaceWatch&) = delete;

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr* result) override;

private:
    std::function<void()> on_change;
    std::array<std::uint32_t, 4> watched_atoms{};
};
