#include <QtGlobal>

#ifndef Q_OS_WIN

#include "overlay/local_offset.h"

#include <ctime>

// One zone check a tick: tzset() compares /etc/localtime (or TZ) with what it last read, which
// localtime_r alone never does. QDateTime's local offset does it twice (tzset, then mktime to
// convert back), each time with a stat of the file.
std::chrono::seconds local_utc_offset(std::chrono::sys_seconds at)
{
    tzset();
    const std::time_t t = static_cast<std::time_t>(at.time_since_epoch().count());
    std::tm local{};
    if (!localtime_r(&t, &local))
        return std::chrono::seconds{0}; // no local time for `at`: shown as UTC
    return std::chrono::seconds{local.tm_gmtoff};
}

#endif
