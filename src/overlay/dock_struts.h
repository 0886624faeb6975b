#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

// The strips a dock keeps free along the edges of the X11 root window, as _NET_WM_STRUT_PARTIAL
// gives them: the depth of each edge's strip from the root's edge, and the stretch of that edge
// it covers (first and last pixel, both included).
struct DockStrut
{
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    int left_start_y = 0;
    int left_end_y = 0;
    int right_start_y = 0;
    int right_end_y = 0;
    int top_start_x = 0;
    int top_end_x = 0;
    int bottom_start_x = 0;
    int bottom_end_x = 0;

    bool operator==(const DockStrut&) const = default;
};

// A strut without stretches (_NET_WM_STRUT) covers its whole edge of a root window of `root`.
DockStrut whole_edge_strut(int left, int right, int top, int bottom, QSize root);

// What the docks of a desktop keep free, in root window pixels.
struct DockSpace
{
    QSize root; // the root window's size, which right and bottom struts count from
    QList<DockStrut> struts;
    std::optional<QRect> desktop_work_area; // _NET_WORKAREA of the current desktop, when announced

    bool operator==(const DockSpace&) const = default;
};

// The work area of each monitor, in the order given: the monitor less the strips of the docks
// that lie on it. A strip that would leave a monitor nothing is taken for a fault of its dock and
// not applied there. Without any struts a single monitor takes the desktop's work area instead
// (a window manager that announces only that), and several monitors their whole rectangles: one
// area for the desktop cannot say on which monitor its docks are.
QList<QRect> monitor_work_areas(const QList<QRect>& monitors, const DockSpace& space);
