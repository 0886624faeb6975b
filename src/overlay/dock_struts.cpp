/*
 * Turns struts into rectangles along the root window's edges and trims each monitor by those that
 * overlap it. strips_of builds the rectangles, without cuts one of them from an area, and
 * monitor_work_areas passes each trimmed area on to the next cut. The results depend on the
 * arguments alone.
 */
#include "overlay/dock_struts.h"

#include <algorithm>

namespace {

enum class Edge
{
    left,
    right,
    top,
    bottom
};

struct Strip
{
    Edge edge;
    QRect reserved; // in root window pixels
};

QList<Strip> strips_of(const DockStrut& s, QSize root)
{
    QList<Strip> strips;
    // QRect's two-point constructor includes both corners, hence the - 1: a depth of 30 covers x 0
    // to 29.
    if (s.left > 0)
        strips.append({Edge::left, QRect(QPoint(0, s.left_start_y), QPoint(s.left - 1, s.left_end_y))});
    if (s.right > 0)
        strips.append(
            {Edge::right,
             QRect(QPoint(root.width() - s.right, s.right_start_y), QPoint(root.width() - 1, s.right_end_y))});
    if (s.top > 0)
        strips.append({Edge::top, QRect(QPoint(s.top_start_x, 0), QPoint(s.top_end_x, s.top - 1))});
    if (s.bottom > 0)
        strips.append(
            {Edge::bottom,
             QRect(QPoint(s.bottom_start_x, root.height() - s.bottom), QPoint(s.bottom_end_x, root.height() - 1))});
    return strips;
}

// The area less the strip, from the strip's edge; the area itself when the strip is not on it.
QRect without(const QRect& area, const Strip& strip)
{
    if (!strip.reserved.intersects(area))
        return area;
    QRect rest = area;
    // Only the side facing the strip's edge moves: a left strip ending at x 29 moves a left side
    // of 0 to 30.
    switch (strip.edge) {
    case Edge::left: rest.setLeft(std::max(area.left(), strip.reserved.right() + 1)); break;
    case Edge::right: rest.setRight(std::min(area.right(), strip.reserved.left() - 1)); break;
    case Edge::top: rest.setTop(std::max(area.top(), strip.reserved.bottom() + 1)); break;
    case Edge::bottom: rest.setBottom(std::min(area.bottom(), strip.reserved.top() - 1)); break;
    }
    return rest;
}

} // namespace

DockStrut whole_edge_strut(int left, int right, int top, int bottom, QSize root)
{
    const int last_x = root.width() - 1;
    const int last_y = root.height() - 1;
    return DockStrut{left, right, top, bottom, 0, last_y, 0, last_y, 0, last_x, 0, last_x};
}

QList<QRect> monitor_work_areas(const QList<QRect>& monitors, const DockSpace& space)
{
    QList<Strip> strips;
    for (const DockStrut& strut : space.struts)
        strips.append(strips_of(strut, space.root));

    QList<QRect> areas;
    for (const QRect& monitor : monitors) {
        QRect area = monitor;
        if (strips.isEmpty() && monitors.size() == 1 && space.desktop_work_area) {
            const QRect shared = monitor & *space.desktop_work_area;
            if (!shared.isEmpty())
                area = shared;
        }
        // Depths on one edge don't add up, as each counts from the root's edge: 30 and 50 take 50.
        for (const Strip& strip : std::as_const(strips)) {
            const QRect rest = without(area, strip);
            // With monitors at x 0 to 1919 and 1920 to 3839, a left strut 1950 deep would empty
            // the first, so it trims only the second.
            if (!rest.isEmpty())
                area = rest;
        }
        areas.append(area);
    }
    return areas;
}
