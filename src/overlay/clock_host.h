#pragma once

#include "calendar/calendar_event.h"
#include "settings/records.h"

#include <QRect>

class QScreen;

// What an overlay window reads from its owner: the live settings, the latest events and the
// work area of its screen.
class ClockHost
{
public:
    virtual ~ClockHost() = default;
    virtual const AppSettings& live_settings() const = 0;
    virtual const EventsByMonitor& latest_events() const = 0;
    // The screen's available geometry unless the owner knows better.
    virtual QRect work_area(const QScreen& screen);
};
