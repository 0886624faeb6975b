#pragma once

// A feed's road from bytes to countdown lines.
//
//  1. CalendarFetchThread (calendar_fetch_thread.h), the one worker thread, reads each enabled
//     display's address (feed_address.h: ical_url or the older ical_urls, webcal:// as https://)
//     and downloads it through send_http_request (online/http_client.h) within its size and
//     time limits. A failure keeps no events and prints one diagnostic line.
//  2. FeedCache (feed_cache.h) fingerprints the body: the same bytes as last time, within half
//     the series horizon, reuse the last events less those that have ended; other bytes go to
//     the parser.
//  3. parse_ical_utf8, here: utf8_decode.h and unfolded_text.h decode the bytes and unfold the
//     lines a piece at a time; each VEVENT block gives its title and its start and end
//     (ical_time.h reads the times in their zone, event_length.h an end given as a length). A
//     series (event_series.h) is walked by libical up to SERIES_HORIZON, less its exclusions,
//     overrides and cancellations. Ended and all-day events are left out; the rest come back
//     sorted by start, ties in text order, which is the order the worker sends.
//  4. The worker sends every display's list to the GUI thread (events_updated); ClockManager
//     keeps the latest, and each tick ClockWindow asks countdown_html (countdown_lines.h) for
//     the next slots (events sharing a start share a slot) as lines of the overlay's text.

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
