#pragma once

#include "calendar/calendar_event.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <chrono>

// Reads the timed events of an iCal feed that have not ended by `now`, sorted by start (ties in
// text order). Series (RRULE, RDATE) give their occurrences less exclusions, overrides and
// cancellations: every one that a display can show until SERIES_HORIZON after `now`. Cancelled
// events are left out. `local_zone` is the machine's zone, applied at each event's date to times
// that name no zone known here. A block with an impossible date or time is dropped with one
// "Parse VEVENT error" diagnostic line, as is a rule libical refuses (the series then keeps its
// other occurrences); no text makes the whole call fail.
QList<CalendarEvent>
parse_ical_text(const QString& text, std::chrono::system_clock::time_point now, const QTimeZone& local_zone);

// The same for the raw bytes of a feed, decoded as decode_utf8_replacing does, without holding the
// decoded text: only the part still being read is kept.
QList<CalendarEvent>
parse_ical_utf8(const QByteArray& bytes, std::chrono::system_clock::time_point now, const QTimeZone& local_zone);
