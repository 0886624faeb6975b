#pragma once

#include "calendar/calendar_event.h"
#include "settings/records.h"

// What an overlay window reads from its owner: the live settings and the latest events.
class ClockHost
{
public:
    virtual ~ClockHost() = default;
    virtual const AppSettings& live_settings() const = 0;
    virtual const EventsByMonitor& latest_events() const = 0;
};
