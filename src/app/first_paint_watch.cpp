/*
 * Filters the events of the watched windows, drops each from the list at its first paint, and
 * emits all_painted when that paint leaves no visible window waiting.
 */
#include "app/first_paint_watch.h"

#include <QEvent>

#include <algorithm>

void FirstPaintWatch::watch(QWidget* window)
{
    waiting.append(window);
    window->installEventFilter(this);
}

bool FirstPaintWatch::done() const
{
    // A window closed meanwhile will never be painted.
    return std::none_of(
        waiting.cbegin(), waiting.cend(), [](const QPointer<QWidget>& w) { return w && w->isVisible(); });
}

bool FirstPaintWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        waiting.removeIf([watched](const QPointer<QWidget>& w) { return w == watched; });
        if (done())
            emit all_painted();
    }
    // False lets the paint go on to the window itself.
    return false;
}
