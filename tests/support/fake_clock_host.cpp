/*
 * Hands out references to its own public members, so a test's edits show at once.
 */
#include "support/fake_clock_host.h"

const AppSettings& FakeClockHost::live_settings() const
{
    return settings;
}

const EventsByMonitor& FakeClockHost::latest_events() const
{
    return events;
}
