#pragma once

#include "calendar/calendar_event.h"
#include "overlay/zone_table.h"
#include "settings/records.h"

#include <QList>
#include <QString>

#include <chrono>

// The composed label text of one display, or why it could not be composed.
struct ClockTextResult
{
    QString html;
    QString error; // empty exactly when `html` holds the text
};

// The whole rich text of a display: its clocks, and its countdown lines when the countdown is
// on and `display_events` is not empty. `local_offset` is the machine's UTC offset at `now`,
// used by "local" clocks; `zones` the system's rules for the table's zones. Settings of a kind
// that cannot be shown give an error, never a throw.
ClockTextResult compose_final_html(const MonitorSettings& screen_settings,
                                   bool is_hovering,
                                   const AppSettings& app_settings,
                                   std::chrono::system_clock::time_point now,
                                   std::chrono::seconds local_offset,
                                   const TableZoneRules& zones,
                                   const QList<CalendarEvent>& display_events);
