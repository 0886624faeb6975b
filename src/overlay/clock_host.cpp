/*
 * The default area leaves out space the system reserves, such as taskbars.
 */
#include "overlay/clock_host.h"

#include <QScreen>

QRect ClockHost::work_area(const QScreen& screen)
{
    return screen.availableGeometry();
}
