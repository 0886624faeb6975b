#pragma once

#include "calendar/calendar_event.h"
#include "settings/records.h"

#include <QList>
#include <QString>

#include <chrono>

// The events that get a countdown line: those not ended by `now`, walked in the given order
// (sorted by start), until `max_slots` distinct start instants are taken. Events sharing an
// admitted start are all kept, so there may be more events than slots.
QList<CalendarEvent>
filter_next_events(const QList<CalendarEvent>& events, long long max_slots, std::chrono::system_clock::time_point now);

// One rich-text line per chosen event, coloured by the display's countdown alerts. On any
// error in the settings it prints "Countdown HTML rendering error: {e}" and gives empty text.
QString countdown_html(const MonitorSettings& screen_settings,
                       const QList<CalendarEvent>& events,
                       std::chrono::system_clock::time_point now);
