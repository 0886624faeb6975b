/*
 * Keeps each display's last parsed events and hands them out again while body, zone and clock
 * allow it, else parses afresh and replaces the entry.
 */
#include "calendar/feed_cache.h"

#include "calendar/event_series.h"
#include "calendar/ical_parser.h"

#include <algorithm>

using namespace std::chrono;

FeedCache::FeedCache(Parser custom)
    : parser(custom ? std::move(custom) : Parser(parse_ical_utf8))
{
}

QList<CalendarEvent> FeedCache::events(const QString& display,
                                       const QByteArray& body,
                                       system_clock::time_point now,
                                       const QTimeZone& local_zone)
{
    return events(display, FeedBody(body), now, local_zone);
}

QList<CalendarEvent>
FeedCache::events(const QString& display, FeedBody body, system_clock::time_point now, const QTimeZone& local_zone)
{
    // Taken before take_bytes() below moves the body's bytes away.
    const FeedBody::Fingerprint print = body.fingerprint();
    const sys_seconds now_seconds = floor<seconds>(now);
    const auto it = entries.find(display);
    // Events dropped as ended cannot come back, so a clock set back forces a parse. Age is
    // measured from expanded_at, which reuse leaves alone: a parse at 12:00 serves until just
    // before 13:00, however often it is reused.
    if (it != entries.end() && it->body == print && it->local_zone == local_zone.id() && it->parsed_at <= now_seconds
        && now_seconds < it->expanded_at + SERIES_HORIZON / 2) {
        // What a parse now would give; kept, so the next reuse starts from it. When nothing
        // ended the list stays shared with what was handed out before.
        const auto ended = [&](const CalendarEvent& e) { return e.end <= now_seconds; };
        if (std::any_of(it->events.cbegin(), it->events.cend(), ended))
            it->events.removeIf(ended);
        it->parsed_at = now_seconds;
        return it->events;
    }
    QList<CalendarEvent> parsed = parser(body.take_bytes(), now, local_zone);
    entries.insert(display, Entry{print, local_zone.id(), now_seconds, now_seconds, parsed});
    return parsed;
}
