#pragma once

#include "overlay/clock_host.h"

// A window owner for tests: settings and events that the test edits directly.
class FakeClockHost : public ClockHost
{
public:
    const AppSettings& live_settings() const override;
    const EventsByMonitor& latest_events() const override;

    AppSettings settings = DEFAULT_SETTINGS;
    EventsByMonitor events;
};
