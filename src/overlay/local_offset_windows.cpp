#include <QtGlobal>

#ifdef Q_OS_WIN

#include "overlay/local_offset.h"

#include <QDateTime>

// The C runtime has no tm_gmtoff; Qt asks the system for the zone's rules.
std::chrono::seconds local_utc_offset(std::chrono::sys_seconds at)
{
    return std::chrono::seconds{
        QDateTime::fromSecsSinceEpoch(at.time_since_epoch().count(), Qt::LocalTime).offsetFromUtc()};
}

#endif
