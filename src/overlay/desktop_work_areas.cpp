#include "overlay/desktop_work_areas.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// Qt keeps a screen's top-left corner in device pixels and scales its size; positions inside a
// screen scale from that corner.
QRect device_rect(const QScreen& screen)
{
    const QRect logical = screen.geometry();
    const qreal ratio = screen.devicePixelRatio();
    return QRect(logical.topLeft(), QSize(qRound(logical.width() * ratio), qRound(logical.height() * ratio)));
}

QRect logical_rect(const QRect& device, const QScreen& screen)
{
    const QPoint origin = screen.geometry().topLeft();
    const qreal ratio = screen.devicePixelRatio();
    // Rounded inwards, so that the area never grows past what the docks leave.
    const int left = static_cast<int>(std::ceil((device.left() - origin.x()) / ratio));
    const int top = static_cast<int>(std::ceil((device.top() - origin.y()) / ratio));
    const int right = static_cast<int>(std::floor((device.right() + 1 - origin.x()) / ratio));
    const int bottom = static_cast<int>(std::floor((device.bottom() + 1 - origin.y()) / ratio));
    return QRect(origin + QPoint(left, top), QSize(right - left, bottom - top));
}

} // namespace

DesktopWorkAreas::DesktopWorkAreas(QObject* parent)
    : QObject(parent)
    , watch([this] {
        stale = true;
        batch.start();
    })
{
    batch.setSingleShot(true);
    batch.setInterval(0);
    connect(&batch, &QTimer::timeout, this, &DesktopWorkAreas::changed);
}

QRect DesktopWorkAreas::work_area(const QScreen& screen)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRect> monitors;
    for (const QScreen* each : screens)
        monitors.append(device_rect(*each));
    // A new mode or monitor moves the root window's edges, which right and bottom struts count from.
    if (stale || monitors != read_for) {
        space = read_dock_space();
        read_for = monitors;
        stale = false;
    }
    const auto found = std::find(screens.cbegin(), screens.cend(), &screen);
    if (!space || found == screens.cend())
        return screen.availableGeometry();
    return logical_rect(monitor_work_areas(monitors, *space).at(found - screens.cbegin()), screen);
}
