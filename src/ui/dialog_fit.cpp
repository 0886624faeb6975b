/*
 * Cuts the wished size to what the screen offers inside the window frame and centres it there.
 */
#include "ui/dialog_fit.h"

#include <algorithm>

QRect fitted_dialog_geometry(QSize preferred, QMargins frame, QRect available)
{
    const QRect inner = available.marginsRemoved(frame);
    // std::clamp needs its upper bound at least 1 here, even when the frame leaves no room.
    const QSize size(std::clamp(preferred.width(), 1, std::max(1, inner.width())),
                     std::clamp(preferred.height(), 1, std::max(1, inner.height())));
    QRect client(QPoint(0, 0), size);
    client.moveCenter(inner.center());
    return client;
}
