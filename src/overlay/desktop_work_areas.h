#pragma once

#include "overlay/dock_struts.h"
#include "overlay/x11_dock_space.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <optional>

class QScreen;

// The work area of each screen, in Qt's coordinates. On X11 it is worked out from the docks'
// struts, which say which monitor a dock is on; Qt's xcb platform gives every screen the one
// desktop-wide _NET_WORKAREA cut to the screen, which is the monitor itself or too small on
// monitors of different sizes. Elsewhere it is the screen's available geometry. What the docks
// keep free is read again only after it changed, so a tick costs no request to the X server.
class DesktopWorkAreas final : public QObject
{
    Q_OBJECT

public:
    explicit DesktopWorkAreas(QObject* parent = nullptr);

    QRect work_area(const QScreen& screen);

signals:
    // The docks changed what they keep free; placements made before may be out of date.
    void changed();

private:
    void refresh();

    std::optional<DockSpace> space;
    QList<QRect> read_for; // the monitors, in root window pixels, when `space` was read
    bool stale = true;
    DockSpaceWatch watch;
    QTimer batch; // one notice for a burst of property changes
};
